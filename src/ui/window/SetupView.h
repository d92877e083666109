#pragma once

#include "app/SetupSection.h"
#include "model/SavedSetup.h"
#include "model/SetupDrift.h"
#include "ui/items/FilePanel.h"
#include "ui/window/Screen.h"

#include <QPointer>

#include <optional>

class QVBoxLayout;

namespace tolva {

class AddExtrasSheet;
class CollectionView;
class SetupComparisonBar;

// The screen of a saved setup, one section at a time. Apps & Tools is the
// setup's list of items, with its actions, and a bar that compares the
// setup with this Mac and offers to add what this Mac has beyond it; the
// other sections are the setup's editors, each made afresh for the
// section it shows.
class SetupView : public Screen {
    Q_OBJECT
public:
    // The arguments' place is the setup's, in one of its sections.
    SetupView(AppModel& model, const ListFilterText& listFilter, FilePanel& panel, ScreenArguments arguments,
              QWidget* parent = nullptr);
    ~SetupView() override;

    // Another section of the same setup.
    void setArguments(const ScreenArguments& arguments) override;

    // The setup as the model has it now, or as it was last seen.
    const SavedSetup& setup() const { return m_setup; }
    SetupSection section() const;
    // "Saved " and the day the setup was made, as an abbreviated date.
    static QString savedText(const SavedSetup& setup);

    // The Apps & Tools list and its bar; null in the other sections.
    CollectionView* collection() const { return m_collection; }
    SetupComparisonBar* comparisonBar() const { return m_bar; }
    // The section's editor; null in Apps & Tools.
    QWidget* editor() const { return m_editor; }

    // "Add to Setup…": the sheet of what this Mac has beyond the setup.
    void reviewExtras();
    // The open sheet; null while none is.
    AddExtrasSheet* extrasSheet() const;

private:
    void showSection();
    void follow();

    FilePanel& m_panel;
    SavedSetup m_setup;
    std::optional<SetupSection> m_shownSection;
    std::optional<SetupDrift> m_drift; // as last drawn
    QVBoxLayout* m_content;
    QWidget* m_page = nullptr;
    CollectionView* m_collection = nullptr;
    SetupComparisonBar* m_bar = nullptr;
    QWidget* m_editor = nullptr;
    QPointer<AddExtrasSheet> m_extrasSheet;
};

} // namespace tolva
