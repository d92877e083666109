/*
 * Covers AppStoreSearch, which builds the search, lookup and top-chart URLs on the configured App
 * Store host, reads search answers into CatalogEntry values and reads ids from the chart. It also
 * covers CatalogFetch::topApps, which downloads the chart and then makes one lookup for its ids.
 * Network tests run inside a TestHome, point the appStore setting at a local TestHttpServer and
 * block on the coroutine with awaitOutcome. Reading is all-or-nothing: one malformed result makes
 * the whole answer throw JsonError.
 */
#include "catalog/AppStoreSearch.h"
#include "catalog/CatalogFetch.h"

#include "model/Json.h"
#include "system/FetchError.h"
#include "system/UrlError.h"

#include "AwaitOutcome.h"
#include "TestHome.h"
#include "TestHttpServer.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Fixtures for these tests live under the catalog/ folder.
QByteArray fixture(const QString& name)
{
    return readFile(fixturePath(QStringLiteral("catalog/") + name));
}

// Reduces entries to their App Store ids in order, so results can be compared by position.
QList<qint64> ids(const QList<CatalogEntry>& entries)
{
    QList<qint64> result;
    for (const CatalogEntry& entry : entries)
        result.append(entry.item.masApp()->id);
    return result;
}

} // namespace

// The query keys come out sorted, with term last. The term is percent-encoded so that decoding
// returns exactly the typed text, including an empty term. The lookup joins ids with commas in the
// given order, and the chart path is fixed.
TEST(AppStoreSearch, BuildsTheThreeAddressesOnTheConfiguredHost)
{
    TestHome home;
    TestHome::changeSettings([](Settings& s) { s.appStore = QUrl(QStringLiteral("https://store.test:8443")); });
    struct Case {
        QString text;
        QString query;
    };
    // Characters with a meaning in a query are encoded, so "c++" is searched as typed.
    const QList<Case> cases = {
        {"c++", "entity=macSoftware&limit=25&term=c%2B%2B"},
        {"a&b=c d", "entity=macSoftware&limit=25&term=a%26b%3Dc%20d"},
        {"caf\u00e9 #1?", "entity=macSoftware&limit=25&term=caf%C3%A9%20%231%3F"},
        {"", "entity=macSoftware&limit=25&term="},
    };
    for (const Case& c : cases) {
        const QUrl url = AppStoreSearch::searchURL(c.text);
        EXPECT_EQ(url.toString(QUrl::FullyEncoded),
                  QStringLiteral("https://store.test:8443/search?") + c.query);
        EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded), c.text);
    }
    EXPECT_EQ(AppStoreSearch::lookupURL({3, 1, 2}).toString(), QStringLiteral("https://store.test:8443/lookup?id=3,1,2"));
    EXPECT_EQ(AppStoreSearch::topChartURL().toString(),
              QStringLiteral("https://store.test:8443/us/rss/topfreemacapps/limit=50/json"));
}

// Checks the raw query the server received, not only the QUrl: + arrives as %2B, & as %26 and a
// space as %20, and the decoded term round-trips.
TEST(AppStoreSearch, TheServerReceivesTheTermAsTyped)
{
    TestHome home;
    TestHttpServer server;
    TestHome::changeSettings([&](Settings& s) { s.appStore = server.baseUrl(); });
    server.getFile(QStringLiteral("/search"), QStringLiteral("catalog/appstore-search.json"));
    QNetworkAccessManager manager;
    const CatalogFetch fetch(&manager, CatalogFetch::defaultCacheFile());
    const auto answer = awaitOutcome(fetch.download(AppStoreSearch::searchURL(QStringLiteral("c++ & more"))));
    ASSERT_FALSE(answer.error);
    const auto request = server.requests().last();
    EXPECT_EQ(request.query, QStringLiteral("entity=macSoftware&limit=25&term=c%2B%2B%20%26%20more"));
    EXPECT_EQ(QUrlQuery(request.query).queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded),
              QStringLiteral("c++ & more"));
    EXPECT_EQ(ids(AppStoreSearch::entries(*answer.value)), (QList<qint64>{222, 333, 444}));
}

