#pragma once

#include "catalog/AppDetails.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tolva {

// A titled list of the app preview (commands, files, dependencies) with
// its count, showing the first six entries until the user asks for all.
// Each entry stays on one line; one too long for it loses its middle, so
// that the start and the end of a path stay readable.
class ListingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int collapsedCount = 6;

    explicit ListingView(AppDetails::Listing listing, QWidget* parent = nullptr);

    const AppDetails::Listing& listing() const { return m_listing; }
    bool isExpanded() const { return m_expanded; }
    // "Show All" and the count, or "Show Less"; none for six or fewer.
    QPushButton* toggleButton() const { return m_toggle; }
    // The entries shown now, in order, as they are (not elided).
    QStringList shownItems() const;
    // The entry labels shown now, in order.
    QList<QLabel*> itemLabels() const;

private:
    void toggle();
    void refresh();

    AppDetails::Listing m_listing;
    bool m_expanded = false;
    QVBoxLayout* m_items;
    QPushButton* m_toggle = nullptr;
};

} // namespace tolva
