/*
 * Exercises PackageDirectory, which looks single packages and editor extensions up in their
 * registries, keeps those lookups in a cache, and runs searches that are never kept, all against
 * one local TestHttpServer. Registries points every registry setting at that server and writes a
 * StandInTools npm whose configured registry is the same server, so each test can count HTTP
 * requests and npm runs. Lookups and searches are QCoro tasks awaited through QCoro::waitFor or
 * awaitOutcome, and both() creates two lookups before awaiting either, to show that overlapping
 * work on one key is shared. Later tests call the static get, postJSON and escapeQuery directly,
 * and BusyPool holds every thread of the global pool to show where answers are parsed.
 */
#include "catalog/PackageDirectory.h"

#include "model/Json.h"
#include "model/Settings.h"
#include "system/FetchError.h"
#include "system/NpmRegistryError.h"
#include "system/ToolError.h"
#include "system/UrlError.h"

#include "AwaitOutcome.h"
#include "StandInTools.h"
#include "TestHome.h"
#include "TestHttpServer.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Lookup = PackageDirectory::Lookup;
using Server = TestHttpServer;

// Both vscode lookups and vscode searches POST to this one path; only the JSON body tells them
// apart, with pageSize 1 and the extension id for a lookup, or pageSize 40 and the search text for
// a search.
const QString marketplacePath = QStringLiteral("/_apis/public/gallery/extensionquery");

QByteArray fixture(const char* name)
{
    // Loads a recorded answer body from the registry fixtures folder, used as the body the server
    // sends back.
    return readFile(fixturePath(QStringLiteral("registry/") + QLatin1String(name)));
}

// One local server stands in for every registry; a stand-in npm names it as
// the configured registry.
struct Registries {
    // The npm written here prints the server address plus npmRegistryPath when asked "config get
    // registry", so with "/mirror/" every npm request path starts with /mirror/, as
    // NpmKeepsItsRegistryForEveryLaterRequest relies on.
    explicit Registries(Server::Transport transport = Server::Transport::plain,
                        const QString& npmRegistryPath = QStringLiteral("/"))
        : server(transport)
        , tools(home.path(QStringLiteral("managers")))
    {
        // The one base URL serves PyPI, crates.io, Open VSX and the Marketplace alike; the tests
        // tell them apart only by request path.
        const QUrl base = server.baseUrl();
        TestHome::changeSettings([&](Settings& settings) {
            settings.pypi = base;
            settings.crates = base;
            settings.openVsx = base;
            settings.marketplace = base;
            // The package manager folders hold just this tools folder;
            // WithoutAUsableNpmThereAreNoNpmEntries empties this list to show npm then cannot be
            // found.
            settings.packageManagerFolders = {tools.folder()};
        });
        tools.add(QStringLiteral("npm"))
            .prints(QStringLiteral("config get registry"),
                    (base.toString() + npmRegistryPath + u'\n').toUtf8());
        tools.write();
        // Only the TLS server needs the manager from trustingManager; for the plain transport
        // manager stays empty and the directory is built with a null pointer.
        if (transport == Server::Transport::tls)
            manager.reset(Server::trustingManager());
        directory = std::make_unique<PackageDirectory>(manager.get());
    }

    // Counts runs of this npm; tests expect 1 after any number of npm requests, because the
    // directory keeps a registry it has read successfully.
    int npmConfigReads() const { return int(tools.calls(QStringLiteral("npm")).size()); }

    // Declaration order is construction order: home must exist before tools asks it for a path,
    // and directory, declared last, is destroyed before the manager it was given.
    TestHome home;
    Server server;
    StandInTools tools;
    std::unique_ptr<QNetworkAccessManager> manager;
    std::unique_ptr<PackageDirectory> directory;
};

// Awaits two lookups that were both started before either finished.
std::pair<Lookup, Lookup> both(QCoro::Task<Lookup> first, QCoro::Task<Lookup> second)
{
    // Both tasks already exist before this coroutine awaits either, so their requests overlap;
    // awaiting a and then b only fixes the order in which the results are taken.
    auto awaitBoth = [](QCoro::Task<Lookup> a, QCoro::Task<Lookup> b) -> QCoro::Task<std::pair<Lookup, Lookup>> {
        Lookup x = co_await std::move(a);
        Lookup y = co_await std::move(b);
        co_return std::pair<Lookup, Lookup>(std::move(x), std::move(y));
    };
    // waitFor runs an event loop until the combined task ends, so the server's answers are
    // delivered during this call.
    return QCoro::waitFor(awaitBoth(std::move(first), std::move(second)));
}

// Blocks in QCoro::waitFor until one lookup ends; the result is empty for a miss and otherwise
// holds the entry.
Lookup lookup(QCoro::Task<Lookup> task)
{
    return QCoro::waitFor(std::move(task));
}

QStringList idsOf(const QList<DirectoryEntry>& entries)
{
    QStringList ids;
    for (const DirectoryEntry& entry : entries)
        ids.append(entry.id);
    return ids;
}

// A search answer of each registry's shape with `count` results, named
// "pkg-0" and on; extensions are "acme.pkg-0" and on.
QByteArray manyResults(const QString& listKey, int count)
{
    // Each branch builds one entry with its registry's field names: npm nests name and version
    // under package, crates.io and Open VSX use flat objects, and any other key gets the
    // Marketplace shape with publisher.publisherName and extensionName.
    QJsonArray list;
    for (int index = 0; index < count; ++index) {
        const QString name = QStringLiteral("pkg-%1").arg(index);
        if (listKey == QLatin1String("objects"))
            list.append(QJsonObject{{"package", QJsonObject{{"name", name}, {"version", "1.0.0"}}}});
        else if (listKey == QLatin1String("crates"))
            list.append(QJsonObject{{"name", name}});
        else if (listKey == QLatin1String("extensions"))
            list.append(QJsonObject{{"namespace", "acme"}, {"name", name}});
        else
            list.append(QJsonObject{{"publisher", QJsonObject{{"publisherName", "acme"}}}, {"extensionName", name}});
    }
    // The Marketplace wraps its list in results[0].extensions, while every other key names the
    // top-level array; manyResults("crates", 2) gives
    // {"crates":[{"name":"pkg-0"},{"name":"pkg-1"}]}.
    if (listKey == QLatin1String("results"))
        return QJsonDocument(QJsonObject{{"results", QJsonArray{QJsonObject{{"extensions", list}}}}}).toJson();
    return QJsonDocument(QJsonObject{{listKey, list}}).toJson();
}

