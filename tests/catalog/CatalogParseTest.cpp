/*
 * Tests for turning service documents into catalogue entries: Catalog::parse reads a cask list, a
 * formula list and optional install-count documents, and gives one CatalogEntry per record. The
 * tests also cover the lenient readers for artifacts and counts, the strict record fields that
 * make a whole parse fail, the round trip of CatalogEntry through JSON, and how formula aliases
 * are collected and later used by Catalog::canonical. The helpers at the top either load fixture
 * files or serialise JSON built in place, so parse always gets raw bytes. No test shares state
 * with another; each builds its own input.
 */
#include "catalog/Catalog.h"

#include "model/Json.h"

#include "TestHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "TestItems.h"

#include <gtest/gtest.h>

using namespace tolva;
using tolva::testing::cask;
using tolva::testing::formula;
using namespace tolva::testing;

namespace {

// Fixture names are relative to the catalog fixture folder, so callers pass only a file name.
QByteArray fixture(const QString& name)
{
    return readFile(fixturePath(QStringLiteral("catalog/") + name));
}

QList<CatalogEntry> parseFixtures()
{
    // The arguments go casks, formulae, cask counts, formula counts, the same order the failure
    // test uses; the entries still come back formulae first.
    return Catalog::parse(fixture(QStringLiteral("cask.json")), fixture(QStringLiteral("formula.json")),
                          fixture(QStringLiteral("cask-analytics.json")),
                          fixture(QStringLiteral("formula-analytics.json")));
}

// The smallest cask record parse accepts, since a cask without artifacts fails with keyNotFound;
// name is a free JSON value so cases can pass a list, an empty list or null.
QJsonObject caskJson(const QString& token, const QJsonValue& name, bool deprecated = false)
{
    return QJsonObject{{"token", token}, {"name", name}, {"deprecated", deprecated}, {"disabled", false},
                       {"artifacts", QJsonArray()}};
}

// Compact text gives parse the same kind of bytes a fixture file would.
QByteArray compact(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Titles alone are compared where order and naming are the point, so a failure shows only what
// differs.
QStringList titles(const QList<CatalogEntry>& entries)
{
    QStringList result;
    for (const CatalogEntry& entry : entries)
        result.append(entry.title);
    return result;
}

} // namespace

TEST(CatalogParse, BuildsFormulaeThenCasksFromTheServiceDocuments)
{
    // Every fixture is read in one call, and all later indexes count into this one list.
    const QList<CatalogEntry> entries = parseFixtures();
    QList<Item> items;
    for (const CatalogEntry& entry : entries)
        items.append(entry.item);
    // Formulae come first and casks after; within each group the expected order is not sorted by
    // name.
    EXPECT_EQ(items, (QList<Item>{formula("wget"), formula("tool@9"), formula("tool@13"), formula("tool@12"),
                                  formula("tool@8"), formula("oldtool"), cask("firefox"),
                                  cask("firefox@developer-edition"), cask("firefox@old"), cask("zoom"), cask("bar"),
                                  cask("nested"), cask("escape")}));

    // The positional fields are item, title, summary, homepage, installs and needsAdmin; comparing
    // whole entries also checks that every optional field left out stays unset.
    CatalogEntry wget{formula("wget"), "wget", QStringLiteral("Internet file retriever"),
                      QUrl(QStringLiteral("https://www.gnu.org/software/wget/")), 1234567, false};
    EXPECT_EQ(entries[0], wget);

    // Counts: "+7" reads, a JSON number counts, an unreadable later count
    // removes an earlier one; a text that is not a URL gives no homepage.
    EXPECT_EQ(entries[1].installs, 7);
    // When no count is left for a formula, installs reads as 0, not as a missing value.
    EXPECT_EQ(entries[2].installs, 0);
    EXPECT_EQ(entries[2].summary, std::nullopt);
    EXPECT_EQ(entries[2].homepage, std::nullopt);
    EXPECT_EQ(entries[3].installs, 42);
    // retired is an optional flag, so true, false and unset are three different results.
    EXPECT_EQ(entries[4].retired, true);
    EXPECT_EQ(entries[3].retired, std::nullopt);
    // The title need not be the formula name.
    EXPECT_EQ(entries[5].title, QStringLiteral("OldTool"));
    EXPECT_EQ(entries[5].installs, 900);
    EXPECT_EQ(entries[5].retired, true);

    // Firefox is the first cask, at index 6, right after the six formulae.
    CatalogEntry firefox{cask("firefox"), "Firefox", QStringLiteral("Web browser"),
                         QUrl(QStringLiteral("https://www.mozilla.org/firefox/")), 500000, false};
    firefox.appBundleName = QStringLiteral("Firefox.app");
    firefox.version = QStringLiteral("130.0");
    firefox.conflicts = QList<Item>{cask("firefox@esr")};
    EXPECT_EQ(entries[6], firefox);

    // The remaining casks are checked field by field, since a whole expected entry for each would
    // repeat the same values.
    struct Expected {
        QString title;
        qint64 installs;
        bool needsAdmin;
        std::optional<QString> appBundleName;
        std::optional<QList<Item>> conflicts;
        std::optional<bool> retired;
    };
    // "Firefox (old)" shows that a retired cask still takes the variant suffix of a shared title,
    // and "bar" has no name, so its token is the title.
    const QList<Expected> casks = {
        {"Firefox (developer-edition)", 20000, false, "Firefox Developer Edition.app", std::nullopt, std::nullopt},
        {"Firefox (old)", 0, false, "Firefox.app", std::nullopt, true},
        {"Zoom", 150000, true, std::nullopt, std::nullopt, std::nullopt},
        {"bar", 0, false, "Bar Pro.app", std::nullopt, std::nullopt},
        {"Nested", 0, false, "Nested.app", std::nullopt, std::nullopt},
        {"Escape", 0, true, std::nullopt, QList<Item>{}, std::nullopt},
    };
    // Index 7 is the first cask after Firefox; the loop walks the remaining six in order.
    for (qsizetype i = 0; i < casks.size(); ++i) {
        const CatalogEntry& entry = entries[7 + i];
        const Expected& expected = casks[i];
        // Naming the cask in the trace tells which one failed, since all six share this loop.
        SCOPED_TRACE(entry.item.ref()->name.toStdString());
        EXPECT_EQ(entry.title, expected.title);
        EXPECT_EQ(entry.installs, expected.installs);
        EXPECT_EQ(entry.needsAdmin, expected.needsAdmin);
        EXPECT_EQ(entry.appBundleName, expected.appBundleName);
        EXPECT_EQ(entry.conflicts, expected.conflicts);
        EXPECT_EQ(entry.retired, expected.retired);
        // Parse never fills iconURL for any of these casks.
        EXPECT_EQ(entry.iconURL, std::nullopt);
    }
    // Index 10 is "bar", which has no summary or homepage yet still carries the version "latest".
    EXPECT_EQ(entries[10].summary, std::nullopt);
    EXPECT_EQ(entries[10].homepage, std::nullopt);
    EXPECT_EQ(entries[10].version, QStringLiteral("latest"));
}

TEST(CatalogParse, SharedTitlesGetTheVariantSuffix)
{
    struct Case {
        QString what;
        QJsonArray casks;
        QStringList titles;
    };
    // The suffix is the token's text after its first at sign, so "foo@@beta" gives "@beta" and
    // "foo@1@2" gives "1@2". An empty suffix or a token that starts with the at sign gives none.
    // Suffixes apply only when at least two live casks share a title; once they do, a retired cask
    // with that title is suffixed too.
    const QList<Case> cases = {
        {"two live casks share a title",
         {caskJson("foo", QJsonArray{"Foo"}), caskJson("foo@beta", QJsonArray{"Foo"})},
         {"Foo", "Foo (beta)"}},
        {"only one of them is live",
         {caskJson("foo", QJsonArray{"Foo"}), caskJson("foo@beta", QJsonArray{"Foo"}, true)},
         {"Foo", "Foo"}},
        {"a retired third cask of a shared title",
         {caskJson("foo", QJsonArray{"Foo"}), caskJson("foo@beta", QJsonArray{"Foo"}),
          caskJson("foo@old", QJsonArray{"Foo"}, true)},
         {"Foo", "Foo (beta)", "Foo (old)"}},
        {"at signs that give no suffix",
         {caskJson("foo@", QJsonArray{"Foo"}), caskJson("@foo", QJsonArray{"Foo"})},
         {"Foo", "Foo"}},
        {"doubled and repeated at signs",
         {caskJson("foo@@beta", QJsonArray{"Foo"}), caskJson("foo@1@2", QJsonArray{"Foo"})},
         {"Foo (@beta)", "Foo (1@2)"}},
        {"no name or an empty list falls back to the token",
         {caskJson("solo", QJsonArray()), caskJson("other", QJsonValue::Null)},
         {"solo", "other"}},
        {"titles compare case-sensitively",
         {caskJson("foo", QJsonArray{"Foo"}), caskJson("foo@lower", QJsonArray{"foo"})},
         {"Foo", "foo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        // The formula list is empty and both count documents are absent, so only the cask titles
        // are under test.
        EXPECT_EQ(titles(Catalog::parse(compact(c.casks), "[]", std::nullopt, std::nullopt)), c.titles);
    }
}

TEST(CatalogParse, ArtifactsAreReadLeniently)
{
    struct Case {
        QByteArray json;
        QStringList keys;
        std::optional<QString> appName;
    };
    // A string element names the app and an object's string target replaces it; an empty object or
    // a null target leaves the name alone. A target of another type, a non-string element, or an
    // app value that is not a list gives no name. The key is still recorded in every one of those
    // cases, while a document that is not an object gives no keys at all.
    const QList<Case> cases = {
        {R"({"app": ["Foo.app", {"target": "Bar.app"}]})", {"app"}, "Bar.app"},
        {R"({"app": ["Foo.app", {}]})", {"app"}, "Foo.app"},
        {R"({"app": [{"target": null}, "Foo.app"]})", {"app"}, "Foo.app"},
        {R"({"app": ["Foo.app", {"target": 3}]})", {"app"}, std::nullopt},
        {R"({"app": ["Foo.app", 1]})", {"app"}, std::nullopt},
        {R"({"app": "Foo.app"})", {"app"}, std::nullopt},
        {R"({"zap": [], "pkg": ["a.pkg"]})", {"pkg", "zap"}, std::nullopt},
        {R"("Foo.app")", {}, std::nullopt},
        {R"(["Foo.app"])", {}, std::nullopt},
        {R"(null)", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        const auto artifact = Catalog::Artifact::read(json::parse(c.json));
        // keys is copied out and sorted so the comparison does not depend on the order the reader
        // stores them.
        QStringList keys(artifact.keys.cbegin(), artifact.keys.cend());
        keys.sort();
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(artifact.appName, c.appName);
    }
}

TEST(CatalogParse, InstallCountsReadEveryShapeWithoutFailing)
{
    struct Case {
        QByteArray document;
        QHash<QString, qint64> counts;
    };
    // Commas, a leading plus, a leading minus and plain JSON numbers all read. A later unreadable
    // text for the same formula drops it, but a later true is ignored. Counts beyond 64 bits,
    // fractional numbers, a non-string or missing name, and items under another key give nothing.
    // One non-object item, an items value that is not a list, or text that is not JSON empties the
    // whole result instead of throwing.
    const QList<Case> cases = {
        {R"({"items": [{"formula": "a", "count": "12,345"}, {"formula": "b", "count": 42},
                       {"formula": "c", "count": "+7"}, {"formula": "d", "count": "-3"}]})",
         {{"a", 12345}, {"b", 42}, {"c", 7}, {"d", -3}}},
        {R"({"items": [{"formula": "a", "count": "5"}, {"formula": "a", "count": ""}]})", {}},
        {R"({"items": [{"formula": "a", "count": "5"}, {"formula": "a", "count": "1 000"}]})", {}},
        {R"({"items": [{"formula": "a", "count": "5"}, {"formula": "a", "count": true}]})", {{"a", 5}}},
        {R"({"items": [{"formula": "a", "count": "99999999999999999999"}]})", {}},
        {R"({"items": [{"formula": "a", "count": 4.5}, {"formula": 3, "count": "1"}, {"count": "1"}]})", {}},
        {R"({"items": [{"cask": "a", "count": "1"}]})", {}},
        {R"({"items": [{"formula": "a", "count": "1"}, 7]})", {}},
        {R"({"items": {"a": 1}})", {}},
        {R"([1, 2])", {}},
        {"not json", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document.toStdString());
        // The second argument names the key that holds each item's name, which is why the "cask"
        // case reads nothing.
        EXPECT_EQ(Catalog::installCounts(c.document, QStringLiteral("formula")), c.counts);
    }
}

TEST(CatalogParse, AListThatDoesNotMatchItsRecordsFailsTheWholeParse)
{
    const QByteArray formulaWithoutDisabled = R"([{"name": "wget", "deprecated": false}])";
    const QByteArray caskWithoutArtifacts = R"([{"token": "a", "deprecated": false, "disabled": false}])";
    const QByteArray caskWithBadName = R"([{"token": "a", "name": "A", "deprecated": false, "disabled": false,
                                            "artifacts": []}])";
    struct Case {
        QByteArray casks;
        QByteArray formulae;
        JsonError::Case kind;
    };
    // A missing disabled key or missing artifacts gives keyNotFound; a name given as a plain
    // string, or a top-level object where a list belongs, gives typeMismatch; broken JSON gives
    // dataCorrupted. The install counts stay valid in every case, so the error comes only from the
    // record lists.
    const QList<Case> cases = {
        {"[]", formulaWithoutDisabled, JsonError::Case::keyNotFound},
        {caskWithoutArtifacts, "[]", JsonError::Case::keyNotFound},
        {caskWithBadName, "[]", JsonError::Case::typeMismatch},
        {"{}", "[]", JsonError::Case::typeMismatch},
        {"[]", "[{", JsonError::Case::dataCorrupted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.casks + " / " + c.formulae).toStdString());
        try {
            Catalog::parse(c.casks, c.formulae, fixture(QStringLiteral("cask-analytics.json")), std::nullopt);
            // Reached only when parse returns, which counts as a failure because each case must
            // throw.
            ADD_FAILURE() << "parsed";
        } catch (const JsonError& error) {
            EXPECT_EQ(error.kind, c.kind);
        }
    }
}

