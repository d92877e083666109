/*
 * Draws one clickable app card: centred icon, up to two title lines and a badge, inside a rounded
 * rectangle tinted and checkmarked when picked. A click only calls the toggle callback; the owner
 * changes the picked state through setPicked. follow refreshes the enabled state, tooltip and
 * accessible texts after each state change. loadIcon starts an icon fetch only when loading is on
 * and the tile is visible, keyed by a string built from the entry. Height never depends on title
 * length.
 */
#include "ui/run/AppTile.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/items/ItemIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

#include <algorithm>

namespace tolva {
namespace {

constexpr int verticalMargin = style::points(18);
constexpr int horizontalMargin = style::points(10);
constexpr int spacing = style::points(10);
constexpr qreal cornerRadius = style::points(14);

QFont titleFont()
{
    return style::font(style::TextStyle::callout, QFont::Medium);
}

QFont badgeFont()
{
    return style::font(style::TextStyle::caption);
}

// Room for two lines of title, so one- and two-line titles stand alike.
int titleBand()
{
    // At least 34 points, or two line spacings if the font is larger.
    return std::max(style::points(34), 2 * QFontMetrics(titleFont()).lineSpacing());
}

int checkmarkSize()
{
    return QFontMetrics(style::font(style::TextStyle::title3)).height();
}

} // namespace

AppTile::AppTile(CatalogEntry entry, bool isPicked, bool isInstalled, std::function<void()> toggle, QWidget* parent)
    : QAbstractButton(parent)
    , m_entry(std::move(entry))
    , m_picked(isPicked)
    , m_installed(isInstalled)
    , m_toggle(std::move(toggle))
    , m_icon(IconStore::cachedIcon(m_entry, ItemIcon::pixelSize(iconSize)))
{
    setObjectName(QStringLiteral("appTile"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Clicks don't leave a focus frame behind; the keyboard still reaches it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_toggle)
            m_toggle();
    });
    follow();
}

void AppTile::setEntry(CatalogEntry entry)
{
    // An equal entry changes nothing and starts no icon load.
    if (entry == m_entry)
        return;
    const bool sameItem = entry.item == m_entry.item;
    m_entry = std::move(entry);
    // The icon is replaced only when the item changes; the same item with a new address keeps its
    // current icon until a load replaces it.
    if (!sameItem)
        m_icon = IconStore::cachedIcon(m_entry, ItemIcon::pixelSize(iconSize));
    follow();
    loadIcon();
}

void AppTile::setPicked(bool picked)
{
    if (picked == m_picked)
        return;
    m_picked = picked;
    follow();
}

void AppTile::setLoadsIcon(bool on)
{
    m_loadsIcon = on;
    loadIcon();
}

void AppTile::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    loadIcon();
}

void AppTile::setInstalled(bool installed)
{
    if (installed == m_installed)
        return;
    m_installed = installed;
    follow();
}

QString AppTile::badge() const
{
    if (m_installed)
        return tr("Installed");
    if (m_entry.item.isMas())
        return tr("App Store");
    return QStringLiteral(" ");
}

void AppTile::follow()
{
    // Installed tiles are disabled so clicks don't reach the toggle.
    setEnabled(!m_installed);
    // Falls back to the title when the entry has no summary.
    setToolTip(plainText::forToolTip(m_entry.summary.value_or(m_entry.title)));
    setAccessibleName(m_entry.title);
    setAccessibleDescription(m_installed ? tr("Installed") : m_picked ? tr("Picked") : tr("Not picked"));
    update();
}

void AppTile::loadIcon()
{
    // Hidden tiles start nothing; showEvent calls this again once the tile appears.
    if (!m_loadsIcon || !isVisible())
        return;
    const CatalogEntry entry = m_entry;
    QPointer<AppTile> self(this);
    // The identity is the whole entry: a catalogue that arrives later may
    // bring the address the made-up entry lacked.
    const QString identity = IconStore::key(entry.item) + QStringLiteral("|")
        + entry.iconURL.value_or(QUrl()).toString() + QStringLiteral("|")
        + entry.homepage.value_or(QUrl()).toString();
    m_iconTask.start(identity, [self, entry](ViewTask::Run run) -> QCoro::Task<void> {
        const std::optional<IconStore::Icon> loaded = co_await ItemIcon::load(entry, iconSize);
        // The tile may be gone or the run superseded by the time the load completes.
        if (!self || !run.live())
            co_return;
        // A failed load keeps whichever icon the tile already has.
        if (loaded) {
            self->m_icon = loaded;
            self->update();
        }
    });
}