// Occupies every thread of the shared pool until released, so that work
// queued there meanwhile waits. The semaphores outlive this object: a thread
// may still be leaving them when it goes.
struct BusyPool {
    // Starts one blocking job per pool thread, each of which signals started and then waits on
    // gate, so while all maxThreadCount threads are parked, work queued on the global pool stays
    // queued.
    BusyPool()
        : threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < threads; ++i) {
            // The jobs capture the shared_ptrs by value, which keeps both semaphores alive for a
            // thread that is still inside acquire when this object goes.
            QThreadPool::globalInstance()->start([started = started, gate = gate] {
                started->release();
                gate->acquire();
            });
        }
        // Waits up to 5000 ms for every job to have begun; if some never start, the pool was busy
        // already and the test records a failure instead of measuring with a pool that is not
        // fully held.
        if (!started->tryAcquire(threads, 5000))
            ADD_FAILURE() << "the shared pool is busy with something else";
    }
    ~BusyPool() { release(); }
    // Gives only the permits not yet given, so calling release and then the destructor frees each
    // thread once: with 8 threads the first call releases 8 and the second releases 0.
    void release()
    {
        gate->release(threads - released);
        released = threads;
    }

    int threads;
    int released = 0;
    std::shared_ptr<QSemaphore> started = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
};

// Turns a search into its ids in the order the directory returned them.
QCoro::Task<QStringList> idsFrom(QCoro::Task<QList<DirectoryEntry>> search)
{
    const QList<DirectoryEntry> entries = co_await std::move(search);
    co_return idsOf(entries);
}

// A lookup miss becomes an empty list and a hit a one-element list with its id, so lookups and
// searches can share one table below.
QCoro::Task<QStringList> idsFrom(QCoro::Task<Lookup> lookup)
{
    const Lookup entry = co_await std::move(lookup);
    co_return entry ? QStringList{entry->id} : QStringList();
}

// Runs `task` on its own, leaving its ids (or "error") in `ids` at its end.
QCoro::Task<void> keepIds(QCoro::Task<QStringList> task, std::shared_ptr<std::optional<QStringList>> ids)
{
    // Any exception from the task becomes the single id "error", so the caller can tell a failure
    // from a result and both from "not finished yet", which is ids still empty.
    try {
        *ids = co_await std::move(task);
    } catch (...) {
        *ids = QStringList{QStringLiteral("error")};
    }
}

// The address of a server that is gone: nothing listens there any more.
QUrl closedAddress()
{
    // The server is destroyed when this function returns, so the returned address has no listener
    // and connecting fails with cannotConnectToHost, as ErrorsReachTheCaller checks.
    Server gone;
    return gone.baseUrl();
}

} // namespace