TEST(CatalogEntryJson, WritesOnlyPresentFieldsAndReadsThemBack)
{
    const CatalogEntry minimal{formula("wget"), "wget"};
    // Only the four fixed fields are written when nothing optional is set; QJsonObject returns its
    // keys in sorted order.
    const QJsonObject written = minimal.encode().toObject();
    QStringList keys = written.keys();
    EXPECT_EQ(keys, (QStringList{"installs", "item", "needsAdmin", "title"}));
    EXPECT_EQ(CatalogEntry::decode(written), minimal);

    CatalogEntry full{Item::mas(497799835, "Xcode"), "Xcode", QStringLiteral("Build apps"),
                      QUrl(QStringLiteral("https://apps.apple.com/us/app/xcode/id497799835?mt=12")), 12, true};
    full.appBundleName = QStringLiteral("Xcode.app");
    full.iconURL = QUrl(QStringLiteral("https://is1-ssl.mzstatic.com/image/512x512bb.png"));
    full.version = QStringLiteral("16.0");
    full.conflicts = QList<Item>{cask("a"), cask("b")};
    full.retired = false;
    const QJsonValue encoded = full.encode();
    // A retired flag of false is written out, not dropped, so false and unset stay apart after a
    // round trip.
    EXPECT_EQ(encoded.toObject().value("retired"), QJsonValue(false));
    // Going through compact text checks that the encoding survives serialisation, not only a JSON
    // value in memory.
    EXPECT_EQ(CatalogEntry::decode(json::parse(json::writeCompact(encoded))), full);

    CatalogEntry emptyConflicts = minimal;
    emptyConflicts.conflicts = QList<Item>{};
    // An empty conflicts list is kept as empty, which is not the same as having no conflicts.
    EXPECT_EQ(CatalogEntry::decode(emptyConflicts.encode()), emptyConflicts);
    EXPECT_NE(emptyConflicts, minimal);
}

