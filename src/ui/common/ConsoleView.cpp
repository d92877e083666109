#include "ui/common/ConsoleView.h"

#include "ui/common/ConsoleText.h"
#include "ui/common/Style.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace tolva {
namespace {

constexpr int cornerRadius = style::points(8);
constexpr int margin = style::points(10);
constexpr int lineSpacing = style::points(2);

QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

// The dark scheme inside the panel, whatever the window's scheme is.
QPalette darkPalette(const QPalette& base)
{
    QPalette palette = base;
    const QColor text = ConsoleView::foreground();
    const QColor back = ConsoleView::background();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, back);
        palette.setColor(group, QPalette::Window, back);
        palette.setColor(group, QPalette::Button, grey(0.2));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Light, grey(0.3));
        palette.setColor(group, QPalette::Midlight, grey(0.25));
        palette.setColor(group, QPalette::Mid, grey(0.18));
        palette.setColor(group, QPalette::Dark, grey(0.12));
        palette.setColor(group, QPalette::Shadow, grey(0.0));
    }
    return palette;
}

QTextBlockFormat spacedBlock()
{
    QTextBlockFormat spacing;
    spacing.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    return spacing;
}

// What the document takes for the end of a block when text is put in.
bool endsBlock(QChar character)
{
    return character == u'\n' || character == u'\r' || character == QChar::ParagraphSeparator
        || character == QChar(0xfdd0) || character == QChar(0xfdd1);
}

// Adds `line` to `text` as the document holds it, its blocks parted by
// paragraph separators: a carriage return and a line feed together end one
// block, either alone ends one too, and a stretch longer than the longest
// block is cut (never inside a surrogate pair). With a line after it, a
// return at the very end makes one break with the line feed between them:
// the separator put between the two lines. `cuts` gets, for each separator
// in turn, whether it cuts a stretch. Whole stretches are copied at once:
// a flood of output is millions of characters.
void appendShown(QString& text, const QString& line, bool followed, QList<bool>& cuts, bool cutStretches = true)
{
    const qsizetype size = line.size();
    const qsizetype longest = cutStretches ? ConsoleView::longestBlock : size;
    qsizetype stretchStart = 0;
    qsizetype index = 0;
    while (index < size) {
        const qsizetype limit = std::max(index, std::min(size, stretchStart + longest));
        qsizetype end = index;
        while (end < limit && !endsBlock(line[end]))
            ++end;
        text.append(QStringView(line).sliced(index, end - index));
        if (end == size)
            return;
        const QChar character = line[end];
        if (endsBlock(character)) {
            qsizetype next = end + 1;
            if (character == u'\r' && next < size && line[next] == u'\n')
                ++next;
            else if (character == u'\r' && next == size && followed)
                return;
            text += QChar::ParagraphSeparator;
            cuts.append(false);
            index = stretchStart = next;
        } else if (character.isLowSurrogate()) {
            text += character;
            index = end + 1;
        } else {
            text += QChar::ParagraphSeparator;
            cuts.append(true);
            index = stretchStart = end;
        }
    }
}

// The first of `lines` that the panel holds: the newest ones up to
// `heldCharacters`, and the last line whatever its length.
qsizetype firstHeld(const QStringList& lines)
{
    qsizetype first = lines.size();
    qsizetype held = 0;
    while (first > 0 && (first == lines.size() || held + lines[first - 1].size() <= ConsoleView::heldCharacters)) {
        --first;
        held += lines[first].size() + 1;
    }
    return first;
}

} // namespace

