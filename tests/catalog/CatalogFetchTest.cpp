/*
 * Tests CatalogFetch against a local server. A fetch downloads the cask and formula lists and two
 * 365-day install-count documents, merges them into a Catalog, and writes a compact JSON cache
 * that cached and readCache later read back with a staleness check. The Service fixture ties a
 * private home, the server and a network manager together, and points the Homebrew formulae
 * setting at the server. The tests fix which failures end a fetch: either package list failing,
 * with the old cache left byte for byte. They also fix which failures are absorbed: install counts
 * going missing, and an unwritable cache. Further cases cover size limits, cancellation, stalls
 * and a one-thread pool.
 */
#include "system/FileWriteError.h"
#include "catalog/CatalogFetch.h"

#include "model/Json.h"
#include "system/FetchError.h"
#include "system/UrlError.h"

#include "AwaitOutcome.h"
#include "QtWarnings.h"
#include "TestHome.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Paths under the server's base URL where fetch asks for its four documents; the Service
// constructor serves a fixture at each one.
const QString caskPath = QStringLiteral("/api/cask.json");
const QString formulaPath = QStringLiteral("/api/formula.json");
const QString caskCountsPath = QStringLiteral("/api/analytics/cask-install/365d.json");
const QString formulaCountsPath = QStringLiteral("/api/analytics/install-on-request/365d.json");

// A private home and a local Homebrew formulae service serving the fixtures.
struct Service {
    // Declaration order is construction order. home comes first, so the default cache file lands
    // in its caches folder, and manager exists before fetch takes its address.
    TestHome home;
    TestHttpServer server;
    QNetworkAccessManager manager;
    CatalogFetch fetch{&manager, CatalogFetch::defaultCacheFile()};

    Service()
    {
        // The setting is changed after fetch is built, yet requests still reach the server, so
        // fetch reads the setting each time it runs.
        TestHome::changeSettings([&](Settings& settings) { settings.homebrewFormulae = server.baseUrl(); });
        server.getFile(caskPath, QStringLiteral("catalog/cask.json"));
        server.getFile(formulaPath, QStringLiteral("catalog/formula.json"));
        server.getFile(caskCountsPath, QStringLiteral("catalog/cask-analytics.json"));
        server.getFile(formulaCountsPath, QStringLiteral("catalog/formula-analytics.json"));
    }

    // The same file the tests seed through home.writeFile at .cache/tolva/catalog-v5.json.
    QString cachePath() const { return home.cachesFolder() + QStringLiteral("/tolva/catalog-v5.json"); }

    // Blocks until the fetch coroutine finishes. The defaults are a timestamp of 1000 and a stop
    // token that never stops.
    Outcome<CatalogFetch::Fetched> run(Timestamp now = {1000}, std::stop_token stop = {})
    {
        return awaitOutcome(fetch.fetch(now, std::move(stop)));
    }
};

// A fractional timestamp, so the cache test can check that fetchedAt is stored as a double without
// rounding.
const Timestamp written{750000000.25};

// The shared pool limited to one thread, as on a one-CPU machine.
class OneThreadPool {
public:
    // Saves the pool's limit and restores it in the destructor. Copying is deleted so the restore
    // happens exactly once.
    OneThreadPool()
        : m_saved(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }
    ~OneThreadPool() { QThreadPool::globalInstance()->setMaxThreadCount(m_saved); }
    OneThreadPool(const OneThreadPool&) = delete;
    OneThreadPool& operator=(const OneThreadPool&) = delete;

private:
    int m_saved;
};

// -1 marks an item missing from the catalogue, unlike an entry whose count is zero.
qint64 installsOf(const Catalog& catalog, const Item& item)
{
    const CatalogEntry* entry = catalog.entry(item);
    return entry ? entry->installs : -1;
}

} // namespace

