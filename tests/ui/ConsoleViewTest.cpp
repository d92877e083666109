/*
 * Tests for ConsoleView, the fixed-height read-only panel that shows a tool's output lines. The
 * helpers build numbered short lines, floods of 20,000-character lines and checks on scrolling and
 * layout. Most tests compare a console that follows changing output against a ConsoleView made
 * fresh with the same lines, and against what a plain QTextDocument makes of the lines joined by
 * line feeds. Other tests watch contentsChange to check that new output edits only the two ends of
 * the document. They also count laid-out blocks to check that only the visible part is laid out,
 * and check that lines longer than longestBlock are cut into blocks at character boundaries while
 * text() and copying give them back whole. Scroll and layout checks come after settle().
 */
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/ConsoleView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("==> line %1").arg(i));
    return lines;
}

// Lines `first` to `end` of a tool's long output, 20,000 characters each,
// some ending in a return.
QStringList floodOfLines(int first, int end)
{
    QStringList lines;
    for (int number = first; number < end; ++number)
        lines.append(QStringLiteral("%1 ").arg(number).leftJustified(20000, u'#') + (number % 3 == 0 ? "\r" : ""));
    return lines;
}

bool showsTheEnd(const ConsoleView& console)
{
    const QScrollBar* bar = console.textView()->verticalScrollBar();
    // Needs a positive maximum, so a console too short to scroll never counts as showing its end.
    return bar->maximum() > 0 && bar->value() == bar->maximum();
}

TEST(ConsoleView, ShowsTheLinesVerbatimInAFixedHeight)
{
    const QStringList lines{QStringLiteral("<b>not bold</b> & more"), QString(), QStringLiteral("\tindented")};
    ConsoleView console(lines, 140);
    console.resize(400, 300);
    console.show();
    settle();
    // Markup, an empty line and a tab come back unchanged, joined by line feeds, and the height
    // stays at the 140 passed in.
    EXPECT_EQ(console.text(), lines.join(u'\n'));
    EXPECT_EQ(console.height(), 140);
    EXPECT_TRUE(console.textView()->isReadOnly());
    EXPECT_TRUE(console.textView()->textInteractionFlags() & Qt::TextSelectableByMouse);
    saveScreenshot(console, QStringLiteral("console-short"));
}

TEST(ConsoleView, DrawsADarkPanelWhateverTheWindowScheme)
{
    ConsoleView console({QStringLiteral("output")}, 120);
    console.resize(300, 120);
    const QImage image = console.grab().toImage();
    // Away from the text and the border.
    const QColor inside = image.pixelColor(image.width() / 2, image.height() - 12);
    EXPECT_NEAR(inside.redF(), 0.08, 0.02);
    EXPECT_NEAR(inside.greenF(), 0.08, 0.02);
    EXPECT_EQ(console.textView()->palette().color(QPalette::Text), ConsoleView::foreground());
}

TEST(ConsoleView, KeepsTheNewestLineInView)
{
    ConsoleView console(numberedLines(200), 140);
    console.resize(400, 140);
    console.show();
    settle();
    EXPECT_TRUE(showsTheEnd(console)) << "a long output opens at its end";
    saveScreenshot(console, QStringLiteral("console-long"));

    // Scrolls to the top as a reader might, so the next check shows that new lines bring the view
    // back to the end.
    console.textView()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(console.textView()->verticalScrollBar()->value(), 0);
    console.setLines(numberedLines(201));
    settle();
    EXPECT_TRUE(showsTheEnd(console)) << "new lines bring the end back";

    // The run keeps the last lines only: the count stays, the lines move on.
    QStringList shifted = numberedLines(202);
    shifted.removeFirst();
    console.textView()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    console.setLines(shifted);
    settle();
    EXPECT_TRUE(showsTheEnd(console));
    EXPECT_TRUE(console.text().endsWith(QStringLiteral("==> line 202")));
}