TEST(PackageDirectoryLookup, OverlappingLookupsOfOneKeyMakeOneRequest)
{
    Registries registries;
    registries.server.get(QStringLiteral("/typescript/latest"), {200, fixture("npm-latest.json"), "application/json", {}, 300});

    // Both lookups are created before either ends, so the second must join the first's request:
    // the server sees one GET, npm is run once to read its registry, and both get the same entry.
    const auto [first, second] = both(registries.directory->package(PackageManager::npm, QStringLiteral("typescript")),
                                      registries.directory->package(PackageManager::npm, QStringLiteral("typescript")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, QStringLiteral("typescript"));
    EXPECT_EQ(first->version, QStringLiteral("5.4.5"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(registries.server.requestCount(QStringLiteral("/typescript/latest")), 1);
    EXPECT_EQ(registries.npmConfigReads(), 1);

    // Later: from the cache, without a request or another look at npm.
    EXPECT_EQ(lookup(registries.directory->package(PackageManager::npm, QStringLiteral("typescript"))), first);
    EXPECT_EQ(registries.server.requestCount(QStringLiteral("/typescript/latest")), 1);
    EXPECT_EQ(registries.npmConfigReads(), 1);
}

TEST(PackageDirectoryLookup, DifferentKeysEachMakeTheirOwnRequest)
{
    Registries registries;
    // pipx and uv each send their own GET for ruff, so that path is asked twice, while two
    // overlapping cargo lookups of cargo-edit share one request.
    registries.server.get(QStringLiteral("/pypi/ruff/json"),
                          {200, R"({"info": {"name": "ruff", "version": "0.4.4"}})", "application/json", {}, 200});
    registries.server.get(QStringLiteral("/api/v1/crates/cargo-edit"), {200, fixture("crate.json"), "application/json", {}, 200});

    // pipx and uv share the service, not the cache.
    const auto [pipx, uv] = both(registries.directory->package(PackageManager::pipx, QStringLiteral("ruff")),
                                 registries.directory->package(PackageManager::uv, QStringLiteral("ruff")));
    EXPECT_EQ(pipx, uv);
    EXPECT_EQ(registries.server.requestCount(QStringLiteral("/pypi/ruff/json")), 2);

    const auto [crate, again] = both(registries.directory->package(PackageManager::cargo, QStringLiteral("cargo-edit")),
                                     registries.directory->package(PackageManager::cargo, QStringLiteral("cargo-edit")));
    ASSERT_TRUE(crate);
    // The popularity comes from the crate fixture, showing the crates.io answer is read beyond
    // name and version.
    EXPECT_EQ(crate->popularity, 2210397);
    EXPECT_EQ(again, crate);
    EXPECT_EQ(registries.server.requestCount(QStringLiteral("/api/v1/crates/cargo-edit")), 1);
    // The key is the name as given: another spelling is asked again.
    lookup(registries.directory->package(PackageManager::pipx, QStringLiteral("Ruff")));
    EXPECT_EQ(registries.server.requestCount(QStringLiteral("/pypi/Ruff/json")), 1);
}

TEST(PackageDirectoryLookup, ExtensionsFromOpenVSXAndTheMarketplace)
{
    Registries registries(Server::Transport::tls);
    registries.server.get(QStringLiteral("/api/publisher/name.more"), {200, fixture("openvsx-extension.json")});
    registries.server.route("POST", marketplacePath, {200, fixture("marketplace-search.json")});

    // A cursor lookup becomes GET /api/<namespace>/<rest>, split at the first dot:
    // publisher.name.more is asked as /api/publisher/name.more, and the title comes from the Open
    // VSX fixture.
    const Lookup cursor = lookup(registries.directory->extension(Editor::cursor, QStringLiteral("publisher.name.more")));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->id, QStringLiteral("publisher.name.more"));
    EXPECT_EQ(cursor->title, QStringLiteral("Name More"));

    // A vscode lookup goes out as a POST to the Marketplace query path rather than a GET.
    const Lookup vscode = lookup(registries.directory->extension(Editor::vscode, QStringLiteral("acme-tools.lint.fixer")));
    ASSERT_TRUE(vscode);
    EXPECT_EQ(vscode->id, QStringLiteral("acme-tools.lint.fixer")); // the first entry of the answer
    EXPECT_EQ(vscode->popularity, 1234);

    const QList<Server::Request> requests = registries.server.requests();
    // Exactly two requests, in the order the lookups ran: the Open VSX GET, then the Marketplace
    // POST.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, QByteArray("GET"));
    EXPECT_EQ(requests[0].path, QStringLiteral("/api/publisher/name.more"));
    EXPECT_EQ(requests[0].headers.value("user-agent"), QByteArray("Tolva (https://quorvel.app/tolva)"));

    const Server::Request& post = requests[1];
    EXPECT_EQ(post.method, QByteArray("POST"));
    EXPECT_EQ(post.path, marketplacePath);
    EXPECT_EQ(post.headers.value("content-type"), QByteArray("application/json"));
    EXPECT_EQ(post.headers.value("accept"), QByteArray("application/json;api-version=3.0-preview.1"));
    EXPECT_EQ(post.headers.value("user-agent"), QByteArray("Tolva (https://quorvel.app/tolva)"));
    // The lookup body is compared byte for byte, so key order and the absence of whitespace are
    // part of what is expected here; pageSize 1 asks for a single result.
    EXPECT_EQ(post.body, QByteArray(R"({"filters":[{"criteria":[{"filterType":8,"value":"Microsoft.VisualStudio.Code"},)"
                                    R"({"filterType":7,"value":"acme-tools.lint.fixer"}],"pageSize":1}],"flags":914})"));
}

TEST(PackageDirectoryLookup, FailuresGiveNoneAndAreKept)
{
    Registries registries;
    // Four different failures: a 404, an HTML page where JSON is expected, a Marketplace answer
    // whose extensions list is empty, and an Open VSX body that is an array instead of an object.
    registries.server.get(QStringLiteral("/api/v1/crates/nonexistent"), {404, R"({"errors":[{"detail":"Not Found"}]})"});
    registries.server.get(QStringLiteral("/pypi/black/json"), {200, "<html>maintenance</html>", "text/html"});
    registries.server.route("POST", marketplacePath, {200, R"({"results": [{"extensions": []}]})"});
    registries.server.get(QStringLiteral("/api/a/b"), {200, "[]"});

    PackageDirectory& directory = *registries.directory;
    EXPECT_FALSE(lookup(directory.package(PackageManager::cargo, QStringLiteral("nonexistent"))));
    EXPECT_FALSE(lookup(directory.package(PackageManager::pipx, QStringLiteral("black"))));
    EXPECT_FALSE(lookup(directory.extension(Editor::vscode, QStringLiteral("x.y"))));
    EXPECT_FALSE(lookup(directory.extension(Editor::cursor, QStringLiteral("a.b"))));
    // Each failing lookup sent exactly one request, so four in all.
    const int asked = int(registries.server.requests().size());
    EXPECT_EQ(asked, 4);

    // Misses are cached like finds.
    EXPECT_FALSE(lookup(directory.package(PackageManager::cargo, QStringLiteral("nonexistent"))));
    EXPECT_FALSE(lookup(directory.package(PackageManager::pipx, QStringLiteral("black"))));
    EXPECT_FALSE(lookup(directory.extension(Editor::vscode, QStringLiteral("x.y"))));
    EXPECT_FALSE(lookup(directory.extension(Editor::cursor, QStringLiteral("a.b"))));
    // Repeating all four lookups adds no request, so a miss is kept just as a hit is.
    EXPECT_EQ(registries.server.requests().size(), asked);
}

TEST(PackageDirectoryLookup, NetworkDownStaysNoneWhenItIsBack)
{
    Registries registries;
    registries.server.get(QStringLiteral("/api/v1/crates/ripgrep"), {200, R"({"crate": {"name": "ripgrep"}})"});
    // With crates pointed at a closed address the first lookup cannot connect, and its none is
    // kept under the ripgrep key.
    TestHome::changeSettings([](Settings& settings) { settings.crates = closedAddress(); });
    EXPECT_FALSE(lookup(registries.directory->package(PackageManager::cargo, QStringLiteral("ripgrep"))));

    TestHome::changeSettings([&](Settings& settings) { settings.crates = registries.server.baseUrl(); });
    // The address works again, yet this directory answers from its cache and the server never sees
    // the ripgrep path.
    EXPECT_FALSE(lookup(registries.directory->package(PackageManager::cargo, QStringLiteral("ripgrep"))));
    EXPECT_EQ(registries.server.requestCount(QStringLiteral("/api/v1/crates/ripgrep")), 0);

    // A fresh directory asks again.
    PackageDirectory fresh;
    EXPECT_TRUE(lookup(fresh.package(PackageManager::cargo, QStringLiteral("ripgrep"))));
}

TEST(PackageDirectoryLookup, NamesGoIntoThePathUnchanged)
{
    // npm reports base + "/mirror/" as its registry, so every npm path below gains that prefix.
    Registries registries(Server::Transport::plain, QStringLiteral("/mirror/"));
    // The scoped name keeps its @ and slash as they are, so the lookup lands on
    // /mirror/@acme/ts-helpers/latest.
    registries.server.get(QStringLiteral("/mirror/@acme/ts-helpers/latest"),
                          {200, R"({"name": "@acme/ts-helpers", "version": "0.2.0"})"});
    const Lookup scoped = lookup(registries.directory->package(PackageManager::npm, QStringLiteral("@acme/ts-helpers")));
    ASSERT_TRUE(scoped);
    EXPECT_EQ(scoped->id, QStringLiteral("@acme/ts-helpers"));

    // Texts that are no name of the kind are not asked about at all: they
    // could reach other paths of the service.
    const struct {
        std::optional<Editor> editor;
        std::optional<PackageManager> manager;
        QString text;
    } refused[] = {
        {{}, PackageManager::cargo, "../../api/v1/me"},
        {{}, PackageManager::npm, "typescript?write=true"},
        {{}, PackageManager::pipx, "ruff/../../admin"},
        {Editor::cursor, {}, "publisher/../x.y"},
        {Editor::cursor, {}, "nodot"},
    };
    const qsizetype before = registries.server.requests().size();
    for (const auto& c : refused) {
        SCOPED_TRACE(qPrintable(c.text));
        EXPECT_FALSE(lookup(c.editor ? registries.directory->extension(*c.editor, c.text)
                                     : registries.directory->package(*c.manager, c.text)));
    }
    // No refused text reached the server: the request count is the same as before the loop.
    EXPECT_EQ(registries.server.requests().size(), before);
}

TEST(PackageDirectoryLookup, WithoutAUsableNpmThereAreNoNpmEntries)
{
    Registries registries;
    registries.server.get(QStringLiteral("/prettier/latest"), {200, R"({"name": "prettier", "version": "3.2.5"})"});
    // A second tool folder whose npm reports a file: address, which the directory refuses as
    // unusableAddress before making any request.
    StandInTools elsewhere(registries.home.path(QStringLiteral("other")));
    elsewhere.add(QStringLiteral("npm")).prints(QStringLiteral("config get registry"), "file:///srv/npm\n");
    elsewhere.write();

    // No tool folders at all: npm cannot be found, the lookup gives none and the search fails with
    // ToolError::missing("npm").
    TestHome::changeSettings([](Settings& settings) { settings.packageManagerFolders = {}; });
    EXPECT_FALSE(lookup(registries.directory->package(PackageManager::npm, QStringLiteral("typescript"))));
    const auto missing = awaitOutcome(registries.directory->searchPackages(QStringLiteral("ts"), PackageManager::npm));
    EXPECT_EQ(missing.errorAs<ToolError>(), ToolError::missing(QStringLiteral("npm")));

    TestHome::changeSettings([&](Settings& settings) { settings.packageManagerFolders = {elsewhere.folder()}; });
    EXPECT_FALSE(lookup(registries.directory->package(PackageManager::npm, QStringLiteral("eslint"))));
    const auto unusable = awaitOutcome(registries.directory->searchPackages(QStringLiteral("ts"), PackageManager::npm));
    EXPECT_EQ(unusable.errorAs<NpmRegistryError>(), NpmRegistryError::unusableAddress(QStringLiteral("file:///srv/npm")));
    // Neither the missing nor the unusable npm led to an HTTP request.
    EXPECT_TRUE(registries.server.requests().isEmpty());

    // A failed reading is not kept: an npm set up meanwhile is asked.
    TestHome::changeSettings([&](Settings& settings) { settings.packageManagerFolders = {registries.tools.folder()}; });
    // npmConfigReads counts only the first tools folder's npm; it never ran while missing, and the
    // other folder's npm is a separate tool, so its first run is here and the count is 1.
    EXPECT_TRUE(lookup(registries.directory->package(PackageManager::npm, QStringLiteral("prettier"))));
    EXPECT_EQ(registries.npmConfigReads(), 1);
}

TEST(PackageDirectoryLookup, RealNpmNamesTheRegistryFromTheUsersConfiguration)
{
    // Skipped unless an npm executable is found on the path.
    const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
    if (npm.isEmpty())
        GTEST_SKIP() << "npm is not installed on this machine";
    Registries registries;
    TestHome::changeSettings([&](Settings& settings) { settings.packageManagerFolders = {QFileInfo(npm).path()}; });
    // The npmrc names the server's /npm/ path as the registry and sets update-notifier=false so
    // npm does not check for its own updates; the lookup and search only succeed if npm reports
    // that registry.
    registries.home.writeFile(
        QStringLiteral(".npmrc"),
        QStringLiteral("update-notifier=false\nregistry=%1/npm/\n").arg(registries.server.baseUrl().toString()).toUtf8());
    registries.server.get(QStringLiteral("/npm/typescript/latest"), {200, fixture("npm-latest.json")});
    registries.server.get(QStringLiteral("/npm/-/v1/search"), {200, fixture("npm-search.json")});

    const Lookup typescript = lookup(registries.directory->package(PackageManager::npm, QStringLiteral("typescript")));
    ASSERT_TRUE(typescript);
    EXPECT_EQ(typescript->version, QStringLiteral("5.4.5"));
    const auto found = awaitOutcome(registries.directory->searchPackages(QStringLiteral("typescript"), PackageManager::npm));
    ASSERT_FALSE(found.error) << qPrintable(userMessage(found.error));
    EXPECT_EQ(idsOf(*found.value), (QStringList{"typescript", "@acme/ts-helpers"}));
}

TEST(PackageDirectoryLookup, CachedTurnsErrorsIntoNone)
{
    Registries registries;
    int runs = 0;
    // Throws on its first run and counts each run; the co_return is what makes the lambda a
    // coroutine returning a Task.
    auto failing = [&runs]() -> QCoro::Task<Lookup> {
        ++runs;
        throw UrlError(UrlError::Code::timedOut);
        co_return std::nullopt;
    };
    // cached() catches the UrlError, gives none and keeps that none under "custom:x", so the
    // second call finds it and does not run the task again: runs stays 1.
    EXPECT_FALSE(lookup(registries.directory->cached(QStringLiteral("custom:x"), failing)));
    EXPECT_FALSE(lookup(registries.directory->cached(QStringLiteral("custom:x"), failing)));
    EXPECT_EQ(runs, 1);
}

TEST(PackageDirectorySearch, EachRegistryWithItsPathAndQuery)
{
    Registries registries;
    registries.server.get(QStringLiteral("/api/-/search"), {200, fixture("openvsx-search.json")});
    registries.server.route("POST", marketplacePath, {200, fixture("marketplace-search.json")});
    registries.server.get(QStringLiteral("/-/v1/search"), {200, fixture("npm-search.json")});
    registries.server.get(QStringLiteral("/api/v1/crates"), {200, fixture("crates-search.json")});
    PackageDirectory& directory = *registries.directory;

    // The leading tab and spaces and the trailing space are trimmed, so the request reads
    // query=prettier.
    const auto cursor = awaitOutcome(directory.searchExtensions(QStringLiteral("\t prettier "), Editor::cursor));
    ASSERT_FALSE(cursor.error) << qPrintable(userMessage(cursor.error));
    EXPECT_EQ(idsOf(*cursor.value), (QStringList{"esbenp.prettier-vscode", "rust-lang.rust-analyzer"}));

    const auto vscode = awaitOutcome(directory.searchExtensions(QStringLiteral("lint & fix"), Editor::vscode));
    ASSERT_FALSE(vscode.error) << qPrintable(userMessage(vscode.error));
    EXPECT_EQ(idsOf(*vscode.value), (QStringList{"acme-tools.lint.fixer", "northwind.theme-harbor", "solo.bare"}));

    // The space inside the text is sent as %20 in the npm text parameter.
    const auto npm = awaitOutcome(directory.searchPackages(QStringLiteral("type script"), PackageManager::npm));
    ASSERT_FALSE(npm.error) << qPrintable(userMessage(npm.error));
    EXPECT_EQ(idsOf(*npm.value), (QStringList{"typescript", "@acme/ts-helpers"}));

    // "c++ #1?" becomes c%2B%2B%20%231%3F, so '+', '#' and '?' cannot end or split the query.
    const auto cargo = awaitOutcome(directory.searchPackages(QStringLiteral("c++ #1?"), PackageManager::cargo));
    ASSERT_FALSE(cargo.error) << qPrintable(userMessage(cargo.error));
    EXPECT_EQ(idsOf(*cargo.value), (QStringList{"ripgrep", "ripgrep-lite"}));

    const QList<Server::Request> requests = registries.server.requests();
    ASSERT_EQ(requests.size(), 4);
    // Each GET registry puts the page size of 40 before the text parameter.
    EXPECT_EQ(requests[0].path + u'?' + requests[0].query, QStringLiteral("/api/-/search?size=40&query=prettier"));
    EXPECT_EQ(requests[1].path, marketplacePath);
    // Not escaped: the text travels inside the JSON body.
    EXPECT_EQ(json::parse(requests[1].body), json::parse(R"({"filters":[{"criteria":[
        {"filterType":8,"value":"Microsoft.VisualStudio.Code"},{"filterType":10,"value":"lint & fix"}],
        "pageSize":40}],"flags":914})"));
    EXPECT_EQ(requests[2].path + u'?' + requests[2].query, QStringLiteral("/-/v1/search?size=40&text=type%20script"));
    EXPECT_EQ(requests[3].path + u'?' + requests[3].query,
              QStringLiteral("/api/v1/crates?per_page=40&q=c%2B%2B%20%231%3F"));
    // Every registry, GET and POST alike, gets the same user agent header.
    for (const Server::Request& request : requests)
        EXPECT_EQ(request.headers.value("user-agent"), QByteArray("Tolva (https://quorvel.app/tolva)"));

    // Searches are never cached.
    awaitOutcome(directory.searchPackages(QStringLiteral("c++ #1?"), PackageManager::cargo));
    // The repeated crates search reached the server again, giving two requests to that path.
    EXPECT_EQ(registries.server.requestCount(QStringLiteral("/api/v1/crates")), 2);
}

