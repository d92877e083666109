/*
 * Two plain-text labels that draw their own text instead of leaving it to QLabel. ElidedLabel cuts
 * its one line to the contents width each time it paints and asks for no width, so a layout can
 * shrink it to nothing. WrappingLabel lays the text out with QTextLayout, with line feeds turned
 * into line separators and wrapping at word boundaries or, failing that, anywhere. layoutHeight
 * does this for sizing and paintEvent repeats the same steps at the real width, so the two must
 * change together.
 */
#include "ui/common/DataLabels.h"

#include "ui/common/PlainText.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

namespace tolva {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    plainText::makePlain(*this);
    setText(text);
    // Ignored horizontally: the layout gives it whatever width there is, however long the text,
    // while the height stays one line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero wide, so the label can be squeezed to nothing, while the height still fits one line of
    // the font.
    return {0, QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::shownText() const
{
    const QRect room = contentsRect();
    // Elided from the current contents width at each call, so a resize needs nothing stored, and
    // text() keeps the whole string.
    return fontMetrics().elidedText(plainText::forLine(text()), Qt::ElideRight, room.width());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    painter.setFont(font());
    // Drawn by hand so that the elided form shows, not the whole text; the vertical alignment
    // follows the label, and the horizontal one is always leading.
    painter.drawText(contentsRect(), Qt::TextSingleLine | (alignment() & Qt::AlignVertical_Mask) | Qt::AlignLeading,
                     shownText());
}

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    plainText::makePlain(*this);
    setText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height for width lets the layout give the label more rows as it narrows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

namespace {

// Line feeds break lines only where the text layout sees line separators.
QString laidOut(const QString& text)
{
    QString result = plainText::forLines(text);
    result.replace(u'\n', QChar(QChar::LineSeparator));
    return result;
}

} // namespace

int WrappingLabel::layoutHeight(int width, int* used) const
{
    QTextLayout layout(laidOut(text()), font());
    QTextOption option(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    qreal widest = 0;
    const int leading = fontMetrics().leading();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Zero or negative room is raised to 1, so each line still gets a positive width.
        line.setLineWidth(std::max(1, width));
        // Leading goes only between lines, never above the first one.
        if (height > 0)
            height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    if (used)
        *used = int(std::ceil(widest));
    // Never less than one line of the font, so an empty text still takes a row.
    return std::max(int(std::ceil(height)), fontMetrics().height());
}

int WrappingLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return layoutHeight(width - margins.left() - margins.right()) + margins.top() + margins.bottom();
}

QSize WrappingLabel::sizeHint() const
{
    // As wide as the text up to a comfortable measure, and as high as that needs.
    const QMargins margins = contentsMargins();
    int used = 0;
    // Sixty average characters: a shorter text asks only for its own width through `used`, and a
    // longer one wraps at this width.
    const int measure = fontMetrics().averageCharWidth() * 60;
    const int height = layoutHeight(measure, &used);
    return {used + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize WrappingLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // At least four average characters wide and one line high, plus the margins.
    return {fontMetrics().averageCharWidth() * 4 + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

void WrappingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    const QRect room = contentsRect();
    QTextLayout layout(laidOut(text()), font());
    QTextOption option(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    const int leading = fontMetrics().leading();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The same steps as layoutHeight at the contents width, so the lines drawn match the
        // height the layout gave.
        line.setLineWidth(std::max(1, room.width()));
        if (height > 0)
            height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    layout.draw(&painter, room.topLeft());
}

} // namespace tolva
