#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/ConsoleView.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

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

bool showsTheEnd(const ConsoleView& console)
{
    const QScrollBar* bar = console.textView()->verticalScrollBar();
    return bar->maximum() > 0 && bar->value() == bar->maximum();
}

TEST(ConsoleView, ShowsTheLinesVerbatimInAFixedHeight)
{
    const QStringList lines{QStringLiteral("<b>not bold</b> & more"), QString(), QStringLiteral("\tindented")};
    ConsoleView console(lines, 140);
    console.resize(400, 300);
    console.show();
    settle();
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
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ConsoleView console({}, 140);
        console.resize(400, 140);
        console.show();
        for (const QStringList& lines : row.steps) {
            console.setLines(lines);
            const ConsoleView fresh(lines, 140);
            EXPECT_EQ(console.lines(), lines);
            EXPECT_EQ(console.text(), fresh.text()) << lines.join(u'|').toStdString();
            EXPECT_EQ(blocksWithSpacing(console), blocksWithSpacing(fresh)) << lines.join(u'|').toStdString();
        }
        settle();
        EXPECT_TRUE(console.textView()->verticalScrollBar()->value()
                    == console.textView()->verticalScrollBar()->maximum());
    }
}

// A full console of long lines takes new output by changing only its two
// ends, and keeps nothing of what scrolled away.
TEST(ConsoleView, NewOutputChangesOnlyTheLinesThatLeftAndArrived)
{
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
        QStringList moved = lines.mid(10);
        for (int added = 0; added < 10; ++added)
            moved.append(longLine(500 + round * 10 + added));
        QList<QList<int>> changes;
        const QMetaObject::Connection watch = QObject::connect(
            &document, &QTextDocument::contentsChange,
            [&changes](int from, int removed, int added) { changes.append({from, removed, added}); });
        console.setLines(moved);
        QObject::disconnect(watch);

        int removed = 0;
        int added = 0;
        for (const QList<int>& change : changes) {
            removed += change[1];
            added += change[2];
        }
        EXPECT_EQ(removed, 10 * 10001) << "round " << round;
        EXPECT_EQ(added, 10 * 10001) << "round " << round;
        EXPECT_EQ(console.text(), moved.join(u'\n'));
        lines = moved;
    }
    EXPECT_EQ(document.availableUndoSteps(), 0);
    settle();
    const QScrollBar* bar = console.textView()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum()) << "the newest line stays in view";
    saveScreenshot(console, QStringLiteral("console-long-lines"));
}

} // namespace
