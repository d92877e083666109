/*
 * Turns the AppModel into the sidebar's rows. At the top are the places with their counts, then
 * headed groups of setups, taps, the user's kits and the built-in kits, with command rows where a
 * group has them. Each setup row has one child for each section other than Apps & Tools, so the
 * tree is two levels deep. An index's internal id encodes its parent: 0 for a top-level row, and
 * the parent's row plus one for a child. On each listed model signal, rebuild compares the fresh
 * rows slot by slot: a different shape resets the model, while the same shape is swapped in place
 * with dataChanged for just the rows that differ.
 */
#include "ui/window/SidebarModel.h"

#include "app/SetupSection.h"

namespace tolva {
namespace {

SidebarRow place(const QString& title, const QString& symbol, Destination destination, int badge = 0)
{
    // Fields in order: kind, title, symbol, destination, command, badge, children.
    return SidebarRow{SidebarRow::Kind::place, title, symbol, std::move(destination), std::nullopt, badge, {}};
}

SidebarRow header(const QString& title)
{
    return SidebarRow{SidebarRow::Kind::header, title, QString(), std::nullopt, std::nullopt, 0, {}};
}

SidebarRow command(SidebarRow::Command which, const QString& title, const QString& symbol)
{
    return SidebarRow{SidebarRow::Kind::command, title, symbol, std::nullopt, which, 0, {}};
}

SidebarRow setupRow(const SavedSetup& setup)
{
    // The group row's destination is the setup's packages section, so choosing the group shows
    // Apps & Tools.
    SidebarRow row{SidebarRow::Kind::setup, setup.name, symbolName(SetupSection::packages),
                   Destination::setup(setup.id, SetupSection::packages), std::nullopt, 0, {}};
    // The group's own row stands for Apps & Tools.
    for (SetupSection section : allSetupSections()) {
        if (section == SetupSection::packages)
            continue;
        row.children.append(SidebarRow{SidebarRow::Kind::setupSection, title(section), symbolName(section),
                                       Destination::setup(setup.id, section), std::nullopt, 0, {}});
    }
    return row;
}

SidebarRow kitRow(SidebarRow::Kind kind, const Kit& kit)
{
    return SidebarRow{kind, kit.title, kit.symbol, Destination::kit(kit.slug), std::nullopt, 0, {}};
}

// Children of a top-level row carry its position plus one; top-level rows 0.
constexpr quintptr topLevel = 0;

} // namespace

// Compares identity only (kind, destination, command and the children in turn), not title, symbol
// or badge, so a rename or a new count keeps the same slot.
bool SidebarRow::sameSlot(const SidebarRow& other) const
{
    if (kind != other.kind || destination != other.destination || command != other.command
        || children.size() != other.children.size())
        return false;
    for (qsizetype index = 0; index < children.size(); ++index) {
        if (!children[index].sameSlot(other.children[index]))
            return false;
    }
    return true;
}

SidebarModel::SidebarModel(AppModel& model, QObject* parent)
    : QAbstractItemModel(parent)
    , m_model(&model)
    , m_rows(rows(model))
{
    // Any of these signals rebuilds the whole list; rebuild decides between a reset and updates in
    // place.
    for (auto changed : {&AppModel::selectionChanged, &AppModel::updatesChanged, &AppModel::installedChanged,
                         &AppModel::setupsChanged, &AppModel::tapsChanged, &AppModel::customKitsChanged})
        connect(&model, changed, this, [this] { rebuild(); });
}

QList<SidebarRow> SidebarModel::rows(const AppModel& model)
{
    QList<SidebarRow> rows{
        place(tr("Browse"), QStringLiteral("square.grid.2x2"), Destination::browse()),
        place(tr("Selected"), QStringLiteral("checklist"), Destination::selection(), int(model.selection().size())),
        // Held updates count too.
        place(tr("Updates"), QStringLiteral("arrow.down.circle"), Destination::updates(), int(model.updates().size())),
        place(tr("Installed"), QStringLiteral("internaldrive"), Destination::installed(),
              int(model.installed().items().size())),
        place(tr("History"), QStringLiteral("clock.arrow.circlepath"), Destination::history()),
    };

    rows.append(header(tr("My Setups")));
    for (const SavedSetup& setup : model.setups())
        rows.append(setupRow(setup));
    rows.append(command(SidebarRow::Command::saveThisMac, tr("Save This Mac\u2026"), QStringLiteral("plus")));
    rows.append(command(SidebarRow::Command::importSetup, tr("Import Setup\u2026"),
                        QStringLiteral("square.and.arrow.down")));

    rows.append(header(tr("Taps")));
    for (const TapListing& tap : model.taps())
        rows.append(SidebarRow{SidebarRow::Kind::tap, tap.name, QStringLiteral("shippingbox"),
                               Destination::tap(tap.name), std::nullopt, 0, {}});
    rows.append(command(SidebarRow::Command::addTap, tr("Add Tap\u2026"), QStringLiteral("plus")));

    rows.append(header(tr("My Kits")));
    for (const Kit& kit : model.customKits())
        rows.append(kitRow(SidebarRow::Kind::customKit, kit));
    rows.append(command(SidebarRow::Command::newKit, tr("New Kit\u2026"), QStringLiteral("plus")));

    rows.append(header(tr("Kits")));
    for (const Kit& kit : model.kits())
        rows.append(kitRow(SidebarRow::Kind::builtInKit, kit));
    return rows;
}

void SidebarModel::rebuild()
{
    if (!m_model)
        return;
    QList<SidebarRow> fresh = rows(*m_model);
    // Adding or deleting a setup changes the row count and forces a reset; renaming one keeps the
    // shape and updates in place.
    bool sameShape = fresh.size() == m_rows.size();
    for (qsizetype index = 0; sameShape && index < fresh.size(); ++index)
        sameShape = fresh[index].sameSlot(m_rows[index]);
    if (!sameShape) {
        beginResetModel();
        m_rows = std::move(fresh);
        endResetModel();
        return;
    }
    // In place: selection, open groups and scrolling stay as they are.
    const QList<SidebarRow> old = std::exchange(m_rows, std::move(fresh));
    for (int row = 0; row < m_rows.size(); ++row) {
        const QModelIndex top = index(row, 0);
        if (m_rows[row].title != old[row].title || m_rows[row].symbol != old[row].symbol
            || m_rows[row].badge != old[row].badge)
            emit dataChanged(top, top);
        for (int child = 0; child < m_rows[row].children.size(); ++child) {
            // Same shape guarantees equal child counts, so old[row] has a child at every index;
            // children are compared as whole rows.
            if (m_rows[row].children[child] != old[row].children[child]) {
                const QModelIndex changed = index(child, 0, top);
                emit dataChanged(changed, changed);
            }
        }
    }
}

const SidebarRow& SidebarModel::rowAt(const QModelIndex& index) const
{
    // Only valid indexes of this model may be passed.
    Q_ASSERT(index.isValid() && index.model() == this);
    if (index.internalId() == topLevel)
        return m_rows[index.row()];
    // For a child, the internal id minus one is its parent's top-level row.
    return m_rows[int(index.internalId() - 1)].children[index.row()];
}

// Checks each top-level row before its children; the first match wins.
QModelIndex SidebarModel::indexOf(const Destination& destination) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].destination == destination)
            return index(row, 0);
        for (int child = 0; child < m_rows[row].children.size(); ++child) {
            if (m_rows[row].children[child].destination == destination)
                return index(child, 0, index(row, 0));
        }
    }
    return {};
}

