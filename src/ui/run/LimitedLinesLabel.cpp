#include "ui/run/LimitedLinesLabel.h"

#include "ui/common/PlainText.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace tolva {

LimitedLinesLabel::LimitedLinesLabel(int maximumLines, QWidget* parent)
    : QLabel(parent)
    , m_maximumLines(std::max(1, maximumLines))
{
    plainText::makePlain(*this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList LimitedLinesLabel::linesFor(int width) const
{
    const QString shown = plainText::forLine(text());
    width = std::max(1, width);
    QTextLayout layout(shown, font());
    QTextOption option(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int lastStart = 0;
    bool cut = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == m_maximumLines) {
            cut = true;
            break;
        }
        lastStart = line.textStart();
        lines.append(shown.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (cut) {
        // The last line shown takes the rest of the text, cut to fit.
        const QString rest = shown.mid(lastStart);
        QString last = fontMetrics().elidedText(rest, Qt::ElideRight, width);
        if (last == rest) // fits once the wrapped space is gone; still more than shows
            last = fontMetrics().elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
        lines.last() = last;
    }
    return lines;
}

QStringList LimitedLinesLabel::shownLines() const
{
    return linesFor(contentsRect().width());
}

int LimitedLinesLabel::heightOf(qsizetype lines) const
{
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics = fontMetrics();
    const qsizetype count = std::max<qsizetype>(1, lines);
    return int(count) * metrics.height() + int(count - 1) * metrics.leading() + margins.top() + margins.bottom();
}

int LimitedLinesLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return heightOf(linesFor(width - margins.left() - margins.right()).size());
}

QSize LimitedLinesLabel::sizeHint() const
{
    // A comfortable measure; the layout gives it the width there is.
    const QMargins margins = contentsMargins();
    const int measure = fontMetrics().averageCharWidth() * 60;
    return {measure + margins.left() + margins.right(), heightForWidth(measure + margins.left() + margins.right())};
}

QSize LimitedLinesLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {fontMetrics().averageCharWidth() * 4 + margins.left() + margins.right(), heightOf(1)};
}

void LimitedLinesLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    painter.setFont(font());
    const QRect room = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    int top = room.top();
    for (const QString& line : shownLines()) {
        painter.drawText(QRect(room.left(), top, room.width(), metrics.height()),
                         Qt::TextSingleLine | Qt::AlignLeading | Qt::AlignTop, line);
        top += metrics.height() + metrics.leading();
    }
}

} // namespace tolva