ConsoleView::ConsoleView(QStringList lines, int height, QWidget* parent)
    : QWidget(parent)
    , m_lines(std::move(lines))
    , m_text(new ConsoleText(this))
{
    setObjectName(QStringLiteral("console"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setPalette(darkPalette(palette()));

    m_text->setObjectName(QStringLiteral("consoleText"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel paints the background, so that its corners stay round.
    QPalette clear = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        clear.setColor(group, QPalette::Base, Qt::transparent);
    m_text->setPalette(clear);
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setAutoFillBackground(false);
    m_text->verticalScrollBar()->setPalette(palette());
    m_text->document()->setDocumentMargin(margin);
    // Nothing is ever undone here, and an undo stack would keep every
    // line that scrolled away.
    m_text->document()->setUndoRedoEnabled(false);

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(style::points(12));
    m_text->setFont(font);

    // The range changes as the text is laid out, which may happen after the
    // panel was shown or filled: follow it until the user scrolls.
    QScrollBar* bar = m_text->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_followsEnd)
            m_text->verticalScrollBar()->setValue(maximum);
    });
    connect(bar, &QScrollBar::actionTriggered, this, [this] { m_followsEnd = false; });

    auto* layout = new QVBoxLayout(this);
    // Inside the border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_text);
    fill();
}

QColor ConsoleView::background()
{
    return grey(0.08);
}

QColor ConsoleView::foreground()
{
    return grey(0.88);
}

void ConsoleView::setLines(QStringList lines)
{
    if (lines == m_lines)
        return;
    if (!followOn(lines)) {
        m_lines = std::move(lines);
        fill();
    }
    scrollToEnd();
}

QPlainTextEdit* ConsoleView::textView() const
{
    return m_text;
}

QString ConsoleView::text() const
{
    // What the document would give for every line, held or not.
    QString text;
    QList<bool> breaks;
    for (qsizetype index = 0; index < m_lines.size(); ++index) {
        const bool followed = index + 1 < m_lines.size();
        appendShown(text, m_lines[index], followed, breaks, false);
        if (followed)
            text += u'\n';
    }
    for (QChar& character : text) {
        switch (character.unicode()) {
        case 0xfdd0:
        case 0xfdd1:
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            character = u'\n';
            break;
        case QChar::Nbsp:
            character = u' ';
            break;
        default:
            break;
        }
    }
    return text;
}

void ConsoleView::fill()
{
    // Plain text only: tool output may hold anything that looks like markup.
    QTextCursor cursor(m_text->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(spacedBlock());
    cursor.endEditBlock();
    m_blockCounts.clear();
    m_firstHeld = firstHeld(m_lines);
    append(m_lines, m_firstHeld);
}

void ConsoleView::append(const QStringList& lines, qsizetype from)
{
    if (from >= lines.size())
        return;
    qsizetype length = 1;
    for (qsizetype index = from; index < lines.size(); ++index)
        length += lines[index].size() + lines[index].size() / longestBlock + 1;
    QString text;
    text.reserve(length);
    // For each separator of `text` in turn, whether it cuts a stretch.
    QList<bool> cuts;
    // A return at the end of the last line shown already ended its block;
    // the line feed after it makes no other.
    if (from > m_firstHeld && !lines[from - 1].endsWith(u'\r')) {
        text += QChar::ParagraphSeparator;
        cuts.append(false);
    }
    for (qsizetype index = from; index < lines.size(); ++index) {
        const QString& line = lines[index];
        const bool followed = index + 1 < lines.size();
        const qsizetype before = cuts.size();
        appendShown(text, line, followed, cuts);
        const qsizetype blocks = 1 + cuts.size() - before;
        if (followed) {
            text += QChar::ParagraphSeparator;
            cuts.append(false);
            m_blockCounts.append(blocks);
        } else {
            m_blockCounts.append(blocks - (line.endsWith(u'\r') ? 1 : 0));
        }
    }
    // Inserted blocks take the spacing of the block they start in. As one
    // edit, so that nothing is laid out before the panel draws.
    QTextDocument& document = *m_text->document();
    QTextBlock block = document.lastBlock();
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    end.insertText(text);
    end.endEditBlock();
    for (const bool cut : std::as_const(cuts)) {
        block = block.next();
        if (cut)
            block.setUserState(ConsoleText::continuesLine);
    }
}

bool ConsoleView::followOn(const QStringList& lines)
{
    // A running step's output moves on: lines leave at the top and new ones
    // come at the end. Only those are changed, so that a full console of
    // long lines costs no more than the lines that arrived, and no more
    // than the panel holds however many arrived.
    const qsizetype dropped = droppedLines(m_lines, lines);
    const qsizetype kept = m_lines.size() - dropped;
    const qsizetype held = firstHeld(lines);
    // The first line still held, counted in the lines shown so far.
    const qsizetype stillHeld = held + dropped;
    if (dropped == m_lines.size() || stillHeld >= m_lines.size())
        return false;
    const qsizetype leaving = stillHeld - m_firstHeld;
    if (leaving < 0)
        return false;
    if (leaving > 0) {
        QTextDocument& document = *m_text->document();
        const qsizetype blocks = std::accumulate(m_blockCounts.cbegin(), m_blockCounts.cbegin() + leaving, qsizetype(0));
        QTextCursor top(&document);
        top.beginEditBlock();
        top.setPosition(document.findBlockByNumber(int(blocks)).position(), QTextCursor::KeepAnchor);
        top.removeSelectedText();
        top.endEditBlock();
        m_blockCounts.remove(0, leaving);
    }
    m_lines = lines;
    m_firstHeld = held;
    append(m_lines, kept);
    return true;
}

qsizetype ConsoleView::droppedLines(const QStringList& before, const QStringList& after)
{
    // Lines the model passed on share their text, so the comparisons are
    // mostly of pointers.
    for (qsizetype dropped = 0; dropped < before.size(); ++dropped) {
        const qsizetype kept = before.size() - dropped;
        if (kept > after.size())
            continue;
        if (std::equal(before.cbegin() + dropped, before.cend(), after.cbegin()))
            return dropped;
    }
    return before.size();
}

void ConsoleView::scrollToEnd()
{
    m_followsEnd = true;
    QScrollBar* bar = m_text->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ConsoleView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scrollToEnd();
}

void ConsoleView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outline, cornerRadius, cornerRadius);
    painter.fillPath(shape, background());
    painter.setPen(QPen(style::color(style::SystemColor::separator, darkPalette(palette())), 1));
    painter.drawPath(shape);
}

} // namespace tolva