// Starting with no cache folder, a single fetch asks for each document once and then creates the
// folder and the file. QJsonObject sorts its keys, so the list must be exactly entries then
// fetchedAt, with no other key.
TEST(CatalogFetch, DownloadsTheFourDocumentsAndCachesTheEntries)
{
    Service service;
    EXPECT_FALSE(QDir(service.home.cachesFolder() + QStringLiteral("/tolva")).exists());
    const auto outcome = service.run(written);
    ASSERT_FALSE(outcome.error) << userMessage(outcome.error).toStdString();
    EXPECT_FALSE(outcome.value->cacheError);
    const Catalog& catalog = outcome.value->catalog;
    EXPECT_EQ(catalog.entries().size(), 13);
    EXPECT_EQ(installsOf(catalog, Item::formula(Ref::parse("wget"))), 1234567);
    EXPECT_EQ(installsOf(catalog, Item::cask(Ref::parse("zoom"))), 150000);
    for (const QString& path : {caskPath, formulaPath, caskCountsPath, formulaCountsPath})
        EXPECT_EQ(service.server.requestCount(path), 1) << path.toStdString();

    // The cache: compact, the date given to fetch, every entry in order.
    const QByteArray bytes = readFile(service.cachePath());
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains('\n'));
    const QJsonObject document = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(document.keys(), (QStringList{"entries", "fetchedAt"}));
    EXPECT_EQ(document.value("fetchedAt").toDouble(), 750000000.25);
    EXPECT_EQ(json::decodeList(document.value("entries"), CatalogEntry::decode), catalog.entries());
}

// Any status other than 200 on either list, 204 and 304 included, fails with FetchError::http
// carrying that URL and status. A fresh Service per case keeps each home and each server's routes
// separate.
TEST(CatalogFetch, PackageListsAcceptOnlyStatus200)
{
    struct Case {
        QString path;
        int status;
    };
    const QList<Case> cases = {{caskPath, 204}, {caskPath, 304}, {caskPath, 404}, {formulaPath, 500},
                               {formulaPath, 201}, {formulaPath, 301}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.path + u' ' + QString::number(c.status)).toStdString());
        Service service;
        service.home.writeFile(QStringLiteral(".cache/tolva/catalog-v5.json"), "old cache");
        service.server.get(c.path, {c.status, ""});
        const auto outcome = service.run();
        EXPECT_EQ(outcome.errorAs<FetchError>(), FetchError::http(service.server.url(c.path), c.status))
            << userMessage(outcome.error).toStdString();
        EXPECT_EQ(readFile(service.cachePath()), QByteArray("old cache"));
    }
}

// The cask list fails at once with 503 while the formula answer is held back 1500 ms. The outcome
// carries the cask error and comes back under 1400 ms, so the slow download was not awaited, and
// no cache file is created.
TEST(CatalogFetch, TheCaskListErrorWinsAndEndsTheOtherDownloads)
{
    Service service;
    service.server.get(caskPath, {503, "busy"});
    service.server.get(formulaPath, {500, "broken", "text/plain", {}, 1500});
    QElapsedTimer clock;
    clock.start();
    const auto outcome = service.run();
    EXPECT_EQ(outcome.errorAs<FetchError>(), FetchError::http(service.server.url(caskPath), 503));
    EXPECT_LT(clock.elapsed(), 1400);
    EXPECT_FALSE(QFile::exists(service.cachePath()));
}

// A 404 and an HTML page in place of the counts both leave every install count at zero, and the
// fetch still succeeds.
TEST(CatalogFetch, MissingAnalyticsOnlyLeaveCountsAtZero)
{
    Service service;
    service.server.get(caskCountsPath, {404, "Not Found", "text/plain"});
    service.server.get(formulaCountsPath, {200, "<html>not json</html>", "text/html"});
    const auto outcome = service.run();
    ASSERT_FALSE(outcome.error);
    for (const CatalogEntry& entry : outcome.value->catalog.entries())
        EXPECT_EQ(entry.installs, 0) << entry.title.toStdString();
}

// A formula entry missing a required key fails the fetch with JsonError keyNotFound, and the old
// cache is kept.
TEST(CatalogFetch, AListThatDoesNotReadFailsWithTheReaderError)
{
    Service service;
    service.home.writeFile(QStringLiteral(".cache/tolva/catalog-v5.json"), "old cache");
    service.server.get(formulaPath, {200, R"([{"name": "wget", "deprecated": false}])"});
    const auto outcome = service.run();
    ASSERT_TRUE(outcome.errorAs<JsonError>());
    EXPECT_EQ(outcome.errorAs<JsonError>()->kind, JsonError::Case::keyNotFound);
    EXPECT_EQ(readFile(service.cachePath()), QByteArray("old cache"));
}

