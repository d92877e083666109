/*
 * Checks how AppDetails turns a cask, a formula or an App Store lookup document into titled
 * sections of facts, listings, caveats and free texts, and how LocaleFormat renders sizes, counts,
 * language names and dates. Whole documents are compared against recorded text dumps. Table-driven
 * cases probe one fact at a time through factValue and stream the case name into each expectation,
 * so a failure names its row. Bytes that do not parse throw JsonError, while well-formed JSON of
 * the wrong shape throws DetailsError::notFound. Tests whose expected text depends on number or
 * date formatting create a FixedLocale first.
 */
#include "catalog/AppDetails.h"
#include "catalog/DetailsError.h"
#include "catalog/LocaleFormat.h"
#include "model/Json.h"

#include "DetailsTestSupport.h"
#include "TestHome.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Fact = AppDetails::Fact;

// Serializes compactly so App Store cases can be written as QJsonObject literals and still reach
// AppDetails::appStore as raw bytes, the same input the builder gets from the network.
QByteArray object(const QJsonObject& value)
{
    return QJsonDocument(value).toJson(QJsonDocument::Compact);
}

// Wraps a raw JSON literal unchanged; nothing is parsed here, so a malformed literal reaches the
// builder as it stands.
QByteArray fromJson(const char* text)
{
    return QByteArray(text);
}

// The facts of the section with this title; empty when there is none.
QList<Fact> factsOf(const AppDetails& details, const QString& title)
{
    // The first section with a matching title wins; a later section with the same title is never
    // looked at.
    for (const auto& section : details.sections) {
        if (section.title == title)
            return section.facts;
    }
    return {};
}

} // namespace

// Each builder runs on a fixture document, and its dump is compared with a recorded text file; the
// document name is streamed on failure to show which fixture differs.
TEST(AppDetailsBuild, DocumentsGiveTheRecordedTexts)
{
    FixedLocale locale;
    const struct {
        const char* document;
        const char* expected;
        // A std::function lets the three static builders, which share one signature, sit in one
        // table.
        std::function<AppDetails(const QByteArray&)> build;
    } cases[] = {
        {"details/cask-lumen.json", "details/cask-lumen.txt", AppDetails::cask},
        {"details/formula-quarry.json", "details/formula-quarry.txt", AppDetails::formula},
        {"details/appstore-lookup-tallyboard.json", "details/appstore-lookup-tallyboard.txt", AppDetails::appStore},
    };
    for (const auto& c : cases) {
        const AppDetails details = c.build(readFile(fixturePath(QString::fromLatin1(c.document))));
        EXPECT_EQ(dump(details), QString::fromUtf8(readFile(fixturePath(QString::fromLatin1(c.expected)))))
            << c.document;
    }
}

// Splits failures by kind. Unparsable bytes, such as HTML or a cut-off object, must throw
// JsonError. Parsed JSON of the wrong shape must throw DetailsError equal to notFound: an array or
// a string instead of an object, an App Store answer with no results or an empty one, results that
// are not an array, or a results array holding anything that is no object.
TEST(AppDetailsBuild, WhatIsNotTheExpectedDocumentThrows)
{
    struct Case {
        const char* name;
        QByteArray document;
        std::function<AppDetails(const QByteArray&)> build;
        bool isJsonError; // otherwise DetailsError::notFound
    };
    const QList<Case> cases = {
        {"cask, not JSON", "<html>", AppDetails::cask, true},
        {"formula, truncated", "{\"name\": ", AppDetails::formula, true},
        {"cask, an array", "[{}]", AppDetails::cask, false},
        {"formula, a string", "\"quarry\"", AppDetails::formula, false},
        {"App Store, no results", "{\"resultCount\": 0}", AppDetails::appStore, false},
        {"App Store, empty results", "{\"resultCount\": 0, \"results\": []}", AppDetails::appStore, false},
        {"App Store, results of another type", "{\"results\": {\"trackId\": 1}}", AppDetails::appStore, false},
        {"App Store, a result that is no object", "{\"results\": [{}, 3]}", AppDetails::appStore, false},
    };
    for (const Case& c : cases) {
        try {
            c.build(c.document);
            // ADD_FAILURE records a missing exception without leaving the loop, so the remaining
            // cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const JsonError&) {
            EXPECT_TRUE(c.isJsonError) << c.name;
        } catch (const DetailsError& error) {
            EXPECT_FALSE(c.isJsonError) << c.name;
            EXPECT_EQ(error, DetailsError::notFound());
        }
    }
}

