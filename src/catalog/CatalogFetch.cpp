/*
 * Downloads the Homebrew documents, builds the catalogue from them and keeps it in a cache file.
 * fetch starts both package lists and both analytics documents together under one child stop
 * source, waits until all four have ended, then parses, writes the cache and builds the index on
 * the thread pool. A parse failure is rethrown, while a cache-write failure is handed back beside
 * the usable catalogue. readCache reads what writeCache wrote, decodes the entries in parallel
 * slices and marks the result stale by its age. topApps fetches the App Store chart, looks up its
 * apps and puts them back in chart order.
 */
#include "catalog/CatalogFetch.h"

#include "catalog/AppStoreSearch.h"
#include "system/DataFile.h"
#include "system/FileWriteError.h"
#include "model/Json.h"
#include "model/Settings.h"
#include "system/FetchError.h"
#include "system/Http.h"
#include "system/WorkerThread.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent>

#include <QThread>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace tolva {
namespace {

// Paths under the configured formulae service, joined to its base by endpoint. The analytics paths
// cover the last 365 days.
const QString casksPath = QStringLiteral("/api/cask.json");
const QString formulaePath = QStringLiteral("/api/formula.json");
const QString caskAnalyticsPath = QStringLiteral("/api/analytics/cask-install/365d.json");
const QString formulaAnalyticsPath = QStringLiteral("/api/analytics/install-on-request/365d.json");

// What the worker thread hands back: the catalogue, or why there is none,
// and separately why the cache was not written.
struct Built {
    // Left default-constructed when parseError is set.
    Catalog catalog;
    std::exception_ptr parseError;
    // Set independently of parseError, and only reached once parsing has succeeded.
    std::exception_ptr cacheError;
};

// An analytics document is a nicety: any failure leaves it out.
QCoro::Task<std::optional<QByteArray>> downloadOptional(const CatalogFetch* fetch, QUrl url, std::stop_token stop)
{
    try {
        // The catch also takes cancellation and size or deadline errors, so a stopped analytics
        // download looks the same as a missing one.
        co_return co_await fetch->download(std::move(url), std::move(stop), CatalogFetch::analyticsByteLimit);
    } catch (...) {
        co_return std::nullopt;
    }
}

// Awaits a task only so that it has ended; its result and error are dropped.
template <typename T>
QCoro::Task<void> settle(QCoro::Task<T>& task)
{
    try {
        // Lets a second download run to its end after the first has failed, so its error cannot
        // surface later and no request is left in flight.
        co_await task;
    } catch (...) {
    }
}

// Reads the cached entries in a few slices at once: the cache is read at
// every start, and the entries are independent of each other. The reading
// itself runs on the shared pool, so the slices go to the side pool; one
// slice is read right here.
QList<CatalogEntry> decodeEntries(const QJsonValue& value)
{
    const QJsonArray array = json::toArray(value);
    const qsizetype count = array.size();
    // Worked example: 1,500 entries give one slice. 14,000 entries with 8 ideal threads give 8
    // slices, slice 0 covering [0, 1750) and slice 7 covering [12250, 14000).
    const qsizetype slices = count < 2000 ? 1 : std::clamp<qsizetype>(QThread::idealThreadCount(), 1, 8);
    // One list and one error slot per slice, so slices never write to shared storage and need no
    // lock.
    std::vector<QList<CatalogEntry>> decoded(slices);
    std::vector<std::exception_ptr> errors(slices);
    const auto decodeSlice = [&](qsizetype slice) {
        // Each end is computed by the same formula as the next slice's begin, so the slices meet
        // with no gap or overlap even when count is not divisible by slices.
        const qsizetype begin = count * slice / slices;
        const qsizetype end = count * (slice + 1) / slices;
        try {
            decoded[slice].reserve(end - begin);
            for (qsizetype i = begin; i < end; ++i)
                decoded[slice].append(json::nested(QStringLiteral("entries[%1]").arg(i),
                                                   [&] { return CatalogEntry::decode(array.at(i)); }));
        } catch (...) {
            // An exception must not leave the mapped function. It is kept and rethrown after all
            // slices have finished.
            errors[slice] = std::current_exception();
        }
    };
    if (slices == 1) {
        decodeSlice(0);
    } else {
        std::vector<qsizetype> order(slices);
        std::iota(order.begin(), order.end(), 0);
        // Blocks until every slice is done, so the captured references stay valid.
        QtConcurrent::blockingMap(&worker::sidePool(), order, decodeSlice);
    }
    // Rethrows the error of the lowest failing slice, which holds the lowest failing entries.
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
    QList<CatalogEntry> entries;
    entries.reserve(count);
    // Appending the slices in order keeps the catalogue order that search and aliases rely on.
    for (QList<CatalogEntry>& slice : decoded)
        entries.append(std::move(slice));
    return entries;
}

QJsonObject encodeAliases(const Catalog::Aliases& aliases)
{
    QJsonObject object;
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        object.insert(it.key(), it.value().text());
    return object;
}

Catalog::Aliases decodeAliases(const QJsonValue& value)
{
    const QJsonObject object = json::toObject(value);
    Catalog::Aliases aliases;
    aliases.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        aliases.insert(it.key(), json::nested(it.key(), [&] { return Ref::decode(it.value()); }));
    return aliases;
}

} // namespace

