/*
 * Answers registry lookups and searches for editor extensions and global packages over HTTP, with
 * every bit of mutable data in a State held by shared_ptr: the network manager, the User-Agent,
 * finished lookups and lookups still running. Public methods pass that State to free coroutines,
 * so work already started keeps it alive after the directory is destroyed. A lookup goes through
 * cachedOf: a cache hit is copied out; otherwise one completeLookup per key runs the loader and
 * fills the cache, and every caller awaits that one future. The npm registry address is read once
 * through npmRegistryOf in the same shared-future way. Requests go through get or postJSON, and
 * answers are parsed on a pool thread.
 */
#include "catalog/PackageDirectory.h"

#include "model/DeveloperError.h"
#include "model/EditorExtension.h"
#include "model/GlobalPackage.h"
#include "model/Json.h"
#include "model/Settings.h"
#include "model/Text.h"
#include "system/Developer.h"
#include "system/FetchError.h"
#include "system/Http.h"
#include "system/WorkerThread.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QPromise>

#include <chrono>
#include <exception>

namespace tolva {

namespace {

// The answer of reading npm's registry setting, handed to every waiter.
struct RegistryOutcome {
    // Set only when the reading succeeded; otherwise error holds the exception that each waiter
    // rethrows.
    std::optional<QUrl> url;
    std::exception_ptr error;
};

} // namespace

// Shared by the directory and every coroutine it starts; it lives until the last of them lets go.
struct PackageDirectory::State {
    // Either the caller's manager or ownManager's; the constructor never leaves it null.
    QNetworkAccessManager* manager = nullptr;
    // Filled only when the constructor was given no manager.
    std::unique_ptr<QNetworkAccessManager> ownManager;
    QByteArray userAgent;

    // Keyed by keyFor; holds misses and failures as none, and nothing is ever removed.
    QHash<QString, Lookup> cache;
    // A key is here only while its completeLookup runs; it leaves just before its value enters the
    // cache.
    QHash<QString, QFuture<Lookup>> inFlight;

    // Set only after a successful reading, so a failed one is tried again on the next call.
    std::optional<QUrl> npmRegistry;
    // Present only while a reading runs; later callers join this future instead of starting
    // another.
    std::optional<QFuture<RegistryOutcome>> npmRegistryReading;

    Session session() const { return {manager, userAgent}; }

