#pragma once

#include "ui/editors/SectionSummary.h"

namespace tolva {

// The Packages section of a saved setup: each global package with its
// package manager, marked where this Mac has it already.
class PackagesView : public SectionSummary {
    Q_OBJECT
public:
    PackagesView(AppModel& model, const SavedSetup& setup, QWidget* parent = nullptr);

    static QList<Row> rowsFor(const SavedSetup& setup, const DeveloperState& mac);
};

} // namespace tolva