CatalogFetch::CatalogFetch(QNetworkAccessManager* session, QString cacheFile, double maxAge)
    : session(session)
    , cacheFile(std::move(cacheFile))
    , maxAge(maxAge)
{
}

QString CatalogFetch::defaultCacheFile()
{
    // The version in the file name keeps a cache in another layout from being read.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/tolva/catalog-v5.json");
}

QUrl CatalogFetch::endpoint(const QString& path)
{
    // Reads the current settings at every call, so a changed service base applies to the next
    // download.
    return http::endpoint(Settings::current().homebrewFormulae, path);
}

QCoro::Task<QByteArray> CatalogFetch::download(QUrl url, std::stop_token stop, qint64 byteLimit) const
{
    http::Request request = http::Request::get(url);
    request.maximumBodySize = byteLimit;
    request.deadline = downloadDeadline;
    const http::Response response = co_await http::send(*session, std::move(request), std::move(stop));
    if (response.status != 200)
        throw FetchError::http(url, response.status.value_or(0));
    co_return response.body;
}

QCoro::Task<CatalogFetch::Fetched> CatalogFetch::fetch(Timestamp now, std::stop_token stop) const
{
    // The four downloads stop with the caller, or when a list fails.
    std::stop_source children;
    // Passes the caller's stop on to the children. The callback is removed when the coroutine
    // ends, so no stop reaches the local source after that.
    const std::stop_callback forward(stop, [&children] { children.request_stop(); });

    // All four tasks start before any is awaited, so the downloads run together.
    auto casks = download(endpoint(casksPath), children.get_token(), packageListByteLimit);
    auto formulae = download(endpoint(formulaePath), children.get_token(), packageListByteLimit);
    auto caskCounts = downloadOptional(this, endpoint(caskAnalyticsPath), children.get_token());
    auto formulaCounts = downloadOptional(this, endpoint(formulaAnalyticsPath), children.get_token());

    QByteArray caskList;
    QByteArray formulaList;
    std::exception_ptr failure;
    try {
        caskList = co_await casks;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A failed cask list makes the formula list pointless, so it is stopped and then only
        // settled.
        children.request_stop();
        co_await settle(formulae);
    } else {
        try {
            formulaList = co_await formulae;
        } catch (...) {
            failure = std::current_exception();
            // Stops the analytics downloads too, since the fetch fails in any case.
            children.request_stop();
        }
    }
    // Every download has ended before the fetch does, whatever happened.
    const std::optional<QByteArray> caskAnalytics = co_await caskCounts;
    const std::optional<QByteArray> formulaAnalytics = co_await formulaCounts;
    if (failure)
        std::rethrow_exception(failure);

    // Parsing about 40 MB and indexing it is no work for the caller's thread.
    const CatalogFetch self = *this;
    QFuture<Built> building = QtConcurrent::run([self, caskList, formulaList, caskAnalytics, formulaAnalytics, now] {
        Built built;
        QList<CatalogEntry> entries;
        Catalog::Aliases aliases;
        try {
            entries = Catalog::parse(caskList, formulaList, caskAnalytics, formulaAnalytics, &aliases);
        } catch (...) {
            built.parseError = std::current_exception();
            // No cache is written from lists that did not parse, so the previous cache is kept.
            return built;
        }
        try {
            // The cache is written before the index is built, and a failure here still yields a
            // catalogue.
            self.writeCache(entries, now, aliases);
        } catch (...) {
            built.cacheError = std::current_exception();
        }
        built.catalog = Catalog(std::move(entries), std::move(aliases));
        return built;
    });
    Built built = co_await building;
    if (built.parseError)
        std::rethrow_exception(built.parseError);
    co_return Fetched{std::move(built.catalog), built.cacheError};
}

