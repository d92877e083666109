/*
 * Tests the nix-darwin flake export. The first tests cover the Nix escaping helpers, decimalText,
 * defaults domains, home-manager file lines and the flake input URL. The rest build whole flakes
 * with nixDarwinFlake from setups made in ExportSetups.h. The empty-setup test pins the entire
 * file. Most other whole-flake tests cut out one part with homebrewBlock or noteLines and compare
 * it through lines(). Those helpers depend on the exact indentation of the generated flake, so a
 * change in nesting depth also changes what they extract.
 */
#include "model/export/NixDarwinFlake.h"

#include "model/export/DecimalText.h"

#include "ExportSetups.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tolva;
using namespace tolva::NixDarwinFlake;
using namespace tolva::exporttest;

namespace {

// Lists compared as text, so that a failure shows the lines.
std::string lines(const QStringList& list)
{
    // The list is converted to std::string, so GoogleTest prints each side as multi-line text when
    // a comparison fails.
    return list.join(u'\n').toStdString();
}

QString flakeOf(const SavedSetup& setup, const QString& user = QStringLiteral("alex"))
{
    // The platform is fixed and the user defaults, so only the setup varies. Tests that change the
    // user or platform call nixDarwinFlake directly.
    return nixDarwinFlake(setup, user, QStringLiteral("aarch64-darwin"));
}

// The lines of the module's Homebrew block, without their indentation.
QStringList homebrewBlock(const QString& flake)
{
    // The opening is matched with its ten-space indent and trailing newline, so start lands on the
    // first line inside the block.
    const QLatin1String opening("          homebrew = {\n");
    const qsizetype start = flake.indexOf(opening) + opening.size();
    // The block ends at the first closing brace with the same ten-space indent. Deeper closing
    // braces, such as the one ending masApps, do not stop the search.
    const qsizetype end = flake.indexOf(QLatin1String("\n          };"), start);
    QStringList lines = flake.mid(start, end - start).split(u'\n');
    // Inner lines start twelve spaces deep. Nested entries start fourteen deep and keep two, so "
    // \"redis\"" becomes "  \"redis\"".
    for (QString& line : lines)
        line = line.mid(12);
    return lines;
}

// The note lines of the header, without "#   - ".
QStringList noteLines(const QString& flake)
{
    QStringList notes;
    for (const QString& line : flake.split(u'\n')) {
        // Header lines such as the apply commands also start with "#   " but not with "- ", so
        // only the note entries are collected.
        if (line.startsWith(QLatin1String("#   - ")))
            notes.append(line.mid(6));
    }
    return notes;
}

// Backslash, double quote, \n, \r and \t become escapes. Only "${" is escaped, so bare "$", "$$"
// and "{x}" pass through. "$${x}" still has its "${" escaped, and a "''" before "${" gets no
// special handling. Non-ASCII text and other control characters stay as they are.
TEST(NixString, EscapesWhatNixWouldReadOtherwise)
{
    const struct {
        QString text;
        QString escaped;
    } cases[] = {
        {QStringLiteral("plain/text: - x"), QStringLiteral("plain/text: - x")},
        {QStringLiteral("back\\slash \"quote\""), QStringLiteral("back\\\\slash \\\"quote\\\"")},
        {QStringLiteral("a\nb\rc\td"), QStringLiteral("a\\nb\\rc\\td")},
        {QStringLiteral("${HOME} $HOME $$ {x} $"), QStringLiteral("\\${HOME} $HOME $$ {x} $")},
        {QStringLiteral("$${x}"), QStringLiteral("$\\${x}")},
        {QStringLiteral("''${x}"), QStringLiteral("''\\${x}")},
        {QString::fromUtf8("\xC3\xA9 \xF0\x9F\x8D\xBA") + QChar(0x01) + QChar(0x85),
         QString::fromUtf8("\xC3\xA9 \xF0\x9F\x8D\xBA") + QChar(0x01) + QChar(0x85)},
        // Nix would end the string at a NUL.
        {QStringLiteral("a") + QChar(0) + u'b', QStringLiteral("a") + QChar(QChar::ReplacementCharacter) + u'b'},
    };
    // The input text is streamed into the message, so a failing case identifies itself.
    for (const auto& test : cases)
        EXPECT_EQ(nixString(test.text), test.escaped) << test.text.toStdString();
}

// Names made of letters, digits, '_', '\'' and '-' that do not start with a digit or dash stay
// bare. Whole keywords such as "in", "or" and "inherit" are quoted, but "inside" is not, so the
// keyword check compares the whole name. Empty and non-ASCII names are quoted, and a "${" inside
// quotes is escaped as in strings.
TEST(NixAttributeName, QuotesWhatIsNotABareIdentifier)
{
    const struct {
        const char* name;
        const char* written;
    } cases[] = {
        {"show-recents", "show-recents"},
        {"_private'", "_private'"},
        {"AppleShowAllExtensions", "AppleShowAllExtensions"},
        {"com.apple.dock", "\"com.apple.dock\""},
        {"9lives", "\"9lives\""},
        {"in", "\"in\""},
        {"or", "\"or\""},
        {"inherit", "\"inherit\""},
        {"inside", "inside"},
        {"", "\"\""},
        {"-dash", "\"-dash\""},
        {"a b", "\"a b\""},
        {"${x}", "\"\\${x}\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(nixAttributeName(QString::fromUtf8(test.name)), QString::fromUtf8(test.written)) << test.name;
}

TEST(NixList, QuotesAndSeparatesBySpaces)
{
    // Each element goes through string escaping, so c"d becomes "c\"d". Elements are separated by
    // single spaces inside "[ " and " ]".
    EXPECT_EQ(nixList({QStringLiteral("a/b"), QStringLiteral("c\"d")}), QStringLiteral("[ \"a/b\" \"c\\\"d\" ]"));
}

TEST(NixIndent, LeavesEmptyLinesEmpty)
{
    // In "a\n\n b\n", the lines "a" and " b" gain two spaces each. The blank line and the text
    // after the final newline stay empty, so no line gets trailing spaces.
    EXPECT_EQ(nixIndent(QStringLiteral("a\n\n b\n"), 2), QStringLiteral("  a\n\n   b\n"));
}

// Integral values gain ".0" (48 → "48.0"). Fixed notation runs up to 1e15 ("1000000000000000.0"),
// and exponent form starts at 1e16 ("1.0e+16"). Values below 0.0001 switch to exponent form (1e-05
// → "1.0e-05"). Exponents always show a sign and at least two digits.
TEST(DecimalText, ShortestTextWithAPoint)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},
        {48, "48.0"},
        {-2, "-2.0"},
        {0, "0.0"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {123456.789, "123456.789"},
        {1e-05, "1.0e-05"},
        {1.5e-7, "1.5e-07"},
        {0.0001, "0.0001"},
        {1e15, "1000000000000000.0"},
        {1e16, "1.0e+16"},
        {-1.5e300, "-1.5e+300"},
        {std::numeric_limits<double>::denorm_min(), "5.0e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(decimalText(test.value), QString::fromLatin1(test.text));
        EXPECT_EQ(decimalText(test.value).toDouble(), test.value) << test.text;
    }
}

// The domain is always quoted, even the bare identifier "Bare". Keys follow the attribute-name
// rules, so "show.path" is quoted. Integer 48 prints as 48 and decimal 48 as 48.0, which keeps the
// two types apart.
TEST(NixDefaultsDomain, WritesTypedValuesUnderTheQuotedDomain)
{
    const QList<MacPreference> preferences{
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("autohide"), MacPreferenceValue::boolean(true)),
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("tilesize"), MacPreferenceValue::integer(48)),
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("ratio"), MacPreferenceValue::decimal(48)),
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("half"), MacPreferenceValue::decimal(0.5)),
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("below"), MacPreferenceValue::integer(-3)),
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("lowest"),
                   MacPreferenceValue::integer(std::numeric_limits<qint64>::min())),
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("highest"),
                   MacPreferenceValue::integer(std::numeric_limits<qint64>::max())),
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("show.path"),
                   MacPreferenceValue::string(QStringLiteral("${HOME}/\"x\""))),
    };
    // The qint64 minimum is written as the expression (-9223372036854775807 - 1), the negated
    // maximum minus one, rather than as a single literal.
    EXPECT_EQ(nixDefaultsDomain(QStringLiteral("com.apple.dock"), preferences),
              QStringLiteral("\"com.apple.dock\" = {\n"
                             "  autohide = true;\n"
                             "  tilesize = 48;\n"
                             "  ratio = 48.0;\n"
                             "  half = 0.5;\n"
                             "  below = -3;\n"
                             "  lowest = (-9223372036854775807 - 1);\n"
                             "  highest = 9223372036854775807;\n"
                             "  \"show.path\" = \"\\${HOME}/\\\"x\\\"\";\n"
                             "};"));
    EXPECT_EQ(nixDefaultsDomain(QStringLiteral("Bare"), {preference(QStringLiteral("Bare"), QStringLiteral("k"),
                                                                     MacPreferenceValue::boolean(false))}),
              QStringLiteral("\"Bare\" = {\n  k = false;\n};"));
}

