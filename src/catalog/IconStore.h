#pragma once

#include "catalog/CatalogEntry.h"
#include "model/Item.h"

#include <QByteArray>
#include <QCache>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tolva {

// Finds the icon of a cask or App Store app: from the installed app bundle,
// else from the address the catalogue publishes, else from the homepage (the
// GitHub owner's avatar, the page's declared icons, the site's touch icon
// and favicon). Results, misses included, are kept in memory; downloaded
// icons are kept on disk under "tolva/icons" in the caches folder. A site
// that answered without an icon gets a miss marker there, which keeps it
// from being asked again for a week; one that gave no answer (a time-out, a
// network failure) is not asked again by this store only. One load per key
// runs at a time however many views ask.
//
// A store lives on the thread that made it and is used from there, except
// cachedIcon, which any thread may call. It must outlive its calls.
class IconStore {
public:
    enum class Source { installedApp, published, website };

    struct Icon {
        QImage image;
        Source source = Source::website;
        bool operator==(const Icon&) const = default;
    };

    using Loader = std::function<QCoro::Task<std::optional<Icon>>()>;

    static constexpr int cacheLimit = 2000;
    static constexpr qint64 missMarkerLifetime = 604800; // seconds
    static constexpr qint64 pageByteLimit = 2'000'000;   // bodies must be smaller
    static constexpr qint64 iconByteLimit = 1'000'000;
    static constexpr int requestTimeoutSeconds = 10;
    static constexpr std::chrono::milliseconds defaultStallLimit{std::chrono::seconds(requestTimeoutSeconds)};
    // Longest time one request may take, so that a host that trickles its
    // answer can't hold its connections for as long as it likes.
    static constexpr std::chrono::milliseconds defaultTransferDeadline{std::chrono::seconds(30)};

    // The store of the process, made on first use on the calling thread.
    static IconStore& shared();

    // `session` belongs to the caller and must outlive the store.
    IconStore(QNetworkAccessManager* session, QString directory,
              std::chrono::milliseconds transferDeadline = defaultTransferDeadline,
              std::chrono::milliseconds stallLimit = defaultStallLimit);
    IconStore(const IconStore&) = delete;
    IconStore& operator=(const IconStore&) = delete;
    ~IconStore();

    // "tolva/icons" inside the user's caches folder.
    static QString defaultDirectory();
    QString directory() const { return m_directory; }

    // The icon of `entry` at `size` pixels, remembered for cachedIcon.
    QCoro::Task<std::optional<Icon>> icon(CatalogEntry entry, int size);
    // An icon seen before at this size, at once; callable from any thread.
    static std::optional<Icon> cachedIcon(const CatalogEntry& entry, int size);

    QCoro::Task<std::optional<Icon>> loadIcon(CatalogEntry entry, int size);
    // The remembered result of `key`, the result of the load of `key`
    // already under way, or the result of a new load by `loader`.
    QCoro::Task<std::optional<Icon>> deduplicated(QString key, Loader loader);

    // The bundle named by the entry in /Applications or ~/Applications (not
    // in Utilities).
    static std::optional<QString> installedAppURL(const CatalogEntry& entry);
    // The icon file the bundle's Info.plist names, decoded at `size`.
    static QCoro::Task<std::optional<Icon>> installedAppIcon(QString bundlePath, int size);

    // The icon bytes from the disk cache or the first good candidate.
    QCoro::Task<std::optional<std::pair<QByteArray, Source>>> iconData(CatalogEntry entry);
    // The addresses to try, in order.
    QCoro::Task<QList<std::pair<QUrl, Source>>> candidates(CatalogEntry entry);
    // The body of a 200 answer smaller than `byteLimit`; only web addresses.
    QCoro::Task<std::optional<QByteArray>> fetchPage(QUrl url, qint64 byteLimit);

    // A thumbnail whose larger edge is at most `size` pixels, decoded
    // directly at that size where the format allows.
    static std::optional<QImage> decode(const QByteArray& bytes, int size);

    // "formula-name", "cask-owner_repo_name", "mas-123".
    static QString key(const Item& item);
    // The key and the size: "cask-firefox:64".
    static QString sizeKey(const Item& item, int size);

private:
    struct IconBox {
        std::optional<Icon> icon; // none records a miss
    };

    // What one request gave: the body of a 200 answer, or nothing and
    // whether that is settled (the server's answer) or may change (no answer).
    struct Fetched {
        std::optional<QByteArray> body;
        bool settled = true;
    };

    // The addresses to try; not complete when the homepage gave no answer.
    struct CandidateList {
        QList<std::pair<QUrl, Source>> list;
        bool complete = true;
    };

    QCoro::Task<std::optional<Icon>> loadDownloaded(CatalogEntry entry, int size);
    QCoro::Task<CandidateList> candidateList(CatalogEntry entry);
    QCoro::Task<Fetched> download(QUrl url, qint64 byteLimit);
    std::optional<std::optional<Icon>> remembered(const QString& key) const;
    void remember(const QString& key, const std::optional<Icon>& icon);

    QNetworkAccessManager* m_session;
    QString m_directory;
    std::chrono::milliseconds m_transferDeadline;
    std::chrono::milliseconds m_stallLimit;
    // Items whose sites gave no answer in this store's life.
    QSet<QString> m_unanswered;
    mutable std::mutex m_memoryLock;
    QCache<QString, IconBox> m_memory{cacheLimit};
    QHash<QString, QFuture<std::optional<Icon>>> m_inFlight;
};

} // namespace tolva
