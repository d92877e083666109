#pragma once

#include "model/SavedSetup.h"
#include "ui/editors/SectionSummary.h"

namespace tolva {

// The Dotfiles section of a saved setup: the repository, its branch or tag
// and each file restored from it, as the setup held them when the view was
// built.
class DotfilesView : public SectionSummary {
    Q_OBJECT
public:
    explicit DotfilesView(const SavedSetup& setup, QWidget* parent = nullptr);

    static QList<Row> rowsFor(const SavedSetup& setup);
};

} // namespace tolva
