#pragma once

#include "app/AppModel.h"
#include "app/Destination.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

namespace tolva {

// One row of the sidebar: a place, a section header, a saved setup (a
// group with a row for each of its other sections), a tap, a kit, or a
// command that makes something new.
struct SidebarRow {
    enum class Kind { place, header, setup, setupSection, tap, customKit, builtInKit, command };
    enum class Command { saveThisMac, importSetup, addTap, newKit };

    Kind kind = Kind::place;
    QString title; // from data for setups, taps and kits
    QString symbol;
    std::optional<Destination> destination; // none for headers and commands
    std::optional<Command> command;
    int badge = 0; // shown when above 0
    QList<SidebarRow> children;

    // Selectable rows carry a destination.
    bool isSelectable() const { return destination.has_value(); }
    // The same place in the list: what a rebuild may update in place.
    bool sameSlot(const SidebarRow& other) const;

    bool operator==(const SidebarRow&) const = default;
};

// The rows of the sidebar, built from the application model: five places
// with their counts, then "My Setups" (each setup with its five section
// rows, then "Save This Mac…" and "Import Setup…"), "Taps" (then "Add
// Tap…"), "My Kits" (then "New Kit…") and "Kits". A change of the model
// updates rows in place when the list keeps its shape, and resets the model
// when rows come or go.
class SidebarModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        RowRole = Qt::UserRole + 1, // the SidebarRow, by pointer
    };

    explicit SidebarModel(AppModel& model, QObject* parent = nullptr);

    // The rows the model's state gives, top level first.
    static QList<SidebarRow> rows(const AppModel& model);

    const QList<SidebarRow>& topRows() const { return m_rows; }
    // The row at a valid index.
    const SidebarRow& rowAt(const QModelIndex& index) const;
    // The row that carries the destination; invalid when none does.
    QModelIndex indexOf(const Destination& destination) const;
    // The row of a command.
    QModelIndex indexOf(SidebarRow::Command command) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void rebuild();

    QPointer<AppModel> m_model;
    QList<SidebarRow> m_rows;
};

} // namespace tolva
