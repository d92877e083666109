/*
 * Shows a title over a text label and, for a long text, cuts the label to its first laid-out
 * lines, with a link button that switches between the cut and the whole text. The constructor
 * builds the heading, the label and, only for a long text, the toggle. refresh decides what the
 * label shows; it runs at construction, on each toggle and on each resize, since the cut depends
 * on the label's current width and font. firstLines does the cut in one QTextLayout, after
 * withLineSeparators has turned every line break into U+2028, and m_shown keeps the last result so
 * the label is set only when it changes.
 */
#include "ui/items/ExpandableText.h"

#include "model/Text.h"
#include "ui/common/PlainText.h"
#include "ui/common/Style.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QVBoxLayout>

namespace tolva {
namespace {

// U+2028 LINE SEPARATOR: QTextLayout starts a new line there but keeps one paragraph, so all lines
// are counted in a single layout.
constexpr QChar lineSeparator(0x2028);

// Every line break as one U+2028, so that a layout of one paragraph breaks
// where the text does.
QString withLineSeparators(const QString& text)
{
    QString result;
    result.reserve(text.size());
    // Walking by grapheme clusters makes CR LF, which is one cluster, a single separator rather
    // than two.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(text).mid(start, end - start);
        // The whole cluster is replaced when its first code point is a break, so "a\r\nb" becomes
        // "a", U+2028, "b": three units instead of four.
        if (!cluster.isEmpty() && text::isLineBreak(cluster.toUcs4().value(0)))
            result.append(lineSeparator);
        else
            result.append(cluster);
        start = end;
    }
    return result;
}

} // namespace

ExpandableText::ExpandableText(const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_label(plainText::label(QString(), this))
{
    setObjectName(QStringLiteral("expandableText"));
    QLabel* heading = plainText::label(title, this);
    heading->setObjectName(QStringLiteral("expandableTextTitle"));
    heading->setFont(style::font(style::TextStyle::headline));

    m_label->setObjectName(QStringLiteral("expandableTextBody"));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The width comes from the column; the height follows the text.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    m_label->setSizePolicy(policy);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style::points(8));
    layout->addWidget(heading);
    layout->addWidget(m_label);

    // Only a long text gets a toggle; refresh treats a missing toggle as "always show the whole
    // text".
    if (isLong(text)) {
        m_toggle = new QPushButton(this);
        m_toggle->setObjectName(QStringLiteral("expandableTextToggle"));
        style::makeLink(*m_toggle);
        connect(m_toggle, &QPushButton::clicked, this, &ExpandableText::toggle);
        layout->addWidget(m_toggle, 0, Qt::AlignLeft);
    }
    // Spare height goes under the content.
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The label's width may not be final yet; resizeEvent calls refresh again once it is.
    refresh();
}

// Counts clusters and returns true as soon as the count passes characterLimit, so a long text is
// not scanned to its end: at the 401st cluster the answer is already known.
bool ExpandableText::isLong(const QString& text)
{
    int characters = 0;
    int lineBreaks = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end == start)
            continue;
        ++characters;
        const char32_t first = QStringView(text).mid(start, end - start).toUcs4().value(0);
        if (text::isLineBreak(first))
            ++lineBreaks;
        start = end;
        if (characters > characterLimit)
            return true;
    }
    // Within the character limit, the text is long only if it has enough breaks: six breaks in a
    // 50-cluster text give true, five give false.
    return lineBreaks >= lineBreakLimit;
}

QString ExpandableText::shownText() const
{
    return m_shown;
}

QString ExpandableText::firstLines(const QString& text, const QFont& font, int width, int lines)
{
    const QString laid = withLineSeparators(text);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    qsizetype lastStart = 0;
    qsizetype lastEnd = laid.size();
    bool cut = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width of zero or less, as before the label is laid out, is clamped to 1 pixel, so
        // lines are still made; they are then very short.
        line.setLineWidth(std::max(1, width));
        if (++count == lines) {
            lastStart = line.textStart();
            lastEnd = line.textStart() + line.textLength();
            // One more line shows whether any text is left after the last line kept; a text of
            // exactly `lines` lines is therefore returned uncut.
            cut = layout.createLine().isValid();
            break;
        }
    }
    layout.endLayout();
    // Returns the input itself, not the laid-out copy, so its own line breaks stay as they were.
    if (!cut)
        return text;

    QString last = laid.mid(lastStart, lastEnd - lastStart);
    const QFontMetrics metrics(font);
    const QString ellipsis(QChar(0x2026));
    // Room for the ellipsis at the end of the last line shown.
    while (!last.isEmpty()
           && (last.back() == lineSeparator || last.back().isSpace()
               || metrics.horizontalAdvance(last + ellipsis) > width)) {
        // A trailing low surrogate is chopped together with its high surrogate, so a character
        // outside the BMP is never split in half.
        last.chop(last.size() > 1 && last.back().isLowSurrogate() ? 2 : 1);
    }
    last += ellipsis;
    // The lines before the last are kept whole; only the last is trimmed to fit the ellipsis.
    QString shown = laid.left(lastStart) + last;
    shown.replace(lineSeparator, u'\n');
    return shown;
}

void ExpandableText::resizeEvent(QResizeEvent* event)
{
    // A new width can change where the text is cut, so every resize recomputes what is shown.
    QWidget::resizeEvent(event);
    refresh();
}

void ExpandableText::toggle()
{
    m_expanded = !m_expanded;
    refresh();
}

void ExpandableText::refresh()
{
    if (m_toggle)
        m_toggle->setText(m_expanded ? tr("Less") : tr("More"));
    // The whole text is shown when expanded, or when there is no toggle because the text is short.
    const bool whole = m_expanded || !m_toggle;
    // Cut what is drawn: a line separator of the text's own must not count
    // as one of the lines shown.
    const QString cleaned = plainText::withoutControls(m_text, true);
    const QString shown = whole ? cleaned : firstLines(cleaned, m_label->font(), m_label->width(), collapsedLines);
    // The label is set only when the shown text changes; resizes that keep the same cut leave it
    // untouched.
    if (m_shown != shown) {
        m_shown = shown;
        m_label->setText(plainText::forLines(shown));
    }
}

} // namespace tolva