TEST(NixDefaultsDomain, AKeyGivenTwiceKeepsItsLastValue)
{
    // Nix refuses an attribute set that defines a name twice.
    const QList<MacPreference> preferences{
        preference(QStringLiteral("d"), QStringLiteral("a"), MacPreferenceValue::integer(1)),
        preference(QStringLiteral("d"), QStringLiteral("b"), MacPreferenceValue::integer(2)),
        preference(QStringLiteral("d"), QStringLiteral("a"), MacPreferenceValue::integer(3)),
    };
    // "a" keeps the position of its first entry but takes the value 3 from its last, so order
    // follows first appearance and the value follows last appearance.
    EXPECT_EQ(nixDefaultsDomain(QStringLiteral("d"), preferences),
              QStringLiteral("\"d\" = {\n  a = 3;\n  b = 2;\n};"));
}

TEST(NixHomeFiles, SourcesEveryFileFromTheDotfilesInput)
{
    // Each destination becomes a quoted attribute under home.file, and each source becomes a path
    // inside the exporter's own unescaped ${dotfiles}. The source's quotes and "${" are escaped.
    // Copy mode yields the same line as link, and the lines are joined with no trailing newline.
    EXPECT_EQ(nixHomeFiles({dotfile(QStringLiteral("zsh/zshrc"), QStringLiteral(".zshrc")),
                            dotfile(QStringLiteral("a \"b\" ${c}"), QStringLiteral(".config/x y"),
                                    Dotfile::Mode::copy)}),
              QStringLiteral("home.file.\".zshrc\".source = \"${dotfiles}/zsh/zshrc\";\n"
                             "home.file.\".config/x y\".source = \"${dotfiles}/a \\\"b\\\" \\${c}\";"));
}