// Only top-level rows are searched, since command rows are never children.
QModelIndex SidebarModel::indexOf(SidebarRow::Command command) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].command == command)
            return index(row, 0);
    }
    return {};
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const
{
    // One column only; negative rows are invalid.
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_rows.size() ? createIndex(row, 0, topLevel) : QModelIndex();
    // Only top-level rows have children, which keeps the tree two levels deep.
    if (parent.internalId() != topLevel || row >= m_rows[parent.row()].children.size())
        return {};
    // For example, child 2 of top-level row 5 carries internal id 6.
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex SidebarModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == topLevel)
        return {};
    // A child carrying 6 has top-level row 5 as its parent.
    return createIndex(int(child.internalId() - 1), 0, topLevel);
}

int SidebarModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_rows.size());
    // Child rows and other columns have no children.
    if (parent.column() != 0 || parent.internalId() != topLevel)
        return 0;
    return int(m_rows[parent.row()].children.size());
}

int SidebarModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const SidebarRow& row = rowAt(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.title;
    case RowRole:
        // A pointer into m_rows that SidebarDelegate::rowOf casts back; it goes stale once rebuild
        // replaces the list.
        return QVariant::fromValue(static_cast<const void*>(&row));
    default:
        return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const SidebarRow& row = rowAt(index);
    // Headers are neither enabled nor selectable; the view draws them in disabled colours, which
    // the delegate overrides.
    if (row.kind == SidebarRow::Kind::header)
        return Qt::NoItemFlags;
    if (!row.isSelectable())
        return Qt::ItemIsEnabled; // a command: clicked, never chosen
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace tolva