// With no keys at all, a cask still yields two sections: an Overview holding the fixed Installer
// fact, and a second section whose only fact is the default macOS requirement. Listings, caveats,
// download URL and about text all stay empty.
TEST(AppDetailsCask, AnEmptyObjectStillHasTheFixedFacts)
{
    const AppDetails details = AppDetails::cask("{}");
    ASSERT_EQ(details.sections.size(), 2);
    EXPECT_EQ(details.sections[0],
              (AppDetails::Section{QStringLiteral("Overview"), {{QStringLiteral("Installer"),
                                                                QStringLiteral("Copies the app")}}}));
    EXPECT_EQ(details.sections[1].facts,
              (QList<Fact>{{QStringLiteral("macOS"), QStringLiteral("Any supported version")}}));
    EXPECT_TRUE(details.listings.isEmpty());
    EXPECT_FALSE(details.caveats);
    EXPECT_FALSE(details.downloadURL);
    EXPECT_FALSE(details.about);
}

// With a vendor installer script and a pkg among the artifacts, the Installer fact reads as
// needing approval. Lines follow artifact order, and within the first artifact the App line comes
// before the installer note even though the installer key is written first.
TEST(AppDetailsCask, VendorInstallerNeedsApprovalAndEndsItsLines)
{
    const AppDetails details = AppDetails::cask(fromJson(R"({
        "artifacts": [
            {"installer": [{"script": {"executable": "Setup.app/Contents/MacOS/setup"}}], "app": ["Setup.app"]},
            {"pkg": ["Driver.pkg"]}
        ]})"));
    EXPECT_EQ(factValue(details, QStringLiteral("Installer")), QStringLiteral("System installer, needs approval"));
    ASSERT_EQ(details.listings.size(), 1);
    EXPECT_EQ(details.listings[0].items,
              (QStringList{QStringLiteral("App: Setup.app"), QStringLiteral("Runs the vendor's own installer"),
                           QStringLiteral("Installer package: Driver.pkg")}));
    EXPECT_FALSE(details.listings[0].isCode);
}

