#pragma once

#include "system/TapListing.h"
#include "ui/items/FilePanel.h"
#include "ui/window/Screen.h"

#include <optional>

class QPushButton;

namespace tolva {

class CollectionView;

// The screen of an added Homebrew tap: its formulae, then its casks, as a
// collection, with "Refresh", which lists the tap again.
class TapView : public Screen {
    Q_OBJECT
public:
    // The arguments' place is the tap's.
    TapView(AppModel& model, const ListFilterText& listFilter, FilePanel& panel, ScreenArguments arguments,
            QWidget* parent = nullptr);

    // The listing as the model has it now; none once it is gone.
    const std::optional<TapListing>& tap() const { return m_tap; }
    // "12 command-line tools, 3 apps · github.com/owner/homebrew-repo",
    // counted from the stored names. A name without a repository address
    // has the counts alone.
    static QString summary(const TapListing& tap);

    // Lists the tap again; a failure becomes the model's alert.
    void refresh();

    CollectionView* collection() const { return m_collection; }
    QPushButton* refreshButton() const { return m_refresh; }

private:
    void follow();

    std::optional<TapListing> m_tap;
    QPushButton* m_refresh;
    CollectionView* m_collection;
};

} // namespace tolva
