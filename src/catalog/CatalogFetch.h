#pragma once

#include "catalog/Catalog.h"
#include "catalog/CatalogEntry.h"
#include "model/Timestamp.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <optional>
#include <stop_token>

namespace tolva {

// Downloads the Homebrew catalogue, keeps a copy of its entries in a cache
// file and provides the GET that the catalogue and the App Store screens
// share. Holds no state of its own; the cache file is its only effect.
class CatalogFetch {
public:
    static constexpr double defaultMaxAge = 86400;

    // The largest answers read, each a few times its usual size: the package
    // lists are some 30 MB, the analytics and App Store answers far less.
    static constexpr qint64 packageListByteLimit = qint64(128) << 20;
    static constexpr qint64 analyticsByteLimit = qint64(32) << 20;
    static constexpr qint64 appStoreByteLimit = qint64(8) << 20;
    // The longest one download may take on the wire, however steadily it
    // moves: a package list fits at some 50 KB/s, while a host that keeps a
    // trickle just above the stall rate ends here rather than after hours.
    static constexpr std::chrono::milliseconds defaultDownloadDeadline = std::chrono::minutes(10);

    struct Cached {
        Catalog catalog;
        Timestamp fetchedAt;
        bool isStale = false;
    };

    // A freshly downloaded catalogue. It is usable even when the cache could
    // not be written; `cacheError` then holds why.
    struct Fetched {
        Catalog catalog;
        std::exception_ptr cacheError;
    };

    // `session` belongs to the caller and must outlive every request.
    CatalogFetch(QNetworkAccessManager* session, QString cacheFile, double maxAge = defaultMaxAge);

    // "tolva/catalog-v5.json" inside the user's caches folder.
    static QString defaultCacheFile();

    QNetworkAccessManager* session;
    QString cacheFile;
    double maxAge;
    std::chrono::milliseconds downloadDeadline = defaultDownloadDeadline;

    // Downloads the four documents in parallel, builds the catalogue and
    // writes the cache with `now` as its date. Throws the error of either
    // package list (FetchError, UrlError) or JsonError when one does not
    // read; missing analytics only leave the install counts at 0.
    QCoro::Task<Fetched> fetch(Timestamp now, std::stop_token stop = {}) const;

    // One GET through the session; the body when the status is 200. Throws
    // FetchError::http for any other answer and UrlError without one, or
    // when the body is larger than `byteLimit` (dataLengthExceedsMaximum) or
    // the transfer outlasts `downloadDeadline` (timedOut).
    QCoro::Task<QByteArray> download(QUrl url, std::stop_token stop = {},
                                     qint64 byteLimit = appStoreByteLimit) const;

    // Writes {"fetchedAt", "entries"} compact and atomically, creating the
    // folder first, with "aliases" ({"rg": "ripgrep"}) when there are any; a
    // cache without them reads as a catalogue without aliases. Throws
    // FileWriteError.
    void writeCache(const QList<CatalogEntry>& entries, Timestamp fetchedAt,
                    const Catalog::Aliases& aliases = {}) const;

    // The cached catalogue, or nothing when there is no readable cache (a
    // missing or damaged file, or anything but a regular file of at most
    // `packageListByteLimit` bytes). The reading runs off the calling thread.
    QCoro::Task<std::optional<Cached>> cached() const;
    QCoro::Task<std::optional<Cached>> cached(Timestamp now) const;
    // The same, blocking.
    std::optional<Cached> readCache(Timestamp now) const;

    // The current top free Mac apps, in chart order.
    QCoro::Task<QList<CatalogEntry>> topApps(std::stop_token stop = {}) const;

    // The address of one document of the Homebrew formulae service.
    static QUrl endpoint(const QString& path);
};

} // namespace tolva
