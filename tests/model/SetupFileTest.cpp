#include "model/DotfilesError.h"
#include "model/Json.h"
#include "model/MacPreferencesError.h"
#include "model/SetupFile.h"

#include "TestHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "TestItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tolva;
using tolva::testing::app;
using tolva::testing::cask;
using tolva::testing::formula;
using tolva::testing::fixturePath;
using tolva::testing::readFile;

namespace {

using Rule = PackagePolicy::Rule;

const Timestamp importedAt{757382400.5};

QByteArray fixture(const char* name)
{
    return readFile(fixturePath(QStringLiteral("setups/") + QString::fromUtf8(name)));
}

// A setup with every section, in the normal form the reader gives.
SavedSetup fullSetup()
{
    SavedSetup setup;
    setup.id = QUuid::fromString(QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));
    setup.name = QStringLiteral("Studio Mac — “Design” / Dev");
    setup.items = {formula("git"), formula("postgresql@16"), cask("hashicorp/tap/vagrant"), cask("firefox"),
                   app(497799835, "Xcode")};
    setup.createdAt = Timestamp{700000000.25};
    setup.policies = QList<PackagePolicy>{{cask("firefox"), Rule::keepUpdated}, {formula("postgresql@16"), Rule::hold}};
    setup.services = QList<ServicePolicy>{{Ref::parse(QStringLiteral("postgresql@16")), ServiceState::atLogin}};
    setup.extensions = QList<EditorExtension>{{Editor::vscode, QStringLiteral("ms-python.python")},
                                              {Editor::cursor, QStringLiteral("esbenp.prettier-vscode")}};
    setup.packages = QList<GlobalPackage>{{PackageManager::npm, QStringLiteral("@angular/cli")},
                                          {PackageManager::pipx, QStringLiteral("black")}};
    setup.dotfiles = DotfilesConfiguration{
        QStringLiteral("https://github.com/example/dotfiles.git"),
        QStringLiteral("main"),
        {Dotfile{QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555")),
                 DotfilePath::validated(QStringLiteral("zsh/.zshrc")), DotfilePath::validated(QStringLiteral(".zshrc")),
                 Dotfile::Mode::link}}};
    setup.macPreferences = QList<MacPreference>{
        {QStringLiteral("com.apple.dock"), QStringLiteral("autohide"), MacPreferenceValue::boolean(true)},
        {QStringLiteral("com.apple.dock"), QStringLiteral("tilesize"), MacPreferenceValue::integer(48)},
        {QStringLiteral("NSGlobalDomain"), QStringLiteral("KeyRepeat"), std::nullopt}};
    return setup;
}

// The file's bytes as a JSON object, to change one key in a test.
QJsonObject fileObject(const SavedSetup& setup)
{
    return QJsonDocument::fromJson(SetupFile::write(setup)).object();
}

QByteArray bytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

SavedSetup named(const QString& name, QList<Item> items = {formula("git")})
{
    SavedSetup setup;
    setup.name = name;
    setup.items = std::move(items);
    return setup;
}

// Everything but the identifier and the creation time.
void expectSameContent(const SavedSetup& read, const SavedSetup& expected)
{
    EXPECT_EQ(read.name, expected.name);
    EXPECT_EQ(read.items, expected.items);
    EXPECT_EQ(read.dotfiles, expected.dotfiles);
    EXPECT_EQ(read.macPreferences, expected.macPreferences);
    EXPECT_EQ(read.policies, expected.policies);
    EXPECT_EQ(read.extensions, expected.extensions);
    EXPECT_EQ(read.services, expected.services);
    EXPECT_EQ(read.packages, expected.packages);
}

TEST(SetupFileWrite, GoldenFile)
{
    EXPECT_EQ(SetupFile::write(fullSetup()), fixture("full.tolva.json"));
}