void CatalogFetch::writeCache(const QList<CatalogEntry>& entries, Timestamp fetchedAt,
                              const Catalog::Aliases& aliases) const
{
    const QFileInfo file(cacheFile);
    const QString folder = file.absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw FileWriteError(FileWriteError::Case::noPermission, folder);

    QJsonArray encoded;
    for (const CatalogEntry& entry : entries)
        encoded.append(entry.encode());
    QJsonObject document{{QStringLiteral("fetchedAt"), fetchedAt.encode()}, {QStringLiteral("entries"), encoded}};
    // Omitting the key for no aliases reads back the same way, as an empty table.
    if (!aliases.isEmpty())
        document.insert(QStringLiteral("aliases"), encodeAliases(aliases));
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Compact);

    // QSaveFile writes to a temporary file and replaces the cache only on commit, so a reader
    // never sees half a document.
    QSaveFile save(cacheFile);
    if (!save.open(QIODevice::WriteOnly))
        throw FileWriteError(FileWriteError::caseFor(save.error()), cacheFile, save.errorString());
    if (save.write(bytes) != bytes.size()) {
        // The error is taken before cancelWriting, which could otherwise replace it.
        const auto kind = FileWriteError::caseFor(save.error());
        const QString detail = save.errorString();
        save.cancelWriting();
        throw FileWriteError(kind, cacheFile, detail);
    }
    if (!save.commit())
        throw FileWriteError(FileWriteError::caseFor(save.error()), cacheFile, save.errorString());
}

std::optional<CatalogFetch::Cached> CatalogFetch::readCache(Timestamp now) const
{
    // A pipe or a device in the file's place must not hold the start: only
    // a regular file of a sensible size is read.
    std::optional<QByteArray> bytes;
    try {
        // A thrown error and an empty result both mean no usable cache.
        bytes = dataFile::readRegularFile(cacheFile, packageListByteLimit);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!bytes)
        return std::nullopt;
    try {
        const QJsonDocument document = QJsonDocument::fromJson(*bytes);
        // Malformed JSON also lands here, because fromJson then gives a null document.
        if (!document.isObject())
            return std::nullopt;
        const json::ObjectReader reader(document.object());
        const Timestamp fetchedAt = reader.required(QStringLiteral("fetchedAt"), Timestamp::decode);
        QList<CatalogEntry> entries = decodeEntries(reader.required(QStringLiteral("entries")));
        Catalog::Aliases aliases = reader.optional(QStringLiteral("aliases"), decodeAliases).value_or(Catalog::Aliases());
        // A date in the future says the clock or the file is wrong: download.
        const double age = now.secondsSinceReference - fetchedAt.secondsSinceReference;
        // With maxAge 86400, a cache written 90,000 s ago is stale, and so is one dated 10 s
        // ahead. A stale cache is still returned for the caller to show.
        const bool isStale = age > maxAge || age < 0;
        return Cached{Catalog(std::move(entries), std::move(aliases)), fetchedAt, isStale};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<CatalogFetch::Cached>> CatalogFetch::cached() const
{
    co_return co_await cached(Timestamp::now());
}

QCoro::Task<std::optional<CatalogFetch::Cached>> CatalogFetch::cached(Timestamp now) const
{
    const CatalogFetch self = *this;
    // The pool thread uses a copy of this object for the same lifetime reason as in fetch.
    QFuture<std::optional<Cached>> reading = QtConcurrent::run([self, now] { return self.readCache(now); });
    co_return co_await reading;
}

QCoro::Task<QList<CatalogEntry>> CatalogFetch::topApps(std::stop_token stop) const
{
    // Uses download's default limit, appStoreByteLimit.
    const QByteArray chart = co_await download(AppStoreSearch::topChartURL(), stop);
    const QList<qint64> ids = AppStoreSearch::chartIDs(chart);
    // An empty chart skips the lookup request.
    if (ids.isEmpty())
        co_return QList<CatalogEntry>();
    const QByteArray answer = co_await download(AppStoreSearch::lookupURL(ids), stop);
    QList<CatalogEntry> entries = AppStoreSearch::entries(answer);

    QHash<qint64, qsizetype> positions;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // Keeps the first position of an id that appears twice.
        if (!positions.contains(ids[i]))
            positions.insert(ids[i], i);
    }
    const auto position = [&positions](const CatalogEntry& entry) {
        // An entry whose id is not in the chart gets the largest position and sorts last.
        return positions.value(entry.item.masApp()->id, std::numeric_limits<qsizetype>::max());
    };
    // Stable, so entries with equal positions keep the order the lookup returned.
    std::stable_sort(entries.begin(), entries.end(),
                     [&position](const CatalogEntry& a, const CatalogEntry& b) { return position(a) < position(b); });
    co_return entries;
}

} // namespace tolva