// The registry read from npm serves every later search and lookup, not only
// the first ones.
TEST(PackageDirectorySearch, NpmKeepsItsRegistryForEveryLaterRequest)
{
    Registries registries(Server::Transport::plain, QStringLiteral("/mirror/"));
    registries.server.get(QStringLiteral("/mirror/-/v1/search"), {200, fixture("npm-search.json")});
    registries.server.get(QStringLiteral("/mirror/typescript/latest"), {200, fixture("npm-latest.json")});
    PackageDirectory& directory = *registries.directory;

    // Two searches, then a lookup, then a third search, all expected under /mirror/.
    for (const char* text : {"type", "script"}) {
        SCOPED_TRACE(text);
        const auto found = awaitOutcome(directory.searchPackages(QString::fromUtf8(text), PackageManager::npm));
        ASSERT_FALSE(found.error) << qPrintable(userMessage(found.error));
        EXPECT_EQ(idsOf(*found.value), (QStringList{"typescript", "@acme/ts-helpers"}));
    }
    const Lookup typescript = lookup(directory.package(PackageManager::npm, QStringLiteral("typescript")));
    ASSERT_TRUE(typescript);
    EXPECT_EQ(typescript->version, QStringLiteral("5.4.5"));
    const auto again = awaitOutcome(directory.searchPackages(QStringLiteral("ts"), PackageManager::npm));
    ASSERT_FALSE(again.error) << qPrintable(userMessage(again.error));

    // All three searches reached the mirror while npm itself was run once for all four requests.
    EXPECT_EQ(registries.server.requestCount(QStringLiteral("/mirror/-/v1/search")), 3);
    EXPECT_EQ(registries.server.requestCount(QStringLiteral("/mirror/typescript/latest")), 1);
    EXPECT_EQ(registries.npmConfigReads(), 1);
}

