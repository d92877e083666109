#pragma once

#include "model/SavedSetup.h"
#include "ui/editors/SectionSummary.h"

namespace tolva {

// The Preferences section of a saved setup: each Mac setting under its
// preset's title (or its key) with the value the setup gives it, as the
// setup held them when the view was built.
class MacPreferencesView : public SectionSummary {
    Q_OBJECT
public:
    explicit MacPreferencesView(const SavedSetup& setup, QWidget* parent = nullptr);

    static QList<Row> rowsFor(const SavedSetup& setup);
};

} // namespace tolva