// The catalogue is still returned, and the write failure comes back separately in cacheError as a
// FileWriteError naming the folder that could not be made.
TEST(CatalogFetch, AnUnwritableCacheStillGivesTheCatalogue)
{
    Service service;
    // A file where the cache folder should be.
    service.home.writeFile(QStringLiteral(".cache/tolva"), "in the way");
    const auto outcome = service.run();
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.value->catalog.entries().size(), 13);
    ASSERT_TRUE(outcome.value->cacheError);
    try {
        std::rethrow_exception(outcome.value->cacheError);
    } catch (const FileWriteError& error) {
        EXPECT_EQ(error.path, service.home.cachesFolder() + QStringLiteral("/tolva"));
        EXPECT_FALSE(userMessage(error).isEmpty());
    } catch (...) {
        ADD_FAILURE() << "another error";
    }
}

// Going over the list limit fails with dataLengthExceedsMaximum and keeps the old cache; going
// over the counts limit only drops those counts, and the catalogue keeps its 13 entries.
TEST(CatalogFetch, AnOversizedListFailsAndOversizedAnalyticsAreLeftOut)
{
    struct Case {
        QString path;
        qint64 size;
        bool fails;
    };
    const QList<Case> cases = {
        {caskPath, CatalogFetch::packageListByteLimit + 1, true},
        {formulaPath, CatalogFetch::packageListByteLimit + 1, true},
        {caskCountsPath, CatalogFetch::analyticsByteLimit + 1, false},
        {formulaCountsPath, CatalogFetch::analyticsByteLimit + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Service service;
        service.home.writeFile(QStringLiteral(".cache/tolva/catalog-v5.json"), "old cache");
        service.server.get(c.path, {200, {}, "application/json", {}, 0, c.size});
        const auto outcome = service.run();
        if (c.fails) {
            ASSERT_TRUE(outcome.errorAs<UrlError>()) << userMessage(outcome.error).toStdString();
            EXPECT_EQ(outcome.errorAs<UrlError>()->code, UrlError::Code::dataLengthExceedsMaximum);
            EXPECT_EQ(readFile(service.cachePath()), QByteArray("old cache"));
        } else {
            ASSERT_FALSE(outcome.error) << userMessage(outcome.error).toStdString();
            EXPECT_EQ(outcome.value->catalog.entries().size(), 13);
        }
    }
}

// The stop comes after 100 ms while the cask answer is held back 1500 ms. The outcome must be
// cancelled, arrive under 1400 ms and leave no cache file.
TEST(CatalogFetch, StoppingTheFetchCancelsItsDownloads)
{
    Service service;
    service.server.get(caskPath, {200, "[]", "application/json", {}, 1500});
    std::stop_source stop;
    QTimer::singleShot(100, [&] { stop.request_stop(); });
    QElapsedTimer clock;
    clock.start();
    const auto outcome = service.run({1000}, stop.get_token());
    ASSERT_TRUE(outcome.errorAs<UrlError>());
    EXPECT_EQ(outcome.errorAs<UrlError>()->code, UrlError::Code::cancelled);
    EXPECT_LT(clock.elapsed(), 1400);
    EXPECT_FALSE(QFile::exists(service.cachePath()));
}

// A server that accepts and never answers fails the fetch once the
// session's inactivity time-out has passed, and Qt has nothing to warn about.
TEST(CatalogFetch, AStalledServerTimesOut)
{
    Service service;
    QTcpServer silent; // accepts, never reads, never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TestHome::changeSettings([&silent](Settings& settings) {
        settings.homebrewFormulae = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    });
    // A 300 ms inactivity limit keeps the test short; the 20-second bound below only catches a
    // fetch that never ends.
    service.manager.setTransferTimeout(300);
    service.home.writeFile(QStringLiteral(".cache/tolva/catalog-v5.json"), "old cache");
    // Collects any Qt messages raised while the request is torn down after the timeout.
    const QtWarnings warnings;
    QElapsedTimer clock;
    clock.start();
    const auto outcome = service.run();
    ASSERT_TRUE(outcome.errorAs<UrlError>());
    EXPECT_EQ(outcome.errorAs<UrlError>()->code, UrlError::Code::timedOut);
    EXPECT_EQ(userMessage(outcome.error), QStringLiteral("The request timed out."));
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(readFile(service.cachePath()), QByteArray("old cache"));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join(u'\n').toStdString();
}

