// Loading the catalogue into the model: the saved copy at start, downloads,
// failures over a shown catalogue and the single flight.
#include "AppModelHarness.h"

#include "model/Error.h"
#include "system/FetchError.h"

#include "TestHttpServer.h"
#include "WaitUntil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Of the four files served, downloads() counts only the cask file, one request per catalogue
// download.
const QString caskPath = QStringLiteral("/api/cask.json");
const QString formulaPath = QStringLiteral("/api/formula.json");
const QString caskCountsPath = QStringLiteral("/api/analytics/cask-install/365d.json");
const QString formulaCountsPath = QStringLiteral("/api/analytics/install-on-request/365d.json");

// A model over a private home whose catalogue comes from a local server.
// No Homebrew is found, so start reads no tools and checks no updates.
struct CatalogModel {
    TestHttpServer server; // outlives the model's connections to it
    ModelHome home;
    std::unique_ptr<TestModel> model;

    CatalogModel()
    {
        // Settings first, then the answers, then the model, so start() and refreshCatalog() find
        // the server's address and its answers.
        TestHome::changeSettings([this](Settings& settings) { settings.homebrewFormulae = server.baseUrl(); });
        serveCatalogue();
        model = home.build();
    }

    // Serving again replaces the earlier answer for each path, which is how a failCasks is undone;
    // a delay keeps a download in flight so a test can look at the state midway.
    void serveCatalogue(int delayMilliseconds = 0)
    {
        for (const auto& [path, fixture] : QList<std::pair<QString, QString>>{
                 {caskPath, QStringLiteral("catalog/cask.json")},
                 {formulaPath, QStringLiteral("catalog/formula.json")},
                 {caskCountsPath, QStringLiteral("catalog/cask-analytics.json")},
                 {formulaCountsPath, QStringLiteral("catalog/formula-analytics.json")}}) {
            TestHttpServer::Response response{200, readFile(fixturePath(fixture))};
            response.delayMilliseconds = delayMilliseconds;
            server.get(path, response);
        }
    }

    void failCasks(int status = 503) { server.get(caskPath, {status, "busy"}); }
    QString failureText(int status = 503) const
    {
        // The expected text is the localized description of the same FetchError an HTTP failure of
        // the cask file yields.
        return localizedDescription(FetchError::http(server.url(caskPath), status));
    }

    int downloads() const { return server.requestCount(caskPath); }

    // A saved copy of one formula, `age` seconds old.
    void saveCopy(double age) const
    {
        CatalogEntry saved{Item::formula(Ref::parse(QStringLiteral("saved-tool"))), QStringLiteral("Saved Tool")};
        // Written through the model's own fetcher and stamped `age` seconds before now: 86390
        // reads as fresh, while 86401 and 90000 read as stale below.
        model->fetch().writeCache({saved}, Timestamp{Timestamp::now().secondsSinceReference - age});
    }

    // The title of a formula in the catalogue shown; empty when none is shown
    // or it lacks the formula.
    QString shownTitle(const QString& formula) const
    {
        const Catalog* catalog = model->catalogState().catalog();
        const CatalogEntry* entry = catalog ? catalog->entry(Item::formula(Ref::parse(formula))) : nullptr;
        return entry ? entry->title : QString();
    }

    void refresh() { QCoro::waitFor(model->refreshCatalog()); }
    void start() { QCoro::waitFor(model->start()); }
};

using Kind = AppModel::CatalogState::Kind;

} // namespace

TEST(AppModelCatalog, WithoutASavedCopyStartWaitsForTheDownload)
{
    CatalogModel catalog;
    catalog.serveCatalogue(300);
    // The spy is attached before start() and sees one change, to ready: the loading shown during
    // the download is not signalled again.
    QSignalSpy states(catalog.model.get(), &AppModel::catalogStateChanged);
    QCoro::Task<void> starting = catalog.model->start();
    ASSERT_TRUE(waitUntil([&] { return catalog.model->isRefreshingCatalog(); }));
    EXPECT_EQ(catalog.model->catalogState().kind(), Kind::loading);
    QCoro::waitFor(std::move(starting));

    EXPECT_EQ(catalog.model->catalogState().kind(), Kind::ready);
    EXPECT_EQ(catalog.shownTitle(QStringLiteral("wget")), QStringLiteral("wget"));
    EXPECT_EQ(states.size(), 1);
    EXPECT_EQ(catalog.model->catalogVersion(), 1);
    EXPECT_FALSE(catalog.model->isRefreshingCatalog());
    EXPECT_EQ(catalog.downloads(), 1);
    // The download left a copy for the next start.
    EXPECT_FALSE(readFile(catalog.model->fetch().cacheFile).isEmpty());
}

TEST(AppModelCatalog, AFreshSavedCopyIsShownWithoutADownload)
{
    CatalogModel catalog;
    // A little under the maximum age: the exact limit belongs to the fetcher.
    catalog.saveCopy(86390);
    catalog.start();
    EXPECT_EQ(catalog.model->catalogState().kind(), Kind::ready);
    EXPECT_EQ(catalog.shownTitle(QStringLiteral("saved-tool")), QStringLiteral("Saved Tool"));
    EXPECT_EQ(catalog.downloads(), 0);
    // Version 1 without a download: the saved copy alone counts as the first catalogue shown.
    EXPECT_EQ(catalog.model->catalogVersion(), 1);
}

