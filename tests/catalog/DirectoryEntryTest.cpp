/*
 * Tests how DirectoryEntry reads search answers and single documents from the extension and
 * package registries, how it encodes and decodes itself as JSON, and the Marketplace query body it
 * builds. Readers give an empty list or no entry for shapes they do not accept and throw JsonError
 * only when the text is not JSON. The table-driven tests at the end feed one set of element texts
 * to every list reader, with limits and with keys spelled escaped or given twice.
 */
#include "catalog/DirectoryEntry.h"

#include "model/Json.h"

#include "TestHome.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace tolva;
using tolva::testing::fixturePath;
using tolva::testing::readFile;

namespace {

QByteArray fixture(const char* name)
{
    return readFile(fixturePath(QStringLiteral("registry/") + QLatin1String(name)));
}

QJsonObject object(const QByteArray& json)
{
    // Text that is not JSON, or JSON that is not an object, gives an empty QJsonObject.
    return QJsonDocument::fromJson(json).object();
}

QStringList idsOf(const QList<DirectoryEntry>& entries)
{
    QStringList ids;
    for (const DirectoryEntry& entry : entries)
        ids.append(entry.id);
    return ids;
}

} // namespace

TEST(DirectoryEntryRead, MarketplaceSearchAnswer)
{
    const QList<DirectoryEntry> entries = DirectoryEntry::marketplaceResults(fixture("marketplace-search.json"));
    // The extension without a publisher name is dropped; the others keep their order.
    ASSERT_EQ(idsOf(entries), (QStringList{"acme-tools.lint.fixer", "northwind.theme-harbor", "solo.bare"}));

    const DirectoryEntry full{
        "acme-tools.lint.fixer",
        "Lint.Fixer", // no display name: the extension's own name, as written
        "Fixes lint findings as you type.",
        "2.4.1",
        QUrl("https://acme-tools.gallerycdn.example/extensions/acme-tools/lint.fixer/2.4.1/1714641251170/"
             "Microsoft.VisualStudio.Services.Icons.Default"),
        1234, // the first "install" statistic, fraction dropped
    };
    EXPECT_EQ(entries[0], full);

    // The first icon file has no address: no icon, though a later one has.
    EXPECT_EQ(entries[1].title, QStringLiteral("Harbor Theme"));
    EXPECT_EQ(entries[1].version, QStringLiteral("0.9.0"));
    EXPECT_FALSE(entries[1].iconURL);
    EXPECT_FALSE(entries[1].popularity);

    // No versions at all: still an entry, without version and icon.
    EXPECT_EQ(entries[2], (DirectoryEntry{"solo.bare", "Bare Extension", {}, {}, {}, {}}));
}

TEST(DirectoryEntryRead, MarketplaceShapesThatGiveNothing)
{
    // Each shape is expected to give an empty list: no results, a result without extensions,
    // extensions that are not an array, results that are not an array, a result that is not an
    // object, a non-object among valid extensions, and a top level that is an array or a string.
    const char* empty[] = {
        R"({"results": []})",
        R"({"results": [{"pagingToken": null}]})",
        R"({"results": [{"extensions": "none"}]})",
        R"({"results": {"extensions": []}})",
        R"({"results": ["first", {"extensions": []}]})",
        R"({"results": [{"extensions": [{"publisher": {"publisherName": "a"}, "extensionName": "b"}, 3]}]})",
        R"([])",
        R"("text")",
    };
    for (const char* json : empty)
        EXPECT_TRUE(DirectoryEntry::marketplaceResults(json).isEmpty()) << json;

    // Files or statistics of another shape count as none.
    const auto entry = DirectoryEntry::marketplaceExtension(object(R"({
        "publisher": {"publisherName": "p"}, "extensionName": "n",
        "versions": [{"version": "1", "files": {"assetType": "Microsoft.VisualStudio.Services.Icons.Default"}}],
        "statistics": [{"statisticName": "install", "value": "12"}]})"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, (DirectoryEntry{"p.n", "n", {}, "1", {}, {}}));

    // A publisher that is not an object, or a missing extensionName, gives no entry.
    EXPECT_FALSE(DirectoryEntry::marketplaceExtension(object(R"({"publisher": "p", "extensionName": "n"})")));
    EXPECT_FALSE(DirectoryEntry::marketplaceExtension(object(R"({"publisher": {"publisherName": "p"}})")));
}

