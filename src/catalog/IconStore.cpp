/*
 * Finds, decodes and caches the icons of catalogue entries. loadIcon prefers the icon file of an
 * installed app bundle; otherwise iconData reads the disk cache and miss marker, then tries
 * candidateList's addresses in order and keeps the first body that decodes, written atomically to
 * disk. deduplicated wraps every load, so one runs per key: it remembers results, misses included,
 * and keeps a table of in-flight futures that later callers await. icon also records hits in a
 * process-wide, mutex-guarded peek cache that cachedIcon reads at once. Decoding runs on a worker
 * pool, and download sorts failures into settled ones and ones that may change.
 */
#include "catalog/IconStore.h"

#include "catalog/ApplicationFolders.h"
#include "catalog/BundleInfo.h"
#include "catalog/PageMetadata.h"
#include "model/Settings.h"
#include "model/Uniqued.h"
#include "platform/BoundedRead.h"
#include "system/Http.h"
#include "system/UrlError.h"
#include "system/WorkerThread.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>

#include <chrono>

namespace tolva {
namespace {

using Icon = IconStore::Icon;

// Tried after the page's declared icons, in this order, at the root of the homepage's host.
const QStringList fallbackIconPaths = {QStringLiteral("apple-touch-icon.png"), QStringLiteral("favicon.ico")};

// Bundles' icon files are a few megabytes at most.
constexpr qint64 iconFileByteLimit = 20 * 1024 * 1024;

// Only http and https pass, so file and other schemes from catalogue data are refused before any
// request is made.
bool isWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// An answer without the icon that asking again won't change; a server error,
// "come back later" and a request time-out may.
bool isSettledStatus(int status)
{
    // For example, 404 gives true, so iconData writes a miss marker. 503 gives false, so the item
    // is only skipped for this store's life.
    return status < 500 && status != 408 && status != 429;
}

// Failures that are the answer itself (too large, undecodable, redirected
// in circles) rather than a missing one.
bool isSettledFailure(UrlError::Code code)
{
    using Code = UrlError::Code;
    // Any other code, such as a time-out or a lost connection, counts as no answer.
    switch (code) {
    case Code::badURL:
    case Code::unsupportedURL:
    case Code::httpTooManyRedirects:
    case Code::cannotDecodeContentData:
    case Code::dataLengthExceedsMaximum:
        return true;
    default:
        return false;
    }
}

// A wrapper because QCache owns heap objects and deletes them on eviction.
struct PeekBox {
    Icon icon;
};

// Found icons by size key, for views that want one in their first frame.
struct PeekCache {
    // Guards icons, since cachedIcon may run on any thread.
    std::mutex lock;
    // Each insert costs 1, so at most cacheLimit size keys are kept.
    QCache<QString, PeekBox> icons{IconStore::cacheLimit};
};

PeekCache& iconPeekCache()
{
    // Built once on first use and shared by every store in the process.
    static PeekCache cache;
    return cache;
}

// The index of the image of a multi-image file (ICNS, ICO) that is closest
// to `size`: the smallest one at least that large, else the largest.
int bestImage(QImageReader& reader, int size)
{
    // A count of 0 or 1 (single-image or unknown) means the first image.
    const int count = reader.imageCount();
    if (count <= 1)
        return 0;
    int best = 0;
    int bestEdge = -1;
    for (int i = 0; i < count; ++i) {
        // A failed jump stops the scan and keeps the best found so far.
        if (!reader.jumpToImage(i))
            break;
        const QSize dimensions = reader.size();
        const int edge = std::max(dimensions.width(), dimensions.height());
        const bool bestIsLarge = bestEdge >= size;
        // Trace for size 64 with edges 16, 32, 128, 256: 16 is taken first, 32 beats it, 128
        // replaces it as the first large one, and 256 loses to 128, so index 2 wins. With edges 16
        // and 32 only, 32 wins.
        const bool better = bestEdge < 0 || (edge >= size && (!bestIsLarge || edge < bestEdge))
            || (edge < size && !bestIsLarge && edge > bestEdge);
        if (better) {
            best = i;
            bestEdge = edge;
        }
    }
    return best;
}

std::optional<QImage> readThumbnail(const QByteArray& bytes, int size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const int index = bestImage(reader, size);
    // Positions the reader on the chosen image of a multi-image file; a single-image reader stays
    // where it starts.
    if (index > 0 || reader.imageCount() > 1)
        reader.jumpToImage(index);
    const QSize full = reader.size();
    // Only shrinks: 512×256 at size 64 reads as 64×32. expandedTo keeps a thin image's short edge
    // from rounding to zero, so 1000×1 becomes 64×1.
    if (full.isValid() && std::max(full.width(), full.height()) > size)
        reader.setScaledSize(full.scaled(size, size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Formats that ignore the scaled size still come out bounded.
    if (std::max(image.width(), image.height()) > size)
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool writeAtomically(const QString& path, const QByteArray& contents)
{
    // QSaveFile writes a temporary file and renames it on commit, so a reader never sees a partial
    // file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write discards the temporary and leaves any earlier file untouched.
    if (file.write(contents) != contents.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// What the disk cache holds for one item.
struct DiskState {
    // Bytes of a cached download, read only when under iconByteLimit.
    std::optional<QByteArray> icon;
    // True when a miss marker younger than missMarkerLifetime exists.
    bool freshMiss = false;
};

DiskState readDisk(const QString& file, const QString& marker)
{
    DiskState state;
    // Only downloads are kept, each smaller than `iconByteLimit`: anything
    // larger is no icon of ours and is fetched again.
    platform::BoundedRead cached = platform::BoundedRead::whole(file, IconStore::iconByteLimit);
    // A missing or oversized file falls through to the marker check.
    if (cached.isRead()) {
        state.icon = std::move(cached.bytes);
        return state;
    }
    const QFileInfo markerInfo(marker);
    if (markerInfo.exists()) {
        // Seconds since the marker was written. A marker from three days ago gives 259200, under
        // the lifetime, so the item is not fetched.
        const qint64 age = markerInfo.lastModified().secsTo(QDateTime::currentDateTime());
        state.freshMiss = age < IconStore::missMarkerLifetime;
    }
    return state;
}

} // namespace

IconStore& IconStore::shared()
{
    // Neither is ever deleted, so the session outlives the store, as the constructor requires.
    static QNetworkAccessManager* session = new QNetworkAccessManager();
    static IconStore* store = new IconStore(session, defaultDirectory());
    return *store;
}

IconStore::IconStore(QNetworkAccessManager* session, QString directory, std::chrono::milliseconds transferDeadline,
                     std::chrono::milliseconds stallLimit)
    : m_session(session)
    , m_directory(std::move(directory))
    , m_transferDeadline(transferDeadline)
    , m_stallLimit(stallLimit)
{
}

IconStore::~IconStore() = default;

QString IconStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tolva/icons");
}

QString IconStore::key(const Item& item)
{
    // App Store apps are keyed by their numeric id.
    if (const Item::Mas* app = item.masApp())
        return QStringLiteral("mas-") + QString::number(app->id);
    const QString prefix = item.isFormula() ? QStringLiteral("formula-") : QStringLiteral("cask-");
    // Replacing '/' makes the key one file name under m_directory: "owner/repo/name" becomes
    // "cask-owner_repo_name".
    return prefix + item.ref()->text().replace(u'/', u'_');
}

QString IconStore::sizeKey(const Item& item, int size)
{
    // The size is part of the key because one item decoded at 32 and at 64 gives two different
    // images.
    return key(item) + u':' + QString::number(size);
}

QCoro::Task<std::optional<IconStore::Icon>> IconStore::icon(CatalogEntry entry, int size)
{
    // Computed before entry is moved into loadIcon.
    const QString peekKey = sizeKey(entry.item, size);
    std::optional<Icon> found = co_await loadIcon(std::move(entry), size);
    if (found) {
        PeekCache& cache = iconPeekCache();
        std::lock_guard guard(cache.lock);
        // Only hits are peeked. After a miss, cachedIcon gives nothing and the view asks icon
        // again.
        cache.icons.insert(peekKey, new PeekBox{*found});
    }
    co_return found;
}

std::optional<IconStore::Icon> IconStore::cachedIcon(const CatalogEntry& entry, int size)
{
    PeekCache& cache = iconPeekCache();
    std::lock_guard guard(cache.lock);
    if (const PeekBox* box = cache.icons.object(sizeKey(entry.item, size)))
        return box->icon;
    return std::nullopt;
}

QCoro::Task<std::optional<IconStore::Icon>> IconStore::loadIcon(CatalogEntry entry, int size)
{
    // Formulae never get an icon.
    if (entry.item.isFormula())
        co_return std::nullopt;
    // An installed bundle wins over any download. Its key is built from the path, so entries
    // naming the same bundle share one load.
    if (const auto bundle = installedAppURL(entry)) {
        const QString bundlePath = *bundle;
        Loader fromBundle = [bundlePath, size] { return installedAppIcon(bundlePath, size); };
        co_return co_await deduplicated(QStringLiteral("app:") + bundlePath + u':' + QString::number(size),
                                        std::move(fromBundle));
    }
    const QString downloadKey = sizeKey(entry.item, size);
    // Captures this, so the store must outlive the load.
    Loader fromWeb = [this, entry, size] { return loadDownloaded(entry, size); };
    co_return co_await deduplicated(downloadKey, std::move(fromWeb));
}

QCoro::Task<std::optional<IconStore::Icon>> IconStore::loadDownloaded(CatalogEntry entry, int size)
{
    const std::optional<std::pair<QByteArray, Source>> data = co_await iconData(std::move(entry));
    if (!data)
        co_return std::nullopt;
    const QByteArray bytes = data->first;
    const Source source = data->second;
    auto decoding = [bytes, size] { return decode(bytes, size); };
    // Decoding runs off the store's thread.
    const std::optional<QImage> image = co_await worker::inPool(std::move(decoding));
    if (!image)
        co_return std::nullopt;
    co_return Icon{*image, source};
}

std::optional<std::optional<IconStore::Icon>> IconStore::remembered(const QString& key) const
{
    std::lock_guard guard(m_memoryLock);
    // The outer optional says whether the key is known; the inner one holds the icon or a
    // remembered miss.
    if (const IconBox* box = m_memory.object(key))
        return box->icon;
    return std::nullopt;
}

void IconStore::remember(const QString& key, const std::optional<Icon>& icon)
{
    std::lock_guard guard(m_memoryLock);
    // QCache takes the box and replaces any earlier one under the key.
    m_memory.insert(key, new IconBox{icon});
}

QCoro::Task<std::optional<IconStore::Icon>> IconStore::deduplicated(QString key, Loader loader)
{
    // A remembered miss also returns at once, with no new load.
    if (const auto known = remembered(key))
        co_return *known;
    // A second caller awaits the first caller's future instead of loading again.
    if (m_inFlight.contains(key)) {
        QFuture<std::optional<Icon>> running = m_inFlight.value(key);
        co_return co_await running;
    }

    QPromise<std::optional<Icon>> promise;
    // Registered before the first suspension, so callers arriving while the loader waits find it.
    m_inFlight.insert(key, promise.future());
    promise.start();
    std::optional<Icon> result;
    try {
        QCoro::Task<std::optional<Icon>> load = loader();
        result = co_await std::move(load);
    } catch (...) {
        // Loaders give nothing rather than fail; a stray error is a miss.
        result.reset();
    }
    // Nothing suspends between these steps, so a caller always finds either the in-flight future
    // or the remembered result.
    m_inFlight.remove(key);
    remember(key, result);
    promise.addResult(result);
    promise.finish();
    co_return result;
}

std::optional<QString> IconStore::installedAppURL(const CatalogEntry& entry)
{
    if (!entry.appBundleName)
        return std::nullopt;
    const auto name = CatalogEntry::bundleFileName(*entry.appBundleName);
    if (!name)
        return std::nullopt;
    for (const QString& folder : applicationFolders()) {
        // Apps in Utilities come with the system and have no cask.
        if (QFileInfo(folder).fileName() == QLatin1String("Utilities"))
            continue;
        // The first folder holding the bundle wins, in applicationFolders' order.
        const QString path = folder + u'/' + *name;
        if (QFileInfo::exists(path))
            return path;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<IconStore::Icon>> IconStore::installedAppIcon(QString bundlePath, int size)
{
    auto draw = [bundlePath, size]() -> std::optional<Icon> {
        const auto info = BundleInfo::read(bundlePath);
        const auto iconPath = info ? info->iconPath(bundlePath) : std::nullopt;
        if (!iconPath)
            return std::nullopt;
        const auto image = decode(platform::BoundedRead::whole(*iconPath, iconFileByteLimit).bytes, size);
        if (!image)
            return std::nullopt;
        return Icon{*image, Source::installedApp};
    };
    co_return co_await worker::inPool(std::move(draw));
}

QCoro::Task<std::optional<std::pair<QByteArray, IconStore::Source>>> IconStore::iconData(CatalogEntry entry)
{
    const QString itemKey = key(entry.item);
    // The file is keyed by item, not size, so one download serves every size; each size is decoded
    // from it.
    const QString file = m_directory + u'/' + itemKey;
    const QString marker = file + QStringLiteral(".miss");
    auto look = [file, marker] { return readDisk(file, marker); };
    const DiskState disk = co_await worker::inPool(std::move(look));
    if (disk.icon)
        co_return std::pair(*disk.icon, entry.iconURL ? Source::published : Source::website);
    // A fresh marker or an earlier unanswered attempt skips the network entirely.
    if (disk.freshMiss || m_unanswered.contains(itemKey))
        co_return std::nullopt;
    QDir().mkpath(m_directory);

    const CandidateList tries = co_await candidateList(entry);
    // Starts as whether the homepage answered; any unsettled download failure clears it.
    bool settled = tries.complete;
    for (const auto& [url, source] : tries.list) {
        const Fetched fetched = co_await download(url, iconByteLimit);
        if (!fetched.body) {
            settled = settled && fetched.settled;
            continue;
        }
        const QByteArray bytes = *fetched.body;
        // Checks that the body decodes before keeping it, so a non-image answer with status 200 is
        // skipped.
        auto check = [bytes] { return decode(bytes, 16).has_value(); };
        if (!co_await worker::inPool(std::move(check)))
            continue;
        auto keep = [file, bytes] { return writeAtomically(file, bytes); };
        // The result of the write is not checked; the bytes are returned either way.
        co_await worker::inPool(std::move(keep));
        co_return std::pair(bytes, source);
    }
    // With one unanswered try, only memory records the miss, so a later store asks again.
    if (!settled) {
        // A slow or unreachable site (or one queued behind it) may answer
        // next time: nothing on disk says otherwise.
        m_unanswered.insert(itemKey);
        co_return std::nullopt;
    }
    // A new file, so that the marker's date is now.
    auto markMiss = [marker] { return writeAtomically(marker, QByteArray()); };
    co_await worker::inPool(std::move(markMiss));
    co_return std::nullopt;
}

QCoro::Task<QList<std::pair<QUrl, IconStore::Source>>> IconStore::candidates(CatalogEntry entry)
{
    const CandidateList found = co_await candidateList(std::move(entry));
    co_return found.list;
}

QCoro::Task<IconStore::CandidateList> IconStore::candidateList(CatalogEntry entry)
{
    CandidateList found;
    QList<std::pair<QUrl, Source>>& list = found.list;
    // A published address rules out the homepage lookup, even when it is not a web address.
    if (entry.iconURL) {
        // Only web addresses: catalogue data must not make us read local files.
        if (isWebAddress(*entry.iconURL))
            list.append({*entry.iconURL, Source::published});
        co_return found;
    }
    if (!entry.homepage)
        co_return found;
    const QUrl homepage = *entry.homepage;
    const QString host = homepage.host(QUrl::FullyEncoded);
    // Only https homepages are searched.
    if (host.isEmpty() || homepage.scheme() != QLatin1String("https"))
        co_return found;

    const QUrl github = Settings::current().githubWeb;
    const QStringList components = homepage.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    if (host == github.host(QUrl::FullyEncoded) && !components.isEmpty()) {
        const QUrl avatar = http::endpoint(github, u'/' + components.first() + QStringLiteral(".png"),
                                           QStringLiteral("size=128"));
        // The path check accepts the avatar only when the built address is exactly /owner.png;
        // otherwise the page is searched.
        if (avatar.isValid() && avatar.path(QUrl::FullyEncoded) == u'/' + components.first() + QStringLiteral(".png")) {
            list.append({avatar, Source::website});
            co_return found;
        }
    }

    QList<QUrl> urls;
    const Fetched page = co_await download(homepage, pageByteLimit);
    // Completeness depends only on the homepage fetch; icon fetches are judged in iconData.
    found.complete = page.settled;
    if (page.body) {
        const QByteArray bytes = *page.body;
        auto links = [bytes, homepage] { return PageMetadata::pageIconLinks(bytes, homepage); };
        urls = co_await worker::inPool(std::move(links));
    }
    for (const QString& path : fallbackIconPaths) {
        // The homepage's port is kept: a site on another port serves its icons there too.
        QUrl fallback;
        fallback.setScheme(QStringLiteral("https"));
        // An unacceptable host makes the address invalid, so it is skipped.
        fallback.setHost(host, QUrl::StrictMode);
        // A homepage without a port gives -1, which leaves the default.
        fallback.setPort(homepage.port());
        fallback.setPath(u'/' + path);
        if (fallback.isValid())
            urls.append(fallback);
    }
    for (const QUrl& url : uniqued(urls))
        list.append({url, Source::website});
    co_return found;
}

QCoro::Task<std::optional<QByteArray>> IconStore::fetchPage(QUrl url, qint64 byteLimit)
{
    const Fetched fetched = co_await download(std::move(url), byteLimit);
    co_return fetched.body;
}

QCoro::Task<IconStore::Fetched> IconStore::download(QUrl url, qint64 byteLimit)
{
    // Fetched{} is settled, so a refused address counts as a server's answer, not a missing one.
    if (!isWebAddress(url) || byteLimit < 1)
        co_return Fetched{};
    http::Request request = http::Request::get(url);
    request.timeout = m_stallLimit;
    request.deadline = m_transferDeadline;
    // Bodies must be smaller than byteLimit, so iconByteLimit allows at most 999,999 bytes.
    request.maximumBodySize = byteLimit - 1;
    try {
        http::Response response = co_await http::send(*m_session, std::move(request));
        if (!response.hasStatus(200))
            co_return Fetched{std::nullopt, isSettledStatus(response.status.value_or(0))};
        co_return Fetched{std::move(response.body), true};
    } catch (const UrlError& error) {
        co_return Fetched{std::nullopt, isSettledFailure(error.code)};
    } catch (const std::exception&) {
        // Any other error counts as no answer, which may change.
        co_return Fetched{std::nullopt, false};
    }
}

std::optional<QImage> IconStore::decode(const QByteArray& bytes, int size)
{
    // Empty bytes or a size below 1 give nothing.
    if (bytes.isEmpty() || size < 1)
        return std::nullopt;
    if (auto thumbnail = readThumbnail(bytes, size))
        return thumbnail;
    // Readers that fail with a scaled size may still read the whole image.
    QImage whole = QImage::fromData(bytes);
    if (whole.isNull())
        return std::nullopt;
    // Scaled to fit within size by size, keeping the aspect ratio.
    return whole.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace tolva