// A server that declares a large body and then trickles it is never silent
// for long, yet it ends: below the minimum rate it stalls, and a trickle that
// stays above that rate meets the download's deadline. A list fails the
// fetch, an analytics document is left out, and the fetch ends either way.
TEST(CatalogFetch, ATricklingServerStalls)
{
    struct Case {
        const char* name;
        QString trickling;
        int bytesPerPause;
        bool fetched;
    };
    const QList<Case> cases = {
        {"the cask list, below the rate", caskPath, 1, false},
        {"the formula list, below the rate", formulaPath, 1, false},
        {"the formula counts, below the rate", formulaCountsPath, 1, true},
        // 64 bytes every 20 ms is some three times the minimum rate.
        {"the cask list, above the rate", caskPath, 64, false},
        {"the formula list, above the rate", formulaPath, 64, false},
        {"the cask counts, above the rate", caskCountsPath, 64, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Service service;
        // Declares a 5,000,000-byte body. One byte every 100 ms stays below the rate and must
        // stall, while 64 bytes every 20 ms keeps flowing and can only be ended by the 1500 ms
        // download deadline set below.
        TestHttpServer::Response trickle{200, {}, "application/json", {}, 0, 5'000'000, c.bytesPerPause == 1 ? 100 : 20};
        trickle.trickleBytes = c.bytesPerPause;
        service.server.get(c.trickling, trickle);
        service.manager.setTransferTimeout(300);
        service.fetch.downloadDeadline = std::chrono::milliseconds(1500);
        service.home.writeFile(QStringLiteral(".cache/tolva/catalog-v5.json"), "old cache");
        // Ends a fetch that would never end by itself, so that the check fails instead.
        std::stop_source giveUp;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&giveUp] { giveUp.request_stop(); });
        guard.start(30000);
        const auto outcome = service.run({1000}, giveUp.get_token());
        // An analytics document that stalls is left out, so the fetch succeeds and replaces the
        // old cache; a list that stalls fails with timedOut and leaves the old cache.
        if (c.fetched) {
            ASSERT_TRUE(outcome.value);
            EXPECT_FALSE(outcome.value->catalog.entries().isEmpty());
            EXPECT_NE(readFile(service.cachePath()), QByteArray("old cache"));
        } else {
            ASSERT_TRUE(outcome.errorAs<UrlError>());
            EXPECT_EQ(outcome.errorAs<UrlError>()->code, UrlError::Code::timedOut);
            EXPECT_EQ(readFile(service.cachePath()), QByteArray("old cache"));
        }
        // A guard still running shows the fetch ended by itself and not through giveUp.
        EXPECT_TRUE(guard.isActive());
    }
}

// Only an HTTP 200 is accepted. A file URL has no HTTP status, so it fails as FetchError::http
// with status 0.
TEST(CatalogDownload, AcceptsOnlyAnHttp200Answer)
{
    Service service;
    service.server.get(QStringLiteral("/ok"), {200, "body"});
    service.server.get(QStringLiteral("/moved"), {304, ""});
    EXPECT_EQ(awaitOutcome(service.fetch.download(service.server.url(QStringLiteral("/ok")))).value,
              QByteArray("body"));
    EXPECT_EQ(awaitOutcome(service.fetch.download(service.server.url(QStringLiteral("/moved")))).errorAs<FetchError>(),
              FetchError::http(service.server.url(QStringLiteral("/moved")), 304));

    const QUrl file = QUrl::fromLocalFile(service.home.writeFile(QStringLiteral("list.json"), "[]"));
    EXPECT_EQ(awaitOutcome(service.fetch.download(file)).errorAs<FetchError>(), FetchError::http(file, 0));
}

