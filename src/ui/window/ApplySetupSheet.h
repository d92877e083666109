#pragma once

#include "app/AppModel.h"
#include "catalog/CatalogEntry.h"
#include "engine/InstallPlan.h"
#include "model/SavedSetup.h"
#include "ui/common/ViewTask.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QListView;
class QPushButton;

namespace tolva {

// The review before a saved setup is applied: what the run would do, in
// groups (apps and tools, developer tools, dotfiles, Mac preferences), a
// few notes on what to expect, and "Apply Setup", which closes the sheet
// and starts the setup's run. It plans as the run does, on the model's
// state of the moment, and plans again whenever an input of the plan
// changes; on opening it reads the developer tools' state again. A setup
// may list thousands of items: the groups are one list whose delegate
// paints the rows, their icons loaded as they are drawn.
class ApplySetupSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 560;
    static constexpr int sheetHeight = 600;

    // One row of a group: a label with a value at the trailing edge, or a
    // note in the secondary style.
    struct Row {
        QString label;
        QString value;
        std::optional<CatalogEntry> entry; // its icon leads the label
        bool isNote = false;
        QString help;
        // When the help is a list of names, the names: its tooltip isolates
        // each on its own.
        QStringList helpNames;
        bool operator==(const Row&) const = default;
    };
    struct Group {
        QString title;
        QList<Row> rows;
        bool operator==(const Group&) const = default;
    };

    // The groups that show the plan of the setup, in order.
    static QList<Group> groups(const AppModel& model, const SavedSetup& setup, const InstallPlan& plan);
    // The notes under the form, joined by spaces; empty when there are none.
    static QString notes(const AppModel& model, const SavedSetup& setup, const InstallPlan& plan);
    // What an item's step does, as its row says: "Install app", "Update"...
    static QString badge(const InstallStep::Action& action);

    ApplySetupSheet(AppModel& model, SavedSetup setup, QWidget* parent = nullptr);

    const SavedSetup& setup() const { return m_setup; }
    // The setup as it is now; the review follows it.
    void setSetup(SavedSetup setup);

    const InstallPlan& plan() const { return m_plan; }
    const QList<Group>& shownGroups() const { return m_groups; }
    QLabel* notesLabel() const { return m_notes; }
    // The list of the groups: a title line before each group's rows. Its
    // display texts are the rows' labels, with their values under
    // valueRole.
    QListView* reviewList() const { return m_list; }
    static constexpr int valueRole = Qt::UserRole + 1;
    static constexpr int isTitleRole = Qt::UserRole + 2;
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }

    // "Apply Setup": closes the sheet, then starts the setup's run.
    void apply();

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Lines;
    class Delegate;

    // Plans again; only a change of the plan's inputs calls it.
    void follow();
    void followInstalling();

    QPointer<AppModel> m_model;
    SavedSetup m_setup;
    InstallPlan m_plan;
    QList<Group> m_groups;
    QLabel* m_title;
    Lines* m_lines;
    QListView* m_list;
    QLabel* m_notes;
    QPushButton* m_cancel;
    QPushButton* m_apply;
    ViewTask m_developerState{this};
};

} // namespace tolva
