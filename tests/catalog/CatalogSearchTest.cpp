/*
 * Tests for finding things in a built Catalog: search ranks matches by match class, then installs,
 * then title; it filters by kind and caps the count; and it compares text after lowercasing and
 * canonical composition. One test checks search against a plain scan built from the public
 * matchClass and searchOrder. Others cover Results outliving their catalogue, entry lookup when an
 * item repeats, and the versions of a formula family. sample builds one fixed catalogue that each
 * search test rebuilds for itself.
 */
#include "catalog/Catalog.h"

#include "TestItems.h"

#include <gtest/gtest.h>

using namespace tolva;
using tolva::testing::cask;
using tolva::testing::formula;

namespace {

// The homepage is never set and needsAdmin is always false; retired is set after construction
// because it is not among the positional fields.
CatalogEntry make(Item item, QString title, qint64 installs, std::optional<QString> summary = std::nullopt,
                  std::optional<bool> retired = std::nullopt)
{
    CatalogEntry entry{std::move(item), std::move(title), std::move(summary), std::nullopt, installs, false};
    entry.retired = retired;
    return entry;
}

QStringList titles(const Catalog::Results& entries)
{
    QStringList result;
    for (const CatalogEntry& entry : entries)
        result.append(entry.title);
    return result;
}

Catalog sample()
{
    // oldget is retired with the most installs, to show retired entries stay hidden; "Retired
    // Cask" is marked false, so only true hides an entry.
    return Catalog({
        make(formula("wget"), "wget", 100, "Internet file retriever"),
        make(formula("wgetpaste"), "wgetpaste", 50, "Paste to pastebins"),
        make(formula("curl"), "curl", 500, "Get a file from an HTTP, HTTPS or FTP server"),
        make(cask("get-it"), "Get It", 10, "Downloads things"),
        make(formula("oldget"), "oldget", 1000, "wget", true),
        make(cask("zed"), "Zed", 5, "Editor"),
        make(cask("alpha"), "alpha", 5, "Editor"),
        make(Item::mas(1, "Wget Helper"), "Wget Helper", 0),
        make(formula("xyz"), "xyz", 9999, "Like wget, but different"),
        make(cask("retired-cask"), "Retired Cask", 0, std::nullopt, false),
    });
}

} // namespace

TEST(CatalogSearch, RanksByClassThenInstallsThenTitle)
{
    struct Case {
        QString query;
        std::optional<Item::Kind> kind;
        std::optional<qsizetype> maximum;
        QStringList titles;
    };
    // For "get": Get It is a prefix match of its name (class 1, 10 installs); wget, wgetpaste and
    // Wget Helper contain it (class 2, with 100, 50 and 0 installs); xyz and curl match only in
    // the summary (class 3, with 9999 and 500). The query is trimmed and lowercased first, a
    // maximum of 0 gives nothing, and a maximum above the match count gives all.
    const QList<Case> cases = {
        // Exact name first, prefixes next, then names containing it, then summaries.
        {"wget", {}, {}, {"wget", "wgetpaste", "Wget Helper", "xyz"}},
        {"get", {}, {}, {"Get It", "wget", "wgetpaste", "Wget Helper", "xyz", "curl"}},
        {" Wget\t", {}, {}, {"wget", "wgetpaste", "Wget Helper", "xyz"}},
        // A title equal to the query is class 0 although the name differs.
        {"wget helper", {}, {}, {"Wget Helper"}},
        {"get it", {}, {}, {"Get It"}},
        // Equal class and installs: plain code-point order puts capitals first.
        {"editor", {}, {}, {"Zed", "alpha"}},
        {"", Item::Kind::cask, {}, {"Get It", "Zed", "alpha", "Retired Cask"}},
        {"   ", Item::Kind::mas, {}, {"Wget Helper"}},
        {"WGET", Item::Kind::formula, 2, {"wget", "wgetpaste"}},
        {"wget", {}, 0, {}},
        {"wget", {}, 100, {"wget", "wgetpaste", "Wget Helper", "xyz"}},
        // Retired entries never show, even for their exact name.
        {"oldget", {}, {}, {}},
        {"nothing matches", {}, {}, {}},
    };
    const Catalog catalog = sample();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(titles(catalog.search(c.query, c.kind, c.maximum)), c.titles);
    }
}

TEST(CatalogSearch, EmptyQueryListsEveryLiveEntryMostInstalledFirst)
{
    // An empty query puts every live entry in class 0, so installs decide; the ties at 0 fall to
    // code-point order, putting "Retired Cask" before "Wget Helper".
    EXPECT_EQ(titles(sample().search(QString())),
              (QStringList{"xyz", "curl", "wget", "wgetpaste", "Get It", "Zed", "alpha", "Retired Cask",
                           "Wget Helper"}));
}