TEST(SetupFileWrite, SetupWithoutSectionsHasOnlyFourKeys)
{
    const QByteArray written = SetupFile::write(named(QStringLiteral("Minimal")));
    EXPECT_EQ(written, fixture("minimal.tolva.json"));
    EXPECT_EQ(QJsonDocument::fromJson(written).object().keys(),
              (QStringList{"format", "items", "name", "version"}));
}

TEST(SetupFileWrite, EmptySectionsAreWrittenAsEmptyArrays)
{
    SavedSetup setup = named(QStringLiteral("Empty"), {});
    setup.policies = QList<PackagePolicy>{};
    setup.packages = QList<GlobalPackage>{};
    const QJsonObject written = fileObject(setup);
    EXPECT_EQ(written.value(QStringLiteral("policies")), QJsonArray());
    EXPECT_EQ(written.value(QStringLiteral("packages")), QJsonArray());
    EXPECT_EQ(written.value(QStringLiteral("items")), QJsonArray());
    EXPECT_FALSE(written.contains(QStringLiteral("services")));
}

TEST(SetupFileWrite, CopiesTheSetupUnchecked)
{
    SavedSetup setup = named(QStringLiteral("  Two\nlines  "), {formula("jq"), formula("git"), formula("jq")});
    setup.policies = QList<PackagePolicy>{{cask("zed"), Rule::remove}};
    setup.dotfiles = DotfilesConfiguration{QStringLiteral("not an address"), {}, {}};
    const SetupFile file = SetupFile::fromSetup(setup);
    EXPECT_EQ(file.format, QStringLiteral("tolva-setup"));
    EXPECT_EQ(file.version, 1);
    EXPECT_EQ(file.name, setup.name);
    EXPECT_EQ(file.items, setup.items);
    EXPECT_EQ(file.policies, setup.policies);
    EXPECT_EQ(file.dotfiles, setup.dotfiles);
    EXPECT_EQ(file.macPreferences, std::nullopt);
    // Neither the identifier nor the creation time leaves the Mac.
    const QJsonObject written = fileObject(fullSetup());
    EXPECT_FALSE(written.contains(QStringLiteral("id")));
    EXPECT_FALSE(written.contains(QStringLiteral("createdAt")));
}

TEST(SetupFileWrite, NumberJsonCannotHoldFailsTheWrite)
{
    for (double number : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        SavedSetup setup = named(QStringLiteral("Numbers"));
        setup.macPreferences = QList<MacPreference>{
            {QStringLiteral("com.apple.dock"), QStringLiteral("tilesize"), MacPreferenceValue::decimal(number)}};
        EXPECT_THROW(SetupFile::write(setup), JsonError) << number;
    }
}

TEST(SetupFileRead, GoldenFileReadsBackToTheSameValues)
{
    const SavedSetup original = fullSetup();
    const SavedSetup read = SetupFile::read(fixture("full.tolva.json"), importedAt);
    expectSameContent(read, original);
    EXPECT_EQ(read.createdAt, importedAt);
    EXPECT_FALSE(read.id.isNull());
    EXPECT_NE(read.id, original.id);
    // Written again, the setup gives the same bytes.
    EXPECT_EQ(SetupFile::write(read), fixture("full.tolva.json"));
}

TEST(SetupFileRead, SetupWithoutSectionsReadsBackWithAllSixAbsent)
{
    const SavedSetup read = SetupFile::read(fixture("minimal.tolva.json"), importedAt);
    expectSameContent(read, named(QStringLiteral("Minimal")));
    EXPECT_FALSE(read.dotfiles || read.macPreferences || read.policies || read.extensions || read.services
                 || read.packages);
    // Null sections read as absent too.
    QJsonObject object = fileObject(named(QStringLiteral("Nulls")));
    for (const char* key : {"policies", "services", "extensions", "packages", "dotfiles", "macPreferences"})
        object.insert(QString::fromUtf8(key), QJsonValue::Null);
    const SavedSetup nulls = SetupFile::read(bytes(object), importedAt);
    EXPECT_FALSE(nulls.dotfiles || nulls.macPreferences || nulls.policies || nulls.extensions || nulls.services
                 || nulls.packages);
}