TEST(DirectoryEntryRead, OpenVSXSearchAndLookup)
{
    const QList<DirectoryEntry> entries = DirectoryEntry::openVSXResults(fixture("openvsx-search.json"));
    ASSERT_EQ(idsOf(entries), (QStringList{"esbenp.prettier-vscode", "rust-lang.rust-analyzer"}));
    EXPECT_EQ(entries[0], (DirectoryEntry{"esbenp.prettier-vscode", "Prettier - Code formatter",
                                          "Code formatter using prettier", "10.4.0",
                                          QUrl("https://open-vsx.example/api/esbenp/prettier-vscode/10.4.0/file/icon.png"),
                                          2489133}));
    // No display name: the name; a count with a fraction is no count.
    EXPECT_EQ(entries[1], (DirectoryEntry{"rust-lang.rust-analyzer", "rust-analyzer",
                                          "Rust language support for Visual Studio Code", "0.4.1950", {}, {}}));

    const auto single = DirectoryEntry::openVSXExtension(object(fixture("openvsx-extension.json")));
    ASSERT_TRUE(single);
    // The id joins namespace and name with a dot, and a name that itself holds a dot is kept
    // whole.
    EXPECT_EQ(single->id, QStringLiteral("publisher.name.more"));
    EXPECT_EQ(single->popularity, 5821);
    EXPECT_EQ(single->iconURL, QUrl("https://open-vsx.example/api/publisher/name.more/3.1.0/file/logo.png"));
}

TEST(DirectoryEntryRead, NpmSearchAndVersionDocument)
{
    const QList<DirectoryEntry> entries = DirectoryEntry::npmSearchResults(fixture("npm-search.json"));
    ASSERT_EQ(idsOf(entries), (QStringList{"typescript", "@acme/ts-helpers"}));
    EXPECT_EQ(entries[0], (DirectoryEntry{"typescript", "typescript",
                                          "TypeScript is a language for application scale JavaScript development",
                                          "5.4.5", {}, 231408112}));
    // Downloads without a monthly count; the description keeps its blanks.
    EXPECT_EQ(entries[1], (DirectoryEntry{"@acme/ts-helpers", "@acme/ts-helpers", "  Helpers with blanks kept  ",
                                          "0.2.0", {}, {}}));

    // The latest-version document carries no downloads, so popularity stays empty.
    const auto latest = DirectoryEntry::npmPackage(fixture("npm-latest.json"));
    ASSERT_TRUE(latest);
    EXPECT_EQ(*latest, (DirectoryEntry{"typescript", "typescript",
                                       "TypeScript is a language for application scale JavaScript development", "5.4.5",
                                       {}, {}}));
    // A missing name, or a name that is not a string, gives no entry.
    EXPECT_FALSE(DirectoryEntry::npmPackage(R"({"version": "1.0.0"})"));
    EXPECT_FALSE(DirectoryEntry::npmPackage(R"({"name": 7})"));
}

TEST(DirectoryEntryRead, CratesSearchAndDocument)
{
    const QList<DirectoryEntry> entries = DirectoryEntry::crateResults(fixture("crates-search.json"));
    ASSERT_EQ(entries.size(), 2);
    // The description loses its line breaks at the ends, not inside.
    EXPECT_EQ(entries[0], (DirectoryEntry{"ripgrep", "ripgrep",
                                          "ripgrep is a line-oriented search tool that recursively searches the "
                                          "current\ndirectory for a regex pattern.",
                                          "14.1.0", {}, 4829114}));
    // Without a description the summary is absent rather than empty text.
    EXPECT_EQ(entries[1], (DirectoryEntry{"ripgrep-lite", "ripgrep-lite", {}, "0.1.0", {}, 312}));

    const auto crate = DirectoryEntry::crateDocument(fixture("crate.json"));
    ASSERT_TRUE(crate);
    EXPECT_EQ(*crate, (DirectoryEntry{"cargo-edit", "cargo-edit",
                                      "Cargo commands for modifying a `Cargo.toml` file..", "0.12.2", {}, 2210397}));
    // A null crate, or a document with no crate object, gives nothing.
    EXPECT_FALSE(DirectoryEntry::crateDocument(R"({"crate": null})"));
    EXPECT_FALSE(DirectoryEntry::crateDocument(R"({"name": "ripgrep"})"));
}