TEST(ConsoleView, FindsTheLinesLeftOutAtTheTop)
{
    // Every row expects the fewest k for which before, less its first k lines, is a prefix of
    // after, or all of before if there is none. In "a line changed", k of 0 to 3 all fail (c
    // against x first), so 4. In "repeated lines moving on", k of 2 leaves x y, a prefix of x y z.
    const QStringList abcd{"a", "b", "c", "d"};
    const struct {
        const char* name;
        QStringList before;
        QStringList after;
        qsizetype dropped;
    } rows[] = {
        {"the same", abcd, abcd, 0},
        {"lines added", abcd, {"a", "b", "c", "d", "e", "f"}, 0},
        {"moved on by two", abcd, {"c", "d", "e", "f"}, 2},
        {"moved on, none added", abcd, {"c", "d"}, 2},
        {"moved past every line", abcd, {"e", "f"}, 4},
        {"from nothing", {}, {"a"}, 0},
        {"to nothing", abcd, {}, 4},
        {"a line changed", abcd, {"a", "b", "x", "d", "e"}, 4},
        {"lines taken from the end", abcd, {"a", "b"}, 4},
        {"other lines", abcd, {"x", "y", "z", "w", "v"}, 4},
        {"repeated lines: the fewest dropped", {"x", "x", "x"}, {"x", "x", "x", "y"}, 0},
        {"repeated lines moving on", {"x", "y", "x", "y"}, {"x", "y", "z"}, 2},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ConsoleView::droppedLines(row.before, row.after), row.dropped) << row.name;
}

// Each block of the text as shown, with its line spacing.
QStringList blocksWithSpacing(const ConsoleView& console)
{
    QStringList blocks;
    // Includes each block's line height, so the console and a fresh one must match in block
    // formatting, not only in text.
    for (QTextBlock block = console.textView()->document()->firstBlock(); block.isValid(); block = block.next())
        blocks.append(QStringLiteral("%1 [%2]").arg(block.text()).arg(block.blockFormat().lineHeight()));
    return blocks;
}

