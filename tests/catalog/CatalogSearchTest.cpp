#include "catalog/Catalog.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {

CatalogEntry make(Item item, QString title, qint64 installs, std::optional<QString> summary = std::nullopt,
                  std::optional<bool> retired = std::nullopt)
{
    CatalogEntry entry{std::move(item), std::move(title), std::move(summary), std::nullopt, installs, false};
    entry.retired = retired;
    return entry;
}

Item formula(const QString& name)
{
    return Item::formula(Ref::parse(name));
}

Item cask(const QString& name)
{
    return Item::cask(Ref::parse(name));
}

QStringList titles(const QList<CatalogEntry>& entries)
{
    QStringList result;
    for (const CatalogEntry& entry : entries)
        result.append(entry.title);
    return result;
}

Catalog sample()
{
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
    EXPECT_EQ(titles(sample().search(QString())),
              (QStringList{"xyz", "curl", "wget", "wgetpaste", "Get It", "Zed", "alpha", "Retired Cask",
                           "Wget Helper"}));
}

TEST(CatalogSearch, ComparesCanonicallyEquivalentText)
{
    const Catalog catalog({make(cask("cafe"), QStringLiteral("Caf\u00e9 Menu"), 0),
                           make(cask("other"), "Other", 0, QStringLiteral("Better than a cafe\u0301"))});
    EXPECT_EQ(titles(catalog.search(QStringLiteral("cafe\u0301 menu"))), QStringList{QStringLiteral("Caf\u00e9 Menu")});
    EXPECT_EQ(titles(catalog.search(QStringLiteral("caf\u00e9"))),
              (QStringList{QStringLiteral("Caf\u00e9 Menu"), "Other"}));
}

TEST(CatalogSearch, MatchClassAndOrderAsPublished)
{
    const std::array<QString, 2> names{"wget", "gnu wget"};
    EXPECT_EQ(Catalog::matchClass(QString(), names, QString()), 0);
    EXPECT_EQ(Catalog::matchClass("gnu wget", names, QString()), 0);
    EXPECT_EQ(Catalog::matchClass("gnu", names, QString()), 1);
    EXPECT_EQ(Catalog::matchClass("get", names, QString()), 2);
    EXPECT_EQ(Catalog::matchClass("file", names, "retrieves files"), 3);
    EXPECT_EQ(Catalog::matchClass("curl", names, "retrieves files"), std::nullopt);

    const CatalogEntry popular = make(formula("a"), "a", 1000);
    const CatalogEntry rare = make(formula("b"), "b", 1);
    EXPECT_TRUE(Catalog::searchOrder(2, rare, 3, popular));
    EXPECT_TRUE(Catalog::searchOrder(1, popular, 1, rare));
    EXPECT_FALSE(Catalog::searchOrder(1, rare, 1, popular));
}

TEST(CatalogIndex, KeepsEveryEntryAndIndexesTheFirst)
{
    const Catalog empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.entry(formula("wget")), nullptr);
    EXPECT_TRUE(empty.search(QString()).isEmpty());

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
    EXPECT_EQ(catalog.versions(formula("tool@12")),
              (QList<Item>{formula("tool@13"), formula("tool@12"), formula("tool@9")}));
    EXPECT_EQ(catalog.versions(formula("python@3.9")),
              (QList<Item>{formula("python"), formula("python@3.12"), formula("python@3.9")}));
    EXPECT_EQ(catalog.versions(formula("python")), catalog.versions(formula("python@3.12")));
    // A retired version is still asked about, but never offered.
    EXPECT_EQ(catalog.versions(formula("tool@8")).size(), 3);
    EXPECT_TRUE(catalog.versions(formula("lonely@2")).isEmpty());
    EXPECT_TRUE(catalog.versions(cask("tool@1")).isEmpty());
    EXPECT_TRUE(catalog.versions(formula("me/tap/tool@7")).isEmpty());
    EXPECT_TRUE(catalog.versions(Item::mas(5, "tool@9")).isEmpty());
}