// A registry that sends more than a page (a mirror that ignores the size)
// gives its first 40 results, in its order.
TEST(PackageDirectorySearch, KeepsTheFirstFortyOfAnyAnswer)
{
    Registries registries;
    // Each registry answers 100 results, far more than the 40 the directory asks for.
    registries.server.get(QStringLiteral("/api/-/search"), {200, manyResults(QStringLiteral("extensions"), 100)});
    registries.server.route("POST", marketplacePath, {200, manyResults(QStringLiteral("results"), 100)});
    registries.server.get(QStringLiteral("/-/v1/search"), {200, manyResults(QStringLiteral("objects"), 100)});
    registries.server.get(QStringLiteral("/api/v1/crates"), {200, manyResults(QStringLiteral("crates"), 100)});
    PackageDirectory& directory = *registries.directory;

    QStringList first;
    QStringList firstExtensions;
    for (int index = 0; index < 40; ++index) {
        first.append(QStringLiteral("pkg-%1").arg(index));
        firstExtensions.append(QStringLiteral("acme.pkg-%1").arg(index));
    }
    const struct {
        const char* registry;
        // Captureless lambdas convert to plain function pointers, which lets the table hold one
        // search call per row.
        QCoro::Task<QList<DirectoryEntry>> (*search)(PackageDirectory&);
        QStringList ids;
    } rows[] = {
        {"Open VSX", [](PackageDirectory& d) { return d.searchExtensions(QStringLiteral("x"), Editor::cursor); },
         firstExtensions},
        {"Marketplace", [](PackageDirectory& d) { return d.searchExtensions(QStringLiteral("x"), Editor::vscode); },
         firstExtensions},
        {"npm", [](PackageDirectory& d) { return d.searchPackages(QStringLiteral("x"), PackageManager::npm); }, first},
        {"crates.io", [](PackageDirectory& d) { return d.searchPackages(QStringLiteral("x"), PackageManager::cargo); },
         first},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.registry);
        const auto found = awaitOutcome(row.search(directory));
        ASSERT_FALSE(found.error) << qPrintable(userMessage(found.error));
        EXPECT_EQ(idsOf(*found.value), row.ids);
    }
}