    ~State()
    {
        // The last lookup may end inside its reply's signal: the manager
        // can't go at once then.
        if (ownManager)
            ownManager.release()->deleteLater();
    }
};

namespace {

using State = PackageDirectory::State;
using Lookup = PackageDirectory::Lookup;

// The search page size sent to each registry equals the cap on results built from the answer.
constexpr int searchPageSize = PackageDirectory::searchLimit;
constexpr std::chrono::seconds getTimeout{15};
constexpr std::chrono::seconds postTimeout{60};

// Appended to the Marketplace base by address(), for searches and lookups alike.
const QString marketplaceQueryPath = QStringLiteral("/_apis/public/gallery/extensionquery");

// For example "vscode" and "ms-python.python" give "vscode:ms-python.python", so one name under
// two managers never shares an entry.
QString keyFor(const QString& rawValue, const QString& identifier)
{
    return rawValue + u':' + identifier;
}

// `base` with `path` under its own path. The path is taken literally: a
// character that would end it ("?", "#") is percent-encoded.
QUrl address(const QUrl& base, const QString& path, const QString& encodedQuery = {})
{
    // The base's scheme, host and port are kept; its query and fragment are replaced below.
    QUrl url = base;
    QString basePath = base.path();
    // Without the chop, a base ending in "/" followed by "/api/…" would give a double slash.
    if (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + path, QUrl::DecodedMode);
    url.setFragment(QString());
    // An empty query clears the base's own, so no query of the settings address leaks into
    // requests.
    if (encodedQuery.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(encodedQuery, QUrl::StrictMode);
    return url;
}

// A search answer's entries, read on a pool thread: an answer may hold far
// more than was asked for (a mirror that ignores the size) and run to many
// megabytes. Only the first page is built.
using ListReader = QList<DirectoryEntry> (*)(const QByteArray&, qsizetype);

// The body is captured by value, so the pool thread reads its own copy of the bytes.
QCoro::Task<QList<DirectoryEntry>> firstResults(ListReader read, QByteArray body)
{
    auto reading = [read, body] { return read(body, PackageDirectory::searchLimit); };
    return worker::inPool(std::move(reading));
}

// A lookup's entry, read on a pool thread like a search answer.
using DocumentReader = std::optional<DirectoryEntry> (*)(const QByteArray&);

QCoro::Task<Lookup> documentEntry(DocumentReader read, QByteArray body)
{
    auto reading = [read, body] { return read(body); };
    return worker::inPool(std::move(reading));
}

// An Open VSX lookup is one extension's document.
std::optional<DirectoryEntry> openVSXDocument(const QByteArray& body)
{
    // Any answer that is not a JSON object counts as no extension.
    const QJsonValue document = json::parse(body);
    if (!document.isObject())
        return std::nullopt;
    return DirectoryEntry::openVSXExtension(document.toObject());
}

// A Marketplace lookup asks for one extension.
std::optional<DirectoryEntry> marketplaceDocument(const QByteArray& body)
{
    // Builds at most one entry, since the query asked for exactly one name.
    const QList<DirectoryEntry> entries = DirectoryEntry::marketplaceResults(body, 1);
    if (entries.isEmpty())
        return std::nullopt;
    return entries.first();
}

// Only DeveloperError is turned into false; any other exception from the check still propagates.
bool isValidIdentifier(Editor editor, const QString& identifier)
{
    try {
        EditorExtension::validateIdentifier(editor, identifier);
        return true;
    } catch (const DeveloperError&) {
        return false;
    }
}

// Returns the validated package so callers can use the name it carries; an invalid name gives
// nothing.
std::optional<GlobalPackage> validPackage(PackageManager manager, const QString& name)
{
    try {
        return GlobalPackage::validateName(manager, name);
    } catch (const DeveloperError&) {
        return std::nullopt;
    }
}

// Runs detached from any caller; its own State copy keeps the cache and the in-flight table alive
// until it ends.
QCoro::Task<void> completeLookup(std::shared_ptr<State> state, QString key, PackageDirectory::Loader loader,
                                 QPromise<Lookup> promise)
{
    Lookup value;
    try {
        // Starting the loader is inside the try too, so a throw from the call itself counts as
        // none.
        QCoro::Task<Lookup> load = loader();
        value = co_await std::move(load);
    } catch (...) {
        // A failure is stored as none like a miss, so it is not retried for the life of the
        // directory.
        value.reset();
    }
    // The cache is filled before the promise finishes, so anyone resumed by the result and asking
    // again gets a cache hit.
    state->inFlight.remove(key);
    state->cache.insert(key, value);
    promise.addResult(value);
    promise.finish();
}

// Detached like completeLookup; its result goes to every caller of npmRegistryOf that joined this
// reading.
QCoro::Task<void> completeRegistryReading(std::shared_ptr<State> state, QPromise<RegistryOutcome> promise)
{
    RegistryOutcome outcome;
    try {
        outcome.url = co_await Developer::npmRegistry();
        // Stored only on success; the catch below leaves npmRegistry empty.
        state->npmRegistry = outcome.url;
    } catch (...) {
        // Not kept: npm may be installed or set up later.
        outcome.error = std::current_exception();
    }
    // Cleared before the promise finishes, so after a failure the next call starts a new reading.
    state->npmRegistryReading.reset();
    promise.addResult(outcome);
    promise.finish();
}

// The registry of the user's npm, read once and shared while it is read.
// What is kept is handed out as copies: a stored value handed to co_return
// would be moved out of the cache.
QCoro::Task<QUrl> npmRegistryOf(std::shared_ptr<State> state)
{
    // Copied, so the kept value is not moved out by co_return.
    if (state->npmRegistry)
        co_return QUrl(*state->npmRegistry);
    QFuture<RegistryOutcome> reading;
    // Another caller's reading is under way: this one waits for the same result.
    if (state->npmRegistryReading) {
        reading = *state->npmRegistryReading;
    } else {
        QPromise<RegistryOutcome> promise;
        reading = promise.future();
        state->npmRegistryReading = reading;
        // Started before the reading is launched, since the reading may finish and call finish()
        // before launching returns.
        promise.start();
        // Runs on by itself (it may even finish right here); its end
        // fulfils the promise.
        completeRegistryReading(state, std::move(promise));
    }
    // Every waiter gets the same outcome, so one failure is rethrown to each of them.
    const RegistryOutcome outcome = co_await reading;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    // With no error, url was set in completeRegistryReading.
    co_return QUrl(*outcome.url);
}

// A cache hit costs no request; otherwise every caller of one key shares one completeLookup.
QCoro::Task<Lookup> cachedOf(std::shared_ptr<State> state, QString key, PackageDirectory::Loader loader)
{
    if (const auto hit = state->cache.constFind(key); hit != state->cache.cend())
        co_return Lookup(*hit);
    // A default future when the key is absent; it is replaced below before being awaited.
    QFuture<Lookup> running = state->inFlight.value(key);
    if (!state->inFlight.contains(key)) {
        QPromise<Lookup> promise;
        running = promise.future();
        promise.start();
        // Inserted before launching, because completeLookup removes the key when it ends, which
        // may be before it returns; inserting afterwards would leave a finished future behind.
        state->inFlight.insert(key, running);
        // Unstructured: it finishes and fills the cache even when no one
        // waits for it any more.
        completeLookup(state, key, std::move(loader), std::move(promise));
    }
    // Waiters that give up do not stop the shared lookup.
    co_return co_await running;
}

// The name is checked before the registry is read, so an invalid name never triggers a reading of
// npm's setting.
QCoro::Task<Lookup> loadNpmPackage(std::shared_ptr<State> state, QString name)
{
    if (!validPackage(PackageManager::npm, name))
        co_return std::nullopt;
    // A failed reading throws here, inside the loader, so cachedOf stores it as none.
    const QUrl registry = co_await npmRegistryOf(state);
    co_return co_await PackageDirectory::loadPackage(state->session(), PackageManager::npm, name, registry);
}

// Only npm needs the State, to reach its registry; other loaders capture just a copy of the
// session.
QCoro::Task<Lookup> packageOf(const std::shared_ptr<State>& state, PackageManager manager, QString name)
{
    PackageDirectory::Loader loader;
    if (manager == PackageManager::npm) {
        loader = [state, name] { return loadNpmPackage(state, name); };
    } else {
        const PackageDirectory::Session session = state->session();
        loader = [session, manager, name] { return PackageDirectory::loadPackage(session, manager, name); };
    }
    // The key uses the name as given; validation happens later inside the loader, so invalid names
    // are cached as none too.
    return cachedOf(state, keyFor(toString(manager), name), std::move(loader));
}

// Searches are never cached; every call sends a request.
QCoro::Task<QList<DirectoryEntry>> searchExtensionsOf(std::shared_ptr<State> state, QString text, Editor editor)
{
    // A text of blanks gives no results and sends no request.
    const QString trimmed = text::trimmedSpaces(text);
    if (trimmed.isEmpty())
        co_return QList<DirectoryEntry>();
    const Settings& settings = Settings::current();
    switch (editor) {
    case Editor::cursor: {
        // With "foo bar" this asks for "size=40&query=foo%20bar" under the Open VSX search path.
        const QUrl url = address(settings.openVsx, QStringLiteral("/api/-/search"),
                                 QStringLiteral("size=%1&query=").arg(searchPageSize)
                                     + PackageDirectory::escapeQuery(trimmed));
        const QByteArray body = co_await PackageDirectory::get(state->session(), url);
        co_return co_await firstResults(&DirectoryEntry::openVSXResults, body);
    }
    case Editor::vscode: {
        // A search-text filter with the page size as the count, posted as JSON.
        const QByteArray query = DirectoryEntry::marketplaceQuery(
            {{DirectoryEntry::searchTextFilter, trimmed}}, searchPageSize);
        const QByteArray body
            = co_await PackageDirectory::postJSON(state->session(), address(settings.marketplace, marketplaceQueryPath),
                                                  query);
        co_return co_await firstResults(&DirectoryEntry::marketplaceResults, body);
    }
    }
    // Reached only for an Editor value outside the cases above.
    co_return QList<DirectoryEntry>();
}

QCoro::Task<QList<DirectoryEntry>> searchPackagesOf(std::shared_ptr<State> state, QString text,
                                                    PackageManager manager)
{
    const QString trimmed = text::trimmedSpaces(text);
    if (trimmed.isEmpty())
        co_return QList<DirectoryEntry>();
    switch (manager) {
    case PackageManager::npm: {
        // Unlike a lookup, errors reading npm's setting reach the caller here.
        const QUrl registry = co_await npmRegistryOf(state);
        const QUrl url = address(registry, QStringLiteral("/-/v1/search"),
                                 QStringLiteral("size=%1&text=").arg(searchPageSize)
                                     + PackageDirectory::escapeQuery(trimmed));
        const QByteArray body = co_await PackageDirectory::get(state->session(), url);
        co_return co_await firstResults(&DirectoryEntry::npmSearchResults, body);
    }
    case PackageManager::cargo: {
        const QUrl url = address(Settings::current().crates, QStringLiteral("/api/v1/crates"),
                                 QStringLiteral("per_page=%1&q=").arg(searchPageSize)
                                     + PackageDirectory::escapeQuery(trimmed));
        const QByteArray body = co_await PackageDirectory::get(state->session(), url);
        co_return co_await firstResults(&DirectoryEntry::crateResults, body);
    }
    case PackageManager::pipx:
    case PackageManager::uv: {
        // PyPI has no search service: the exact name stands in for one.
        const std::optional<GlobalPackage> package = validPackage(manager, trimmed);
        if (!package)
            co_return QList<DirectoryEntry>();
        // Goes through the lookup cache under the validated name, so a search and package() share
        // one entry and one request.
        QCoro::Task<Lookup> lookup = packageOf(state, manager, package->name);
        const Lookup entry = co_await std::move(lookup);
        // A found package becomes a one-entry list; a miss or failure becomes an empty one.
        co_return entry ? QList<DirectoryEntry>{*entry} : QList<DirectoryEntry>();
    }
    }
    co_return QList<DirectoryEntry>();
}

} // namespace

// The State is made first so the manager, own or given, can be stored in it.
PackageDirectory::PackageDirectory(QNetworkAccessManager* manager)
    : m_state(std::make_shared<State>())
{
    if (!manager) {
        m_state->ownManager.reset(new QNetworkAccessManager);
        manager = m_state->ownManager.get();
    }
    m_state->manager = manager;
    m_state->userAgent
        = "Tolva (" + Settings::current().productWebsite.toString(QUrl::FullyEncoded).toUtf8() + ')';
}

// With coroutines still holding the State, the own manager is left to State's destructor, which
// defers its deletion.
PackageDirectory::~PackageDirectory()
{
    // Nothing under way: the manager and its open connections go now.
    if (m_state.use_count() == 1)
        m_state->ownManager.reset();
}

PackageDirectory& PackageDirectory::shared()
{
    static PackageDirectory* const instance = new PackageDirectory; // kept until the process ends
    return *instance;
}

PackageDirectory::Session PackageDirectory::session() const
{
    return m_state->session();
}

// The identifier is checked only inside loadExtension, so an invalid identifier sends no request
// and is cached as none.
QCoro::Task<PackageDirectory::Lookup> PackageDirectory::extension(Editor editor, QString identifier)
{
    const Session session = m_state->session();
    Loader loader = [session, editor, identifier] { return loadExtension(session, editor, identifier); };
    return cachedOf(m_state, keyFor(toString(editor), identifier), std::move(loader));
}

QCoro::Task<PackageDirectory::Lookup> PackageDirectory::package(PackageManager manager, QString name)
{
    return packageOf(m_state, manager, std::move(name));
}

QCoro::Task<QList<DirectoryEntry>> PackageDirectory::searchExtensions(QString text, Editor editor)
{
    return searchExtensionsOf(m_state, std::move(text), editor);
}

QCoro::Task<QList<DirectoryEntry>> PackageDirectory::searchPackages(QString text, PackageManager manager)
{
    return searchPackagesOf(m_state, std::move(text), manager);
}

QCoro::Task<PackageDirectory::Lookup> PackageDirectory::cached(QString key, Loader loader)
{
    return cachedOf(m_state, std::move(key), std::move(loader));
}

QCoro::Task<PackageDirectory::Lookup> PackageDirectory::loadExtension(Session session, Editor editor,
                                                                      QString identifier)
{
    if (!isValidIdentifier(editor, identifier))
        co_return std::nullopt;
    const Settings& settings = Settings::current();
    switch (editor) {
    case Editor::cursor: {
        QString path = identifier;
        // Open VSX addresses an extension as publisher/name: "publisher.name" becomes
        // "/api/publisher/name" by replacing the first dot.
        path.replace(path.indexOf(u'.'), 1, u'/');
        const QByteArray body = co_await get(session, address(settings.openVsx, QStringLiteral("/api/") + path));
        co_return co_await documentEntry(&openVSXDocument, body);
    }
    case Editor::vscode: {
        const QByteArray query
            = DirectoryEntry::marketplaceQuery({{DirectoryEntry::exactNameFilter, identifier}}, 1);
        const QByteArray body = co_await postJSON(session, address(settings.marketplace, marketplaceQueryPath), query);
        co_return co_await documentEntry(&marketplaceDocument, body);
    }
    }
    co_return std::nullopt;
}

QCoro::Task<PackageDirectory::Lookup> PackageDirectory::loadPackage(Session session, PackageManager manager,
                                                                    QString name, std::optional<QUrl> npmRegistry)
{
    if (!validPackage(manager, name))
        co_return std::nullopt;
    const Settings& settings = Settings::current();
    switch (manager) {
    case PackageManager::npm: {
        // Without a registry address no request is sent and the answer is none.
        if (!npmRegistry)
            co_return std::nullopt;
        // The npm registry's document for the newest version lives at "/<name>/latest".
        const QByteArray body = co_await get(session, address(*npmRegistry, u'/' + name + QStringLiteral("/latest")));
        co_return co_await documentEntry(&DirectoryEntry::npmPackage, body);
    }
    case PackageManager::pipx:
    case PackageManager::uv: {
        const QByteArray body
            = co_await get(session, address(settings.pypi, QStringLiteral("/pypi/") + name + QStringLiteral("/json")));
        co_return co_await documentEntry(&DirectoryEntry::pypiPackage, body);
    }
    case PackageManager::cargo: {
        // The crates document is "/api/v1/crates/<name>" under the configured base.
        const QByteArray body = co_await get(session, address(settings.crates, QStringLiteral("/api/v1/crates/") + name));
        co_return co_await documentEntry(&DirectoryEntry::crateDocument, body);
    }
    }
    co_return std::nullopt;
}

QCoro::Task<QByteArray> PackageDirectory::get(Session session, QUrl url)
{
    http::Request request = http::Request::get(url);
    request.header("User-Agent", session.userAgent);
    request.timeout = getTimeout;
    // Larger answers are refused instead of being read to the end.
    request.maximumBodySize = answerByteLimit;
    const http::Response response = co_await http::send(*session.manager, std::move(request));
    // A reply with no status, such as a network failure, is reported with status 0.
    if (!response.hasStatus(200))
        throw FetchError::http(url, response.status.value_or(0));
    co_return response.body;
}

QCoro::Task<QByteArray> PackageDirectory::postJSON(Session session, QUrl url, QByteArray body)
{
    http::Request request = http::Request::post(url, std::move(body), "application/json");
    // The version in Accept is the one the Marketplace query API is asked with.
    request.header("Accept", "application/json;api-version=3.0-preview.1");
    request.header("User-Agent", session.userAgent);
    request.timeout = postTimeout;
    request.maximumBodySize = answerByteLimit;
    const http::Response response = co_await http::send(*session.manager, std::move(request));
    if (!response.hasStatus(200))
        throw FetchError::http(url, response.status.value_or(0));
    co_return response.body;
}

// For example "a b&c" becomes "a%20b%26c", so the text can neither end its value nor start another
// parameter.
QString PackageDirectory::escapeQuery(const QString& text)
{
    // Letters, digits and -._~ stay as they are anyway.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$'()*,/:;@"));
}

} // namespace tolva
