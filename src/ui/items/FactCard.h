#pragma once

#include "catalog/AppDetails.h"

#include <QList>
#include <QWidget>

namespace tolva {

// One card of facts in the app preview: the section's title over a grid of
// labels and values, on a faint rounded panel. Values wrap onto as many
// lines as they need and can be selected; everything is shown as it is.
class FactCard : public QWidget {
    Q_OBJECT
public:
    explicit FactCard(AppDetails::Section section, QWidget* parent = nullptr);

    const AppDetails::Section& section() const { return m_section; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppDetails::Section m_section;
};

// The cards split into two columns of about equal height, the first card
// always on the left; each column keeps the cards' order. A card weighs its
// number of facts plus 2. Up to `exhaustiveLimit` cards every split is
// tried and the one with the smallest taller column wins, then the smallest
// difference, then the first found; more cards are dealt in order to the
// lighter column; from `singleColumnCount` on every card goes left.
struct FactColumns {
    QList<AppDetails::Section> left;
    QList<AppDetails::Section> right;

    static constexpr int exhaustiveLimit = 20;
    static constexpr int singleColumnCount = 63;

    bool operator==(const FactColumns&) const = default;
};

FactColumns factColumns(const QList<AppDetails::Section>& cards);

// Two columns of fact cards side by side, equally wide, aligned at the top.
class FactCardColumns : public QWidget {
    Q_OBJECT
public:
    explicit FactCardColumns(const QList<AppDetails::Section>& cards, QWidget* parent = nullptr);

    const FactColumns& columns() const { return m_columns; }

private:
    FactColumns m_columns;
};

} // namespace tolva
