/*
 * Checks how Updates reads outdated-item output from Homebrew and the App Store tool, and how it
 * compares version strings. homebrewUpdates parses one JSON object with formulae and casks arrays
 * and filters the formulae by a list of requested names. appStoreUpdates reads a stream of JSON
 * objects, each through appStoreUpdate. versionParts and isNewer are tested on tables of versions.
 */
#include "system/Updates.h"
#include "system/JSONStream.h"

#include "model/Json.h"

#include "TestHome.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

Ref ref(const QString& text)
{
    return Ref::parse(text);
}

} // namespace

TEST(UpdatesHomebrew, KeepsRequestedFormulaeAndEveryCask)
{
    const QByteArray output = readFile(fixturePath(QStringLiteral("system/brew-outdated.json")));
    // Only the formulae named here are kept, while casks are kept whatever the list holds.
    const QList<AvailableUpdate> updates =
        Updates::homebrewUpdates(output, {QStringLiteral("wget"), QStringLiteral("foo/bar/baz")});
    const QList<AvailableUpdate> expected = {
        {Item::formula(ref("wget")), "1.24.4", "1.24.5", true, true},
        {Item::formula(ref("foo/bar/baz")), "", "1.1", true, false},
        {Item::cask(ref("firefox")), "127.0.1", "127.0.2", true, false},
        {Item::cask(ref("homebrew/cask-fonts/font-fira-code")), "", "6.2", true, false},
    };
    EXPECT_EQ(updates, expected);

    // With no names requested, no formula passes, leaving the fixture's two casks.
    const QList<AvailableUpdate> casksOnly = Updates::homebrewUpdates(output, {});
    ASSERT_EQ(casksOnly.size(), 2);
    EXPECT_TRUE(casksOnly[0].item.isCask());
}

TEST(UpdatesHomebrew, LeavesOutNamesThatAreNotReferences)
{
    // "-rf" and "../x" are not valid references, so both are dropped even when requested.
    const QByteArray output = R"({"formulae":[{"name":"-rf","installed_versions":["1"],"current_version":"2"}],
                                  "casks":[{"name":"../x","installed_versions":["1"],"current_version":"2"}]})";
    EXPECT_TRUE(Updates::homebrewUpdates(output, {QStringLiteral("-rf")}).isEmpty());
}

TEST(UpdatesHomebrew, MalformedOutputThrows)
{
    // The inputs are: not JSON, a missing casks array, a formula without installed_versions, and a
    // version given as a number instead of a string.
    for (const QByteArray& output :
         {QByteArray("Error: not json"), QByteArray(R"({"formulae":[]})"),
          QByteArray(R"({"formulae":[{"name":"a","current_version":"1"}],"casks":[]})"),
          QByteArray(R"({"formulae":[{"name":"a","installed_versions":[1],"current_version":"1"}],"casks":[]})")}) {
        EXPECT_THROW(Updates::homebrewUpdates(output, {QStringLiteral("a")}), JsonError) << output.constData();
    }
}

TEST(UpdatesAppStore, ReadsNamesVersionsAndSkipsIncompleteObjects)
{
    const QByteArray output = readFile(fixturePath(QStringLiteral("system/mas-outdated.json")));
    // An entry without a name gets "App " followed by its identifier.
    const QList<AvailableUpdate> expected = {
        {Item::mas(497799835, QStringLiteral("Xcode")), "15.3", "15.4", true, false},
        {Item::mas(409201541, QStringLiteral("Pages")), "14.0", "14.1", true, false},
        {Item::mas(1233965871, QStringLiteral("App 1233965871")), "", "1.8", true, false},
    };
    EXPECT_EQ(Updates::appStoreUpdates(output), expected);
    // A non-object, an identifier given as a string, and a version given as a number each yield no
    // update rather than an error.
    EXPECT_FALSE(Updates::appStoreUpdate(R"([1,2])"));
    EXPECT_FALSE(Updates::appStoreUpdate(R"({"adamID":"x","newVersion":"1"})"));
    EXPECT_FALSE(Updates::appStoreUpdate(R"({"adamID":5,"newVersion":2})"));
}

TEST(UpdatesAppStore, OneMalformedObjectFailsAll)
{
    // One bad object later in the stream fails the whole call. A stray closing brace is a stream
    // error rather than a JSON error.
    EXPECT_THROW(Updates::appStoreUpdates(R"({"adamID":1,"newVersion":"2"} {"adamID":,})"), JsonError);
    EXPECT_THROW(Updates::appStoreUpdates(R"({"adamID":1,"newVersion":"2"} })"), JSONStream::Malformed);
}

TEST(UpdatesVersions, SplitsIntoParts)
{
    struct Case {
        QString version;
        QStringList parts;
    };
    // Dots, underscores, hyphens and spaces split the version. Text after a comma is dropped, and
    // leading commas are skipped. Letters and digits inside one part stay together, and a
    // combining accent stays with its letter.
    const QList<Case> cases = {
        {"1.2.3_1", {"1", "2", "3", "1"}},
        {"3.4,56", {"3", "4"}},
        {",2.0", {"2", "0"}},
        {"", {}},
        {",,", {}},
        {"2.0b3", {"2", "0b3"}},
        {"1.0-beta 2", {"1", "0", "beta", "2"}},
        {QStringLiteral("v1.\u00e9t\u00e9"), {"v1", QStringLiteral("\u00e9t\u00e9")}},
        {QStringLiteral("2.e\u0301"), {"2", QStringLiteral("e\u0301")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Updates::versionParts(c.version), c.parts) << qPrintable(c.version);
}

TEST(UpdatesVersions, ComparesVersions)
{
    struct Case {
        QString candidate;
        QString installed;
        bool newer;
    };
    // Digit runs compare as numbers, so 10 beats 9 even though "1" sorts before "9" as text.
    // Trailing zero parts make no difference. latest, empty or dot-only versions are never newer
    // in either direction. Only the part before a comma counts. Twenty-digit numbers, past the
    // 64-bit signed range, still compare by value. Composed and decomposed accents count as equal.
    const QList<Case> cases = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},
        {"1.2.1", "1.2", true},
        {"10.0", "9.9.9", true},
        {"2.0b3", "2.0b2", true},
        {"2.0b10", "2.0b9", true},
        {"1.0-1", "1.0", true},
        {"1.0", "1.0", false},
        {"latest", "1.0", false},
        {"2.0", "latest", false},
        {"", "1.0", false},
        {"1.0", "", false},
        {"...", "1.0", false},
        {"1.0,2024", "1.0,2023", false},
        {"B", "a", false}, // case-sensitive code-point order
        {"a", "B", true},
        {"12345678901234567890", "12345678901234567889", true},
        {"9", "12345678901234567890", false},
        // One version composed and decomposed.
        {"1.0\u00e9", "1.0e\u0301", false},
        {"1.0e\u0301", "1.0\u00e9", false},
        {"1.1e\u0301", "1.0\u00e9", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Updates::isNewer(c.candidate, c.installed), c.newer)
            << qPrintable(c.candidate) << " vs " << qPrintable(c.installed);
}
