#pragma once

#include "app/AppModel.h"
#include "model/Item.h"
#include "model/SavedSetup.h"
#include "ui/common/ViewTask.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>

class QListWidget;
class QPushButton;

namespace tolva {

// Adds apps and tools that are on this Mac but not in a setup: one switch
// per item, all on at first, and "Add N Items", which appends the chosen
// ones to the setup in the sheet's order and saves the setups.
class AddExtrasSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 480;
    static constexpr int sheetHeight = 520;
    static constexpr int iconSize = 20;

    // Only the setup's id and name are used.
    AddExtrasSheet(AppModel& model, SavedSetup setup, QList<Item> extras, QWidget* parent = nullptr);

    const QList<Item>& extras() const { return m_extras; }
    // The chosen items, in the order of the extras.
    QList<Item> chosen() const;
    void setChosen(const Item& item, bool chosen);
    // "Select All", or "Deselect All" while every item is chosen.
    void toggleAllChosen();
    // Appends the chosen items to the setup, saves, and closes.
    void add();

    QListWidget* list() const { return m_list; }
    QPushButton* selectToggle() const { return m_selectToggle; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* addButton() const { return m_add; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void loadIcons();

    QPointer<AppModel> m_model;
    SavedSetup m_setup;
    QList<Item> m_extras;
    QSet<Item> m_chosen;
    bool m_appeared = false;
    QPushButton* m_add; // first: the keyboard starts there
    QListWidget* m_list;
    QPushButton* m_selectToggle;
    QPushButton* m_cancel;
    ViewTask m_icons{this};
};

} // namespace tolva