// The maximum age is one day. At 86400 s the cache is still fresh, half a second more makes it
// stale, and an age of -1 (a cache dated after now) is stale too. Staleness never hides data: the
// entries and the stored fetchedAt still come back. A null manager is enough because nothing is
// downloaded.
TEST(CatalogCache, StaleAfterMaxAgeOrWhenDatedInTheFuture)
{
    TestHome home;
    const CatalogFetch fetch(nullptr, CatalogFetch::defaultCacheFile());
    const QList<CatalogEntry> entries = {CatalogEntry{Item::formula(Ref::parse("wget")), "wget", {}, {}, 3, false}};
    fetch.writeCache(entries, written);

    struct Case {
        double age;
        bool stale;
    };
    for (const Case& c : QList<Case>{{0, false}, {86400, false}, {86400.5, true}, {86401, true}, {-1, true}}) {
        SCOPED_TRACE(c.age);
        const auto cached = QCoro::waitFor(fetch.cached({written.secondsSinceReference + c.age}));
        ASSERT_TRUE(cached.has_value());
        EXPECT_EQ(cached->isStale, c.stale);
        EXPECT_EQ(cached->fetchedAt, written);
        EXPECT_EQ(cached->catalog.entries(), entries);
    }
}

// With no file, cached gives nothing. A readable cache needs a numeric fetchedAt and an entries
// array whose every entry decodes, including a valid item name; an extra key such as version is
// ignored. After each case the file is reread to show that reading never changes or removes it.
TEST(CatalogCache, AnUnreadableCacheCountsAsNone)
{
    TestHome home;
    const CatalogFetch fetch(nullptr, CatalogFetch::defaultCacheFile());
    const QString relative = QStringLiteral(".cache/tolva/catalog-v5.json");
    EXPECT_FALSE(QCoro::waitFor(fetch.cached()).has_value());

    const QByteArray entry = R"({"item":{"formula":"wget"},"title":"wget","installs":1,"needsAdmin":false})";
    struct Case {
        QByteArray contents;
        bool readable;
    };
    const QList<Case> cases = {
        {R"({"fetchedAt":1,"entries":[)" + entry + "]}", true},
        {R"({"fetchedAt":1,"entries":[],"version":9})", true},
        {R"({"entries":[]})", false},
        {R"({"fetchedAt":1})", false},
        {R"({"fetchedAt":"today","entries":[]})", false},
        {R"({"fetchedAt":1,"entries":[{"title":"no item"}]})", false},
        {R"({"fetchedAt":1,"entries":[{"item":{"formula":"Not A Name"},"title":"x","installs":1,"needsAdmin":false}]})",
         false},
        {"[]", false},
        {"not json", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents.toStdString());
        home.writeFile(relative, c.contents);
        EXPECT_EQ(fetch.readCache({2}).has_value(), c.readable);
        EXPECT_EQ(readFile(home.path(relative)), c.contents);
    }
}

// Only a regular file of a sensible size is read: a pipe without a writer,
// an endless device or a huge file in the cache's place is no cache, and
// never holds the start.
TEST(CatalogCache, SpecialFilesInItsPlaceAreNoCache)
{
    TestHome home;
    const CatalogFetch fetch(nullptr, CatalogFetch::defaultCacheFile());
    const QString path = fetch.cacheFile;
    QDir().mkpath(QFileInfo(path).path());
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a link to an endless device", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(path)); }},
        {"too large",
         [&] {
             QFile large(path);
             ASSERT_TRUE(large.open(QIODevice::WriteOnly));
             ASSERT_TRUE(large.write(R"({"fetchedAt":1,"entries":[]})") > 0);
             // Extends the file to one byte past packageListByteLimit without writing that data,
             // so the size check is reached cheaply.
             ASSERT_TRUE(large.resize(CatalogFetch::packageListByteLimit + 1)); // sparse
         }},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // Removes whatever the previous case left, whether a file, a link or a folder, before
        // making the next one.
        QFile::remove(path);
        QDir().rmdir(path);
        example.make();
        EXPECT_FALSE(QCoro::waitFor(fetch.cached(written)).has_value());
    }
}

