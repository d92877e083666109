/*
 * A small status badge of text, symbol and tint, painted as a capsule. sizeHint and paint use the
 * same font, margins and symbol size, so the painted frame is exactly the size reported. PillLabel
 * shows one pill as a widget of fixed size.
 */
#include "ui/common/Pill.h"

#include "ui/common/Symbols.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace tolva {
namespace {

constexpr int horizontalMargin = style::points(8);
constexpr int verticalMargin = style::points(3);
constexpr int spacing = style::points(4);

QFont pillFont()
{
    return style::font(style::TextStyle::caption, QFont::Medium);
}

// The symbol at the small scale: a little under the text's height.
int symbolSize(const QFontMetrics& metrics)
{
    // One pixel under the ascent, but at least 1, so a tiny font still gives a square that can be
    // drawn.
    return std::max(1, metrics.ascent() - 1);
}

} // namespace

const Pill& Pill::installed()
{
    // A function-local static: built and translated on the first call only, so a language chosen
    // later doesn't reach it.
    static const Pill pill{QCoreApplication::translate("Pill", "Installed"), QStringLiteral("checkmark"),
                           style::SystemColor::green};
    return pill;
}

const Pill& Pill::update()
{
    static const Pill pill{QCoreApplication::translate("Pill", "Update"), QStringLiteral("arrow.down"),
                           style::SystemColor::accent};
    return pill;
}

const Pill& Pill::onHold()
{
    static const Pill pill{QCoreApplication::translate("Pill", "On hold"), QStringLiteral("pause.fill"),
                           style::SystemColor::orange};
    return pill;
}

const Pill& Pill::needsAdmin()
{
    static const Pill pill{QCoreApplication::translate("Pill", "Needs admin"), QStringLiteral("lock.fill"),
                           style::SystemColor::secondary};
    return pill;
}

QSize Pill::sizeHint() const
{
    const QFontMetrics metrics(pillFont());
    // Left margin, symbol, gap, text advance and right margin; the height is one text line between
    // the two vertical margins.
    const int width = horizontalMargin + symbolSize(metrics) + spacing
        + metrics.horizontalAdvance(text) + horizontalMargin;
    return {width, verticalMargin + metrics.height() + verticalMargin};
}

void Pill::paint(QPainter& painter, const QPoint& topLeft, const QPalette& palette) const
{
    const QFont font = pillFont();
    const QFontMetrics metrics(font);
    const QRect frame(topLeft, sizeHint());
    QColor colour = style::color(tint, palette);
    QColor fill = colour;
    // The fill keeps 14% of the tint's own opacity: an opaque tint gives alpha 0.14, and a tint at
    // 0.5 gives 0.07.
    fill.setAlphaF(0.14f * colour.alphaF());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Half the height as the radius makes both ends full semicircles.
    const qreal radius = frame.height() / 2.0;
    painter.drawRoundedRect(QRectF(frame), radius, radius);

    const int symbolSide = symbolSize(metrics);
    // QRect::center works from the inclusive bottom edge and so sits above the true middle for an
    // even height; the half pixel moves it back toward the middle.
    const QRectF symbolRect(frame.left() + horizontalMargin, frame.center().y() + 0.5 - symbolSide / 2.0, symbolSide,
                            symbolSide);
    symbols::paint(painter, symbolRect, symbol, colour);

    painter.setFont(font);
    painter.setPen(colour);
    const QRect textRect(frame.left() + horizontalMargin + symbolSide + spacing, frame.top() + verticalMargin,
                         metrics.horizontalAdvance(text) + 1, metrics.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

PillLabel::PillLabel(Pill pill, QWidget* parent)
    : QWidget(parent)
    , m_pill(std::move(pill))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PillLabel::setPill(Pill pill)
{
    // An equal pill changes nothing, so there is no relayout and no repaint.
    if (pill == m_pill)
        return;
    m_pill = std::move(pill);
    // updateGeometry is needed because a new text can change the fixed size that the layout keeps
    // for the widget.
    updateGeometry();
    update();
}

QSize PillLabel::sizeHint() const
{
    return m_pill.sizeHint();
}

void PillLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_pill.paint(painter, QPoint(0, 0), palette());
}

} // namespace tolva