TEST(DirectoryEntryRead, PypiProject)
{
    const auto django = DirectoryEntry::pypiPackage(fixture("pypi-django.json"));
    ASSERT_TRUE(django);
    // The id and title are expected to differ in case here, and the summary keeps its leading and
    // trailing blanks.
    EXPECT_EQ(*django,
              (DirectoryEntry{"django", "Django",
                              " A high-level Python web framework that encourages rapid development and clean, "
                              "pragmatic design. ",
                              "5.0.6", {}, {}}));
    // An info that is an array, or a document with no info, gives no entry.
    EXPECT_FALSE(DirectoryEntry::pypiPackage(R"({"info": []})"));
    EXPECT_FALSE(DirectoryEntry::pypiPackage(R"({"releases": {}})"));
}

TEST(DirectoryEntryRead, ArraysAndNonJson)
{
    // A top-level array is well-formed JSON, so the readers give nothing instead of throwing.
    EXPECT_TRUE(DirectoryEntry::openVSXResults("[]").isEmpty());
    EXPECT_TRUE(DirectoryEntry::npmSearchResults("[]").isEmpty());
    EXPECT_TRUE(DirectoryEntry::crateResults("[]").isEmpty());
    EXPECT_TRUE(DirectoryEntry::marketplaceResults("[]").isEmpty());
    EXPECT_FALSE(DirectoryEntry::npmPackage("[]"));
    EXPECT_FALSE(DirectoryEntry::crateDocument("[]"));
    EXPECT_FALSE(DirectoryEntry::pypiPackage("[]"));
    // One element that is not an object empties the whole list.
    EXPECT_TRUE(DirectoryEntry::crateResults(R"({"crates": [{"name": "a"}, null]})").isEmpty());

    const QByteArray notJson = "<html>Service Unavailable</html>";
    EXPECT_THROW(DirectoryEntry::marketplaceResults(notJson), JsonError);
    EXPECT_THROW(DirectoryEntry::openVSXResults(notJson), JsonError);
    EXPECT_THROW(DirectoryEntry::npmSearchResults(notJson), JsonError);
    EXPECT_THROW(DirectoryEntry::crateResults(notJson), JsonError);
    EXPECT_THROW(DirectoryEntry::npmPackage(notJson), JsonError);
    EXPECT_THROW(DirectoryEntry::crateDocument(notJson), JsonError);
    EXPECT_THROW(DirectoryEntry::pypiPackage(notJson), JsonError);
}

