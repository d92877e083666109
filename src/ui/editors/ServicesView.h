#pragma once

#include "model/DeveloperState.h"
#include "model/Ref.h"
#include "model/SavedSetup.h"
#include "model/ServicePolicy.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QListView;
class QPushButton;

namespace tolva {

class AppModel;
class ListBar;
class MenuButton;

// The Services section of a saved setup: one row per brew service that
// this Mac has or the setup names, each with the state the setup asks for
// ("Don't Change" when it asks for none), a way to add a service for one of
// the setup's tools, and one to take this Mac's services as they are.
//
// It never edits a copy: every change goes to the stored setup through the
// model, and the rows follow the stored setup (by id) and this Mac's state.
class ServicesView : public QWidget {
    Q_OBJECT
public:
    // One row as drawn.
    struct Row {
        QString name;
        QString status;                    // "Now: Stopped", "Not installed yet"
        std::optional<ServiceState> choice; // none: "Don't Change"
        bool operator==(const Row&) const = default;
    };

    ServicesView(AppModel& model, const SavedSetup& setup, QWidget* parent = nullptr);
    ~ServicesView() override;

    const QUuid& setupId() const { return m_setup.id; }
    // The setup as stored now, or as last seen when it is gone.
    const SavedSetup& setup() const { return m_setup; }
    const QList<Row>& rows() const { return m_rows; }

    // This Mac's services and the setup's entries by name only, each once,
    // in code-point order of their composed forms.
    static QStringList serviceNames(const SavedSetup& setup, const DeveloperState& mac);
    // The state of the setup's first entry with that name.
    static std::optional<ServiceState> choice(const SavedSetup& setup, const QString& name);
    static QString statusLine(const DeveloperState& mac, const QString& name);
    static QList<Row> rowsFor(const SavedSetup& setup, const DeveloperState& mac);
    // The setup's formulae (not ruled remove) that have no row yet.
    static QList<Ref> candidates(const SavedSetup& setup, const QStringList& names);
    // The entries with `formula`'s removed and, given a state, one for it
    // appended; none when nothing is left.
    static std::optional<QList<ServicePolicy>> withPolicy(const std::optional<QList<ServicePolicy>>& services,
                                                          const Ref& formula, std::optional<ServiceState> state);
    // This Mac's services by name, those that are package names; none when
    // there are none.
    static std::optional<QList<ServicePolicy>> thisMacsServices(const DeveloperState& mac);
    // The text of a state in the pickers.
    static QString stateLabel(ServiceState state);

    // A row's picker: changes the setup's first entry of that name (its tap
    // kept), or adds one for a name that parses as a package.
    void choose(const QString& name, std::optional<ServiceState> state);
    void setPolicy(const Ref& formula, std::optional<ServiceState> state);
    void useThisMacsServices();

    // The picker of a row, opened as an editor over the list; null for an
    // unknown name.
    QComboBox* openPicker(const QString& name);
    QListView* list() const { return m_list; }
    QLabel* emptyLabel() const { return m_empty; }
    QLabel* footerLabel() const { return m_footer; }
    ListBar* listBar() const { return m_bar; }
    MenuButton* addServiceButton() const { return m_addService; }
    QPushButton* useThisMacButton() const { return m_useThisMac; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class RowsModel;
    class Delegate;

    void follow();
    void fitList();

    QPointer<AppModel> m_model;
    SavedSetup m_setup;
    QList<Row> m_rows;
    QList<Ref> m_offered; // the add menu's candidates
    RowsModel* m_rowsModel;
    QListView* m_list;
    QWidget* m_panel;
    QLabel* m_empty;
    QLabel* m_footer;
    ListBar* m_bar;
    MenuButton* m_addService;
    QPushButton* m_useThisMac;
};

} // namespace tolva