// With the shared pool capped at one thread, reading must still finish and give back every entry,
// both for a small cache and a large one.
TEST(CatalogCache, ReadsWithOneThreadInTheSharedPool)
{
    TestHome home;
    const CatalogFetch fetch(nullptr, CatalogFetch::defaultCacheFile());
    const OneThreadPool onePool;
    // A small cache is read in one piece, a large one in slices.
    for (const int count : {1, 2500}) {
        SCOPED_TRACE(count);
        QList<CatalogEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.append(CatalogEntry{Item::formula(Ref::parse(QStringLiteral("tool-%1").arg(i))),
                                        QStringLiteral("tool-%1").arg(i), {}, {}, i, false});
        fetch.writeCache(entries, written);
        const auto cached = QCoro::waitFor(fetch.cached(written));
        ASSERT_TRUE(cached.has_value());
        EXPECT_EQ(cached->catalog.entries(), entries);
    }
}

// Building the catalogue after the downloads must also finish on the one-thread pool and keep all
// 13 entries.
TEST(CatalogFetch, BuildsWithOneThreadInTheSharedPool)
{
    Service service;
    const OneThreadPool onePool;
    const auto outcome = service.run(written);
    ASSERT_FALSE(outcome.error) << userMessage(outcome.error).toStdString();
    EXPECT_EQ(outcome.value->catalog.entries().size(), 13);
}

// The aliases ride along in the cache as one optional table; a cache written
// before there were any still reads, as a catalogue without them.
TEST(CatalogCache, KeepsTheAliasesAndReadsOlderCachesWithout)
{
    TestHome home;
    const CatalogFetch fetch(nullptr, CatalogFetch::defaultCacheFile());
    const QList<CatalogEntry> entries = {
        CatalogEntry{Item::formula(Ref::parse("ripgrep")), "ripgrep", {}, {}, 3, false}};
    const Catalog::Aliases aliases{{"rg", Ref::parse("ripgrep")}, {"acme/tools/wd", Ref::parse("acme/tools/widget")}};

    // Aliases written with the entries read back equal, and canonical then maps rg to ripgrep.
    fetch.writeCache(entries, written, aliases);
    const auto cached = fetch.readCache(written);
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->catalog, Catalog(entries, aliases));
    EXPECT_EQ(cached->catalog.canonical(Item::formula(Ref::parse("rg"))), Item::formula(Ref::parse("ripgrep")));

    // No aliases, no key.
    fetch.writeCache(entries, written);
    EXPECT_FALSE(readFile(fetch.cacheFile).contains("aliases"));

    const QString relative = QStringLiteral(".cache/tolva/catalog-v5.json");
    const QByteArray entry = R"({"item":{"formula":"ripgrep"},"title":"ripgrep","installs":1,"needsAdmin":false})";
    struct Case {
        QByteArray contents;
        std::optional<Catalog::Aliases> aliases; // none: no cache
    };
    // A missing or null aliases key reads as an empty table. Aliases given as an array, or naming
    // an invalid ref, make the whole cache unreadable rather than dropping only the aliases.
    const QList<Case> cases = {
        {R"({"fetchedAt":1,"entries":[)" + entry + "]}", Catalog::Aliases()},
        {R"({"fetchedAt":1,"entries":[)" + entry + R"(],"aliases":null})", Catalog::Aliases()},
        {R"({"fetchedAt":1,"entries":[)" + entry + R"(],"aliases":{"rg":"ripgrep"}})",
         Catalog::Aliases{{"rg", Ref::parse("ripgrep")}}},
        {R"({"fetchedAt":1,"entries":[)" + entry + R"(],"aliases":["rg"]})", std::nullopt},
        {R"({"fetchedAt":1,"entries":[)" + entry + R"(],"aliases":{"rg":"Not A Name"}})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents.toStdString());
        home.writeFile(relative, c.contents);
        const auto read = fetch.readCache({2});
        ASSERT_EQ(read.has_value(), c.aliases.has_value());
        if (read) {
            EXPECT_EQ(read->catalog.aliases(), *c.aliases);
        }
    }
}
