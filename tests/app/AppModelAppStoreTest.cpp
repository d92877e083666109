/*
 * Tests of the model's App Store search and top-chart loading against a local HTTP server. Each
 * test builds a Store, which points the App Store setting at the server before the model exists,
 * serves canned answers by path, and runs the model's coroutines to their end through
 * awaitOutcome. Checks read both the result and what the server was asked, through searchTerms or
 * requestCount. Together they pin down the model's memory. Queries differing only in case or in
 * spaces and tabs around them ask once, and empty answers are kept. Failed or stopped requests
 * keep nothing. The query table starts again past fifty-one keys, while the entry table keeps
 * every app met.
 */
#include "AppModelHarness.h"

#include "catalog/AppStoreSearch.h"
#include "model/Json.h"
#include "system/FetchError.h"
#include "system/Http.h"
#include "system/UrlError.h"

#include "AwaitOutcome.h"
#include "TestHttpServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Requests are told apart by path alone, so each test serves its answers under these three paths
// and counts requests by them.
const QString searchPath = QStringLiteral("/search");
const QString chartPath = QStringLiteral("/us/rss/topfreemacapps/limit=50/json");
const QString lookupPath = QStringLiteral("/lookup");

// A local App Store service and a model that uses it. The server is made
// first so that it outlives the model's connections.
struct Store {
    TestHttpServer server;
    ModelHome home;
    std::unique_ptr<TestModel> model;

    Store()
    {
        // The /ready request is awaited before the model is built and lies outside searchPath, so
        // neither searchTerms nor the chart and lookup counts ever include it; its outcome is not
        // checked.
        QNetworkAccessManager manager;
        server.get(QStringLiteral("/ready"), {200, ""});
        awaitOutcome(http::get(manager, server.url(QStringLiteral("/ready"))));
        // The settings change before home.build(), so the model built next takes the server's base
        // URL as its App Store address.
        TestHome::changeSettings([this](Settings& settings) { settings.appStore = server.baseUrl(); });
        model = home.build();
    }

    // The search terms asked for, in order.
    QStringList searchTerms() const
    {
        QStringList terms;
        for (const TestHttpServer::Request& request : server.requests()) {
            // Only search requests count, and the term is fully decoded, so a term sent as
            // sample%20editor compares as "sample editor".
            if (request.path == searchPath)
                terms.append(QUrlQuery(request.query).queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded));
        }
        return terms;
    }

    // A default stop token never asks to stop, so the search runs to its answer or its error.
    Outcome<QList<CatalogEntry>> search(const QString& query, std::stop_token stop = {})
    {
        return awaitOutcome(model->searchAppStore(query, stop));
    }

    Outcome<QList<CatalogEntry>> topApps(std::stop_token stop = {})
    {
        return awaitOutcome(model->loadTopAppStoreApps(stop));
    }
};

// One Mac app in an answer of the search service.
QJsonObject macApp(qint64 id, const QString& name, const QString& description)
{
    // trackId becomes the app's id, read back by appIds, and description becomes the entry's
    // summary, as TheLaterAnswerForAnAppWins checks.
    return {{QStringLiteral("kind"), QStringLiteral("mac-software")},
            {QStringLiteral("trackId"), id},
            {QStringLiteral("trackName"), name},
            {QStringLiteral("description"), description}};
}

QByteArray answer(const QJsonArray& results)
{
    // resultCount is set to the number of results, as the service answers; answer({}) is a search
    // that found nothing.
    return json::writeCompact(QJsonObject{{QStringLiteral("resultCount"), results.size()},
                                          {QStringLiteral("results"), results}});
}

TEST(AppModelAppStore, RepeatedQueriesAreAnsweredFromMemory)
{
    Store store;
    store.server.getFile(searchPath, QStringLiteral("catalog/appstore-search.json"));
    const QList<CatalogEntry> found
        = AppStoreSearch::entries(readFile(fixturePath(QStringLiteral("catalog/appstore-search.json"))));
    ASSERT_FALSE(found.isEmpty());

    // All three reduce to one key, "sample editor", so only the first reaches the server and the
    // other two are answered from memory.
    for (const QString& query : {QStringLiteral(" \tSample Editor  "), QStringLiteral("sample editor"),
                                 QStringLiteral("SAMPLE EDITOR\t")}) {
        SCOPED_TRACE(query.toStdString());
        const auto outcome = store.search(query);
        ASSERT_FALSE(outcome.error) << userMessage(outcome.error).toStdString();
        EXPECT_EQ(*outcome.value, found);
    }
    EXPECT_EQ(store.searchTerms(), QStringList{"sample editor"});
    EXPECT_EQ(store.model->appStoreQueries().keys(), QStringList{"sample editor"});
    for (const CatalogEntry& entry : found) {
        EXPECT_EQ(store.model->appStoreEntries().value(entry.item, CatalogEntry{formula("none"), {}}), entry);
        EXPECT_EQ(store.model->entry(entry.item), entry) << "resolution uses what the search met";
    }

    // A line break is no space here: another query.
    ASSERT_FALSE(store.search(QStringLiteral("sample editor\n")).error);
    // The newline is kept both in the term sent and in the key, so the server now has two terms.
    EXPECT_EQ(store.searchTerms(), (QStringList{"sample editor", "sample editor\n"}));
}