// Each row feeds one small cask document and reads one labelled fact; std::nullopt means the fact
// must be absent. A value of the wrong JSON type drops the fact rather than being coerced:
// auto_updates "yes" gives no Updates fact. A macos requirement that is not an operator mapped to
// a non-empty list falls back to "Any supported version". With ">=" over two versions only the
// first, "12", is shown, and another operator is printed as it stands. A URL without a host gives
// no Downloads from fact, and a punycode host is not decoded. Forty languages are shown as a
// count, "40", with no grouping. Formula dependencies come before cask ones: a, c, then b.
TEST(AppDetailsCask, FactsReadOnlyFromValuesOfTheirType)
{
    const struct {
        const char* name;
        const char* document;
        const char* label;
        std::optional<QString> value;
    } cases[] = {
        {"updates itself", R"({"auto_updates": true})", "Updates", QStringLiteral("Updates itself")},
        {"updates through Homebrew", R"({"auto_updates": false})", "Updates", QStringLiteral("Through Homebrew")},
        {"updates missing", R"({})", "Updates", std::nullopt},
        {"updates not a boolean", R"({"auto_updates": "yes"})", "Updates", std::nullopt},
        {"requirement with two versions", R"({"depends_on": {"macos": {">=": ["12", "13"]}}})", "macOS",
         QStringLiteral("12 or later")},
        {"requirement of another operator", R"({"depends_on": {"macos": {"==": ["13"]}}})", "macOS",
         QStringLiteral("== 13")},
        {"requirement with an empty list", R"({"depends_on": {"macos": {">=": []}}})", "macOS",
         QStringLiteral("Any supported version")},
        {"requirement with a value that is no list", R"({"depends_on": {"macos": {">=": "12"}}})", "macOS",
         QStringLiteral("Any supported version")},
        {"requirement as text", R"({"depends_on": {"macos": ">= :monterey"}})", "macOS",
         QStringLiteral("Any supported version")},
        {"download host", R"({"url": "https://dl.example.com:8443/a.zip"})", "Downloads from",
         QStringLiteral("dl.example.com")},
        {"international host stays encoded", R"({"url": "https://xn--bcher-kva.example/a.zip"})",
         "Downloads from", QStringLiteral("xn--bcher-kva.example")},
        {"download URL without a host", R"({"url": "file:///tmp/a.zip"})", "Downloads from", std::nullopt},
        {"no languages", R"({"languages": []})", "Languages", std::nullopt},
        {"languages with a number", R"({"languages": ["en", 2]})", "Languages", std::nullopt},
        {"many languages without grouping",
         R"({"languages": ["a","b","c","d","e","f","g","h","i","j","k","l","m","n","o","p","q","r","s","t","u","v","w","x","y","z","aa","ab","ac","ad","ae","af","ag","ah","ai","aj","ak","al","am","an"]})",
         "Languages", QStringLiteral("40")},
        {"empty version", R"({"version": ""})", "Version", std::nullopt},
        {"formula and cask dependencies", R"({"depends_on": {"cask": ["b"], "formula": ["a", "c"]}})",
         "Also installs", QStringLiteral("a, c, b")},
    };
    FixedLocale locale;
    for (const auto& c : cases)
        EXPECT_EQ(factValue(AppDetails::cask(fromJson(c.document)), QString::fromLatin1(c.label)), c.value) << c.name;
}

// The 30d period has a string count and the 365d period a fractional one, so only 90d is kept:
// 1000 + 234 = 1234, shown with grouping as "1,234 installs".
TEST(AppDetailsCask, PeriodsWithANonIntegerCountAreLeftOut)
{
    FixedLocale locale;
    const AppDetails details = AppDetails::cask(fromJson(R"({"analytics": {"install": {
        "30d": {"a": 1, "b": "2"}, "90d": {"a": 1000, "b": 234}, "365d": {"a": 1.5}}}})"));
    EXPECT_EQ(factsOf(details, QStringLiteral("Popularity")),
              (QList<Fact>{{QStringLiteral("Last 90 days"), QStringLiteral("1,234 installs")}}));
}

// Summing 30d gives about 2^64, and 90d gives -2^63 - 1; both lie past the qint64 range, so only
// 365d, a single value, survives as Last year.
TEST(AppDetailsCask, PeriodsWhoseTotalOverflowsAreLeftOut)
{
    FixedLocale locale;
    // The largest whole doubles below 2^63 and above -2^63.
    const AppDetails details = AppDetails::cask(fromJson(R"({"analytics": {"install": {
        "30d": {"a": 9223372036854774784, "b": 9223372036854774784},
        "90d": {"a": -9223372036854775808, "b": -1},
        "365d": {"a": 9223372036854774784}}}})"));
    EXPECT_EQ(factsOf(details, QStringLiteral("Popularity")),
              (QList<Fact>{{QStringLiteral("Last year"), QStringLiteral("9,223,372,036,854,774,784 installs")}}));
}