// A console that follows moving output shows, after every change, exactly
// what a console made afresh with those lines shows.
TEST(ConsoleView, FollowingOutputShowsWhatAFreshConsoleShows)
{
    const struct {
        const char* name;
        QList<QStringList> steps;
    } rows[] = {
        {"lines arriving", {{"one"}, {"one", "two"}, {"one", "two", "three", "four"}}},
        {"a full console moving on",
         {{"1", "2", "3", "4"}, {"2", "3", "4", "5"}, {"5", "6", "7", "8"}, {"6", "7", "8", "9"}, {"9"}}},
        {"lines dropped only", {{"1", "2", "3", "4"}, {"3", "4"}}},
        {"empty and markup-like lines", {{"<b>", ""}, {"", "", "&amp;"}, {"&amp;", "", " "}}},
        {"carriage returns", {{"50%\r", "a\rb"}, {"a\rb", "60%\r\n", "c"}, {"c", "d\r"}, {"d\r", "e"}, {"e", "f"}}},
        {"carriage returns kept or dropped",
         {{"x", "a\rb", "y"}, {"a\rb", "y", "z"}, {"p\r\nq", "r"}, {"r", "s"}, {"s", "t\r\n"}, {"t\r\n", "u"}}},
        {"line feeds inside lines", {{"a\nb", "c"}, {"c", "d\ne"}, {"d\ne", "f"}}},
        {"other output", {{"1", "2", "3"}, {"x", "2", "3"}, {"x", "y"}}},
        {"a return ending the last line, then more",
         {{"a", "b\r"}, {"a", "b\r", "c"}, {"b\r", "c", "d\r"}, {"d\r", "e\r", "f"}}},
        {"returns and feeds together",
         {{"\r", "\r\n"}, {"\r\n", "\r\r", "\n\r"}, {"\n\r", "\r\r\n", ""}, {"", "\r\n\r"}}},
        {"progress drawn over itself",
         {{"\r 10%\r 20%\r 30%"}, {"\r 10%\r 20%\r 30%", "\r 40%\r 50%\r"}, {"\r 40%\r 50%\r", "done"}}},
        {"a flood past what the panel holds",
         {floodOfLines(0, 30), floodOfLines(5, 35), floodOfLines(6, 36), floodOfLines(40, 80), floodOfLines(79, 82),
          floodOfLines(81, 82) + QStringList{QStringLiteral("short")}}},
        {"other block breaks", {{"a\u2029b", "c"}, {"c", "\u2029"}, {"\u2029", "d\u2028e"}}},
        {"a stretch longer than a block",
         {{"x", QString(ConsoleView::longestBlock + 1, u'a')},
          {QString(ConsoleView::longestBlock + 1, u'a'), QString(2 * ConsoleView::longestBlock + 5, u'b') + "\r"},
          {QString(2 * ConsoleView::longestBlock + 5, u'b') + "\r", "c"},
          {"c", QString(ConsoleView::longestBlock, u'd') + "\r\n" + QString(ConsoleView::longestBlock, u'e')}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts empty and takes every step through setLines on the same console, so each step
        // exercises the update from the step before.
        ConsoleView console({}, 140);
        console.resize(400, 140);
        console.show();
        for (const QStringList& lines : row.steps) {
            console.setLines(lines);
            // Built from the same lines at each step; what it shows is what the updated console
            // must show.
            const ConsoleView fresh(lines, 140);
            EXPECT_EQ(console.lines(), lines);
            EXPECT_EQ(console.text(), fresh.text()) << lines.join(u'|').toStdString();
            EXPECT_EQ(blocksWithSpacing(console), blocksWithSpacing(fresh)) << lines.join(u'|').toStdString();
            // The text breaks where the document itself breaks the lines,
            // and nowhere else: cut stretches read whole.
            QTextDocument plain;
            // Carriage returns, U+2028 and U+2029 break wherever QTextDocument breaks them, and
            // text() must agree.
            plain.setPlainText(lines.join(u'\n'));
            EXPECT_EQ(console.text(), plain.toPlainText()) << lines.join(u'|').toStdString();
            // Block counts can only match when no line goes past longestBlock; longer lines are
            // cut into extra blocks in the console.
            if (std::all_of(lines.cbegin(), lines.cend(),
                            [](const QString& line) { return line.size() <= ConsoleView::longestBlock; })) {
                EXPECT_EQ(console.textView()->document()->blockCount(), plain.blockCount());
            }
        }
        settle();
        // After the last step and settle(), the view sits at the bottom, with the newest line
        // visible.
        EXPECT_TRUE(console.textView()->verticalScrollBar()->value()
                    == console.textView()->verticalScrollBar()->maximum());
    }
}

// A full console of long lines takes new output by changing only its two
// ends, and keeps nothing of what scrolled away.
TEST(ConsoleView, NewOutputChangesOnlyTheLinesThatLeftAndArrived)
{
    // Lines of 10,000 characters, long enough that each is cut into pieces.
    const auto longLine = [](int number) { return QStringLiteral("%1 ").arg(number).leftJustified(10000, u'#'); };
    QStringList lines;
    for (int number = 0; number < 500; ++number)
        lines.append(longLine(number));
    ConsoleView console(lines, 200);
    console.resize(600, 200);
    console.show();
    settle();
    QTextDocument& document = *console.textView()->document();

    for (int round = 0; round < 3; ++round) {
        // Each round drops the first ten lines and appends ten new ones, numbered from 500 + 10 ×
        // round, so the count stays at 500.
        QStringList moved = lines.mid(10);
        for (int added = 0; added < 10; ++added)
            moved.append(longLine(500 + round * 10 + added));
        QList<QList<int>> changes;
        // Records each edit as position, characters removed and characters added.
        const QMetaObject::Connection watch = QObject::connect(
            &document, &QTextDocument::contentsChange,
            [&changes](int from, int removed, int added) { changes.append({from, removed, added}); });
        console.setLines(moved);
        // Disconnected before changes goes out of scope at the end of the round, so later edits
        // cannot reach a list that no longer exists.
        QObject::disconnect(watch);

        int removed = 0;
        int added = 0;
        for (const QList<int>& change : changes) {
            removed += change[1];
            added += change[2];
        }
        // Each line: its pieces and the breaks after them.
        const int shownLength = 10000 + int(10000 / ConsoleView::longestBlock);
        // The total removed and added must each be exactly ten lines' worth, so nothing between
        // the two ends is rewritten.
        EXPECT_EQ(removed, 10 * shownLength) << "round " << round;
        EXPECT_EQ(added, 10 * shownLength) << "round " << round;
        EXPECT_EQ(console.text(), moved.join(u'\n'));
        lines = moved;
    }
    // No undo steps, so the document keeps no copy of text that scrolled away.
    EXPECT_EQ(document.availableUndoSteps(), 0);
    settle();
    const QScrollBar* bar = console.textView()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum()) << "the newest line stays in view";
    saveScreenshot(console, QStringLiteral("console-long-lines"));
}

// The blocks laid out so far, from the block numbered `first` on.
int laidOutBlocks(const ConsoleView& console, int first = 0)
{
    // A block counts only if it has a layout with at least one line, which is what laying out
    // produces.
    int laidOut = 0;
    for (QTextBlock block = console.textView()->document()->findBlockByNumber(first); block.isValid();
         block = block.next()) {
        if (block.layout() && block.layout()->lineCount() > 0)
            ++laidOut;
    }
    return laidOut;
}

// The characters of the blocks laid out so far, from the block numbered
// `first` on.
qsizetype laidOutCharacters(const ConsoleView& console, int first = 0)
{
    qsizetype laidOut = 0;
    for (QTextBlock block = console.textView()->document()->findBlockByNumber(first); block.isValid();
         block = block.next()) {
        if (block.layout() && block.layout()->lineCount() > 0)
            laidOut += block.length();
    }
    return laidOut;
}

// However much arrives, the panel lays out only the blocks it shows: a full console of long lines moving on by 300 lines, a console
// made afresh with them, and one line of a million characters, shown as
// pieces of the longest block and read in full.
TEST(ConsoleView, LaysOutOnlyWhatItShowsWhateverArrives)
{
    const auto longLine = [](int number) { return QStringLiteral("%1 ").arg(number).leftJustified(10000, u'#'); };
    QStringList lines;
    for (int number = 0; number < 500; ++number)
        lines.append(longLine(number));
    ConsoleView console(lines, 200);
    console.resize(600, 200);
    console.show();
    settle();
    // The lines that the panel shows, each block counted as a line until it
    // is laid out, and a few more.
    const int nearTheEnd = console.height() / console.textView()->fontMetrics().lineSpacing() + 4;
    EXPECT_LE(laidOutBlocks(console), nearTheEnd);
    // And the characters of a few pieces at the end, not of whole long
    // lines: a bound in panels full of text.
    const QFontMetrics metrics = console.textView()->fontMetrics();
    // Characters across times lines down. With an 8-pixel average width that is 75 × 12 = 900 in a
    // 600 by 200 panel, so the bound would be 18,000 characters, far less than one
    // 10,000-character line per visible row over many rows.
    const qsizetype panelful = (console.width() / metrics.averageCharWidth()) * (console.height() / metrics.lineSpacing());
    const qsizetype fewCharacters = 20 * panelful;
    EXPECT_LE(laidOutCharacters(console), fewCharacters);

    QStringList moved = lines.mid(300);
    for (int number = 500; number < 800; ++number)
        moved.append(longLine(number));
    console.setLines(moved);
    settle();
    EXPECT_EQ(console.text(), moved.join(u'\n'));
    EXPECT_LE(laidOutBlocks(console), nearTheEnd) << "moving on by 300 lines";
    EXPECT_LE(laidOutCharacters(console), fewCharacters) << "moving on by 300 lines";
    EXPECT_TRUE(showsTheEnd(console));

    QStringList other;
    for (int number = 1000; number < 1500; ++number)
        other.append(longLine(number));
    console.setLines(other);
    settle();
    EXPECT_EQ(console.text(), other.join(u'\n'));
    EXPECT_LE(laidOutBlocks(console), nearTheEnd) << "every line new";
    EXPECT_LE(laidOutCharacters(console), fewCharacters) << "every line new";
    EXPECT_TRUE(showsTheEnd(console));

    // One line of 1,000,004 characters, ending in " end" so the last block can be checked.
    const QString huge = QStringLiteral("start ").leftJustified(1000000, u'x') + QStringLiteral(" end");
    console.setLines({QStringLiteral("before"), huge});
    settle();
    EXPECT_LE(laidOutBlocks(console), nearTheEnd) << "a line of a million characters";
    EXPECT_LE(laidOutCharacters(console), fewCharacters) << "a line of a million characters";
    EXPECT_TRUE(showsTheEnd(console));
    const QTextDocument& document = *console.textView()->document();
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
        ASSERT_LE(block.length() - 1, ConsoleView::longestBlock);
    EXPECT_TRUE(document.lastBlock().text().endsWith(QStringLiteral(" end")));
    QString read = console.text();
    // The only real line feed is the one between the two lines; the cut pieces are joined back
    // with no breaks.
    EXPECT_EQ(read.remove(u'\n'), QStringLiteral("before") + huge);
    saveScreenshot(console, QStringLiteral("console-huge-line"));
}

// A stretch is cut between characters, never between the two halves of one.
TEST(ConsoleView, CutsLongStretchesBetweenCharacters)
{
    // One character that takes two UTF-16 code units, a high and a low surrogate.
    const QString face = QStringLiteral("\U0001F600");
    const struct {
        const char* name;
        QString line;
    } rows[] = {
        {"a pair across the cut", QString(ConsoleView::longestBlock - 1, u'a') + face + QStringLiteral("b")},
        {"pairs only", face.repeated(ConsoleView::longestBlock)},
        {"a pair right after the cut", QString(ConsoleView::longestBlock, u'a') + face},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ConsoleView console({row.line}, 140);
        const QTextDocument& document = *console.textView()->document();
        // Every row is longer than longestBlock code units, so each must be cut at least once.
        EXPECT_GT(document.blockCount(), 1);
        for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
            const QString text = block.text();
            ASSERT_FALSE(text.isEmpty());
            // No block ends with the first half of a pair or starts with the second half, so no
            // pair is split across a cut.
            EXPECT_FALSE(text.back().isHighSurrogate());
            EXPECT_FALSE(text.front().isLowSurrogate());
        }
        QString read = console.text();
        // With the line feeds removed, the pieces join back to the exact line, both halves of
        // every pair in place.
        EXPECT_EQ(read.remove(u'\n'), row.line);
    }
}