// A "user@host:path" address becomes git+ssh, with only its first colon turned into '/'
// (example.org:2222:x → example.org/2222:x). An address with a scheme, or one without a colon,
// just gains "git+". An empty ref adds no query. In the ref, '&', '=', '?', '#', space and each
// non-ASCII UTF-8 byte are percent-encoded, while '/', '~', '!', '$' and similar characters stay
// as they are.
TEST(FlakeInputURL, GitAddressesAndPercentEncodedRef)
{
    const struct {
        const char* repository;
        const char* ref;
        const char* url;
    } cases[] = {
        {"git@github.com:alex/dotfiles.git", "main", "git+ssh://git@github.com/alex/dotfiles.git?ref=main"},
        {"git@example.org:2222:x", "", "git+ssh://git@example.org/2222:x"},
        {"https://github.com/alex/dotfiles.git", "", "git+https://github.com/alex/dotfiles.git"},
        {"ssh://git@host/x.git", "release/1.0", "git+ssh://git@host/x.git?ref=release/1.0"},
        {"file:///Users/alex/dotfiles", "a&b=c?d#e", "git+file:///Users/alex/dotfiles?ref=a%26b%3Dc%3Fd%23e"},
        {"git@nocolon", "x y", "git+git@nocolon?ref=x%20y"},
        {"https://h/x", "caf\xC3\xA9~_-.!$'()*+,;:@", "git+https://h/x?ref=caf%C3%A9~_-.!$'()*+,;:@"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(flakeInputURL(QString::fromUtf8(test.repository), QString::fromUtf8(test.ref)),
                  QString::fromUtf8(test.url))
            << test.repository;
}

TEST(NixDarwinFlake, EmptySetup)
{
    // With nothing in the setup, the Homebrew block holds only enable = true. There is no
    // home-manager input or module, no CustomUserPreferences, no activation script and no notes
    // section.
    EXPECT_EQ(flakeOf(emptySetup(QStringLiteral("Empty"))),
              QStringLiteral("# Generated by Tolva from the setup \"Empty\".\n"
                             "# Apply it on a Mac with Nix (https://nixos.org/download/) and Homebrew:\n"
                             "#   sudo nix run nix-darwin -- switch --flake .#tolva     (the first time)\n"
                             "#   sudo darwin-rebuild switch --flake .#tolva            (after that)\n"
                             "{\n"
                             "  description = \"Empty, set up by Tolva\";\n"
                             "\n"
                             "  inputs = {\n"
                             "    nixpkgs.url = \"github:NixOS/nixpkgs/nixpkgs-unstable\";\n"
                             "    nix-darwin.url = \"github:nix-darwin/nix-darwin/master\";\n"
                             "    nix-darwin.inputs.nixpkgs.follows = \"nixpkgs\";\n"
                             "  };\n"
                             "\n"
                             "  outputs = { self, nixpkgs, nix-darwin }: {\n"
                             "    darwinConfigurations.tolva = nix-darwin.lib.darwinSystem {\n"
                             "      modules = [\n"
                             "        {\n"
                             "          nixpkgs.hostPlatform = \"aarch64-darwin\";\n"
                             "          system.stateVersion = 6;\n"
                             "          # Homebrew and preferences apply to this account.\n"
                             "          system.primaryUser = \"alex\";\n"
                             "          users.users.alex.home = \"/Users/alex\";\n"
                             "          # Installed Nix with Determinate Systems' installer? It manages Nix itself:\n"
                             "          # nix.enable = false;\n"
                             "          homebrew = {\n"
                             "            enable = true;\n"
                             "          };\n"
                             "        }\n"
                             "      ];\n"
                             "    };\n"
                             "  };\n"
                             "}\n"));
}

// Each case is placed to isolate one rule. postgresql@16 has an atLogin rule and a later stopped
// rule. nginx is atLogin but absent from items. a/b/tool is tap-qualified and atLogin.
TEST(NixDarwinFlake, ServicesAtLoginStartWithTheFormulaOthersAreNoted)
{
    SavedSetup setup = emptySetup();
    setup.items = {formula(QStringLiteral("postgresql@16")), formula(QStringLiteral("redis")),
                   formula(QStringLiteral("a/b/tool"))};
    setup.services = QList<ServicePolicy>{
        service(QStringLiteral("postgresql@16"), ServiceState::atLogin),
        service(QStringLiteral("redis"), ServiceState::running),
        service(QStringLiteral("mysql"), ServiceState::stopped),
        service(QStringLiteral("nginx"), ServiceState::atLogin),
        service(QStringLiteral("postgresql@16"), ServiceState::stopped),
        service(QStringLiteral("a/b/tool"), ServiceState::atLogin),
    };
    const QString flake = flakeOf(setup);
    // atLogin on a listed formula turns its brew into an attribute set with start_service. A
    // running formula stays a plain string. postgresql@16 takes its first rule here yet still gets
    // a stopped note. nginx appears nowhere, and a/b/tool brings in tap a/b.
    EXPECT_EQ(lines(homebrewBlock(flake)),
              lines((QStringList{
                  QStringLiteral("enable = true;"),
                  QStringLiteral("taps = [ \"a/b\" ];"),
                  QStringLiteral("brews = ["),
                  QStringLiteral("  { name = \"postgresql@16\"; start_service = true; restart_service = \"changed\"; }"),
                  QStringLiteral("  \"redis\""),
                  QStringLiteral("  { name = \"a/b/tool\"; start_service = true; restart_service = \"changed\"; }"),
                  QStringLiteral("];"),
              })));
    EXPECT_EQ(lines(noteLines(flake)), lines(QStringList{QStringLiteral(
                                    "Services: redis run now only (brew services run), mysql stopped, postgresql@16 stopped")}));
    // The notes are separated from the apply commands by a lone "#" line and open with a fixed
    // sentence.
    EXPECT_TRUE(flake.contains(QLatin1String("\n#\n# nix-darwin has no setting for these; Tolva's Apply Setup does them:\n"
                                             "#   - Services: ")));
}

// The three setups cover an App Store app next to a formula, mas listed by the user, and an app
// whose only rule is remove.
TEST(NixDarwinFlake, AppStoreAppsBringMasOnce)
{
    const Item xcode = app(497799835, QStringLiteral("Xcode"));
    const Item old = app(42, QStringLiteral("Old"));

    SavedSetup one = emptySetup();
    one.items = {xcode, formula(QStringLiteral("git"))};
    // An App Store app adds "mas" after the listed brews, and a sign-in comment precedes masApps.
    EXPECT_EQ(lines(homebrewBlock(flakeOf(one))), lines((QStringList{
                                               QStringLiteral("enable = true;"),
                                               QStringLiteral("brews = ["),
                                               QStringLiteral("  \"git\""),
                                               QStringLiteral("  \"mas\""),
                                               QStringLiteral("];"),
                                               QStringLiteral("# Sign in to the App Store first."),
                                               QStringLiteral("masApps = {"),
                                               QStringLiteral("  \"Xcode\" = 497799835;"),
                                               QStringLiteral("};"),
                                           })));

    SavedSetup listed = emptySetup();
    listed.items = {formula(QStringLiteral("mas")), xcode};
    // mid(1, 3) skips "enable = true;" and takes the three brews lines, showing that a listed mas
    // is written only once.
    EXPECT_EQ(lines(homebrewBlock(flakeOf(listed)).mid(1, 3)),
              lines((QStringList{QStringLiteral("brews = ["), QStringLiteral("  \"mas\""), QStringLiteral("];")})));

    SavedSetup removed = emptySetup();
    removed.items = {old};
    removed.policies = QList<PackagePolicy>{policy(old, PackagePolicy::Rule::remove)};
    const QString flake = flakeOf(removed);
    // A removed app leaves no masApps block and no mas brew; its id goes to the remove note
    // instead.
    EXPECT_EQ(lines(homebrewBlock(flake)), lines(QStringList{QStringLiteral("enable = true;")}));
    EXPECT_EQ(lines(noteLines(flake)),
              lines(QStringList{QStringLiteral("Remove (nix-darwin only removes everything it doesn't list): id 42")}));
}

// A repeated name gets " (2)" appended. The repeat check runs on the name as it will be written,
// so names that differ in the setup can still collide. In each case the later entry keeps its own
// raw name plus the suffix.
TEST(NixDarwinFlake, AppStoreNamesGivenTwiceStayDistinct)
{
    const QString replacement(QChar::ReplacementCharacter);
    const QString loneSurrogate(QChar(0xD800));
    const struct {
        const char* what;
        QList<Item> apps;
        QStringList entries;
    } cases[] = {
        {"the same name",
         {app(1, QStringLiteral("Same")), app(2, QStringLiteral("Same")), app(3, QStringLiteral("Other"))},
         {QStringLiteral("\"Same\" = 1;"), QStringLiteral("\"Same (2)\" = 2;"), QStringLiteral("\"Other\" = 3;")}},
        // NUL is written as U+FFFD.
        {"names one once escaped",
         {app(1, QStringLiteral("A") + QChar(0)), app(2, QStringLiteral("A") + replacement)},
         {u'"' + QStringLiteral("A") + replacement + QStringLiteral("\" = 1;"),
          u'"' + QStringLiteral("A") + replacement + QStringLiteral(" (2)\" = 2;")}},
        // A lone surrogate becomes "?" in UTF-8.
        {"names one once in UTF-8",
         {app(1, QStringLiteral("B?")), app(2, QStringLiteral("B") + loneSurrogate)},
         {QStringLiteral("\"B?\" = 1;"), u'"' + QStringLiteral("B") + loneSurrogate + QStringLiteral(" (2)\" = 2;")}},
    };
    for (const auto& c : cases) {
        SavedSetup setup = emptySetup();
        setup.items = c.apps;
        const QStringList block = homebrewBlock(flakeOf(setup));
        QStringList expected{QStringLiteral("masApps = {")};
        for (const QString& entry : c.entries)
            expected.append(QStringLiteral("  ") + entry);
        expected.append(QStringLiteral("};"));
        // The slice starts at masApps, so the brews lines before it, including mas, do not affect
        // the comparison.
        EXPECT_EQ(lines(block.mid(block.indexOf(QStringLiteral("masApps = {")))), lines(expected)) << c.what;
    }
}

TEST(NixDarwinFlake, RulesShapeCasksUpgradeAndNotes)
{
    SavedSetup setup = emptySetup();
    setup.items = {cask(QStringLiteral("firefox")),  cask(QStringLiteral("slack")),  cask(QStringLiteral("zoom")),
                   cask(QStringLiteral("x/y/skype")), formula(QStringLiteral("wget")), formula(QStringLiteral("wget"))};
    setup.policies = QList<PackagePolicy>{policy(cask(QStringLiteral("slack")), PackagePolicy::Rule::keepUpdated),
                                          policy(cask(QStringLiteral("zoom")), PackagePolicy::Rule::hold),
                                          policy(cask(QStringLiteral("x/y/skype")), PackagePolicy::Rule::remove),
                                          policy(formula(QStringLiteral("wget")), PackagePolicy::Rule::hold),
                                          policy(formula(QStringLiteral("wget")), PackagePolicy::Rule::remove)};
    const QString flake = flakeOf(setup);
    // keepUpdated on a cask gives greedy = true and switches on onActivation.upgrade with a
    // comment. hold leaves zoom plain. remove drops x/y/skype and adds no tap for it. wget, listed
    // twice, appears once.
    EXPECT_EQ(lines(homebrewBlock(flake)), lines((QStringList{
                                        QStringLiteral("enable = true;"),
                                        QStringLiteral("# Some apps and tools in this setup are kept updated."),
                                        QStringLiteral("onActivation.upgrade = true;"),
                                        QStringLiteral("brews = ["),
                                        QStringLiteral("  \"wget\""),
                                        QStringLiteral("];"),
                                        QStringLiteral("casks = ["),
                                        QStringLiteral("  \"firefox\""),
                                        QStringLiteral("  { name = \"slack\"; greedy = true; }"),
                                        QStringLiteral("  \"zoom\""),
                                        QStringLiteral("];"),
                                    })));
    // wget's first rule, hold, wins over its later remove, so wget joins the hold note instead of
    // the remove note.
    EXPECT_EQ(lines(noteLines(flake)),
              lines((QStringList{QStringLiteral("Remove (nix-darwin only removes everything it doesn't list): x/y/skype"),
                           QStringLiteral("Hold at their version (brew pin): zoom, wget")})));
}

TEST(NixDarwinFlake, ExtensionsPackagesAndResetsAreNotedInFixedOrder)
{
    SavedSetup setup = emptySetup();
    setup.extensions = QList<EditorExtension>{extension(Editor::cursor, QStringLiteral("esbenp.prettier-vscode")),
                                              extension(Editor::vscode, QStringLiteral("ms-python.python")),
                                              extension(Editor::vscode, QStringLiteral("golang.go"))};
    setup.packages = QList<GlobalPackage>{package(PackageManager::cargo, QStringLiteral("ripgrep")),
                                          package(PackageManager::npm, QStringLiteral("typescript")),
                                          package(PackageManager::uv, QStringLiteral("ruff"))};
    setup.macPreferences = QList<MacPreference>{
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("autohide")),
        preference(QStringLiteral("NSGlobalDomain"), QStringLiteral("KeyRepeat"), MacPreferenceValue::integer(2)),
        preference(QStringLiteral("com.example"), QStringLiteral("a\nb")),
    };
    const QString flake = flakeOf(setup);
    // Notes follow a fixed order: Editor::vscode, then Editor::cursor, then npm, uv and Cargo,
    // whatever the setup's order. Resets list domain and key, with the key's line break shown as a
    // space. KeyRepeat has a value, so it is not noted.
    EXPECT_EQ(lines(noteLines(flake)),
              lines((QStringList{QStringLiteral("VS Code extensions: ms-python.python, golang.go"),
                           QStringLiteral("Cursor extensions: esbenp.prettier-vscode"),
                           QStringLiteral("npm packages: typescript"), QStringLiteral("uv packages: ruff"),
                           QStringLiteral("Cargo packages: ripgrep"),
                           QStringLiteral("Back to the system default (defaults delete): com.apple.dock autohide, "
                                          "com.example a b")})));
    // The Dock reset still restarts the Dock.
    EXPECT_TRUE(flake.contains(QLatin1String("          # Dock and Finder read their settings at launch.\n"
                                             "          system.activationScripts.postActivation.text = ''\n"
                                             "            /usr/bin/killall Dock || true\n"
                                             "          '';\n")));
}

TEST(NixDarwinFlake, PreferencesGroupedByDomainInAscendingOrder)
{
    SavedSetup setup = emptySetup();
    setup.macPreferences = QList<MacPreference>{
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("autohide"), MacPreferenceValue::boolean(true)),
        preference(QStringLiteral("NSGlobalDomain"), QStringLiteral("AppleShowAllExtensions"),
                   MacPreferenceValue::boolean(true)),
        preference(QStringLiteral("com.apple.dock"), QStringLiteral("tilesize"), MacPreferenceValue::decimal(0.5)),
    };
    // Domains are sorted in ascending order, which puts uppercase "NSGlobalDomain" before
    // "com.apple.dock". Keys keep setup order within their domain. The block sits between the
    // Homebrew block and the restart script.
    EXPECT_TRUE(flakeOf(setup).contains(QLatin1String("          };\n"
                                                      "          system.defaults.CustomUserPreferences = {\n"
                                                      "            \"NSGlobalDomain\" = {\n"
                                                      "              AppleShowAllExtensions = true;\n"
                                                      "            };\n"
                                                      "            \"com.apple.dock\" = {\n"
                                                      "              autohide = true;\n"
                                                      "              tilesize = 0.5;\n"
                                                      "            };\n"
                                                      "          };\n"
                                                      "          # Dock and Finder read their settings at launch.\n"
                                                      "          system.activationScripts.postActivation.text = ''\n"
                                                      "            /usr/bin/killall Dock Finder || true\n"
                                                      "          '';\n"
                                                      "        }\n")));
}