TEST(AppModelAppStore, AQueryThatFindsNothingIsRemembered)
{
    Store store;
    store.server.get(searchPath, {200, answer({})});
    for (int i = 0; i < 2; ++i) {
        const auto outcome = store.search(QStringLiteral("nothing"));
        ASSERT_FALSE(outcome.error);
        EXPECT_TRUE(outcome.value->isEmpty());
    }
    EXPECT_EQ(store.searchTerms().size(), 1);
    // The fallback holds one entry, so only a key stored with an empty list compares equal to the
    // empty list here.
    EXPECT_EQ(store.model->appStoreQueries().value(QStringLiteral("nothing"), {CatalogEntry{formula("x"), {}}}),
              QList<CatalogEntry>{});
}

TEST(AppModelAppStore, TheFiftySecondQueryStartsTheTableAgain)
{
    Store store;
    store.server.get(searchPath, {200, answer({macApp(1, QStringLiteral("One"), QStringLiteral("As searched"))})});
    // Fifty-one distinct queries fill the table to fifty-one keys, each asked once.
    for (int i = 0; i < 51; ++i)
        ASSERT_FALSE(store.search(QStringLiteral("query %1").arg(i)).error);
    EXPECT_EQ(store.model->appStoreQueries().size(), 51);
    ASSERT_FALSE(store.search(QStringLiteral("query 0")).error);
    EXPECT_EQ(store.searchTerms().size(), 51) << "a remembered query asks nothing";

    // The fifty-second new query empties the table and is stored alone; "query 0" then asks again,
    // so the requests go 51, 52, 53.
    ASSERT_FALSE(store.search(QStringLiteral("query 51")).error);
    EXPECT_EQ(store.model->appStoreQueries().keys(), QStringList{"query 51"});
    EXPECT_EQ(store.model->appStoreEntries().size(), 1) << "the entries are never trimmed";

    ASSERT_FALSE(store.search(QStringLiteral("query 0")).error);
    EXPECT_EQ(store.searchTerms().size(), 53) << "forgotten with the rest";
}

TEST(AppModelAppStore, AFailedSearchStoresNothing)
{
    const struct {
        const char* row;
        TestHttpServer::Response response;
        QString message;
    } rows[] = {
        {"a server error", {503, "busy"}, "127.0.0.1 returned 503"},
        {"an answer that does not read", {200, "<html>not json</html>"}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        Store store;
        store.server.get(searchPath, row.response);
        // Each row is tried twice: a failure is not remembered, so the number of search requests
        // equals the attempt number.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const auto outcome = store.search(QStringLiteral("editor"));
            ASSERT_TRUE(outcome.error);
            // A body that is not JSON has no message to compare; the error is checked to be a
            // JsonError instead.
            if (!row.message.isEmpty()) {
                EXPECT_EQ(userMessage(outcome.error), row.message);
            } else {
                EXPECT_TRUE(outcome.errorAs<JsonError>());
            }
            EXPECT_EQ(store.searchTerms().size(), attempt) << "the next call asks again";
        }
        EXPECT_TRUE(store.model->appStoreQueries().isEmpty());
        EXPECT_TRUE(store.model->appStoreEntries().isEmpty());
    }
}

TEST(AppModelAppStore, AStoppedSearchStoresNothing)
{
    const QByteArray body = answer({macApp(1, QStringLiteral("One"), QStringLiteral("As searched"))});
    for (const bool stopFirst : {true, false}) {
        SCOPED_TRACE(stopFirst ? "stopped before it started" : "stopped while the service answers");
        Store store;
        // With 400 the answer is held well past the 20 ms timer, so the stop arrives while the
        // request is still open; with 0 the stop is already set before the search starts.
        store.server.get(searchPath, {200, body, "application/json", {}, stopFirst ? 0 : 400});
        std::stop_source stop;
        if (stopFirst)
            stop.request_stop();
        else
            QTimer::singleShot(20, [&stop] { stop.request_stop(); });

        const auto outcome = store.search(QStringLiteral("one"), stop.get_token());
        const std::optional<UrlError> error = outcome.errorAs<UrlError>();
        ASSERT_TRUE(error) << userMessage(outcome.error).toStdString();
        // Both timings end as a UrlError with code cancelled, and nothing is kept in either table.
        EXPECT_EQ(error->code, UrlError::Code::cancelled);
        EXPECT_TRUE(store.model->appStoreQueries().isEmpty());
        EXPECT_TRUE(store.model->appStoreEntries().isEmpty());
    }
}