QStringList AppTile::titleLines() const
{
    // Kept at least 1 so a very narrow tile still gives a positive line width.
    const int width = std::max(1, this->width() - 2 * horizontalMargin);
    const QFontMetrics metrics(titleFont());
    const QString title = plainText::forLine(m_entry.title);
    QTextLayout layout(title, titleFont());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Once one line is in, the rest of the title from this line's start is squeezed onto the
        // second line and cut with an ellipsis if it doesn't fit.
        if (lines.size() == 1) {
            // The second line takes the rest of the title, cut to fit.
            lines.append(metrics.elidedText(title.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        // Trimming drops the space left at the wrap point.
        lines.append(title.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int AppTile::tileHeight()
{
    // Icon, title band and one badge line, with spacing between them and a margin above and below.
    return verticalMargin + style::points(iconSize) + spacing + titleBand() + spacing
        + QFontMetrics(badgeFont()).height() + verticalMargin;
}

QSize AppTile::sizeHint() const
{
    // Halfway between the minimum and maximum widths, in points.
    return {style::points((minimumWidth + maximumWidth) / 2), tileHeight()};
}

QSize AppTile::minimumSizeHint() const
{
    return {style::points(minimumWidth), tileHeight()};
}

void AppTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_installed ? 0.6 : 1.0);
    // Installed tiles are disabled, but only their opacity says so.
    QPalette colours = palette();
    // The Active group keeps full colours on a disabled installed tile; the opacity above is what
    // dims it.
    colours.setCurrentColorGroup(QPalette::Active);
    const QColor accent = style::color(style::SystemColor::accent, colours);

    const QRectF frame = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(frame, cornerRadius, cornerRadius);
    QColor wash = accent;
    wash.setAlphaF(0.18f);
    // A picked tile gets the accent colour at 18% alpha; any other tile gets the neutral fill.
    painter.fillPath(shape, m_picked ? wash : style::fill(4, colours));
    if (m_picked) {
        // Stroked inside the shape: half the pen's width in from its edge.
        const qreal pen = style::points(2);
        QPainterPath inner;
        inner.addRoundedRect(frame.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), cornerRadius - pen / 2,
                             cornerRadius - pen / 2);
        painter.setPen(QPen(accent, pen));
        painter.drawPath(inner);
    } else if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(style::color(style::SystemColor::secondary, colours), 1));
        painter.drawPath(shape);
    }

    int y = verticalMargin;
    const int icon = style::points(iconSize);
    ItemIcon::paint(painter, QRect((width() - icon) / 2, y, icon, icon), m_entry.item, m_icon, colours);
    y += icon + spacing;

    painter.setFont(titleFont());
    painter.setPen(style::color(style::SystemColor::primary, colours));
    const QFontMetrics titleMetrics(titleFont());
    const int textWidth = width() - 2 * horizontalMargin;
    int lineTop = y;
    // Each line gets its own line-spacing row starting at the band's top.
    for (const QString& line : titleLines()) {
        painter.drawText(QRect(horizontalMargin, lineTop, textWidth, titleMetrics.lineSpacing()),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
        lineTop += titleMetrics.lineSpacing();
    }
    // Advances by the full two-line band, so the badge sits at the same height for one- and
    // two-line titles.
    y += titleBand() + spacing;

    painter.setFont(badgeFont());
    // Green for installed, tertiary otherwise.
    painter.setPen(style::color(m_installed ? style::SystemColor::green : style::SystemColor::tertiary, colours));
    painter.drawText(QRect(horizontalMargin, y, textWidth, QFontMetrics(badgeFont()).height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, badge());

    if (m_picked) {
        const int mark = checkmarkSize();
        const int pad = style::points(8);
        // The checkmark sits in the top-right corner, 8 points in from each edge.
        symbols::paint(painter, QRectF(width() - pad - mark, pad, mark, mark), QStringLiteral("checkmark.circle.fill"),
                       accent);
    }
}

} // namespace tolva