TEST(CatalogEntryJson, ReadingRequiresTheFourFixedKeys)
{
    // A null summary reads as absent, not as an error.
    const QJsonObject base{{"item", QJsonObject{{"formula", "wget"}}}, {"title", "wget"}, {"installs", 3},
                           {"needsAdmin", false}, {"summary", QJsonValue::Null}};
    EXPECT_EQ(CatalogEntry::decode(base).summary, std::nullopt);
    // Removing any one of the four fixed keys must make decode throw.
    for (const char* key : {"item", "title", "installs", "needsAdmin"}) {
        QJsonObject missing = base;
        missing.remove(QLatin1String(key));
        EXPECT_THROW(CatalogEntry::decode(missing), JsonError) << key;
    }
}

TEST(CatalogEntryJson, AppBundleNamesAreOnlyPlainFileNames)
{
    // Trailing slashes are ignored and only the last path part is kept; ".", "..", an empty name,
    // a bare slash, and a path ending in ".." give nothing.
    const QList<std::pair<QString, std::optional<QString>>> cases = {
        {"Foo.app", "Foo.app"},           {"Sub Folder/Foo.app", "Foo.app"}, {"/Applications/Foo.app/", "Foo.app"},
        {"..", std::nullopt},             {"a/..", std::nullopt},           {"/", std::nullopt},
        {"", std::nullopt},               {".", std::nullopt},
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ(CatalogEntry::bundleFileName(raw), expected) << raw.toStdString();

    // A stored name that is not a plain file name is not used.
    QJsonObject stored{{"item", QJsonObject{{"cask", "foo"}}}, {"title", "Foo"}, {"installs", 0},
                       {"needsAdmin", false}, {"appBundleName", "../../Foo.app"}};
    // Here bundleFileName would keep only Foo.app, yet decode keeps no name at all.
    EXPECT_EQ(CatalogEntry::decode(stored).appBundleName, std::nullopt);
}

// Homebrew installs a formula under its own name whatever name it was asked
// for; the catalogue keeps the other names it answers to.
TEST(CatalogAliases, ReadFromTheFormulaListWithTheirFormulae)
{
    // Aliases and old names map to the formula's own ref, and an "oldname" field counts the same
    // as "oldnames". A tap's repository part loses its "homebrew-" prefix, which is why the widget
    // alias becomes "acme/tools/wd". For "other", "rg" is already taken by ripgrep, 7 and "Not A
    // Name" are skipped, its own name is skipped, and a plain string of old names counts as one
    // name.
    const QJsonArray formulae{
        QJsonObject{{"name", "ripgrep"}, {"full_name", "ripgrep"}, {"aliases", QJsonArray{"rg"}},
                    {"oldnames", QJsonArray()}, {"deprecated", false}, {"disabled", false}},
        QJsonObject{{"name", "postgresql@17"}, {"aliases", QJsonArray{"postgresql", "postgres"}},
                    {"oldnames", QJsonArray{"postgresql-17"}}, {"deprecated", false}, {"disabled", false}},
        // The shape of older documents: one old name, or none.
        QJsonObject{{"name", "kubernetes-cli"}, {"aliases", QJsonArray{"kubectl"}}, {"oldname", "kubectl-cli"},
                    {"deprecated", false}, {"disabled", false}},
        QJsonObject{{"name", "act"}, {"aliases", QJsonArray()}, {"oldname", QJsonValue::Null}, {"deprecated", false},
                    {"disabled", false}},
        // A tap's formula is written with its tap, and so are its aliases.
        QJsonObject{{"name", "widget"}, {"full_name", "acme/homebrew-tools/widget"}, {"aliases", QJsonArray{"wd"}},
                    {"deprecated", false}, {"disabled", false}},
        // Later claims on a name lose; odd shapes and bad names are left out
        // without costing the catalogue.
        QJsonObject{{"name", "other"}, {"aliases", QJsonArray{"rg", 7, "Not A Name", "other"}},
                    {"oldnames", "former"}, {"deprecated", false}, {"disabled", false}},
        QJsonObject{{"name", "odd"}, {"aliases", QJsonObject{{"a", "b"}}}, {"oldnames", 3}, {"full_name", 4},
                    {"deprecated", false}, {"disabled", false}},
    };
    Catalog::Aliases aliases;
    // The alias map is an optional out-parameter filled while the same records are parsed.
    const QList<CatalogEntry> entries = Catalog::parse("[]", compact(formulae), std::nullopt, std::nullopt, &aliases);

    const Catalog::Aliases expected{
        {"rg", Ref::parse("ripgrep")},
        {"postgresql", Ref::parse("postgresql@17")},
        {"postgres", Ref::parse("postgresql@17")},
        {"postgresql-17", Ref::parse("postgresql@17")},
        {"kubectl", Ref::parse("kubernetes-cli")},
        {"kubectl-cli", Ref::parse("kubernetes-cli")},
        {"acme/tools/wd", Ref::parse("acme/tools/widget")},
        {"former", Ref::parse("other")},
    };
    EXPECT_EQ(aliases, expected);
    // The entries are what they were without aliases.
    EXPECT_EQ(entries.size(), formulae.size());
    // Gathering aliases must not change the entries, so the same parse without the map must give
    // an equal list.
    EXPECT_EQ(entries, Catalog::parse("[]", compact(formulae), std::nullopt, std::nullopt));
}

TEST(CatalogAliases, TheCanonicalItemOfAName)
{
    // A catalogue built from entries and an alias map; the map only redirects formula names.
    const Catalog catalog({CatalogEntry{formula("ripgrep"), "ripgrep"}, CatalogEntry{formula("node"), "node"},
                           CatalogEntry{formula("nodejs"), "nodejs"}, CatalogEntry{cask("rg"), "RG"}},
                          {{"rg", Ref::parse("ripgrep")},
                           {"nodejs", Ref::parse("node")},
                           {"acme/tools/wd", Ref::parse("acme/tools/widget")}});
    const struct {
        Item written;
        Item canonical;
    } cases[] = {
        {formula("rg"), formula("ripgrep")},
        {formula("ripgrep"), formula("ripgrep")},
        {formula("nodejs"), formula("nodejs")}, // a formula of its own wins over another's alias
        {formula("acme/tools/wd"), formula("acme/tools/widget")},
        {formula("other/tap/wd"), formula("other/tap/wd")},
        {formula("unknown"), formula("unknown")},
        {cask("rg"), cask("rg")}, // only formulae have aliases
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.written.ref()->text().toStdString());
        // canonical returns the alias target only when the written formula is not an entry itself;
        // tap aliases resolve only under their own tap, and unknown names come back unchanged.
        EXPECT_EQ(catalog.canonical(example.written), example.canonical);
    }
    // Without an alias map, "rg" stays as written; the next line shows the map is part of
    // catalogue equality.
    EXPECT_EQ(Catalog(catalog.entries()).canonical(formula("rg")), formula("rg"));
    EXPECT_NE(Catalog(catalog.entries()), catalog);
}
