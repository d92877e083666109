#pragma once

#include "app/AppModel.h"
#include "ui/items/FilePanel.h"
#include "ui/window/InstallConfirmation.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace tolva {

// The bar along the bottom of the main window's detail column while the
// selection holds anything: how many items are selected and how many are
// installed already, and what acts on the selection as a whole (review,
// clear, save as a setup or kit, export as a Brewfile, uninstall the
// installed part, install the missing part or update the updatable part).
// It hides itself while the selection is empty.
class SelectionBar : public QWidget {
    Q_OBJECT
public:
    SelectionBar(AppModel& model, FilePanel& panel, QWidget* parent = nullptr);

    // The parts of the selection, in picking order: what Homebrew or the
    // App Store lists as installed; what isn't installed by any test; what
    // has a pending update that isn't held.
    static QList<Item> installedPart(const AppModel& model);
    static QList<Item> missingPart(const AppModel& model);
    static QList<Item> updatablePart(const AppModel& model);

    // "Install…": asks to confirm, unless the confirmation is open already.
    void confirmInstall();
    // The open confirmation; null while none is.
    InstallConfirmation* confirmation() const { return m_confirmation; }

    QPushButton* reviewButton() const { return m_review; }
    QLabel* summaryLabel() const { return m_summary; }
    QLabel* installedLabel() const { return m_installed; }
    QPushButton* clearButton() const { return m_clear; }
    QToolButton* saveButton() const { return m_save; }
    QMenu* saveMenu() const { return m_saveMenu; }
    QPushButton* uninstallButton() const { return m_uninstall; }
    QPushButton* primaryButton() const { return m_primary; }

signals:
    // "Review the selection": the window shows the Selected screen.
    void reviewRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Primary { none, install, update };

    void follow();
    void runPrimary();

    QPointer<AppModel> m_model;
    FilePanel& m_panel;
    QPushButton* m_review;
    QLabel* m_summary;
    QLabel* m_installed;
    QPushButton* m_clear;
    QToolButton* m_save;
    QMenu* m_saveMenu;
    QPushButton* m_uninstall;
    QPushButton* m_primary;
    Primary m_primaryAction = Primary::none;
    QList<Item> m_installedPart;  // as last shown
    QList<Item> m_updatablePart;  // as last shown
    QPointer<InstallConfirmation> m_confirmation;
};

} // namespace tolva