TEST(PackageDirectorySearch, PipxAndUvLookTheExactNameUp)
{
    Registries registries;
    registries.server.get(QStringLiteral("/pypi/ruff/json"),
                          {200, R"({"info": {"name": "ruff", "summary": "A linter", "version": "0.4.4"}})"});
    PackageDirectory& directory = *registries.directory;

    // Surrounding spaces are trimmed and the text is looked up as one exact name, with a single
    // GET to /pypi/ruff/json.
    const auto found = awaitOutcome(directory.searchPackages(QStringLiteral("  ruff "), PackageManager::pipx));
    ASSERT_FALSE(found.error);
    EXPECT_EQ(idsOf(*found.value), QStringList{"ruff"});
    EXPECT_EQ(registries.server.requestCount(QStringLiteral("/pypi/ruff/json")), 1);
    // The search went through the lookup cache.
    EXPECT_TRUE(lookup(directory.package(PackageManager::pipx, QStringLiteral("ruff"))));
    EXPECT_EQ(registries.server.requestCount(QStringLiteral("/pypi/ruff/json")), 1);

    // "ru ff" is not a valid name, so no request is made and the answer is an empty list, not an
    // error.
    const auto invalid = awaitOutcome(directory.searchPackages(QStringLiteral("ru ff"), PackageManager::uv));
    ASSERT_FALSE(invalid.error);
    EXPECT_TRUE(invalid.value->isEmpty());
    const auto unknown = awaitOutcome(directory.searchPackages(QStringLiteral("nothing-here"), PackageManager::uv));
    ASSERT_FALSE(unknown.error);
    EXPECT_TRUE(unknown.value->isEmpty());
    // Only ruff and nothing-here were asked, two requests; nothing-here's miss also gives an empty
    // list without error.
    EXPECT_EQ(registries.server.requests().size(), 2);
}

TEST(PackageDirectorySearch, BlankTextAsksNothing)
{
    Registries registries;
    for (const Editor editor : allEditors()) {
        // Tabs, spaces and U+00A0 all count as blank text for every editor.
        const auto outcome = awaitOutcome(registries.directory->searchExtensions(QStringLiteral(" \t\u00a0"), editor));
        ASSERT_FALSE(outcome.error);
        EXPECT_TRUE(outcome.value->isEmpty());
    }
    for (const PackageManager manager : allPackageManagers()) {
        const auto outcome = awaitOutcome(registries.directory->searchPackages(QString(), manager));
        ASSERT_FALSE(outcome.error);
        EXPECT_TRUE(outcome.value->isEmpty());
    }
    EXPECT_TRUE(registries.server.requests().isEmpty());
    // A blank npm search does not even run npm to read its registry.
    EXPECT_EQ(registries.npmConfigReads(), 0);
}