TEST(SetupFileRead, EveryReadIsANewSetup)
{
    const QByteArray file = fixture("minimal.tolva.json");
    const SavedSetup first = SetupFile::read(file, importedAt);
    const SavedSetup second = SetupFile::read(file, Timestamp{1});
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(second.createdAt, Timestamp{1});
    // The identifier is a random one, written in the setups document's form.
    EXPECT_EQ(first.id.version(), QUuid::Random);
}

TEST(SetupFileRead, Errors)
{
    const QString unreadable = QStringLiteral("This isn't a Tolva setup file, or it's damaged.");
    const QString newer = QStringLiteral("This setup was saved by a newer version of Tolva. Update Tolva to open it.");
    const QString minimal = QString::fromUtf8(R"("format": "tolva-setup", "name": "A", "items": [])");
    const auto file = [&](const char* version, const char* more = "") {
        return (u'{' + minimal + QStringLiteral(", \"version\": ") + QString::fromUtf8(version) + QString::fromUtf8(more)
                + u'}')
            .toUtf8();
    };
    const struct {
        const char* what;
        QByteArray bytes;
        SetupFileError::Case expected;
    } cases[] = {
        {"empty", "", SetupFileError::Case::unreadable},
        {"not JSON", "format: tolva-setup", SetupFileError::Case::unreadable},
        {"a Brewfile", "brew \"git\"\n", SetupFileError::Case::unreadable},
        {"an array", "[]", SetupFileError::Case::unreadable},
        {"a string", "\"tolva-setup\"", SetupFileError::Case::unreadable},
        {"cut short", file("1").chopped(2), SetupFileError::Case::unreadable},
        {"another program's format",
         R"({"format": "other", "version": 1, "name": "A", "items": []})",
         SetupFileError::Case::unreadable},
        {"another program's format, higher version",
         R"({"format": "other", "version": 7, "name": "A", "items": []})",
         SetupFileError::Case::unreadable},
        {"format in another letter case",
         R"({"format": "Tolva-Setup", "version": 1, "name": "A", "items": []})",
         SetupFileError::Case::unreadable},
        {"format missing", R"({"version": 1, "name": "A", "items": []})", SetupFileError::Case::unreadable},
        {"version missing", (u'{' + minimal + u'}').toUtf8(), SetupFileError::Case::unreadable},
        {"version as text", file("\"1\""), SetupFileError::Case::unreadable},
        {"version with a fraction", file("1.5"), SetupFileError::Case::unreadable},
        {"version null", file("null"), SetupFileError::Case::unreadable},
        {"name missing", R"({"format": "tolva-setup", "version": 1, "items": []})", SetupFileError::Case::unreadable},
        {"name not text", R"({"format": "tolva-setup", "version": 1, "name": 3, "items": []})",
         SetupFileError::Case::unreadable},
        {"items missing", R"({"format": "tolva-setup", "version": 1, "name": "A"})", SetupFileError::Case::unreadable},
        {"items an object", R"({"format": "tolva-setup", "version": 1, "name": "A", "items": {}})",
         SetupFileError::Case::unreadable},
        {"invalid reference",
         R"({"format": "tolva-setup", "version": 1, "name": "A", "items": [{"formula": "owner/repo"}]})",
         SetupFileError::Case::unreadable},
        {"unknown item kind",
         R"({"format": "tolva-setup", "version": 1, "name": "A", "items": [{"npm": "typescript"}]})",
         SetupFileError::Case::unreadable},
        {"App Store id zero",
         R"({"format": "tolva-setup", "version": 1, "name": "A", "items": [{"mas": {"id": 0, "name": "X"}}]})",
         SetupFileError::Case::unreadable},
        {"unknown rule", file("1", R"(, "policies": [{"item": {"formula": "git"}, "rule": "pin"}])"),
         SetupFileError::Case::unreadable},
        {"unknown service state", file("1", R"(, "services": [{"formula": "redis", "state": "paused"}])"),
         SetupFileError::Case::unreadable},
        {"invalid service formula", file("1", R"(, "services": [{"formula": "-x", "state": "running"}])"),
         SetupFileError::Case::unreadable},
        {"invalid extension identifier", file("1", R"(, "extensions": [{"editor": "vscode", "identifier": "python"}])"),
         SetupFileError::Case::unreadable},
        {"unknown editor", file("1", R"(, "extensions": [{"editor": "vim", "identifier": "a.b"}])"),
         SetupFileError::Case::unreadable},
        {"invalid package name", file("1", R"(, "packages": [{"manager": "npm", "name": "--global"}])"),
         SetupFileError::Case::unreadable},
        {"invalid dotfile path",
         file("1", R"(, "dotfiles": {"repository": "https://example.com/d.git", "ref": "", "files": [
             {"id": "11111111-2222-4333-8444-555555555555", "source": ".zshrc", "destination": "../.zshrc",
              "mode": "link"}]})"),
         SetupFileError::Case::unreadable},
        {"preference value of an unknown type",
         file("1", R"(, "macPreferences": [{"domain": "com.apple.dock", "key": "k", "value": {"date": {"_0": 1}}}])"),
         SetupFileError::Case::unreadable},
        {"version 2", file("2"), SetupFileError::Case::newer},
        {"a far later version", file("9007199254740993"), SetupFileError::Case::newer},
        // A later version may hold what this one can't read; it still
        // says it is newer.
        {"version 2 with an unknown item kind",
         R"({"format": "tolva-setup", "version": 2, "name": "A", "items": [{"npm": "typescript"}]})",
         SetupFileError::Case::newer},
        {"version 2 without a name", R"({"format": "tolva-setup", "version": 2, "items": []})",
         SetupFileError::Case::newer},
    };
    for (const auto& c : cases) {
        try {
            SetupFile::read(c.bytes, importedAt);
            ADD_FAILURE() << c.what << ": read";
        } catch (const SetupFileError& error) {
            EXPECT_EQ(error.kind, c.expected) << c.what;
            EXPECT_EQ(userMessage(error), c.expected == SetupFileError::Case::newer ? newer : unreadable) << c.what;
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.what << ": " << error.what();
        }
    }
}