// A flood of long lines costs the panel no more than the newest lines it
// holds; short output is held whole.
TEST(ConsoleView, HoldsTheNewestLinesOfAFlood)
{
    const auto held = [](const ConsoleView& console) {
        const QTextDocument& document = *console.textView()->document();
        // characterCount counts what the document holds, not what text() reads back.
        return qsizetype(document.characterCount());
    };
    const QStringList flood = floodOfLines(0, 500);
    ConsoleView console(flood, 140);
    // Within one flood line (20,000 characters) of heldCharacters either way, since whole lines
    // are kept.
    EXPECT_LE(held(console), ConsoleView::heldCharacters + 20000);
    EXPECT_GE(held(console), ConsoleView::heldCharacters - 20000);
    const QTextDocument& document = *console.textView()->document();
    // The held part begins at the start of a whole late line, not partway into one.
    EXPECT_TRUE(document.firstBlock().text().startsWith(QStringLiteral("49"))) << "the newest lines, whole";
    EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("\n499 ")));
    // One character shorter for each line ending in a return: numbers 0, 3, …, 498, which is 500 /
    // 3 + 1 = 167. Every other line reads in full, though the document holds only the newest.
    EXPECT_EQ(console.text().size(), flood.join(u'\n').size() - 500 / 3 - 1) << "every line still reads";

    // Moving on by 100 flood lines keeps the held size within the same bound.
    console.setLines(floodOfLines(100, 600));
    EXPECT_LE(held(console), ConsoleView::heldCharacters + 20000);

    const QStringList lines = numberedLines(500);
    console.setLines(lines);
    // 500 short lines fit, so the document holds them all and shows them verbatim.
    EXPECT_EQ(console.textView()->toPlainText(), lines.join(u'\n'));
}