TEST(CatalogSearch, ComparesCanonicallyEquivalentText)
{
    // One title is precomposed and one summary is decomposed, so a match on both shows that query
    // and text are brought to one form first.
    const Catalog catalog({make(cask("cafe"), QStringLiteral("Caf\u00e9 Menu"), 0),
                           make(cask("other"), "Other", 0, QStringLiteral("Better than a cafe\u0301"))});
    EXPECT_EQ(titles(catalog.search(QStringLiteral("cafe\u0301 menu"))), QStringList{QStringLiteral("Caf\u00e9 Menu")});
    EXPECT_EQ(titles(catalog.search(QStringLiteral("caf\u00e9"))),
              (QStringList{QStringLiteral("Caf\u00e9 Menu"), "Other"}));
}

TEST(CatalogSearch, MatchClassAndOrderAsPublished)
{
    const std::array<QString, 2> names{"wget", "gnu wget"};
    // The names passed in are already lowered. An empty query or an equal name gives 0, a prefix
    // 1, a substring 2, a summary substring 3, and no match gives nothing.
    EXPECT_EQ(Catalog::matchClass(QString(), names, QString()), 0);
    EXPECT_EQ(Catalog::matchClass("gnu wget", names, QString()), 0);
    EXPECT_EQ(Catalog::matchClass("gnu", names, QString()), 1);
    EXPECT_EQ(Catalog::matchClass("get", names, QString()), 2);
    EXPECT_EQ(Catalog::matchClass("file", names, "retrieves files"), 3);
    EXPECT_EQ(Catalog::matchClass("curl", names, "retrieves files"), std::nullopt);

    const CatalogEntry popular = make(formula("a"), "a", 1000);
    const CatalogEntry rare = make(formula("b"), "b", 1);
    // searchOrder is true when the first entry ranks first: a lower class wins whatever the
    // installs, and within a class more installs win.
    EXPECT_TRUE(Catalog::searchOrder(2, rare, 3, popular));
    EXPECT_TRUE(Catalog::searchOrder(1, popular, 1, rare));
    EXPECT_FALSE(Catalog::searchOrder(1, rare, 1, popular));
}

TEST(CatalogSearch, AgreesWithAPlainScanOfEveryEntry)
{
    // The search skips entries by a fingerprint of their text; a plain scan
    // with the published match class and order must find the same.
    QList<CatalogEntry> entries;
    // Sixty entries mix accented, hyphenated and at-sign words across all three kinds. Installs
    // cycle through 0 to 10, every fourth entry has no summary, and every thirteenth, starting at
    // 5, is retired.
    const QStringList words = {"Alpha", "beta", "Gamma-Ray", "d\u00e9j\u00e0 vu", "CAF\u00c9", "na\u00efve", "zz", "a@b",
                               "\u00c5ngstr\u00f6m", "x"};
    for (qsizetype i = 0; i < 60; ++i) {
        const QString title = words[i % words.size()] + u' ' + words[(i * 7 + 3) % words.size()];
        const QString summary = words[(i * 3 + 1) % words.size()] + QStringLiteral(" and ") + words[(i * 5) % words.size()];
        const Item item = i % 3 == 0   ? formula(QStringLiteral("pkg%1").arg(i))
                        : i % 3 == 1   ? cask(QStringLiteral("app-%1").arg(i))
                                       : Item::mas(i + 1, title);
        entries.append(make(item, title, (i * 37) % 11, i % 4 ? std::optional(summary) : std::nullopt,
                            i % 13 == 5 ? std::optional(true) : std::nullopt));
    }
    const Catalog catalog(entries);

    // Lowercasing then composing to NFC mirrors the text form search must compare against.
    const auto lowered = [](const QString& text) { return text.toLower().normalized(QString::NormalizationForm_C); };
    QStringList queries = {"", "a", "al", "ALPHA", "pkg1", "app-", "caf\u00e9", "cafe\u0301", "d\u00e9j\u00e0", "and", "ray beta",
                           "\u00e5ngstr", "@", "zz zz", "no such text"};
    // The first three letters of every title are added as queries, so each entry is probed at
    // least once.
    for (const CatalogEntry& entry : entries)
        queries.append(entry.title.left(3));
    for (const QString& query : queries) {
        SCOPED_TRACE(query.toStdString());
        const QString prepared = Catalog::prepareQuery(query);
        QList<std::pair<int, CatalogEntry>> expected;
        for (const CatalogEntry& entry : entries) {
            if (entry.retired == true)
                continue;
            // Formula and cask names are used as they stand, while an App Store app's name is
            // lowered like a title.
            const QString name = entry.item.ref() ? entry.item.ref()->name : lowered(entry.item.masApp()->name);
            const auto found = Catalog::matchClass(prepared, {name, lowered(entry.title)},
                                                   entry.summary ? lowered(*entry.summary) : QString());
            if (found)
                expected.append({*found, entry});
        }
        // A stable sort keeps catalogue order for ties that searchOrder leaves open, so search
        // must break those ties the same way.
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            return Catalog::searchOrder(a.first, a.second, b.first, b.second);
        });
        QList<CatalogEntry> expectedEntries;
        for (const auto& pair : expected)
            expectedEntries.append(pair.second);
        EXPECT_EQ(catalog.search(query).toList(), expectedEntries);
    }
}

