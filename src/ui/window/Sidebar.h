#pragma once

#include "app/AppModel.h"
#include "app/Destination.h"
#include "ui/items/FilePanel.h"
#include "ui/window/SidebarModel.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <optional>

class QMenu;
class QModelIndex;
class QTreeView;

namespace tolva {

class StatusFooter;

// The first column of the main window: the places, the user's setups (each
// a group that opens onto its sections), the taps, the user's kits and the
// built-in kits, with the commands that make new ones, and the status
// footer pinned under the list.
//
// Its selection is the window's destination, both ways: choosing a row
// reports the row's destination, and a destination the window sets selects
// the matching row without being reported back. Showing any section of a
// setup opens that setup's group; only the user closes one. Rows that come
// and go keep the open groups and the selection.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    Sidebar(AppModel& model, FilePanel& panel, QWidget* parent = nullptr);

    const std::optional<Destination>& destination() const { return m_destination; }
    // The window's destination: selects its row (none when no row carries
    // it, such as a deleted setup's) and opens its setup's group.
    void setDestination(const std::optional<Destination>& destination);

    // The setups whose groups are open.
    const QSet<QUuid>& expanded() const { return m_expanded; }

    // A new context menu for the row, owned by the caller; null for rows
    // without one (places, headers, commands, a setup's section rows).
    QMenu* contextMenu(const QModelIndex& index, QWidget* parent = nullptr);
    // What a command row does.
    void runCommand(SidebarRow::Command command);

    QTreeView* view() const { return m_view; }
    SidebarModel* rows() const { return m_rows; }
    StatusFooter* footer() const { return m_footer; }

signals:
    // The user chose a row (or cleared the choice).
    void destinationChanged(const std::optional<Destination>& destination);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chosen();
    void showDestination();
    void openGroupOf(const std::optional<Destination>& destination);
    void restoreAfterReset();

    QPointer<AppModel> m_model;
    FilePanel& m_panel;
    SidebarModel* m_rows;
    QTreeView* m_view;
    StatusFooter* m_footer;
    std::optional<Destination> m_destination;
    QSet<QUuid> m_expanded;
    bool m_showing = false; // selecting for the window: not the user's choice
    int m_scrollBeforeReset = 0;
};

} // namespace tolva