TEST(PackageDirectorySearch, ErrorsReachTheCaller)
{
    Registries registries;
    registries.server.get(QStringLiteral("/api/-/search"), {500, "oops", "text/plain"});
    registries.server.route("POST", marketplacePath, {500, "oops", "text/plain"});
    // npm answers HTML, which fails as JsonError, while crates.io answers JSON whose crates field
    // is a string, which the directory treats as no results.
    registries.server.get(QStringLiteral("/-/v1/search"), {200, "<html></html>", "text/html"});
    registries.server.get(QStringLiteral("/api/v1/crates"), {200, R"({"crates": "none"})"});

    // A failed answer names the host and its status, GET and POST alike.
    const auto openVsx = awaitOutcome(registries.directory->searchExtensions(QStringLiteral("x"), Editor::cursor));
    // The FetchError carries the status and the full URL, of which the message shows only the
    // host.
    ASSERT_TRUE(openVsx.errorAs<FetchError>());
    EXPECT_EQ(openVsx.errorAs<FetchError>()->status, 500);
    EXPECT_EQ(openVsx.errorAs<FetchError>()->url.path(), QStringLiteral("/api/-/search"));
    EXPECT_EQ(userMessage(openVsx.error), QStringLiteral("127.0.0.1 returned 500"));

    const auto marketplace = awaitOutcome(registries.directory->searchExtensions(QStringLiteral("x"), Editor::vscode));
    EXPECT_EQ(marketplace.errorAs<FetchError>(),
              FetchError::http(registries.server.url(marketplacePath), 500));
    EXPECT_EQ(userMessage(marketplace.error), QStringLiteral("127.0.0.1 returned 500"));

    EXPECT_TRUE(awaitOutcome(registries.directory->searchPackages(QStringLiteral("x"), PackageManager::npm))
                    .errorAs<JsonError>());
    // A well-formed answer without usable results is no error.
    const auto crates = awaitOutcome(registries.directory->searchPackages(QStringLiteral("x"), PackageManager::cargo));
    ASSERT_FALSE(crates.error);
    EXPECT_TRUE(crates.value->isEmpty());

    // With crates pointed at a closed address the search fails with a UrlError of
    // cannotConnectToHost, and searches pass it on instead of giving an empty list.
    TestHome::changeSettings([](Settings& settings) { settings.crates = closedAddress(); });
    const auto down = awaitOutcome(registries.directory->searchPackages(QStringLiteral("x"), PackageManager::cargo));
    ASSERT_TRUE(down.errorAs<UrlError>());
    EXPECT_EQ(down.errorAs<UrlError>()->code, UrlError::Code::cannotConnectToHost);
}