TEST(NixDarwinFlake, SetupNameIsPlainInTheHeaderAndEscapedInTheDescription)
{
    const QString flake = flakeOf(emptySetup(QStringLiteral("My \"Mac\"\nsetup ${x}\r\n")));
    // In the header comment, line breaks in the name become spaces: one for "\n" and two for
    // "\r\n". This keeps the comment on one line, while quotes and "${" stay as typed.
    EXPECT_TRUE(flake.startsWith(QStringLiteral("# Generated by Tolva from the setup \"My \"Mac\" setup ${x}  \".\n")));
    // The description runs the name through nixString, so the same line breaks appear as \n and
    // \r\n escapes.
    EXPECT_TRUE(flake.contains(
        QStringLiteral("\n  description = \"My \\\"Mac\\\"\\nsetup \\${x}\\r\\n, set up by Tolva\";\n")));
}

TEST(NixDarwinFlake, UserNameBareOrQuoted)
{
    SavedSetup setup = emptySetup();
    // A dotfile is included so that the home-manager user line is written and can be checked.
    setup.dotfiles = DotfilesConfiguration{QStringLiteral("https://h/x.git"), QString(),
                                           {dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc"))}};
    const QString plain = nixDarwinFlake(setup, QStringLiteral("alex"), QStringLiteral("x86_64-darwin"));
    EXPECT_TRUE(plain.contains(QLatin1String("\n          nixpkgs.hostPlatform = \"x86_64-darwin\";\n")));
    EXPECT_TRUE(plain.contains(QLatin1String("\n          users.users.alex.home = \"/Users/alex\";\n")));
    EXPECT_TRUE(plain.contains(QLatin1String("\n          home-manager.users.alex = {\n")));

    const QString dotted = nixDarwinFlake(setup, QStringLiteral("alex.doe"), QStringLiteral("aarch64-darwin"));
    EXPECT_TRUE(dotted.contains(QLatin1String("\n          system.primaryUser = \"alex.doe\";\n")));
    // A name with a dot is quoted where it is an attribute name. Inside string values such as
    // primaryUser and the home path it stays unquoted.
    EXPECT_TRUE(dotted.contains(QLatin1String("\n          users.users.\"alex.doe\".home = \"/Users/alex.doe\";\n")));
    EXPECT_TRUE(dotted.contains(QLatin1String("\n          home-manager.users.\"alex.doe\" = {\n")));
}

TEST(NixDarwinFlake, DotfilesAddInputsAndAHomeManagerModule)
{
    SavedSetup setup = emptySetup();
    setup.dotfiles = DotfilesConfiguration{
        QStringLiteral("git@github.com:alex/dotfiles.git"), QStringLiteral("a&b"),
        {dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc")),
         dotfile(QStringLiteral("nvim"), QStringLiteral(".config/nvim"), Dotfile::Mode::copy)}};
    const QString flake = flakeOf(setup);
    // A repository adds the home-manager input and a non-flake dotfiles input, whose url comes
    // from flakeInputURL ("a&b" → ref=a%26b). Both inputs also appear in the outputs arguments.
    EXPECT_TRUE(flake.contains(QLatin1String(
        "  inputs = {\n"
        "    nixpkgs.url = \"github:NixOS/nixpkgs/nixpkgs-unstable\";\n"
        "    nix-darwin.url = \"github:nix-darwin/nix-darwin/master\";\n"
        "    nix-darwin.inputs.nixpkgs.follows = \"nixpkgs\";\n"
        "    home-manager.url = \"github:nix-community/home-manager\";\n"
        "    home-manager.inputs.nixpkgs.follows = \"nixpkgs\";\n"
        "    dotfiles.url = \"git+ssh://git@github.com/alex/dotfiles.git?ref=a%26b\";\n"
        "    dotfiles.flake = false;\n"
        "  };\n"
        "\n"
        "  outputs = { self, nixpkgs, nix-darwin, home-manager, dotfiles }: {\n")));
    // A second module imports home-manager and lists one home.file line per dotfile, after the
    // main module closes.
    EXPECT_TRUE(flake.endsWith(QLatin1String("        }\n"
                                             "        home-manager.darwinModules.home-manager\n"
                                             "        {\n"
                                             "          home-manager.useGlobalPkgs = true;\n"
                                             "          home-manager.users.alex = {\n"
                                             "            home.stateVersion = \"25.05\";\n"
                                             "            home.file.\".zshrc\".source = \"${dotfiles}/zshrc\";\n"
                                             "            home.file.\".config/nvim\".source = \"${dotfiles}/nvim\";\n"
                                             "          };\n"
                                             "        }\n"
                                             "      ];\n"
                                             "    };\n"
                                             "  };\n"
                                             "}\n")));
    // The copy-mode file "nvim" is the reason this note is written.
    EXPECT_EQ(lines(noteLines(flake)), lines(QStringList{QStringLiteral("home-manager links every dotfile from the Nix store; "
                                                           "files Tolva copies are linked here too.")}));

    // No files: as if there were no dotfiles at all.
    setup.dotfiles->files.clear();
    // Clearing the files also drops the repository and ref from the output. Both setups come from
    // emptySetup, so they also share name, id and time.
    EXPECT_EQ(flakeOf(setup), flakeOf(emptySetup()));
}

TEST(NixHomeFiles, ADestinationGivenTwiceKeepsTheLastFile)
{
    // The ".x" line takes its last source, c, and moves to that entry's position after ".y".
    // Preference keys, by contrast, keep their first position.
    EXPECT_EQ(nixHomeFiles({dotfile(QStringLiteral("a"), QStringLiteral(".x")),
                            dotfile(QStringLiteral("b"), QStringLiteral(".y")),
                            dotfile(QStringLiteral("c"), QStringLiteral(".x"))}),
              QStringLiteral("home.file.\".y\".source = \"${dotfiles}/b\";\n"
                             "home.file.\".x\".source = \"${dotfiles}/c\";"));
}

} // namespace