// Each entry is taken to be an App Store app, since masApp() is dereferenced unchecked; the ids
// come out in the entries' order.
QList<qint64> appIds(const QList<CatalogEntry>& entries)
{
    QList<qint64> ids;
    for (const CatalogEntry& entry : entries)
        ids.append(entry.item.masApp()->id);
    return ids;
}

TEST(AppModelAppStore, TheTopChartIsLoadedOnce)
{
    Store store;
    store.server.getFile(chartPath, QStringLiteral("catalog/appstore-chart.json"));
    store.server.getFile(lookupPath, QStringLiteral("catalog/appstore-lookup.json"));
    // The chart gives the order of ids and one lookup fills in the entries; the second call is
    // answered from memory, so each path is asked only once.
    for (int i = 0; i < 2; ++i) {
        const auto outcome = store.topApps();
        ASSERT_FALSE(outcome.error) << userMessage(outcome.error).toStdString();
        EXPECT_EQ(appIds(*outcome.value), (QList<qint64>{3, 1, 2, 9}));
    }
    EXPECT_EQ(store.server.requestCount(chartPath), 1);
    EXPECT_EQ(store.server.requestCount(lookupPath), 1);
    ASSERT_TRUE(store.model->topAppStoreApps());
    EXPECT_EQ(appIds(*store.model->topAppStoreApps()), (QList<qint64>{3, 1, 2, 9}));
    for (const CatalogEntry& entry : *store.model->topAppStoreApps())
        EXPECT_EQ(store.model->appStoreEntries().value(entry.item, CatalogEntry{formula("none"), {}}), entry);
}

TEST(AppModelAppStore, AnEmptyChartIsRememberedAndAFailedOneIsNot)
{
    Store store;
    store.server.get(chartPath, {500, ""});
    const auto failed = store.topApps();
    EXPECT_EQ(userMessage(failed.error), QStringLiteral("127.0.0.1 returned 500"));
    EXPECT_EQ(store.model->topAppStoreApps(), std::nullopt);

    // After the 500 the chart is nullopt, so this call asks again; the empty list it gets is kept,
    // so the second call asks nothing, and with no ids no lookup is made.
    store.server.get(chartPath, {200, R"({"feed": {"entry": []}})"});
    for (int i = 0; i < 2; ++i) {
        const auto outcome = store.topApps();
        ASSERT_FALSE(outcome.error) << userMessage(outcome.error).toStdString();
        EXPECT_TRUE(outcome.value->isEmpty());
    }
    EXPECT_EQ(store.model->topAppStoreApps(), QList<CatalogEntry>{});
    // Two chart requests: the failed one and the first empty one.
    EXPECT_EQ(store.server.requestCount(chartPath), 2);
    EXPECT_EQ(store.server.requestCount(lookupPath), 0);
}

TEST(AppModelAppStore, AStoppedChartStoresNothing)
{
    Store store;
    store.server.getFile(chartPath, QStringLiteral("catalog/appstore-chart.json"));
    store.server.getFile(lookupPath, QStringLiteral("catalog/appstore-lookup.json"));
    std::stop_source stop;
    // Stopped before it starts: a UrlError, with neither the chart nor any entry kept.
    stop.request_stop();
    EXPECT_TRUE(store.topApps(stop.get_token()).errorAs<UrlError>());
    EXPECT_EQ(store.model->topAppStoreApps(), std::nullopt);
    EXPECT_TRUE(store.model->appStoreEntries().isEmpty());
}

// The same app met by a search and by the chart is kept once, as the one
// that came last gave it.
TEST(AppModelAppStore, TheLaterAnswerForAnAppWins)
{
    Store store;
    const Item one = app(1, "One");
    store.server.get(searchPath, {200, answer({macApp(1, QStringLiteral("One"), QStringLiteral("As searched"))})});
    store.server.get(chartPath, {200, R"({"feed": {"entry": [{"id": {"attributes": {"im:id": "1"}}}]}})"});
    store.server.get(lookupPath, {200, answer({macApp(1, QStringLiteral("One"), QStringLiteral("As charted"))})});

    // The search leaves app 1 with the search's description; the chart's lookup then overwrites
    // that same entry, so one entry remains, summarised "As charted".
    ASSERT_FALSE(store.search(QStringLiteral("one")).error);
    EXPECT_EQ(store.model->appStoreEntries().value(one, CatalogEntry{one, {}}).summary, QStringLiteral("As searched"));
    ASSERT_FALSE(store.topApps().error);
    EXPECT_EQ(store.model->appStoreEntries().size(), 1);
    EXPECT_EQ(store.model->appStoreEntries().value(one, CatalogEntry{one, {}}).summary, QStringLiteral("As charted"));

    // "ONE" folds to the remembered "one", so no request is made and the entry keeps the charted
    // summary.
    ASSERT_FALSE(store.search(QStringLiteral("ONE")).error);
    EXPECT_EQ(store.model->displayEntry(one).summary, QStringLiteral("As charted")) << "a remembered search stores nothing";
}

} // namespace