TEST(PackageDirectoryEscapeQuery, OneQueryValue)
{
    // The unreserved -._~ and !$'()*,/:;@ pass through, while &, =, +, # and ? are escaped because
    // they would change how the query is split; non-ASCII text is UTF-8 encoded, so é becomes
    // %C3%A9.
    const struct {
        QString text;
        QString escaped;
    } cases[] = {
        {"ripgrep", "ripgrep"},
        {"a b", "a%20b"},
        {"&=+#?", "%26%3D%2B%23%3F"},
        {"c++", "c%2B%2B"},
        {"-._~", "-._~"},
        {"!$'()*,/:;@", "!$'()*,/:;@"},
        {"100%", "100%25"},
        {"[x]{y}|\"<>\\^`", "%5Bx%5D%7By%7D%7C%22%3C%3E%5C%5E%60"},
        {"café", "caf%C3%A9"},
        {"日本", "%E6%97%A5%E6%9C%AC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackageDirectory::escapeQuery(c.text), c.escaped) << qPrintable(c.text);
}

TEST(PackageDirectoryRequests, GetAndPostAcceptOnlyA200AnswerWithinTheLimit)
{
    TestHome home;
    Server server;
    server.get(QStringLiteral("/ok"), {200, "body"});
    server.get(QStringLiteral("/moved"), {203, "body"});
    server.route("POST", QStringLiteral("/query"), {200, "answer"});
    server.route("POST", QStringLiteral("/created"), {201, "answer"});
    PackageDirectory directory;
    // The static get and postJSON take a Session made by session(), which carries the user agent
    // sent with each request.
    const PackageDirectory::Session session = directory.session();
    EXPECT_EQ(session.userAgent, QByteArray("Tolva (https://quorvel.app/tolva)"));

    EXPECT_EQ(awaitOutcome(PackageDirectory::get(session, server.url(QStringLiteral("/ok")))).value, QByteArray("body"));
    // Only status 200 is accepted: 203 is an HTTP success but still gives FetchError::http with
    // that status, and 201 does the same for POST.
    EXPECT_EQ(awaitOutcome(PackageDirectory::get(session, server.url(QStringLiteral("/moved")))).errorAs<FetchError>(),
              FetchError::http(server.url(QStringLiteral("/moved")), 203));
    // A text that is not a URL fails with badURL without reaching the server.
    EXPECT_EQ(awaitOutcome(PackageDirectory::get(session, QUrl(QStringLiteral("not a url")))).errorAs<UrlError>()->code,
              UrlError::Code::badURL);

    EXPECT_EQ(awaitOutcome(PackageDirectory::postJSON(session, server.url(QStringLiteral("/query")), "{}")).value,
              QByteArray("answer"));
    EXPECT_EQ(
        awaitOutcome(PackageDirectory::postJSON(session, server.url(QStringLiteral("/created")), "{}")).errorAs<FetchError>(),
        FetchError::http(server.url(QStringLiteral("/created")), 201));
    // Index 2 is the POST to /query, since "not a url" never reached the server: the order is /ok,
    // /moved, /query.
    EXPECT_EQ(server.requests().at(2).body, QByteArray("{}"));

    // The answer is declared one byte over answerByteLimit, and both get and postJSON refuse it
    // with dataLengthExceedsMaximum for that URL.
    const Server::Response oversized{200, {}, "application/json", {}, 0, PackageDirectory::answerByteLimit + 1};
    server.get(QStringLiteral("/huge"), oversized);
    server.route("POST", QStringLiteral("/huge"), oversized);
    EXPECT_EQ(awaitOutcome(PackageDirectory::get(session, server.url(QStringLiteral("/huge")))).errorAs<UrlError>(),
              UrlError(UrlError::Code::dataLengthExceedsMaximum, server.url(QStringLiteral("/huge"))));
    EXPECT_EQ(
        awaitOutcome(PackageDirectory::postJSON(session, server.url(QStringLiteral("/huge")), "{}")).errorAs<UrlError>(),
        UrlError(UrlError::Code::dataLengthExceedsMaximum, server.url(QStringLiteral("/huge"))));
}

// No registry answer is read on the caller's thread, whatever the registry
// and whatever was asked: with the shared pool occupied, an answer that has
// arrived waits there, and is read once the pool is free.
TEST(PackageDirectoryRequests, EveryAnswerIsReadOnThePool)
{
    Registries registries;
    Server& server = registries.server;
    server.get(QStringLiteral("/api/-/search"), {200, manyResults(QStringLiteral("extensions"), 100)});
    server.route("POST", marketplacePath, {200, manyResults(QStringLiteral("results"), 100)});
    server.get(QStringLiteral("/-/v1/search"), {200, manyResults(QStringLiteral("objects"), 100)});
    server.get(QStringLiteral("/api/v1/crates"), {200, manyResults(QStringLiteral("crates"), 100)});
    server.get(QStringLiteral("/typescript/latest"), {200, R"({"name": "typescript", "version": "5.4.5"})"});
    server.get(QStringLiteral("/pypi/Ruff/json"), {200, R"({"info": {"name": "Ruff"}})"});
    server.get(QStringLiteral("/api/v1/crates/ripgrep"), {200, R"({"crate": {"name": "ripgrep"}})"});
    server.get(QStringLiteral("/api/acme/tool"), {200, R"({"namespace": "acme", "name": "tool"})"});
    // A manager of its own lets the test count finished replies through its finished signal.
    QNetworkAccessManager manager;
    int answers = 0;
    QObject::connect(&manager, &QNetworkAccessManager::finished, &manager, [&answers] { ++answers; });
    PackageDirectory directory(&manager);
    // npm's registry setting is read first, and once.
    ASSERT_FALSE(awaitOutcome(directory.searchPackages(QStringLiteral("x"), PackageManager::npm)).error);

    QStringList firstPage;
    QStringList firstExtensions;
    for (int index = 0; index < 40; ++index) {
        firstPage.append(QStringLiteral("pkg-%1").arg(index));
        firstExtensions.append(QStringLiteral("acme.pkg-%1").arg(index));
    }
    const struct {
        const char* asked;
        QCoro::Task<QStringList> (*ask)(PackageDirectory&);
        QStringList ids;
    } rows[] = {
        {"npm search", [](PackageDirectory& d) { return idsFrom(d.searchPackages("x", PackageManager::npm)); },
         firstPage},
        {"crates.io search", [](PackageDirectory& d) { return idsFrom(d.searchPackages("x", PackageManager::cargo)); },
         firstPage},
        {"Open VSX search", [](PackageDirectory& d) { return idsFrom(d.searchExtensions("x", Editor::cursor)); },
         firstExtensions},
        {"Marketplace search", [](PackageDirectory& d) { return idsFrom(d.searchExtensions("x", Editor::vscode)); },
         firstExtensions},
        {"npm lookup", [](PackageDirectory& d) { return idsFrom(d.package(PackageManager::npm, "typescript")); },
         {"typescript"}},
        {"pipx search", [](PackageDirectory& d) { return idsFrom(d.searchPackages("Ruff", PackageManager::pipx)); },
         {"ruff"}},
        {"uv lookup", [](PackageDirectory& d) { return idsFrom(d.package(PackageManager::uv, "Ruff")); }, {"ruff"}},
        {"crates.io lookup", [](PackageDirectory& d) { return idsFrom(d.package(PackageManager::cargo, "ripgrep")); },
         {"ripgrep"}},
        {"Open VSX lookup", [](PackageDirectory& d) { return idsFrom(d.extension(Editor::cursor, "acme.tool")); },
         {"acme.tool"}},
        {"Marketplace lookup", [](PackageDirectory& d) { return idsFrom(d.extension(Editor::vscode, "acme.tool")); },
         {"acme.pkg-0"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.asked);
        // A new BusyPool for each row holds every pool thread before the request starts.
        BusyPool busy;
        const int answersBefore = answers;
        const auto ids = std::make_shared<std::optional<QStringList>>();
        QCoro::Task<void> running = keepIds(row.ask(directory), ids);
        // Waits until exactly one more reply has finished on this thread's manager.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers == answersBefore + 1; }));
        // Whatever the answer's arrival set off on this thread has run.
        for (int round = 0; round < 20; ++round)
            QCoreApplication::processEvents();
        // With the pool still held, ids having no value means the answer's reading was queued on
        // the pool rather than done on this thread.
        EXPECT_FALSE(ids->has_value()) << "read on the caller's thread";
        // Freeing the pool lets the queued reading run, after which the ids arrive and are
        // compared with the row.
        busy.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ids->has_value(); }));
        EXPECT_EQ(**ids, row.ids);
    }
}
