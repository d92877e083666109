/*
 * Splits sections of facts into two columns of about equal weight and draws each section as a
 * card. factColumns chooses the split. From singleColumnCount cards on, every card goes left. Up
 * to exhaustiveLimit cards, bestMask tries every split. Between those counts, cards are dealt
 * greedily. FactCardColumns keeps the chosen split and stacks one FactCard per section in each
 * column. Each FactCard lays its title over a grid of label and value rows and paints its own
 * rounded background.
 */
#include "ui/items/FactCard.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <limits>

namespace tolva {
namespace {

constexpr int cornerRadius = style::points(12);
constexpr int inset = style::points(16);
constexpr int cardSpacing = style::points(16);

// The title and the padding count as two facts, so a card with 3 facts weighs 5.
qint64 weight(const AppDetails::Section& card)
{
    return card.facts.size() + 2;
}

// The best split by trying every one with the first card on the left: bit
// j of the mask set puts card j on the right.
quint64 bestMask(const QList<qint64>& weights)
{
    const int n = int(weights.size());
    quint64 best = 0;
    qint64 bestLarger = std::numeric_limits<qint64>::max();
    qint64 bestDifference = std::numeric_limits<qint64>::max();
    // The shift needs n below 64; factColumns calls this only with n up to exhaustiveLimit.
    const quint64 end = quint64(1) << n;
    // Stepping by 2 keeps bit 0 clear, so card 0 stays left and each split is tried once, not also
    // as its mirror. For weights 5, 3, 4: mask 0 gives 12/0, 2 gives 9/3, 4 gives 8/4, and 6 gives
    // 5/7. Mask 6 has the smallest taller column, 7, so it wins.
    for (quint64 mask = 0; mask < end; mask += 2) {
        qint64 left = 0;
        qint64 right = 0;
        for (int j = 0; j < n; ++j)
            ((mask >> j) & 1 ? right : left) += weights[j];
        const qint64 larger = std::max(left, right);
        const qint64 difference = std::abs(left - right);
        // Strict comparisons keep the first split found when two tie on both measures.
        if (larger < bestLarger || (larger == bestLarger && difference < bestDifference)) {
            best = mask;
            bestLarger = larger;
            bestDifference = difference;
        }
    }
    return best;
}

} // namespace

FactColumns factColumns(const QList<AppDetails::Section>& cards)
{
    FactColumns columns;
    const qsizetype n = cards.size();
    // Past this count no split is made at all.
    if (n >= FactColumns::singleColumnCount) {
        columns.left = cards;
        return columns;
    }
    QList<qint64> weights;
    for (const AppDetails::Section& card : cards)
        weights.append(weight(card));

    // The search tries 2^(n-1) masks, at most 2^19 at 20 cards, and sums n weights for each.
    if (n <= FactColumns::exhaustiveLimit) {
        const quint64 mask = bestMask(weights);
        for (qsizetype j = 0; j < n; ++j)
            ((mask >> j) & 1 ? columns.right : columns.left).append(cards[j]);
        return columns;
    }
    // Trying all 2^(n-1) splits would stall the window; dealing is close.
    qint64 left = 0;
    qint64 right = 0;
    for (qsizetype j = 0; j < n; ++j) {
        // Card 0 always goes left; after it, a card goes to the left column when that column is
        // not heavier, so ties go left. For weights 5, 3, 4: left 5, then right 3, then right 7.
        if (j == 0 || left <= right) {
            columns.left.append(cards[j]);
            left += weights[j];
        } else {
            columns.right.append(cards[j]);
            right += weights[j];
        }
    }
    return columns;
}

FactCard::FactCard(AppDetails::Section section, QWidget* parent)
    : QWidget(parent)
    , m_section(std::move(section))
{
    setObjectName(QStringLiteral("factCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(style::points(12));

    QLabel* title = plainText::label(plainText::forLine(m_section.title), this);
    title->setObjectName(QStringLiteral("factCardTitle"));
    title->setFont(style::font(style::TextStyle::headline));
    title->setWordWrap(true);
    layout->addWidget(title);

    if (!m_section.facts.isEmpty()) {
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(style::points(16));
        grid->setVerticalSpacing(style::points(8));
        // The value column takes all spare width; the labels keep their natural width.
        grid->setColumnStretch(1, 1);
        const QFont callout = style::font(style::TextStyle::callout);
        int row = 0;
        for (const AppDetails::Fact& fact : m_section.facts) {
            QLabel* label = plainText::label(plainText::forLine(fact.label), this);
            label->setObjectName(QStringLiteral("factLabel"));
            label->setFont(callout);
            style::setTextColor(*label, style::SystemColor::secondary);
            QLabel* value = plainText::label(plainText::forLines(fact.value), this);
            value->setObjectName(QStringLiteral("factValue"));
            value->setFont(callout);
            value->setWordWrap(true);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            // An ignored width with height-for-width lets a long value wrap inside the column
            // instead of widening the card.
            QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            policy.setHeightForWidth(true);
            value->setSizePolicy(policy);
            grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
            grid->addWidget(value, row, 1, Qt::AlignTop);
            ++row;
        }
        layout->addLayout(grid);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void FactCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // Only the rounded fill is painted here; the child labels draw over it.
    painter.fillPath(shape, style::fill(4, palette()));
}

FactCardColumns::FactCardColumns(const QList<AppDetails::Section>& cards, QWidget* parent)
    : QWidget(parent)
    , m_columns(factColumns(cards))
{
    setObjectName(QStringLiteral("factCardColumns"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(cardSpacing);
    // Left column first, then right; each stack ends in a stretch, so its cards sit at the top.
    for (const QList<AppDetails::Section>* column : {&m_columns.left, &m_columns.right}) {
        auto* stack = new QVBoxLayout;
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(cardSpacing);
        for (const AppDetails::Section& card : *column)
            stack->addWidget(new FactCard(card, this));
        stack->addStretch(1);
        // Both columns equally wide, also when one is empty.
        row->addLayout(stack, 1);
    }
}

} // namespace tolva
