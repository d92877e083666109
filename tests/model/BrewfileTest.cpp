#include "model/Brewfile.h"
#include "model/Uniqued.h"

#include "TestHome.h"

#include "TestItems.h"

#include <gtest/gtest.h>

using namespace tolva;
using tolva::testing::app;
using tolva::testing::cask;
using tolva::testing::formula;
using tolva::testing::fixturePath;
using tolva::testing::readFile;

namespace {

QString fixtureText(const char* name)
{
    return QString::fromUtf8(readFile(fixturePath(QStringLiteral("brewfile/") + QString::fromUtf8(name))));
}

Brewfile::Line package(Item item, bool optionsDropped = false)
{
    return Brewfile::Line::Package{std::move(item), optionsDropped};
}

const Brewfile::Line ignored = Brewfile::Line::Ignored{};
const Brewfile::Line unreadable = Brewfile::Line::Unreadable{};

TEST(BrewfileRead, WorkstationBrewfile)
{
    const Brewfile::Import read = Brewfile::parse(fixtureText("workstation.Brewfile"));
    const QList<Item> items{
        formula("git"),
        formula("gh"),
        formula("wget"),
        formula("jq"),
        formula("mysql@8.0"),
        formula("postgresql@16"),
        formula("ripgrep"),
        formula("hashicorp/tap/terraform"),
        formula("denji/nginx/nginx-full"),
        formula("vim"),
        formula("pinentry-mac"),
        formula("tree"),
        cask("firefox"),
        cask("visual-studio-code"),
        cask("google-chrome"),
        cask("1password"),
        cask("iterm2"),
        app(497799835, "Xcode"),
        app(904280696, "Things 3"),
        app(1569813296, "1Password for Safari"),
        app(409183694, "Keynote"),
        app(1491071483, "Tot"),
        formula("terminal-notifier"),
    };
    EXPECT_EQ(read.items, items);
    const QStringList skipped{
        R"(cask_args appdir: "~/Applications", require_sha: true)",
        R"(tap "mongodb/brew", "https://github.com/mongodb/homebrew-brew")",
        R"(brew "gnupg" if OS.mac?)",
        R"(brew "#{ENV['EXTRA_FORMULA']}")",
        R"(brew "htop")",
        R"(cask "docker" unless system "/usr/bin/pgrep -q Docker")",
        R"(mas "Pages")",
        R"(mas "Numbers", id: 0)",
        R"(vscode "ms-python.python")",
        R"(vscode "esbenp.prettier-vscode")",
        R"(whalebrew "whalebrew/wget")",
        R"(go "golang.org/x/tools/gopls")",
        R"(cargo "ripgrep")",
        R"(if OS.mac?)",
        R"(end)",
    };
    EXPECT_EQ(read.skipped, skipped);
    EXPECT_EQ(read.optionsIgnored, 7);
}

TEST(BrewfileRead, LineEndsOfEveryKindReadAlike)
{
    const QString text = fixtureText("workstation.Brewfile");
    const Brewfile::Import expected = Brewfile::parse(text);
    for (const char* lineEnd : {"\r\n", "\r", "\u2028", "\n\n\n"}) {
        QString changed = text;
        changed.replace(u'\n', QString::fromUtf8(lineEnd));
        EXPECT_EQ(Brewfile::parse(changed), expected) << lineEnd;
    }
}

TEST(BrewfileRead, OneOfEachKindWithOptions)
{
    const Brewfile::Import read = Brewfile::parse(
        QStringLiteral("brew \"wget\"\ncask \"firefox\", greedy: true\nmas \"Xcode\", id: 123456\n"));
    EXPECT_EQ(read, (Brewfile::Import{{formula("wget"), cask("firefox"), app(123456, "Xcode")}, {}, 1}));
}

TEST(BrewfileRead, DuplicatesKeepTheFirstAndStillCountOptions)
{
    const Brewfile::Import read = Brewfile::parse(QStringLiteral(
        "brew \"Tool\"\nbrew \"homebrew/core/tool\", link: true\ncask \"tool\"\nbad line\nbad line\n"));
    EXPECT_EQ(read.items, (QList<Item>{formula("tool"), cask("tool")}));
    EXPECT_EQ(read.optionsIgnored, 1);
    EXPECT_EQ(read.skipped, (QStringList{"bad line", "bad line"}));
}

TEST(BrewfileRead, EmptyTextReadsAsNothing)
{
    EXPECT_EQ(Brewfile::parse(QString()), Brewfile::Import());
    EXPECT_EQ(Brewfile::parse(QStringLiteral("\n\n  \t\n# only a comment\n")), Brewfile::Import());
}

TEST(BrewfileRead, LineGrammar)
{
    const struct {
        const char* line;
        Brewfile::Line expected;
    } cases[] = {
        // blanks, comments and taps
        {"", ignored},
        {"   \t ", ignored},
        {"    # a comment", ignored},
        {"#brew \"wget\"", ignored},
        {"tap \"owner/repo\"", ignored},
        {"tap 'anything at all'   # not checked", ignored},
        {"tap \"owner/repo\", \"https://example.com/repo.git\"", unreadable},
        {"tap", unreadable},
        {"tap owner/repo", unreadable},
        // formulae and casks
        {"brew 'wget' # comment", package(formula("wget"))},
        {"brew\"wget\"", package(formula("wget"))},
        {"brew \"wget\"#comment", package(formula("wget"))},
        {"brew \"wget\",", package(formula("wget"), true)},
        {"brew \"wget\" , args: [\"HEAD\"]", package(formula("wget"), true)},
        {"cask \"owner/repo/app\"", package(cask("owner/repo/app"))},
        {"cask \"homebrew/cask/firefox\"", package(cask("firefox"))},
        {"brew \"wget\" extra", unreadable},
        {"brew \"owner/repo\"", unreadable},
        {"brew \"--force\"", unreadable},
        {"brew \"\"", unreadable},
        {"brew wget", unreadable},
        {"Brew \"wget\"", unreadable},
        {"brew \"wget", unreadable},
        {"brew: \"wget\"", unreadable},
        {"cask_args: \"x\"", unreadable},
        {"some thing: \"x\"", unreadable},
        {"\"wget\"", unreadable},
        {"brew \"wget\"\u0301", unreadable},
        // escapes and interpolation
        {"brew \"wg\\net\"", unreadable},
        {"brew \"#{name}\"", unreadable},
        {"brew \"w\\#get\"", unreadable},
        {"brew \"w\\\\get\"", unreadable},
        // App Store apps
        {"mas \"Xcode\", id: 497799835", package(app(497799835, "Xcode"))},
        {"mas \"Xcode\",id:497799835", package(app(497799835, "Xcode"))},
        {"mas 'Xcode' ,\tid:  0497799835  # IDE", package(app(497799835, "Xcode"))},
        {"mas \"  Spaced  \", id: 1", package(app(1, "  Spaced  "))},
        {"mas \"\", id: 1", package(app(1, ""))},
        {"mas \"Xcode\", id: 9223372036854775807", package(app(9223372036854775807LL, "Xcode"))},
        {"mas \"Xcode\"", unreadable},
        {"mas \"Xcode\", 497799835", unreadable},
        {"mas \"Xcode\", id:", unreadable},
        {"mas \"Xcode\", id: 497799835x", unreadable},
        {"mas \"Xcode\", id: 497799835, extra", unreadable},
        {"mas \"Xcode\", id: -1", unreadable},
        {"mas \"Xcode\", id: +1", unreadable},
        {"mas \"Xcode\", id: 0", unreadable},
        {"mas \"Xcode\", id: 000", unreadable},
        {"mas \"Xcode\", id: 9223372036854775808", unreadable},
        {"mas \"Xcode\", id: \u0661\u0662", unreadable},
        {"mas \"Xcode\", ID: 1", unreadable},
        {"mas \"Xcode\", id : 1", unreadable},
        {"mas \"Xcode\" id: 1", unreadable},
        // other tools
        {"vscode \"ms-python.python\"", unreadable},
        {"whalebrew \"whalebrew/wget\"", unreadable},
        {"cargo \"ripgrep\"", unreadable},
        {"end", unreadable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Brewfile::parseLine(QString::fromUtf8(c.line)), c.expected) << c.line;
}

TEST(BrewfileRead, QuotedStrings)
{
    const struct {
        const char* text;
        std::optional<const char*> value;
        const char* rest; // what follows the cursor afterwards
    } cases[] = {
        {R"("plain" x)", "plain", " x"},
        {R"('plain' x)", "plain", " x"},
        {R"("it's")", "it's", ""},
        {R"('say "hi"')", "say \"hi\"", ""},
        {R"("a\\b\"c\#d")", "a\\b\"c#d", ""},
        {R"("a#b#")", "a#b#", ""},
        {R"("\#{x}")", "#{x}", ""},
        {R"('#{x}')", "#{x}", ""},
        {R"('a\b')", "a\\b", ""},
        {R"('a\'b')", "a'b", ""},
        {R"('a\\b')", "a\\b", ""},
        {R"('a\"b')", "a\\\"b", ""},
        {R"("")", "", ""},
        {R"("a" "b")", "a", R"( "b")"},
        {R"("a\nb")", std::nullopt, R"("a\nb")"},
        {R"("a\tb")", std::nullopt, R"("a\tb")"},
        {R"("a\'b")", std::nullopt, R"("a\'b")"},
        {R"("#{x}")", std::nullopt, R"("#{x}")"},
        {R"("#@x")", std::nullopt, R"("#@x")"},
        {R"("#$x")", std::nullopt, R"("#$x")"},
        {R"("never closed)", std::nullopt, R"("never closed)"},
        {R"('never closed)", std::nullopt, R"('never closed)"},
        {R"("a\)", std::nullopt, R"("a\)"},
        {R"('a\)", std::nullopt, R"('a\)"},
        {R"("mixed')", std::nullopt, R"("mixed')"},
        {R"(unquoted)", std::nullopt, R"(unquoted)"},
        {"\u201csmart\u201d", std::nullopt, "\u201csmart\u201d"},
        {"\"a\"\u0301 x", std::nullopt, "\"a\"\u0301 x"},
        {"\"\u00e9t\u00e9\"", "\u00e9t\u00e9", ""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        Brewfile::Cursor cursor(text);
        const std::optional<QString> value = Brewfile::readQuoted(cursor);
        EXPECT_EQ(value, c.value ? std::optional(QString::fromUtf8(*c.value)) : std::nullopt) << c.text;
        QString rest;
        while (!cursor.atEnd()) {
            rest += cursor.peek();
            cursor.advance();
        }
        EXPECT_EQ(rest, QString::fromUtf8(c.rest)) << c.text;
    }
}

TEST(BrewfileWrite, GoldenFile)
{
    const QList<Item> items{
        formula("git"),
        cask("firefox"),
        formula("hashicorp/tap/terraform"),
        app(904280696, "Things 3"),
        cask("acme/homebrew-tools/widget"),
        formula("git"),
        cask("hashicorp/tap/vagrant-vmware-utility"),
        app(123, "Say \"Hi\" #1 \\o/"),
        app(497799835, "Xcode"),
    };
    EXPECT_EQ(Brewfile::exportText(items).toUtf8(), readFile(fixturePath("brewfile/export.Brewfile")));
}

TEST(BrewfileWrite, GroupsLeftOutWhenEmpty)
{
    const QString header = QStringLiteral("# Generated by Tolva. Install with: brew bundle --file=<this file>\n");
    EXPECT_EQ(Brewfile::exportText({}), header);
    EXPECT_EQ(Brewfile::exportText({app(1, "One")}), header + "\nbrew \"mas\"\n\nmas \"One\", id: 1\n");
    EXPECT_EQ(Brewfile::exportText({cask("owner/repo/tool")}),
              header + "\ntap \"owner/repo\"\n\ncask \"owner/repo/tool\"\n");
    EXPECT_EQ(Brewfile::exportText({cask("zed"), formula("jq")}), header + "\nbrew \"jq\"\n\ncask \"zed\"\n");
}

TEST(BrewfileWrite, MasFormulaAddedOnlyWhenMissing)
{
    const QString header = QStringLiteral("# Generated by Tolva. Install with: brew bundle --file=<this file>\n");
    EXPECT_EQ(Brewfile::exportText({app(1, "One"), formula("mas"), formula("wget")}),
              header + "\nbrew \"mas\"\nbrew \"wget\"\n\nmas \"One\", id: 1\n");
    // A mas formula from another tap is not the one bundle needs.
    EXPECT_EQ(Brewfile::exportText({formula("owner/repo/mas"), app(1, "One")}),
              header + "\ntap \"owner/repo\"\n\nbrew \"owner/repo/mas\"\nbrew \"mas\"\n\nmas \"One\", id: 1\n");
    EXPECT_EQ(Brewfile::exportText({formula("mas")}), header + "\nbrew \"mas\"\n");
}

TEST(BrewfileWrite, ReadingAnExportGivesTheItemsBack)
{
    const QList<Item> items{
        app(7, "Say \"Hi\" #{name} \\o/ 'quoted'"),
        formula("owner/repo/tool"),
        cask("homebrew/cask/firefox"),
        app(8, ""),
        app(9, "  spaced\ttab  "),
        formula("python@3.12"),
        formula("libc++_x.y"),
    };
    const Brewfile::Import read = Brewfile::parse(Brewfile::exportText(items));
    EXPECT_TRUE(read.skipped.isEmpty()) << read.skipped.join(u'\n').toStdString();
    EXPECT_EQ(read.optionsIgnored, 0);
    QList<Item> expected = items;
    expected.append(formula("mas"));
    EXPECT_EQ(QSet<Item>(read.items.cbegin(), read.items.cend()), QSet<Item>(expected.cbegin(), expected.cend()));
}

TEST(BrewfileWrite, QuoteEscapesOnlyBackslashQuoteAndHash)
{
    EXPECT_EQ(Brewfile::quote(QStringLiteral(R"(a\b"c#d{e}'f)")), QStringLiteral(R"("a\\b\"c\#d{e}'f")"));
    EXPECT_EQ(Brewfile::quote(QString()), QStringLiteral(R"("")"));
}

} // namespace
