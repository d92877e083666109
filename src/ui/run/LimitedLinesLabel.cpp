/*
 * Wraps a label's text to a line limit. It lays the text out once with wrapping, copies each
 * line's slice into its own string, and elides the last kept line when text remains. Painting and
 * heightForWidth both go through linesFor, then lay out each line again unwrapped, so each line's
 * height is the one its fonts give. The lines are recomputed on every call. setList keeps a raw
 * form and a drawn form, and drawnText picks the drawn one only while text() still equals what
 * setList set.
 */
#include "ui/run/LimitedLinesLabel.h"

#include "catalog/LocaleFormat.h"
#include "ui/common/PlainText.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {

constexpr QChar firstStrongIsolate(0x2068);
constexpr QChar popDirectionalIsolate(0x2069);

// The isolates still open where a line starts, opened again at its head, so
// that a name cut by the wrap stays isolated on the next line. The drawn
// text holds no isolates but its own.
QString openIsolatesAt(const QString& text, qsizetype position)
{
    qsizetype open = 0;
    for (qsizetype index = 0; index < position; ++index) {
        if (text.at(index) == firstStrongIsolate)
            ++open;
        else if (text.at(index) == popDirectionalIsolate && open > 0)
            --open;
    }
    return QString(open, firstStrongIsolate);
}

} // namespace

LimitedLinesLabel::LimitedLinesLabel(int maximumLines, QWidget* parent)
    : QLabel(parent)
    , m_maximumLines(std::max(1, maximumLines))
{
    plainText::makePlain(*this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LimitedLinesLabel::setList(const QString& lead, const QStringList& names)
{
    m_listText = lead + LocaleFormat::andList(names);
    m_listDrawn = plainText::withoutControls(lead) + plainText::forList(names);
    setText(m_listText);
}

QString LimitedLinesLabel::drawnText() const
{
    // setText() since setList() shows that text instead.
    if (!m_listText.isNull() && text() == m_listText)
        return m_listDrawn;
    return plainText::forLine(text());
}

void LimitedLinesLabel::layOut(QTextLayout& layout, int width) const
{
    QTextOption option(Qt::AlignLeading);
    option.setTextDirection(layoutDirection());
    // NoWrap: linesFor has already wrapped each line, so here it is only measured or drawn as one
    // line.
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

QStringList LimitedLinesLabel::linesFor(int width) const
{
    const QString shown = drawnText();
    width = std::max(1, width);
    QTextLayout layout(shown, font());
    QTextOption option(Qt::AlignLeading);
    option.setTextDirection(layoutDirection());
    // Breaking anywhere is the fallback for a word wider than the width, which is then split
    // inside itself.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int lastStart = 0;
    bool cut = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The line past the limit is created only to learn that text remains, and it is not kept.
        // With a limit of 2 and text needing 3 lines, the third line sets cut.
        if (lines.size() == m_maximumLines) {
            cut = true;
            break;
        }
        lastStart = line.textStart();
        // Each kept line is its slice of the text, with the isolates still open at its start
        // opened again at its head.
        lines.append(openIsolatesAt(shown, line.textStart()) + shown.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (cut) {
        // The last line shown takes the rest of the text, cut to fit.
        const QString rest = openIsolatesAt(shown, lastStart) + shown.mid(lastStart);
        // rest runs from the start of the last kept line to the end of the text, so eliding it
        // fills that line with as much as fits.
        QString last = fontMetrics().elidedText(rest, Qt::ElideRight, width);
        if (last == rest) // fits once the wrapped space is gone; still more than shows
            last = fontMetrics().elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
        lines.last() = last;
    }
    return lines;
}

QStringList LimitedLinesLabel::shownLines() const
{
    // contentsRect excludes the margins; heightForWidth subtracts them itself, so both measure the
    // same width.
    return linesFor(contentsRect().width());
}

int LimitedLinesLabel::heightOf(const QStringList& lines, int width) const
{
    const QMargins margins = contentsMargins();
    // A negative leading counts as 0, here and in paintEvent, so the measured height matches the
    // painted one.
    const int leading = std::max(0, fontMetrics().leading());
    qreal height = 0;
    for (const QString& text : lines) {
        QTextLayout layout(text, font());
        layOut(layout, width);
        if (height > 0)
            height += leading;
        // A line that lays out to no QTextLine counts as one line of the label's font.
        height += layout.lineCount() > 0 ? layout.lineAt(0).height() : fontMetrics().height();
    }
    // Never less than one line of the label's font, even with no lines, plus the top and bottom
    // margins.
    return std::max(int(std::ceil(height)), fontMetrics().height()) + margins.top() + margins.bottom();
}

int LimitedLinesLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int room = width - margins.left() - margins.right();
    // room can be 0 or negative; linesFor raises it to 1.
    return heightOf(linesFor(room), room);
}

QSize LimitedLinesLabel::sizeHint() const
{
    // A comfortable measure; the layout gives it the width there is.
    const QMargins margins = contentsMargins();
    // Sixty average characters serve only as the preferred width.
    const int measure = fontMetrics().averageCharWidth() * 60;
    return {measure + margins.left() + margins.right(), heightForWidth(measure + margins.left() + margins.right())};
}

QSize LimitedLinesLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // Four average characters and one line are the least the label asks for.
    return {fontMetrics().averageCharWidth() * 4 + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

void LimitedLinesLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Uses the disabled text colour while the label is disabled.
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    const QRect room = contentsRect();
    const int leading = std::max(0, fontMetrics().leading());
    qreal top = room.top();
    for (const QString& text : shownLines()) {
        // Drawn from its own layout, unclipped: a fallback font's descenders
        // reach as far as the line's height says.
        QTextLayout layout(text, font());
        layOut(layout, room.width());
        if (layout.lineCount() == 0)
            continue;
        layout.draw(&painter, QPointF(room.left(), top));
        // Advances by the line's own height plus the leading, the same step heightOf adds up.
        top += layout.lineAt(0).height() + leading;
    }
}

} // namespace tolva