// A line takes the target when one is given (the binary becomes "firefox"); otherwise it takes the
// first name, and a suite's trailing slash is dropped. A name that is no string, or a value that
// is no array, gives no line. Lines follow a fixed order by type, so App comes before VST3 plug-in
// whatever the key order. An installer key gives its note even when its value is null.
TEST(AppDetailsCask, ArtifactLinesTakeTheTargetOrTheFirstName)
{
    const struct {
        const char* artifact;
        QStringList lines;
    } cases[] = {
        {R"({"app": ["Firefox.app"]})", {QStringLiteral("App: Firefox.app")}},
        {R"({"binary": ["$APPDIR/Firefox.app/Contents/MacOS/firefox-bin", {"target": "firefox"}]})",
         {QStringLiteral("Command: firefox")}},
        {R"({"suite": ["Tools/"]})", {QStringLiteral("Folder in Applications: Tools")}},
        {R"({"font": [{"size": 3}]})", {}},
        {R"({"font": "Font.ttf"})", {}},
        {R"({"vst3_plugin": ["A.vst3"], "app": ["B.app"]})",
         {QStringLiteral("App: B.app"), QStringLiteral("VST3 plug-in: A.vst3")}},
        {R"({"installer": null})", {QStringLiteral("Runs the vendor's own installer")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppDetails::artifactLines(json::parse(c.artifact).toObject()), c.lines) << c.artifact;
}

// Only a bottle key that pairs arm64 with a macOS release counts as prebuilt; Linux keys (arm64
// ones included), a key without arm64, or no files at all mean building from source.
TEST(AppDetailsFormula, PrebuiltOnlyForAppleSiliconMacPackages)
{
    const struct {
        const char* files;
        const char* install;
    } cases[] = {
        {R"({"arm64_linux": {}, "x86_64_linux": {}})", "Builds from source"},
        {R"({"arm64_linux": {}, "x86_64_linux": {}, "arm64_sonoma": {}})", "Prebuilt for Apple Silicon"},
        {R"({"sonoma": {}})", "Builds from source"},
        {R"({})", "Builds from source"},
    };
    for (const auto& c : cases) {
        // Splices the case's files object into bottle.stable.files of an otherwise empty formula.
        const QByteArray document = QByteArray(R"({"bottle": {"stable": {"files": )") + c.files + "}}}";
        EXPECT_EQ(factValue(AppDetails::formula(document), QStringLiteral("Install")), QString::fromLatin1(c.install))
            << c.files;
    }
}

// Odd values are tolerated. keg_only given as a string still reads as Yes for In your PATH, a null
// service and a uses_from_macos entry add nothing, and caveats that are only whitespace count as
// none. The result is one section with exactly two facts.
TEST(AppDetailsFormula, MinimalDocument)
{
    const AppDetails details = AppDetails::formula(fromJson(R"({"keg_only": "maybe", "service": null,
        "uses_from_macos": [{"python": "build"}], "caveats": "   \n"})"));
    ASSERT_EQ(details.sections.size(), 1);
    EXPECT_EQ(details.sections[0].facts,
              (QList<Fact>{{QStringLiteral("Install"), QStringLiteral("Builds from source")},
                           {QStringLiteral("In your PATH"), QStringLiteral("Yes")}}));
    EXPECT_TRUE(details.listings.isEmpty());
    EXPECT_FALSE(details.caveats);
}

// Each row places one result object in a one-result answer. Languages are named up to four and
// counted from five. A rating needs a whole, non-zero rating count. Size is read only from a
// string, so a JSON number gives none, while "0" and a leading "+" are accepted. Dates need a time
// zone, so a date-only value or one without a zone gives nothing. An empty price and a genre list
// containing a number give no fact.
TEST(AppDetailsAppStore, FactsOfTheFirstResult)
{
    FixedLocale locale;
    struct Case {
        const char* name;
        QJsonObject result;
        const char* label;
        std::optional<QString> value;
    };
    const QList<Case> cases = {
        {"four languages are named",
         {{"languageCodesISO2A", QJsonArray{"EN", "FR", "DE", "ES"}}},
         "Languages",
         QStringLiteral("English, French, German, Spanish")},
        {"five languages are counted",
         {{"languageCodesISO2A", QJsonArray{"EN", "FR", "DE", "ES", "JA"}}},
         "Languages",
         QStringLiteral("5 languages")},
        {"no languages", {{"languageCodesISO2A", QJsonArray{}}}, "Languages", std::nullopt},
        {"no ratings", {{"averageUserRating", 4.5}, {"userRatingCount", 0}}, "Rating", std::nullopt},
        {"rating rounded to one digit",
         {{"averageUserRating", 5}, {"userRatingCount", 1}},
         "Rating",
         QStringLiteral("5.0 ★ from 1 ratings")},
        {"rating count not an integer", {{"averageUserRating", 4}, {"userRatingCount", 2.5}}, "Rating", std::nullopt},
        {"size that is not a number", {{"fileSizeBytes", "74 MB"}}, "Size", std::nullopt},
        {"size given as a number", {{"fileSizeBytes", 74398324}}, "Size", std::nullopt},
        {"zero size", {{"fileSizeBytes", "0"}}, "Size", QStringLiteral("Zero KB")},
        {"signed size", {{"fileSizeBytes", "+1500000000"}}, "Size", QStringLiteral("1.5 GB")},
        {"date with an offset",
         {{"releaseDate", "2020-02-29T23:30:00-01:00"}},
         "First released",
         std::optional<QString>()},
        {"date without a zone", {{"currentVersionReleaseDate", "2024-05-01T12:00:00"}}, "Updated", std::nullopt},
        {"date only", {{"currentVersionReleaseDate", "2024-05-01"}}, "Updated", std::nullopt},
        {"minimum version", {{"minimumOsVersion", "10.13"}}, "macOS", QStringLiteral("10.13 or later")},
        {"empty price", {{"formattedPrice", ""}}, "Price", std::nullopt},
        {"genres with a number", {{"genres", QJsonArray{"Games", 6014}}}, "Category", std::nullopt},
    };
    for (const Case& c : cases) {
        const QByteArray document = object({{"resultCount", 1}, {"results", QJsonArray{c.result}}});
        const auto value = factValue(AppDetails::appStore(document), QString::fromLatin1(c.label));
        // The expected value for this row is checked by hand, since the local day of that moment
        // depends on the machine's time zone.
        if (QByteArray(c.name) == "date with an offset") {
            // The moment is in the local time zone; any zone puts it on one of two days.
            ASSERT_TRUE(value) << c.name;
            EXPECT_TRUE(*value == QLatin1String("February 29, 2020") || *value == QLatin1String("March 1, 2020"))
                << qPrintable(*value);
            continue;
        }
        EXPECT_EQ(value, c.value) << c.name;
    }
}

// A description of only whitespace leaves about empty, while release notes are trimmed of their
// surrounding newlines. A bare result without resultCount is still accepted.
TEST(AppDetailsAppStore, TextsAreTrimmedAndBlankOnesLeftOut)
{
    const AppDetails details = AppDetails::appStore(
        object({{"results", QJsonArray{QJsonObject{{"description", " \n\t "}, {"releaseNotes", "\nFixes.\n"}}}}}));
    EXPECT_FALSE(details.about);
    EXPECT_EQ(details.whatsNew, QStringLiteral("Fixes."));
    EXPECT_TRUE(details.listings.isEmpty());
    EXPECT_FALSE(details.caveats);
    EXPECT_FALSE(details.downloadURL);
}

TEST(LocaleFormatByteCount, FinderStyleSizes)
{
    FixedLocale locale;
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999499, "999 KB"},
        {999999, "1 MB"},
        {1000000, "1 MB"},
        {1234567, "1.2 MB"},
        {74398324, "74.4 MB"},
        {1230000000, "1.23 GB"},
        {1200000000, "1.2 GB"},
        {5000000000000, "5 TB"},
        {-2500, "-3 KB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocaleFormat::byteCount(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(LocaleFormatByteCount, FollowsTheCurrentLocale)
{
    FixedLocale fixed;
    // Switching the default locale after FixedLocale shows that every formatter reads the current
    // default: a decimal comma, a period for grouping, and the language name and date written in
    // German.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(LocaleFormat::byteCount(1234567), QStringLiteral("1,2 MB"));
    EXPECT_EQ(LocaleFormat::counted(12345), QStringLiteral("12.345"));
    EXPECT_EQ(LocaleFormat::languageName(QStringLiteral("FR")), QStringLiteral("Französisch"));
    EXPECT_EQ(LocaleFormat::longDate(QStringLiteral("2024-05-01T12:00:00Z")), QStringLiteral("1. Mai 2024"));
}

TEST(LocaleFormatLanguageName, UnknownCodesHaveNoName)
{
    FixedLocale locale;
    EXPECT_EQ(LocaleFormat::languageName(QStringLiteral("JA")), QStringLiteral("Japanese"));
    // Both a code Qt does not know and an empty code give no name, rather than echoing the code.
    EXPECT_EQ(LocaleFormat::languageName(QStringLiteral("QQ")), std::nullopt);
    EXPECT_EQ(LocaleFormat::languageName(QString()), std::nullopt);
}