TEST(DirectoryEntryRead, NumbersAndAddresses)
{
    const struct {
        const char* downloads;
        std::optional<qint64> popularity;
    } counts[] = {
        {"42", 42}, {"42.0", 42}, {"42.5", std::nullopt}, {"\"42\"", std::nullopt}, {"-3", -3},
        {"1e300", std::nullopt}, {"null", std::nullopt},
    };
    for (const auto& c : counts) {
        const QByteArray json = QByteArray(R"({"crate": {"name": "x", "downloads": )") + c.downloads + "}}";
        // Each document is a valid crate, so dereferencing the result without a check is expected
        // to hold.
        EXPECT_EQ(DirectoryEntry::crateDocument(json)->popularity, c.popularity) << c.downloads;
    }

    // An icon address with a space in its host is dropped while the entry itself is kept.
    const auto badIcon = DirectoryEntry::openVSXExtension(
        object(R"({"namespace": "a", "name": "b", "files": {"icon": "http://exa mple.com/x.png"}})"));
    ASSERT_TRUE(badIcon);
    EXPECT_FALSE(badIcon->iconURL);
}

TEST(DirectoryEntryJson, WritesPresentFieldsAndReadsThemBack)
{
    const DirectoryEntry full{"acme-tools.lint.fixer", "Lint.Fixer", "Fixes", "2.4.1",
                              QUrl("https://cdn.example/icon.png"), 1234};
    // The expected text lists keys alphabetically, and absent optionals are left out, not written
    // as null.
    EXPECT_EQ(json::writeCompact(full.encode()),
              QByteArray(R"({"iconURL":"https://cdn.example/icon.png","id":"acme-tools.lint.fixer",)"
                         R"("popularity":1234,"summary":"Fixes","title":"Lint.Fixer","version":"2.4.1"})"));
    EXPECT_EQ(DirectoryEntry::decode(full.encode()), full);

    const DirectoryEntry bare{"ruff", "ruff", {}, {}, {}, {}};
    EXPECT_EQ(json::writeCompact(bare.encode()), QByteArray(R"({"id":"ruff","title":"ruff"})"));
    // On decode null counts as absent, while a missing title or a non-numeric popularity throws.
    EXPECT_EQ(DirectoryEntry::decode(json::parse(R"({"id":"ruff","title":"ruff","summary":null})")), bare);
    EXPECT_THROW(DirectoryEntry::decode(json::parse(R"({"id":"ruff"})")), JsonError);
    EXPECT_THROW(DirectoryEntry::decode(json::parse(R"({"id":"ruff","title":"ruff","popularity":"many"})")), JsonError);
}

TEST(MarketplaceQuery, BodyForAnExactNameAndForASearch)
{
    // The first criterion is always filterType 8 with the fixed value, the given pairs follow in
    // order, the second argument becomes pageSize, and flags is the same for lookup and search.
    const QByteArray lookup = DirectoryEntry::marketplaceQuery({{7, "acme-tools.lint.fixer"}}, 1);
    EXPECT_FALSE(lookup.contains(' ')); // compact
    EXPECT_EQ(json::parse(lookup), json::parse(R"({
        "filters": [{
            "criteria": [
                {"filterType": 8, "value": "Microsoft.VisualStudio.Code"},
                {"filterType": 7, "value": "acme-tools.lint.fixer"}
            ],
            "pageSize": 1
        }],
        "flags": 914
    })"));

    // Quotes inside a value come out as JSON escapes, so the body still parses to the expected
    // object.
    const QByteArray search = DirectoryEntry::marketplaceQuery({{10, "rust \"analyzer\""}, {12, "4096"}}, 40);
    EXPECT_EQ(json::parse(search), json::parse(R"({
        "filters": [{
            "criteria": [
                {"filterType": 8, "value": "Microsoft.VisualStudio.Code"},
                {"filterType": 10, "value": "rust \"analyzer\""},
                {"filterType": 12, "value": "4096"}
            ],
            "pageSize": 40
        }],
        "flags": 914
    })"));
}

namespace {

// One registry's search answer, built from the texts of its elements.
struct ListShape {
    // Name that SCOPED_TRACE prints, so a failure shows which registry broke.
    const char* registry;
    // Reader under test, called with the answer and the greatest number of entries to build.
    QList<DirectoryEntry> (*read)(const QByteArray&, qsizetype);
    // An element with the name, or one that gives no entry.
    QByteArray (*element)(const QByteArray& name);
    // An object element that parses but yields no entry, placed second so it is skipped without
    // counting toward the limit.
    QByteArray unusable;
    // The answer with its key as given (an escaped spelling, say).
    QByteArray (*answer)(const QByteArray& elements, const QByteArray& key);
    // List key in its plain spelling.
    QByteArray key;
    QByteArray escapedKey;
};

QByteArray plainAnswer(const QByteArray& elements, const QByteArray& key)
{
    // Other keys on both sides of the list check that readers look only at the list's key.
    return "{\"total\": 6, \"" + key + "\": [" + elements + "], \"time\": \"now\"}";
}

QByteArray marketplaceAnswer(const QByteArray& elements, const QByteArray& key)
{
    // The list sits in the first result, followed by a second result with an empty extensions
    // list.
    return R"({"results": [{")" + key + "\": [" + elements + R"(], "resultMetadata": []}, {"extensions": []}]})";
}

const ListShape listShapes[] = {
    {"npm", &DirectoryEntry::npmSearchResults,
     [](const QByteArray& name) { return R"({"package": {"name": ")" + name + R"("}, "downloads": {"monthly": 3}})"; },
     R"({"downloads": {"monthly": 3}})", &plainAnswer, "objects", R"(obj\u0065cts)"},
    {"crates.io", &DirectoryEntry::crateResults,
     [](const QByteArray& name) { return R"({"name": ")" + name + R"(", "max_version": "1.0.0"})"; },
     R"({"max_version": "1.0.0"})", &plainAnswer, "crates", R"(\u0063rates)"},
    {"Open VSX", &DirectoryEntry::openVSXResults,
     [](const QByteArray& name) { return R"({"namespace": "p", "name": ")" + name + R"("})"; }, R"({"name": "x"})",
     &plainAnswer, "extensions", R"(extension\u0073)"},
    {"Marketplace", &DirectoryEntry::marketplaceResults,
     [](const QByteArray& name) {
         return R"({"publisher": {"publisherName": "p"}, "extensionName": ")" + name + R"("})";
     },
     R"({"extensionName": "x"})", &marketplaceAnswer, "extensions", R"(extension\u0073)"},
};

QStringList namesIn(const QList<DirectoryEntry>& entries)
{
    QStringList names;
    for (const DirectoryEntry& entry : entries)
        names.append(entry.id.section(u'.', -1));
    return names;
}

} // namespace

// The list readers build the first `limit` entries and no more, and still
// judge the whole answer: an element that isn't an object or text that isn't
// JSON further on counts as it does without a limit.
TEST(DirectoryEntryRead, ListReadersBuildAtMostTheLimit)
{
    for (const ListShape& shape : listShapes) {
        SCOPED_TRACE(shape.registry);
        // The elements are a0, the unusable one, then a2 to a5, so a limit of 3 yields a0, a2 and
        // a3.
        const QByteArray elements = shape.element("a0") + ", " + shape.unusable + ",\n" + shape.element("a2") + ", "
            + shape.element("a3") + ", " + shape.element("a4") + ", " + shape.element("a5");
        for (const QByteArray& key : {shape.key, shape.escapedKey}) {
            SCOPED_TRACE(key.toStdString());
            const QByteArray answer = shape.answer(elements, key);
            EXPECT_EQ(namesIn(shape.read(answer, 3)), (QStringList{"a0", "a2", "a3"}));
            EXPECT_EQ(namesIn(shape.read(answer, 1)), QStringList{"a0"});
            EXPECT_TRUE(shape.read(answer, 0).isEmpty());
            EXPECT_EQ(namesIn(shape.read(answer, DirectoryEntry::allEntries)),
                      (QStringList{"a0", "a2", "a3", "a4", "a5"}));

            // Elements past the limit still count: a trailing number or a nested array empties the
            // list, and a stray quote in a later name or an extra closing brace makes the text
            // non-JSON and throws.
            EXPECT_TRUE(shape.read(shape.answer(elements + ", 7", key), 3).isEmpty());
            EXPECT_TRUE(shape.read(shape.answer(elements + ", [" + shape.element("a6") + "]", key), 3).isEmpty());
            EXPECT_THROW(shape.read(shape.answer(elements + ", " + shape.element("a6 \"broken"), key), 3),
                         JsonError);
            EXPECT_THROW(shape.read(shape.answer(elements, key) + "}", 3), JsonError);
        }
    }
}

// Where an answer gives its key twice, the reader of the whole document
// decides which list counts, with or without a limit.
TEST(DirectoryEntryRead, AKeyGivenTwiceCountsAsTheJsonReaderReadsIt)
{
    for (const ListShape& shape : listShapes) {
        SCOPED_TRACE(shape.registry);
        // Passing the key with a whole list glued into it makes answer write the key first with
        // [second] and then again with [first], so "second" comes first in the text.
        const QByteArray twice = shape.answer(shape.element("first"), shape.key + "\": [" + shape.element("second")
                                                                           + "], \"" + shape.key);
        // The document as the JSON reader keeps it holds one of the two.
        const QByteArray kept = QJsonDocument(json::parse(twice).toObject()).toJson(QJsonDocument::Compact);
        ASSERT_NE(kept.contains("first"), kept.contains("second")) << kept.toStdString();
        const QStringList chosen{kept.contains("first") ? QStringLiteral("first") : QStringLiteral("second")};
        // The reader must keep the same list whether it reads everything or stops at a limit of
        // 40.
        EXPECT_EQ(namesIn(shape.read(twice, DirectoryEntry::allEntries)), chosen);
        EXPECT_EQ(namesIn(shape.read(twice, 40)), chosen);
    }
}
