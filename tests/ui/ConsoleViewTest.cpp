#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/ConsoleView.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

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

} // namespace