TEST(CatalogSearch, ResultsKeepTheirCatalogueAlive)
{
    Catalog::Results results;
    {
        const Catalog catalog = sample();
        // The catalogue is destroyed at the end of this block, so the reads below pass only if
        // Results holds on to the entry data.
        results = catalog.search("wget");
    }
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(results.at(0).title, QStringLiteral("wget"));
    EXPECT_EQ(results[3].title, QStringLiteral("xyz"));
    EXPECT_EQ(std::distance(results.begin(), results.end()), 4);
    EXPECT_EQ(results.toList().last().title, QStringLiteral("xyz"));
    // A default Results is empty and converts to an empty list.
    EXPECT_TRUE(Catalog::Results().isEmpty());
    EXPECT_TRUE(Catalog::Results().toList().isEmpty());
}

TEST(CatalogIndex, KeepsEveryEntryAndIndexesTheFirst)
{
    const Catalog empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.entry(formula("wget")), nullptr);
    EXPECT_TRUE(empty.search(QString()).isEmpty());

    // The same item twice: entry returns the first, search and entries keep both, and the kind is
    // part of the lookup key.
    const Catalog twice({make(formula("wget"), "first", 1), make(formula("wget"), "second", 2)});
    ASSERT_NE(twice.entry(formula("wget")), nullptr);
    EXPECT_EQ(twice.entry(formula("wget"))->title, QStringLiteral("first"));
    EXPECT_EQ(titles(twice.search("wget")), (QStringList{"second", "first"}));
    EXPECT_EQ(twice.entries().size(), 2);
    EXPECT_EQ(twice.entry(cask("wget")), nullptr);
}

TEST(CatalogVersions, ListsLiveSiblingsBaseFirstThenNewest)
{
    const Catalog catalog({
        make(formula("tool@9"), "tool@9", 0),
        make(formula("tool@13"), "tool@13", 0),
        make(formula("tool@12"), "tool@12", 0),
        make(formula("tool@8"), "tool@8", 0, std::nullopt, true),
        make(formula("toolbox"), "toolbox", 0),
        make(formula("python@3.9"), "python@3.9", 0),
        make(formula("python@3.12"), "python@3.12", 0),
        make(formula("python"), "python", 0),
        make(formula("lonely@2"), "lonely@2", 0),
        make(cask("tool@1"), "tool@1", 0),
        make(formula("me/tap/tool@7"), "tool@7", 0),
    });
    // Siblings share the name before the at sign, so "toolbox" is not one. The base formula comes
    // first, then the others newest first by version number, which puts 3.12 before 3.9. The asked
    // item is included when it is live.
    EXPECT_EQ(catalog.versions(formula("tool@12")),
              (QList<Item>{formula("tool@13"), formula("tool@12"), formula("tool@9")}));
    EXPECT_EQ(catalog.versions(formula("python@3.9")),
              (QList<Item>{formula("python"), formula("python@3.12"), formula("python@3.9")}));
    EXPECT_EQ(catalog.versions(formula("python")), catalog.versions(formula("python@3.12")));
    // A retired version is still asked about, but never offered.
    EXPECT_EQ(catalog.versions(formula("tool@8")).size(), 3);
    // A formula with no live sibling, and any cask, tap formula or App Store app, gives an empty
    // list.
    EXPECT_TRUE(catalog.versions(formula("lonely@2")).isEmpty());
    EXPECT_TRUE(catalog.versions(cask("tool@1")).isEmpty());
    EXPECT_TRUE(catalog.versions(formula("me/tap/tool@7")).isEmpty());
    EXPECT_TRUE(catalog.versions(Item::mas(5, "tool@9")).isEmpty());
}