TEST(AppModelCatalog, AStaleSavedCopyIsShownThenReplaced)
{
    CatalogModel catalog;
    catalog.saveCopy(86401);
    catalog.serveCatalogue(300);
    QCoro::Task<void> starting = catalog.model->start();
    ASSERT_TRUE(waitUntil([&] { return catalog.model->isRefreshingCatalog(); }));
    EXPECT_EQ(catalog.shownTitle(QStringLiteral("saved-tool")), QStringLiteral("Saved Tool"));
    QCoro::waitFor(std::move(starting));

    // The download replaces the saved copy whole: its formula is gone, and the version counts both
    // catalogues, 2.
    EXPECT_EQ(catalog.shownTitle(QStringLiteral("saved-tool")), QString());
    EXPECT_EQ(catalog.shownTitle(QStringLiteral("wget")), QStringLiteral("wget"));
    EXPECT_EQ(catalog.model->catalogVersion(), 2);
    EXPECT_EQ(catalog.downloads(), 1);
}

TEST(AppModelCatalog, AnUnreadableSavedCopyCountsAsNone)
{
    // Not JSON, no fetchedAt, and a title that is a number: each is passed over, and start
    // downloads as though no copy existed.
    for (const QByteArray& contents : {QByteArray("not json"), QByteArray(R"({"entries": []})"),
                                       QByteArray(R"({"fetchedAt": 1, "entries": [{"title": 3}]})")}) {
        SCOPED_TRACE(contents.toStdString());
        CatalogModel catalog;
        catalog.home.home.writeFile(QStringLiteral(".cache/tolva/catalog-v5.json"), contents);
        catalog.start();
        EXPECT_EQ(catalog.downloads(), 1);
        EXPECT_EQ(catalog.shownTitle(QStringLiteral("wget")), QStringLiteral("wget"));
    }
}

TEST(AppModelCatalog, FailuresWithAndWithoutACatalogueShown)
{
    CatalogModel catalog;
    catalog.failCasks(503);

    // Nothing shown: the state fails with the error's description.
    catalog.refresh();
    ASSERT_EQ(catalog.model->catalogState().kind(), Kind::failed);
    EXPECT_EQ(*catalog.model->catalogState().failureMessage(), catalog.failureText(503));
    // With nothing shown, the error goes into the failed state and catalogRefreshError stays
    // empty.
    EXPECT_EQ(catalog.model->catalogRefreshError(), std::nullopt);

    // Failing again replaces the message.
    catalog.failCasks(500);
    catalog.refresh();
    EXPECT_EQ(*catalog.model->catalogState().failureMessage(), catalog.failureText(500));

    // A good download makes it ready.
    catalog.serveCatalogue();
    catalog.refresh();
    ASSERT_EQ(catalog.model->catalogState().kind(), Kind::ready);
    const qint64 version = catalog.model->catalogVersion();

    // A failure over a shown catalogue keeps it and says why.
    catalog.failCasks(502);
    QSignalSpy states(catalog.model.get(), &AppModel::catalogStateChanged);
    catalog.refresh();
    EXPECT_EQ(catalog.model->catalogState().kind(), Kind::ready);
    EXPECT_EQ(catalog.shownTitle(QStringLiteral("wget")), QStringLiteral("wget"));
    // A failure over a ready catalogue sends no state change and leaves the version as it was, so
    // views keyed on it need not reload.
    EXPECT_EQ(states.size(), 0);
    EXPECT_EQ(catalog.model->catalogVersion(), version);
    EXPECT_EQ(catalog.model->catalogRefreshError(), catalog.failureText(502));

    // The next good one clears the message.
    catalog.serveCatalogue();
    catalog.refresh();
    EXPECT_EQ(catalog.model->catalogRefreshError(), std::nullopt);
    // Each good download raises the version by one.
    EXPECT_EQ(catalog.model->catalogVersion(), version + 1);
}

TEST(AppModelCatalog, AStaleSavedCopyStaysShownWhenTheDownloadFails)
{
    CatalogModel catalog;
    catalog.saveCopy(90000);
    catalog.failCasks();
    catalog.start();
    EXPECT_EQ(catalog.shownTitle(QStringLiteral("saved-tool")), QStringLiteral("Saved Tool"));
    EXPECT_EQ(catalog.model->catalogRefreshError(), catalog.failureText());
    // The saved copy is still there for the next start.
    EXPECT_TRUE(readFile(catalog.model->fetch().cacheFile).contains("saved-tool"));
}

TEST(AppModelCatalog, ASecondRefreshReturnsAtOnceWhileOneRuns)
{
    CatalogModel catalog;
    catalog.serveCatalogue(500);
    QCoro::Task<void> first = catalog.model->refreshCatalog();
    EXPECT_TRUE(catalog.model->isRefreshingCatalog());
    QCoro::Task<void> second = catalog.model->refreshCatalog();
    // The second call finishes without joining the first's download, so only the first's download
    // is made and the state stays loading until it ends.
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(catalog.model->catalogState().kind(), Kind::loading);
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(catalog.downloads(), 1);
    EXPECT_EQ(catalog.model->catalogVersion(), 1);
    EXPECT_FALSE(catalog.model->isRefreshingCatalog());
}

TEST(AppModelCatalog, ACatalogueWhoseCopyCannotBeSavedIsStillShown)
{
    CatalogModel catalog;
    // A file where the cache directory would go makes saving fail; the download is still shown, no
    // refresh error is set, and the file is left untouched.
    catalog.home.home.writeFile(QStringLiteral(".cache/tolva"), "in the way");
    catalog.refresh();
    EXPECT_EQ(catalog.model->catalogState().kind(), Kind::ready);
    EXPECT_EQ(catalog.model->catalogRefreshError(), std::nullopt);
    EXPECT_EQ(readFile(catalog.home.home.path(QStringLiteral(".cache/tolva"))), QByteArray("in the way"));
}
