#pragma once

#include "app/AppModel.h"
#include "model/SavedSetup.h"
#include "ui/items/FilePanel.h"

#include <QPointer>
#include <QWidget>

class QMenu;
class QPushButton;

namespace tolva {

class ApplySetupSheet;
class MenuButton;

// What a saved setup's list carries in its header: the "Setup" menu
// (rename, four exports, delete) and "Apply", which opens the review of
// what applying the setup would do. The review closes with the controls.
class SetupActions : public QWidget {
    Q_OBJECT
public:
    SetupActions(AppModel& model, FilePanel& panel, SavedSetup setup, QWidget* parent = nullptr);
    ~SetupActions() override;

    const SavedSetup& setup() const { return m_setup; }
    // The setup as it is now; the menu and an open review follow it.
    void setSetup(SavedSetup setup);

    // The menu's entries for the setup; the caller owns the menu. "Delete
    // Setup" deletes at once, without asking.
    static QMenu* menu(AppModel& model, FilePanel& panel, const SavedSetup& setup, QWidget* parent = nullptr);

    MenuButton* menuButton() const { return m_menuButton; }
    QPushButton* applyButton() const { return m_apply; }

    // "Apply": opens the review, unless it is open already.
    void openApplySheet();
    // The open review; null while none is.
    ApplySetupSheet* applySheet() const;

private:
    void follow();

    QPointer<AppModel> m_model;
    FilePanel& m_panel;
    SavedSetup m_setup;
    MenuButton* m_menuButton;
    QPushButton* m_apply;
    QPointer<ApplySetupSheet> m_applySheet;
};

} // namespace tolva