// Long lines show in pieces but read and copy as the tool wrote them,
// whole or in part, with the real breaks kept.
TEST(ConsoleView, ReadsAndCopiesCutLinesWhole)
{
    const qsizetype piece = ConsoleView::longestBlock;
    const QString face = QStringLiteral("\U0001F600");
    const struct {
        const char* name;
        QStringList lines;
    } rows[] = {
        {"a line of one piece", {QString(piece, u'a'), QStringLiteral("b")}},
        {"one character past a piece", {QString(piece + 1, u'a'), QStringLiteral("b")}},
        {"many pieces", {QStringLiteral("x"), QString(10 * piece + 7, u'a')}},
        {"a pair across a cut", {QString(piece - 1, u'a') + face + QString(piece, u'b')}},
        {"a real break between cut stretches",
         {QString(piece + 3, u'a') + QStringLiteral("\r\n") + QString(2 * piece, u'b'), QStringLiteral("c")}},
        {"a return after a cut stretch, then a line", {QString(2 * piece + 1, u'a') + QStringLiteral("\r"), QStringLiteral("b")}},
        {"a stretch cut right after a break", {QStringLiteral("a\n") + QString(piece + 1, u'b')}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ConsoleView console(row.lines, 140);
        QTextDocument plain;
        plain.setPlainText(row.lines.join(u'\n'));
        // text() must match what QTextDocument makes of the joined lines, so cuts never show and
        // real breaks, such as \r\n, stay where they are.
        EXPECT_EQ(console.text(), plain.toPlainText());

        QPlainTextEdit& text = *console.textView();
        text.selectAll();
        text.copy();
        // Copying everything gives the same text as reading it, with pieces joined and no cut
        // breaks.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), plain.toPlainText()) << "all of it";
    }

    // A part from inside one piece to inside another, two cuts on.
    const QString line = QStringLiteral("start ").leftJustified(5 * piece, u'=') + QStringLiteral(" end");
    ConsoleView console({line}, 140);
    // Turns an index in the line into a document position by adding one break for each full piece
    // before it; index piece + 3 maps to piece + 4.
    const auto shownAt = [piece](qsizetype index) { return int(index + index / piece); };
    QTextCursor part(console.textView()->document());
    part.setPosition(shownAt(piece / 2));
    // The selection runs from the middle of the first piece to the middle of the third, crossing
    // two cuts.
    part.setPosition(shownAt(2 * piece + piece / 2), QTextCursor::KeepAnchor);
    console.textView()->setTextCursor(part);
    console.textView()->copy();
    // The copied part is the 2 × piece characters of the line with both cut breaks left out.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line.mid(piece / 2, 2 * piece));
}

} // namespace
