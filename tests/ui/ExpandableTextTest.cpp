/*
 * Tests ExpandableText: which texts count as long, how a long text first shows its opening lines
 * cut with an ellipsis and a More button that swaps to the whole text and back, how a short text
 * shows whole as plain text with no button, and how firstLines counts wrapped lines toward the
 * cut. textOf builds texts with an exact count of characters and line breaks so that each row sits
 * just on one side of a limit.
 */
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/items/ExpandableText.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// `characters` user-perceived characters holding `breaks` line breaks.
QString textOf(int characters, int breaks, const QString& lineBreak = QStringLiteral("\n"))
{
    QString text;
    for (int i = 0; i < breaks; ++i)
        text += QStringLiteral("x") + lineBreak;
    // Each line break counts as one character however many code units it takes, and the "x" before
    // it counts too; for textOf(40, 5, "\r\n") the five "x\r\n" give 15 code units that count as
    // 10, so 30 'a's follow.
    while (text.size() - breaks * (lineBreak.size() - 1) < characters)
        text += u'a';
    return text;
}

TEST(ExpandableText, LongTextsOfferMore)
{
    const QString combining = QStringLiteral("e\u0301"); // one character, two code units
    // By these rows a text turns long past 400 characters or past 5 line breaks, counted as
    // user-perceived characters, so the 400 accented pairs count as 400 and stay short.
    const struct {
        const char* name;
        QString text;
        bool isLong;
    } rows[] = {
        {"400 characters, 5 line breaks", textOf(400, 5), false},
        {"401 characters", textOf(401, 0), true},
        {"6 line breaks", textOf(20, 6), true},
        {"5 carriage return and line feed pairs count 5 times", textOf(40, 5, QStringLiteral("\r\n")), false},
        {"6 of them count 6 times", textOf(40, 6, QStringLiteral("\r\n")), true},
        {"other line breaks count", QStringLiteral("a\u2028b\u2029c\u0085d\re\x0B" "f\x0C" "g"), true},
        {"400 accented characters of 800 code units", combining.repeated(400), false},
        {"401 of them", combining.repeated(401), true},
        {"an empty text", QString(), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ExpandableText::isLong(row.text), row.isLong) << row.name;
}

TEST(ExpandableText, MoreShowsTheWholeTextAndLessCutsItAgain)
{
    QString text;
    for (int i = 1; i <= 12; ++i)
        text += QStringLiteral("Line %1 of the description\n").arg(i);
    text.chop(1);
    ExpandableText view(QStringLiteral("About"), text);
    view.resize(500, 400);
    view.show();
    settle();
    QPushButton* toggle = view.toggleButton();
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), QStringLiteral("More"));
    // Collapsed, the view keeps collapsedLines lines, which is one fewer line feed than that, and
    // ends the cut with an ellipsis.
    EXPECT_EQ(view.shownText().count(u'\n'), ExpandableText::collapsedLines - 1);
    EXPECT_TRUE(view.shownText().startsWith(QStringLiteral("Line 1 of")));
    EXPECT_TRUE(view.shownText().endsWith(QChar(0x2026)));
    saveScreenshot(view, QStringLiteral("expandable-text-collapsed"));

    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral("Less"));
    EXPECT_EQ(view.shownText(), text);
    saveScreenshot(view, QStringLiteral("expandable-text-expanded"));

    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral("More"));
    EXPECT_NE(view.shownText(), text);
}

TEST(ExpandableText, ShortTextsShowWholeWithoutAButton)
{
    // Six lines hold five line breaks, within the limit; the markup must come through as written
    // rather than as bold text.
    const QString text = QStringLiteral("Five lines\n<b>two</b>\nthree\nfour\nfive\nsix");
    ExpandableText view(QStringLiteral("What's New"), text);
    view.resize(400, 300);
    view.show();
    settle();
    EXPECT_EQ(view.toggleButton(), nullptr);
    EXPECT_EQ(view.shownText(), text);
    auto* body = view.findChild<QLabel*>(QStringLiteral("expandableTextBody"));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->textFormat(), Qt::PlainText);
}

TEST(ExpandableText, WrappedLinesCountTowardsTheCut)
{
    const QString words = QStringLiteral("word ").repeated(200);
    const QFont font;
    // At width 200 with the default font, 200 repetitions of "word " wrap past 6 lines, so the
    // text is cut although it holds no line feed at all.
    const QString first = ExpandableText::firstLines(words, font, 200, 6);
    EXPECT_LT(first.size(), words.size());
    EXPECT_TRUE(first.endsWith(QChar(0x2026)));
    EXPECT_EQ(ExpandableText::firstLines(QStringLiteral("short"), font, 200, 6), QStringLiteral("short"));
}

} // namespace