TEST(SetupFileRead, VersionsUpToOneAreRead)
{
    for (qint64 version : {qint64(1), qint64(0), qint64(-1), qint64(-9007199254740993LL)}) {
        QJsonObject object = fileObject(named(QStringLiteral("Old")));
        object.insert(QStringLiteral("version"), version);
        EXPECT_EQ(SetupFile::read(bytes(object), importedAt).name, QStringLiteral("Old")) << version;
    }
}

TEST(SetupFileRead, SectionChecksPassTheirOwnErrorsOn)
{
    const struct {
        const char* what;
        std::function<void(SavedSetup&)> change;
        QString message;
    } cases[] = {
        {"repository not an accepted address",
         [](SavedSetup& s) { s.dotfiles = DotfilesConfiguration{QStringLiteral("ftp://example.com/d.git"), {}, {}}; },
         QStringLiteral("Enter an HTTPS or SSH Git URL, or choose a local repository.")},
        {"repository address holding a password",
         [](SavedSetup& s) {
             s.dotfiles = DotfilesConfiguration{QStringLiteral("https://me:secret@example.com/d.git"), {}, {}};
         },
         QStringLiteral("Remove the password from the repository address: it would be saved with the setup and shown "
                        "in exported files and run output. Use an SSH key or a Git credential helper instead.")},
        {"preference without a domain",
         [](SavedSetup& s) { s.macPreferences = QList<MacPreference>{{{}, QStringLiteral("k"), std::nullopt}}; },
         QStringLiteral("Enter a preference domain, such as com.apple.finder, and a nonempty key.")},
        {"one setting twice",
         [](SavedSetup& s) {
             s.macPreferences = QList<MacPreference>{
                 {QStringLiteral("com.apple.dock"), QStringLiteral("autohide"), MacPreferenceValue::boolean(true)},
                 {QStringLiteral(" com.apple.dock "), QStringLiteral("autohide"), std::nullopt}};
         },
         QStringLiteral("Each domain and key can appear only once in a setup.")},
    };
    for (const auto& c : cases) {
        SavedSetup setup = named(QStringLiteral("Checked"));
        c.change(setup);
        try {
            SetupFile::read(SetupFile::write(setup), importedAt);
            ADD_FAILURE() << c.what << ": read";
        } catch (const DotfilesError& error) {
            EXPECT_EQ(error.kind, DotfilesError::Case::invalid) << c.what;
            EXPECT_EQ(userMessage(error), c.message) << c.what;
        } catch (const MacPreferencesError& error) {
            EXPECT_EQ(error.kind, MacPreferencesError::Case::invalid) << c.what;
            EXPECT_EQ(userMessage(error), c.message) << c.what;
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.what << ": " << error.what();
        }
    }
}

