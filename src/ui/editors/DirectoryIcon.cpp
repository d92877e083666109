/*
 * Shows a registry icon as a fixed-size rounded tile: the fetched image fitted inside it, or the
 * caller's symbol on a fill while there is none. The static `load` fetches through the item icon
 * store with a byte limit and decodes on a worker pool. Every finished load, hit or miss, goes
 * into one process-wide cache keyed by the encoded address, so widgets, delegates and
 * `DirectoryIconLoader` all share results. `DirectoryIcon` applies a result only while it still
 * exists, and the loader keeps a set of addresses in flight so that each one is requested once.
 */
#include "ui/editors/DirectoryIcon.h"

#include "catalog/IconStore.h"
#include "system/WorkerThread.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/items/ItemIcon.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace tolva {
namespace {

constexpr qreal cornerRadius = 6;
constexpr int symbolPointSize = 15;

// A cache entry: an empty `image` records a load that found nothing, so that address is not
// fetched again.
struct Remembered {
    std::optional<QImage> image; // none: a miss
};

// Icons of registry results, by address, for the life of the process.
QCache<QString, Remembered>& memory()
{
    // A `QCache` counts a cost of 1 per insert by default, so it holds up to 1000 addresses and
    // drops the least recently used ones beyond that.
    static QCache<QString, Remembered> cache(1000);
    return cache;
}

QString key(const QUrl& url)
{
    // Two spellings of one address that encode the same way share a single cache entry and a
    // single in-flight load.
    return url.toString(QUrl::FullyEncoded);
}

void remember(const QUrl& url, const std::optional<QImage>& image)
{
    memory().insert(key(url), new Remembered{image});
}

} // namespace

DirectoryIcon::DirectoryIcon(const std::optional<QUrl>& url, const QString& symbol, QWidget* parent)
    : QWidget(parent)
    , m_url(url)
    , m_symbol(symbol)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    startLoad();
}

void DirectoryIcon::setUrl(const std::optional<QUrl>& url)
{
    // The same address returns here without touching the image, so it is neither cleared nor
    // fetched again.
    if (url == m_url)
        return;
    m_url = url;
    m_image.reset();
    update();
    emit imageChanged();
    startLoad();
}

void DirectoryIcon::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void DirectoryIcon::startLoad()
{
    if (!m_url) {
        m_task.stop();
        return;
    }
    // A remembered result, image or miss, is applied at once and nothing is fetched.
    if (const auto known = remembered(*m_url)) {
        m_task.stop();
        m_image = *known;
        return;
    }
    const QUrl url = *m_url;
    QPointer<DirectoryIcon> self(this);
    // The coroutine captures a `QPointer` and a copy of the address, so it never reads `m_url`,
    // which a later `setUrl` may change.
    ViewTask::Work work = [self, url](ViewTask::Run run) -> QCoro::Task<void> {
        const std::optional<QImage> image = co_await DirectoryIcon::load(url);
        // The result is applied only while the widget still exists and the run still reports
        // itself live.
        if (!self || !run.live())
            co_return;
        self->m_image = image;
        self->update();
        emit self->imageChanged();
    };
    m_task.restart(key(url), std::move(work));
}

bool DirectoryIcon::isLoadable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

std::optional<std::optional<QImage>> DirectoryIcon::remembered(const QUrl& url)
{
    // An address that can't be fetched counts as a known miss (an engaged outer optional with no
    // image), so callers show the placeholder and never start a load.
    if (!isLoadable(url))
        return std::optional<QImage>();
    if (const Remembered* known = memory().object(key(url)))
        return known->image;
    return std::nullopt;
}

QCoro::Task<std::optional<QImage>> DirectoryIcon::load(QUrl url)
{
    if (const auto known = remembered(url))
        co_return *known;
    // A missing byte array skips decoding and leaves `image` empty, so a failed fetch is
    // remembered as a miss.
    const std::optional<QByteArray> bytes = co_await ItemIcon::store().fetchPage(url, IconStore::iconByteLimit);
    std::optional<QImage> image;
    if (bytes) {
        const QByteArray data = *bytes;
        // The bytes are copied into the lambda because it runs on a pool thread after this frame
        // has suspended.
        auto decode = [data] { return IconStore::decode(data, pixelSize); };
        image = co_await worker::inPool(std::move(decode));
    }
    // Misses are stored too, so a broken address is fetched at most once while its entry stays in
    // the cache.
    remember(url, image);
    co_return image;
}

QRectF DirectoryIcon::fittedRect(const QSize& size, const QRectF& tile)
{
    if (size.isEmpty())
        return {};
    // For example, a 100×50 image in a 28×28 tile scales to 28×14 and is placed 7 down from the
    // tile's top.
    const QSizeF fitted = QSizeF(size).scaled(tile.size(), Qt::KeepAspectRatio);
    return {tile.center().x() - fitted.width() / 2, tile.center().y() - fitted.height() / 2, fitted.width(),
            fitted.height()};
}

void DirectoryIcon::paint(QPainter& painter, const QRect& tile, const QString& symbol,
                          const std::optional<QImage>& image, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(tile), style::points(cornerRadius), style::points(cornerRadius));
    // Intersecting keeps any clip the caller set, and `save`/`restore` hand the caller's painter
    // back unchanged.
    painter.setClipPath(corners, Qt::IntersectClip);
    if (image && !image->isNull()) {
        painter.drawImage(fittedRect(image->size(), QRectF(tile)), *image);
    } else {
        painter.fillPath(corners, style::fill(3, palette));
        // The symbol at the system font's size 15, centred.
        const qreal side = std::min<qreal>(style::points(symbolPointSize), tile.width());
        const QRectF symbolRect(tile.center().x() + 0.5 - side / 2, tile.center().y() + 0.5 - side / 2, side, side);
        symbols::paint(painter, symbolRect, symbol, style::color(style::SystemColor::secondary, palette));
    }
    painter.restore();
}

void DirectoryIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int side = style::points(tileSize);
    // The tile keeps its scaled size and sits centred, even when the layout makes the widget
    // larger.
    const QRect tile((width() - side) / 2, (height() - side) / 2, side, side);
    paint(painter, tile, m_symbol, m_image, palette());
}

// A free coroutine: its arguments live in its frame until it ends.
QCoro::Task<void> DirectoryIconLoader::loadFor(QPointer<DirectoryIconLoader> self, QUrl url)
{
    try {
        co_await DirectoryIcon::load(url);
    } catch (...) {
        // No image: the placeholder stays.
    }
    if (!self)
        co_return;
    // The key leaves the set even when the load threw; since nothing was remembered then, a later
    // `image` call starts another load.
    self->m_loading.remove(key(url));
    emit self->loaded(url);
}

DirectoryIconLoader::DirectoryIconLoader(QObject* parent)
    : QObject(parent)
{
}

std::optional<QImage> DirectoryIconLoader::image(const std::optional<QUrl>& url)
{
    if (!url)
        return std::nullopt;
    if (const auto known = DirectoryIcon::remembered(*url))
        return *known;
    const QString loading = key(*url);
    // A load for this address is already running, so no second one starts.
    if (m_loading.contains(loading))
        return std::nullopt;
    m_loading.insert(loading);
    // The task is not awaited: `loaded` reports when it ends, and the model can then ask `image`
    // again and get the cached result.
    QCoro::Task<void> task = loadFor(QPointer<DirectoryIconLoader>(this), *url);
    Q_UNUSED(task);
    return std::nullopt;
}

} // namespace tolva
