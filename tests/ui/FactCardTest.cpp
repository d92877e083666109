/*
 * Tests factColumns, which deals a list of fact cards into a left and a right column of about
 * equal height, and FactCardColumns, which lays those two columns out as widgets. A card weighs
 * its fact count plus two, the same weight the many-cards test sums. card builds a section titled
 * "Card N" with facts labelled from 0, and positions reads N back out of each title, so a column
 * can be compared as a plain list of indices.
 */
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/items/FactCard.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A card named by its position, with `facts` facts.
AppDetails::Section card(int position, int facts)
{
    AppDetails::Section section{QStringLiteral("Card %1").arg(position), {}};
    for (int i = 0; i < facts; ++i)
        section.facts.append({QStringLiteral("Label %1").arg(i), QStringLiteral("Value %1").arg(i)});
    return section;
}

// The positions of the cards in a column.
QList<int> positions(const QList<AppDetails::Section>& column)
{
    QList<int> result;
    for (const AppDetails::Section& section : column)
        result.append(section.title.mid(5).toInt());
    return result;
}

TEST(FactColumns, SplitsIntoColumnsOfAboutEqualHeight)
{
    // Weights are facts plus two: {5, 1, 1} weighs 7, 3, 3, so the first card alone (7) against
    // the other two (6) is the closest split; {1, 1, 1} weighs 3 each, several splits differ by 3,
    // and the row pins which of them is kept.
    const struct {
        const char* name;
        QList<int> facts; // per card
        QList<int> left;
        QList<int> right;
    } rows[] = {
        {"no cards", {}, {}, {}},
        {"one card stands alone on the left", {3}, {0}, {}},
        {"two cards: one per column", {1, 9}, {0}, {1}},
        {"a heavy first card alone", {5, 1, 1}, {0}, {1, 2}},
        {"four equal cards: first and fourth left", {2, 2, 2, 2}, {0, 3}, {1, 2}},
        {"equal scores keep the smallest mask", {1, 1, 1}, {0, 2}, {1}},
        {"an empty card weighs two", {0, 0}, {0}, {1}},
    };
    for (const auto& row : rows) {
        QList<AppDetails::Section> cards;
        for (int i = 0; i < row.facts.size(); ++i)
            cards.append(card(i, row.facts[i]));
        const FactColumns columns = factColumns(cards);
        EXPECT_EQ(positions(columns.left), row.left) << row.name;
        EXPECT_EQ(positions(columns.right), row.right) << row.name;
    }
}

TEST(FactColumns, ManyCardsAreDealtWithoutTryingEverySplit)
{
    // Exhaustively, 40 cards would take 2^39 tries.
    QList<AppDetails::Section> cards;
    for (int i = 0; i < 40; ++i)
        cards.append(card(i, i % 3));
    // However the 40 cards are dealt, each lands in exactly one column, card 0 stays on the left,
    // and the two totals differ by at most 4, the weight of two empty cards.
    const FactColumns dealt = factColumns(cards);
    EXPECT_EQ(dealt.left.size() + dealt.right.size(), 40);
    EXPECT_EQ(positions(dealt.left).first(), 0);
    const auto total = [](const QList<AppDetails::Section>& column) {
        qsizetype sum = 0;
        for (const AppDetails::Section& section : column)
            sum += section.facts.size() + 2;
        return sum;
    };
    EXPECT_LE(std::abs(total(dealt.left) - total(dealt.right)), 4);

    // At singleColumnCount cards the split is dropped and every card goes in the left column.
    QList<AppDetails::Section> many;
    for (int i = 0; i < FactColumns::singleColumnCount; ++i)
        many.append(card(i, 1));
    const FactColumns single = factColumns(many);
    EXPECT_EQ(single.left.size(), FactColumns::singleColumnCount);
    EXPECT_TRUE(single.right.isEmpty());
}

TEST(FactColumns, CardsShowTheirFactsAsTheyAre)
{
    const AppDetails::Section section{QStringLiteral("<b>Overview</b>"),
                                      {{QStringLiteral("Version"), QStringLiteral("1.2 & up")},
                                       {QStringLiteral("Path"), QStringLiteral("/opt/homebrew/Caskroom/a-very-long-"
                                                                              "name/with/many/folders/inside/it")}}};
    // The second card has no facts, so it shows only its title and must land in the right column.
    FactCardColumns columns({section, card(1, 0)});
    columns.resize(600, columns.sizeHint().height());
    columns.show();
    settle();
    const QList<FactCard*> cards = columns.findChildren<FactCard*>();
    ASSERT_EQ(cards.size(), 2);
    const QList<QLabel*> values = cards[0]->findChildren<QLabel*>(QStringLiteral("factValue"));
    ASSERT_EQ(values.size(), 2);
    // The value keeps its ampersand as text and is wrapped in first-strong isolate and
    // pop-directional isolate marks, so its direction doesn't run into the label beside it.
    EXPECT_EQ(values[0]->text(), QStringLiteral("\u20681.2 & up\u2069"));
    EXPECT_EQ(values[0]->textFormat(), Qt::PlainText);
    EXPECT_TRUE(values[1]->wordWrap()) << "values wrap rather than being cut";
    // Both columns equally wide; the second card's column on the right.
    EXPECT_NEAR(cards[0]->width(), cards[1]->width(), 1);
    // geometry().right() is the last pixel column of the first card, so the second card must start
    // past it.
    EXPECT_GT(cards[1]->x(), cards[0]->geometry().right());
    EXPECT_TRUE(cards[1]->findChildren<QLabel*>(QStringLiteral("factValue")).isEmpty()) << "a card without facts";
    saveScreenshot(columns, QStringLiteral("fact-cards"));
}

} // namespace