// The first entry is compared field by field against a full CatalogEntry, with installs 0 and
// needsAdmin false, plus the bundle name and 512-pixel artwork set afterwards.
TEST(AppStoreSearch, ReadsMacAppsIntoEntries)
{
    const QList<CatalogEntry> entries = AppStoreSearch::entries(fixture(QStringLiteral("appstore-search.json")));
    ASSERT_EQ(entries.size(), 3);

    CatalogEntry sample{Item::mas(222, "Sample Editor"), "Sample Editor", QStringLiteral("Edits samples quickly."),
                        QUrl(QStringLiteral("https://apps.apple.com/us/app/sample-editor/id222?mt=12&uo=4")), 0, false};
    sample.appBundleName = QStringLiteral("Sample Editor.app");
    sample.iconURL = QUrl(QStringLiteral("https://is1-ssl.mzstatic.com/image/thumb/sample/512x512bb.png"));
    EXPECT_EQ(entries[0], sample);

    // Only line feeds separate lines; a bundle name with a slash names no file.
    EXPECT_EQ(entries[1].summary, std::nullopt);
    EXPECT_EQ(entries[1].appBundleName, std::nullopt);
    EXPECT_EQ(entries[1].iconURL, QUrl(QStringLiteral("https://is1-ssl.mzstatic.com/image/thumb/tuner/100x100bb.png")));
    EXPECT_EQ(entries[1].homepage, std::nullopt);

    // A line of spaces is a line; a 512 artwork that does not parse is not
    // replaced by the smaller one.
    EXPECT_EQ(entries[2].summary, QStringLiteral("   "));
    EXPECT_EQ(entries[2].iconURL, std::nullopt);
    EXPECT_EQ(entries[2].homepage, std::nullopt);
}

// Each answer lacks trackId or trackName, gives the id as text, lacks results, is a bare result or
// is not JSON; every one must throw rather than yield partial entries. An empty results array is a
// valid, empty answer.
TEST(AppStoreSearch, AnAnswerOfAnotherShapeFailsWhole)
{
    const QList<QByteArray> answers = {
        R"({"results": [{"kind": "mac-software", "trackName": "No id"}]})",
        R"({"results": [{"kind": "mac-software", "trackId": 1}]})",
        R"({"results": [{"kind": "mac-software", "trackId": "1", "trackName": "Text id"}]})",
        R"({"resultCount": 0})",
        R"({"trackId": 1, "trackName": "A bare result"})",
        "not json",
    };
    for (const QByteArray& answer : answers)
        EXPECT_THROW(AppStoreSearch::entries(answer), JsonError) << answer.toStdString();
    EXPECT_TRUE(AppStoreSearch::entries(R"({"results": []})").isEmpty());
}

// The fixture's entries whose id is not numeric are skipped, and the duplicate 1 stays in place.
// An entry without the id attributes, or a feed without entry, throws instead.
TEST(AppStoreSearch, ChartIdsSkipWhatIsNotANumber)
{
    EXPECT_EQ(AppStoreSearch::chartIDs(fixture(QStringLiteral("appstore-chart.json"))),
              (QList<qint64>{3, 1, 2, 1}));
    EXPECT_THROW(AppStoreSearch::chartIDs(R"({"feed": {"entry": [{"id": {"label": "x"}}]}})"), JsonError);
    EXPECT_THROW(AppStoreSearch::chartIDs(R"({"feed": {}})"), JsonError);
    EXPECT_TRUE(AppStoreSearch::chartIDs(R"({"feed": {"entry": []}})").isEmpty());
}