TEST(SetupFileRead, SectionsComeBackNormalised)
{
    SavedSetup setup = named(QStringLiteral("Normalised"));
    setup.dotfiles = DotfilesConfiguration{QStringLiteral("  git@github.com:me/dotfiles.git\t"), QStringLiteral(" main "), {}};
    setup.macPreferences = QList<MacPreference>{
        {QStringLiteral(" com.apple.finder\n"), QStringLiteral(" AppleShowAllFiles "), MacPreferenceValue::boolean(true)}};
    const SavedSetup read = SetupFile::read(SetupFile::write(setup), importedAt);
    EXPECT_EQ(read.dotfiles,
              (DotfilesConfiguration{QStringLiteral("git@github.com:me/dotfiles.git"), QStringLiteral("main"), {}}));
    EXPECT_EQ(read.macPreferences,
              (QList<MacPreference>{{QStringLiteral("com.apple.finder"), QStringLiteral("AppleShowAllFiles"),
                                     MacPreferenceValue::boolean(true)}}));
}

TEST(SetupFileRead, NameCleanUp)
{
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString flag = QString::fromUtf8("\U0001F1EB\U0001F1EE");
    const struct {
        const char* what;
        QString name;
        QString expected;
    } cases[] = {
        {"kept", QStringLiteral("Work laptop"), QStringLiteral("Work laptop")},
        {"empty", QString(), QStringLiteral("Imported setup")},
        {"only line breaks and spaces", QString::fromUtf8(" \n\t\r\n \u2028\u00A0\u3000 \n"),
         QStringLiteral("Imported setup")},
        {"two lines", QStringLiteral("Work\nlaptop"), QStringLiteral("Work laptop")},
        {"every line break, empty lines dropped", QString::fromUtf8("a\r\n\r\nb\rc\u000Bd\u000Ce\u0085f\u2028g\u2029h"),
         QStringLiteral("a b c d e f g h")},
        {"blank lines are pieces too", QStringLiteral("a\n  \nb"), QStringLiteral("a    b")},
        {"spaces and separators trimmed at the ends only",
         QString::fromUtf8("\u00A0\t Work \u2003 laptop\u3000 \n"), QString::fromUtf8("Work \u2003 laptop")},
        {"150 letters keep 100", QString(150, u'x'), QString(100, u'x')},
        {"an emoji of several scalars is one character", family.repeated(150), family.repeated(100)},
        {"flags and combining marks count once", (flag + QString::fromUtf8("e\u0301")).repeated(60),
         (flag + QString::fromUtf8("e\u0301")).repeated(50)},
        {"nothing trimmed after the cut", QString(99, u'x') + QStringLiteral(" tail"), QString(99, u'x') + u' '},
        {"line breaks joined before the cut", QString(50, u'a') + u'\n' + QString(60, u'b'),
         QString(50, u'a') + u' ' + QString(49, u'b')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetupFile::read(SetupFile::write(named(c.name)), importedAt).name, c.expected) << c.what;
}

TEST(SetupFileRead, ItemsAndListsDeduplicatedPoliciesFiltered)
{
    SavedSetup setup = named(QStringLiteral("Lists"), {formula("jq"), formula("git"), formula("jq"), cask("zed"),
                                                       app(1, "One"), app(1, "One renamed"), formula("git")});
    setup.policies = QList<PackagePolicy>{{cask("zed"), Rule::hold},
                                          {formula("wget"), Rule::remove},
                                          {formula("jq"), Rule::remove},
                                          {cask("zed"), Rule::keepUpdated}};
    setup.extensions = QList<EditorExtension>{{Editor::vscode, QStringLiteral("a.b")},
                                              {Editor::cursor, QStringLiteral("a.b")},
                                              {Editor::vscode, QStringLiteral("a.b")}};
    setup.packages = QList<GlobalPackage>{{PackageManager::npm, QStringLiteral("tsx")},
                                          {PackageManager::npm, QStringLiteral("tsx")},
                                          {PackageManager::uv, QStringLiteral("tsx")}};
    setup.services = QList<ServicePolicy>{{Ref::parse(QStringLiteral("redis")), ServiceState::running},
                                          {Ref::parse(QStringLiteral("redis")), ServiceState::running}};
    const SavedSetup read = SetupFile::read(SetupFile::write(setup), importedAt);
    EXPECT_EQ(read.items, (QList<Item>{formula("jq"), formula("git"), cask("zed"), app(1, "One"), app(1, "One renamed")}));
    EXPECT_EQ(read.policies, (QList<PackagePolicy>{{cask("zed"), Rule::hold},
                                                   {formula("jq"), Rule::remove},
                                                   {cask("zed"), Rule::keepUpdated}}));
    EXPECT_EQ(read.extensions, (QList<EditorExtension>{{Editor::vscode, QStringLiteral("a.b")},
                                                       {Editor::cursor, QStringLiteral("a.b")}}));
    EXPECT_EQ(read.packages, (QList<GlobalPackage>{{PackageManager::npm, QStringLiteral("tsx")},
                                                   {PackageManager::uv, QStringLiteral("tsx")}}));
    EXPECT_EQ(read.services, setup.services);
}

TEST(SetupFileRead, EquivalentSpellingsAreOneItem)
{
    // The readers of the nested records normalise before de-duplication.
    const QByteArray file = R"({"format": "tolva-setup", "version": 1, "name": "Spellings",
        "items": [{"formula": "Git"}, {"formula": "homebrew/core/git"}, {"cask": "owner/homebrew-repo/tool"},
                  {"cask": "owner/repo/tool"}],
        "policies": [{"item": {"formula": "GIT"}, "rule": "hold"}],
        "extensions": [{"editor": "vscode", "identifier": "MS-Python.Python"},
                       {"editor": "vscode", "identifier": " ms-python.python"}]})";
    const SavedSetup read = SetupFile::read(file, importedAt);
    EXPECT_EQ(read.items, (QList<Item>{formula("git"), cask("owner/repo/tool")}));
    EXPECT_EQ(read.policies, (QList<PackagePolicy>{{formula("git"), Rule::hold}}));
    EXPECT_EQ(read.extensions, (QList<EditorExtension>{{Editor::vscode, QStringLiteral("ms-python.python")}}));
}

TEST(SetupFileRead, PoliciesLeftEmptyStayAnEmptyList)
{
    SavedSetup setup = named(QStringLiteral("Stale rules"));
    setup.policies = QList<PackagePolicy>{{formula("wget"), Rule::hold}};
    EXPECT_EQ(SetupFile::read(SetupFile::write(setup), importedAt).policies, QList<PackagePolicy>{});
}

} // namespace
