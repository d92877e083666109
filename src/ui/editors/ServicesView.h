#pragma once

#include "ui/editors/SectionSummary.h"

namespace tolva {

// The Services section of a saved setup: each Homebrew service and how the
// setup wants it to run, with how it runs on this Mac where that differs.
class ServicesView : public SectionSummary {
    Q_OBJECT
public:
    ServicesView(AppModel& model, const SavedSetup& setup, QWidget* parent = nullptr);

    static QList<Row> rowsFor(const SavedSetup& setup, const DeveloperState& mac);
};

} // namespace tolva
