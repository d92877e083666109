/*
 * Shows one item's icon as a widget and supplies the static loading and painting helpers it shares
 * with other views. Construction and setEntry take any cached icon at once, then start a load
 * through a ViewTask keyed by the item. When the store answers, the load replaces m_icon, repaints
 * and emits iconChanged. paint() draws either the image, fitted and centred in the square and
 * clipped to rounded corners for non-installed sources, or a placeholder symbol. store() answers
 * with the replacement set through useStore if there is one, else the shared store.
 */
#include "ui/items/ItemIcon.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace tolva {
namespace {

// One pointer for the whole program, not per widget; while it is null, store() falls back to the
// shared store.
IconStore* replacementStore = nullptr;

} // namespace

ItemIcon::ItemIcon(CatalogEntry entry, int size, QWidget* parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_size(size)
    , m_icon(IconStore::cachedIcon(m_entry, pixelSize(size)))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    startLoad();
}

void ItemIcon::setEntry(CatalogEntry entry)
{
    // The comparison must come before the move, because entry is moved-from afterwards. For the
    // same item, the new entry data is kept but the icon stays and no load starts.
    const bool sameItem = entry.item == m_entry.item;
    m_entry = std::move(entry);
    if (sameItem)
        return;
    m_icon = IconStore::cachedIcon(m_entry, pixelSize(m_size));
    update();
    emit iconChanged();
    startLoad();
}

void ItemIcon::startLoad()
{
    const int pixels = pixelSize(m_size);
    // The entry and pixel size are copied into the coroutine so it does not read the widget's
    // fields, which may change while it is suspended.
    const CatalogEntry entry = m_entry;
    QPointer<ItemIcon> self(this);
    ViewTask::Work work = [self, entry, pixels](ViewTask::Run run) -> QCoro::Task<void> {
        // If the widget already has an icon and the cache still holds one, there is nothing to
        // load.
        if (self->m_icon && IconStore::cachedIcon(entry, pixels))
            co_return;
        const std::optional<IconStore::Icon> loaded = co_await ItemIcon::store().icon(entry, pixels);
        // The result is dropped if the widget was destroyed during the await or the run is no
        // longer live, leaving m_icon as it is.
        if (!self || !run.live())
            co_return;
        self->m_icon = loaded;
        self->update();
        emit self->iconChanged();
    };
    m_task.restart(IconStore::key(m_entry.item), std::move(work));
}

QSize ItemIcon::sizeHint() const
{
    return {m_size, m_size};
}

QString ItemIcon::placeholderSymbol(const Item& item)
{
    switch (item.kind()) {
    case Item::Kind::formula:
        return QStringLiteral("terminal");
    case Item::Kind::cask:
        return QStringLiteral("macwindow");
    case Item::Kind::mas:
        return QStringLiteral("bag");
    }
    // Reached only for a kind value outside the listed cases.
    return QStringLiteral("macwindow");
}

bool ItemIcon::isClipped(IconStore::Source source)
{
    return source != IconStore::Source::installedApp;
}

void ItemIcon::paint(QPainter& painter, const QRect& square, const Item& item,
                     const std::optional<IconStore::Icon>& icon, const QPalette& palette)
{
    if (!icon || icon->image.isNull()) {
        // The placeholder takes 55% of the square. In a 64-wide square at the origin, center() is
        // (31,31), so the +0.5 centres a 35.2-wide symbol starting at 13.9.
        const qreal side = square.width() * 0.55;
        const QRectF symbolRect(square.center().x() + 0.5 - side / 2, square.center().y() + 0.5 - side / 2, side, side);
        symbols::paint(painter, symbolRect, placeholderSymbol(item), style::color(style::SystemColor::secondary, palette));
        return;
    }
    // The image is scaled to fit while keeping its shape. A 256×128 image in a 64-point square
    // becomes 64×32, drawn from y = 31.5 − 16 = 15.5.
    const QSizeF fitted = QSizeF(icon->image.size()).scaled(QSizeF(square.size()), Qt::KeepAspectRatio);
    const QRectF target(square.center().x() + 0.5 - fitted.width() / 2, square.center().y() + 0.5 - fitted.height() / 2,
                        fitted.width(), fitted.height());
    // save and restore keep the render hints and clip from leaking into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isClipped(icon->source)) {
        QPainterPath corners;
        // The corner radius is 22.5% of the side, so a 64-point square gets 14.4.
        const qreal radius = square.width() * 0.225;
        corners.addRoundedRect(QRectF(square), radius, radius);
        // IntersectClip keeps any clip the caller had already set.
        painter.setClipPath(corners, Qt::IntersectClip);
    }
    painter.drawImage(target, icon->image);
    painter.restore();
}

IconStore& ItemIcon::store()
{
    return replacementStore ? *replacementStore : IconStore::shared();
}

void ItemIcon::useStore(IconStore* store)
{
    replacementStore = store;
}

QCoro::Task<std::optional<IconStore::Icon>> ItemIcon::load(CatalogEntry entry, int pointSize)
{
    const int pixels = pixelSize(pointSize);
    // A cache hit returns without waiting on the store.
    if (std::optional<IconStore::Icon> cached = IconStore::cachedIcon(entry, pixels))
        co_return cached;
    co_return co_await store().icon(std::move(entry), pixels);
}

void ItemIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Paints into a square of the point size at the origin, not into the widget's full rect.
    paint(painter, QRect(0, 0, m_size, m_size), m_entry.item, m_icon, palette());
}

} // namespace tolva
