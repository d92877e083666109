/*
 * Lays out and paints a registry item row: icon tile, title with version over a second line,
 * optional trailing content and a right-aligned detail. `layout` is the single geometry source:
 * the widget uses it to place its icon and trailing children and to paint, and delegates call the
 * static `paint` with their own rect. It works from the right edge leftwards, reserving detail,
 * then trailing, then a gap, and the texts take whatever width remains. Every text is passed
 * through `plainText::forLine` both when measured and when drawn, so measured widths match what is
 * drawn.
 */
#include "ui/editors/DirectoryRow.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/editors/DirectoryIcon.h"

#include <QFontMetrics>
#include <QPainter>

namespace tolva {
namespace {

constexpr int verticalPadding = 3;
constexpr int lineSpacing = 2;
constexpr int versionSpacing = 8;
// The spacer between the texts and what follows them: at least 12 points,
// with the row's spacing on both sides.
constexpr int textsGap = 3 * DirectoryRow::spacing;

QFont titleFont()
{
    return style::font(style::TextStyle::body, QFont::Medium);
}

QFont secondLineFont()
{
    return style::font(style::TextStyle::callout);
}

QFont captionFont()
{
    return style::font(style::TextStyle::caption);
}

int lineHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

// The two text lines with the spacing between them; the row and the text block are both sized from
// this.
int textsHeight()
{
    return lineHeight(titleFont()) + style::points(lineSpacing) + lineHeight(secondLineFont());
}

// The width of a data text as one line draws it.
int lineWidth(const QFont& font, const QString& text)
{
    // Measuring the same `forLine` form that `drawLine` draws keeps computed widths in step with
    // the drawn text.
    return QFontMetrics(font).horizontalAdvance(plainText::forLine(text));
}

// One line of the data text `text` in `rect`, cut with an ellipsis when it
// is longer.
void drawLine(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, const QColor& colour,
              Qt::Alignment alignment = Qt::AlignLeft)
{
    // Zero-width rects, such as an empty detail or squeezed texts, draw nothing.
    if (rect.width() <= 0)
        return;
    painter.setFont(font);
    painter.setPen(colour);
    const QString shown = QFontMetrics(font).elidedText(plainText::forLine(text), Qt::ElideRight, rect.width());
    painter.drawText(rect, int(alignment | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

int detailTextWidth(const QString& detail)
{
    if (detail.isEmpty())
        return 0;
    // The extra pixel keeps a text that fits exactly from being elided; an empty detail takes no
    // width, and `layout` then adds no gap for it.
    return std::min(lineWidth(captionFont(), detail) + 1, style::points(DirectoryRow::detailWidth));
}

} // namespace

QString DirectoryRow::title(const Content& content)
{
    if (content.titleOverride)
        return *content.titleOverride;
    if (content.entry)
        return content.entry->title;
    return content.fallbackTitle;
}

std::optional<QString> DirectoryRow::version(const Content& content)
{
    return content.entry ? content.entry->version : std::nullopt;
}

QString DirectoryRow::secondLine(const Content& content)
{
    if (content.entry && content.entry->summary)
        return *content.entry->summary;
    return content.detail;
}

std::optional<QUrl> DirectoryRow::iconUrl(const Content& content)
{
    return content.entry ? content.entry->iconURL : std::nullopt;
}

int DirectoryRow::rowHeight()
{
    // The taller of the icon tile and the text block, plus padding above and below; it depends
    // only on fonts and constants, never on content.
    return std::max(style::points(DirectoryIcon::tileSize), textsHeight()) + 2 * style::points(verticalPadding);
}

DirectoryRow::Layout DirectoryRow::layout(const QRect& row, const Content& content, int trailingWidth)
{
    Layout parts;
    const int tile = style::points(DirectoryIcon::tileSize);
    const int gap = style::points(spacing);
    const QRect inner = row.adjusted(0, style::points(verticalPadding), 0, -style::points(verticalPadding));
    // On an even inner height the centre rounds up by one, so the +1 centres the tile: a height of
    // 40 gives centre 19, top 19−14+1 = 6, which leaves 6 above and 6 below.
    parts.icon = QRect(inner.left(), inner.center().y() - tile / 2 + (inner.height() % 2 == 0 ? 1 : 0), tile, tile);

    // `right` is one past the last pixel, and each reserved part moves it leftwards.
    int right = inner.right() + 1;
    const int detail = detailTextWidth(content.detail);
    parts.detail = QRect(right - detail, inner.top(), detail, inner.height());
    // Each part adds its gap only when it has a width, so a missing detail or trailing widget
    // leaves no hole.
    if (detail > 0)
        right -= detail + gap;
    parts.trailing = QRect(right - trailingWidth, inner.top(), trailingWidth, inner.height());
    if (trailingWidth > 0)
        right -= trailingWidth + gap;
    // The spacer's own minimum beyond the row's spacing.
    right -= style::points(textsGap) - gap;

    // For example, a 400-point row with a 100-point detail and no trailing content: detail starts
    // at 300, right becomes 288, then 264 after the spacer, and the texts run from 40 to 264, 224
    // wide.
    const int left = parts.icon.right() + 1 + gap;
    const int height = textsHeight();
    // A negative remainder is clamped, so a very narrow row gets zero-width texts that `drawLine`
    // skips.
    parts.texts = QRect(left, inner.center().y() - height / 2 + 1, std::max(0, right - left), height);
    return parts;
}

void DirectoryRow::paintTexts(QPainter& painter, const QRect& texts, const Content& content, const QPalette& palette)
{
    painter.save();
    const int first = lineHeight(titleFont());
    QRect titleLine(texts.left(), texts.top(), texts.width(), first);
    if (const std::optional<QString> shownVersion = version(content)) {
        // The version keeps its width up to a third of the line; the title
        // gets the rest.
        const int wanted = lineWidth(captionFont(), *shownVersion) + 1;
        const int titleWanted = lineWidth(titleFont(), title(content)) + 1;
        // In a 300-wide line, a version that wants 150 gets 100, and a long title gets 300−100−8 =
        // 192; a short title takes only its own width, so the version sits right after it.
        const int versionWidth = std::min(wanted, texts.width() / 3);
        const int titleWidth
            = std::min(titleWanted, texts.width() - versionWidth - style::points(versionSpacing));
        drawLine(painter, QRect(titleLine.left(), titleLine.top(), titleWidth, first), title(content), titleFont(),
                 style::color(style::SystemColor::primary, palette));
        const QRect versionLine(titleLine.left() + titleWidth + style::points(versionSpacing), titleLine.top(),
                                versionWidth, first);
        drawLine(painter, versionLine, *shownVersion, captionFont(),
                 style::color(style::SystemColor::tertiary, palette));
    } else {
        drawLine(painter, titleLine, title(content), titleFont(), style::color(style::SystemColor::primary, palette));
    }
    const QRect second(texts.left(), texts.top() + first + style::points(lineSpacing), texts.width(),
                       lineHeight(secondLineFont()));
    drawLine(painter, second, secondLine(content), secondLineFont(),
             style::color(style::SystemColor::secondary, palette));
    painter.restore();
}

void DirectoryRow::paint(QPainter& painter, const QRect& row, const Content& content, int trailingWidth,
                         const std::optional<QImage>& icon, const QPalette& palette)
{
    const Layout parts = layout(row, content, trailingWidth);
    // Delegates have no child icon widget, so the tile is painted here with whatever image the
    // caller has.
    DirectoryIcon::paint(painter, parts.icon, content.symbol, icon, palette);
    paintTexts(painter, parts.texts, content, palette);
    // `drawLine` changes font and pen, and the save keeps those changes away from the delegate's
    // painter.
    painter.save();
    drawLine(painter, parts.detail, content.detail, captionFont(), style::color(style::SystemColor::secondary, palette),
             Qt::AlignRight);
    painter.restore();
}

DirectoryRow::DirectoryRow(Content content, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_icon(new DirectoryIcon(iconUrl(m_content), m_content.symbol, this))
    , m_trailing(trailing)
{
    setObjectName(QStringLiteral("directoryRow"));
    // Reparenting makes the row own the trailing widget and `place` position it.
    if (m_trailing)
        m_trailing->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    place();
}

void DirectoryRow::setContent(Content content)
{
    // Equal content returns early, so repeated updates cause no relayout or repaint.
    if (content == m_content)
        return;
    m_content = std::move(content);
    m_icon->setUrl(iconUrl(m_content));
    m_icon->setSymbol(m_content.symbol);
    place();
    update();
}

int DirectoryRow::trailingWidth() const
{
    // A hidden trailing widget gets zero width, and `layout` then drops its gap.
    return m_trailing && !m_trailing->isHidden() ? m_trailing->sizeHint().width() : 0;
}

QSize DirectoryRow::sizeHint() const
{
    const int texts
        = std::max(lineWidth(titleFont(), title(m_content)), lineWidth(secondLineFont(), secondLine(m_content)));
    // The text width is capped at 360 measured pixels without going through `style::points`, so a
    // long title or summary can't widen the hint without limit.
    const int width = style::points(DirectoryIcon::tileSize) + style::points(spacing) + std::min(texts, 360)
        + style::points(textsGap) + trailingWidth() + detailTextWidth(m_content.detail) + style::points(spacing);
    return {width, rowHeight()};
}

QSize DirectoryRow::minimumSizeHint() const
{
    // The minimum leaves the texts out entirely; they shrink to nothing before the tile, trailing
    // or detail do.
    return {style::points(DirectoryIcon::tileSize) + trailingWidth() + detailTextWidth(m_content.detail), rowHeight()};
}

void DirectoryRow::place()
{
    const Layout parts = layout(rect(), m_content, trailingWidth());
    m_icon->setGeometry(parts.icon);
    if (m_trailing) {
        const QSize wanted = m_trailing->sizeHint();
        // The trailing widget keeps its preferred height up to the row's inner height and is
        // centred vertically the way the texts are.
        const int height = std::min(wanted.height(), parts.trailing.height());
        m_trailing->setGeometry(parts.trailing.left(), parts.trailing.center().y() - height / 2 + 1,
                                parts.trailing.width(), height);
    }
}

void DirectoryRow::resizeEvent(QResizeEvent*)
{
    place();
}

void DirectoryRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Layout parts = layout(rect(), m_content, trailingWidth());
    // The icon and trailing content are child widgets, so only the texts and the detail are
    // painted here.
    paintTexts(painter, parts.texts, m_content, palette());
    drawLine(painter, parts.detail, m_content.detail, captionFont(), style::color(style::SystemColor::secondary, palette()),
             Qt::AlignRight);
}

} // namespace tolva