// The lookup path carries the chart ids exactly as listed, duplicate included, and it is requested
// once.
TEST(CatalogTopApps, OrdersTheLookupByChartPosition)
{
    TestHome home;
    TestHttpServer server;
    TestHome::changeSettings([&](Settings& s) { s.appStore = server.baseUrl(); });
    server.getFile(QStringLiteral("/us/rss/topfreemacapps/limit=50/json"), QStringLiteral("catalog/appstore-chart.json"));
    server.getFile(QStringLiteral("/lookup?id=3,1,2,1"), QStringLiteral("catalog/appstore-lookup.json"));
    QNetworkAccessManager manager;
    const CatalogFetch fetch(&manager, CatalogFetch::defaultCacheFile());

    const auto top = awaitOutcome(fetch.topApps());
    ASSERT_FALSE(top.error) << userMessage(top.error).toStdString();
    // Chart order, then an app the chart does not list; phone apps are left out.
    EXPECT_EQ(ids(*top.value), (QList<qint64>{3, 1, 2, 9}));
    EXPECT_EQ(server.requestCount(QStringLiteral("/lookup")), 1);
}

// A chart whose only id is "x1" gives an empty list without a lookup. A 500 on the chart then
// fails with FetchError::http naming the chart URL.
TEST(CatalogTopApps, NoNumericIdsMeansNoLookup)
{
    TestHome home;
    TestHttpServer server;
    TestHome::changeSettings([&](Settings& s) { s.appStore = server.baseUrl(); });
    const QString chartPath = QStringLiteral("/us/rss/topfreemacapps/limit=50/json");
    server.get(chartPath, {200, R"({"feed": {"entry": [{"id": {"attributes": {"im:id": "x1"}}}]}})"});
    QNetworkAccessManager manager;
    const CatalogFetch fetch(&manager, CatalogFetch::defaultCacheFile());

    const auto top = awaitOutcome(fetch.topApps());
    ASSERT_FALSE(top.error);
    EXPECT_TRUE(top.value->isEmpty());
    EXPECT_EQ(server.requestCount(QStringLiteral("/lookup")), 0);

    server.get(chartPath, {500, "down"});
    EXPECT_EQ(awaitOutcome(fetch.topApps()).errorAs<FetchError>(), FetchError::http(server.url(chartPath), 500));
}

// Each response declares a body one byte over appStoreByteLimit. The chart fails first; then, with
// a valid chart served, the lookup fails; then the search fails. Each must report
// dataLengthExceedsMaximum.
TEST(CatalogTopApps, OversizedAnswersFailWithTheSizeError)
{
    TestHome home;
    TestHttpServer server;
    TestHome::changeSettings([&](Settings& s) { s.appStore = server.baseUrl(); });
    const QString chartPath = QStringLiteral("/us/rss/topfreemacapps/limit=50/json");
    const TestHttpServer::Response oversized{200, {}, "application/json", {}, 0, CatalogFetch::appStoreByteLimit + 1};
    QNetworkAccessManager manager;
    const CatalogFetch fetch(&manager, CatalogFetch::defaultCacheFile());
    const auto sizeError = [](const auto& outcome) {
        // template is needed because outcome has a type that depends on the generic lambda's
        // parameter.
        const auto error = outcome.template errorAs<UrlError>();
        return error && error->code == UrlError::Code::dataLengthExceedsMaximum;
    };

    server.get(chartPath, oversized);
    EXPECT_TRUE(sizeError(awaitOutcome(fetch.topApps()))) << "chart";

    server.getFile(chartPath, QStringLiteral("catalog/appstore-chart.json"));
    server.get(QStringLiteral("/lookup"), oversized);
    EXPECT_TRUE(sizeError(awaitOutcome(fetch.topApps()))) << "lookup";

    // The App Store search downloads with the same limit.
    server.get(QStringLiteral("/search"), oversized);
    EXPECT_TRUE(sizeError(awaitOutcome(fetch.download(AppStoreSearch::searchURL(QStringLiteral("notes"))))))
        << "search";
}
