/*
 * Keeps a screen's full entry list and, in m_shown, the indices of the entries the filter lets
 * through; every row number the view uses is a position in m_shown. Changes in the application
 * model only emit dataChanged over the shown rows. New entries or a new filter either append rows
 * or reset the model. rowAt builds each row on request from the application model, the setup and
 * an icon cache, and the cache reports each icon that arrives as a change of one row.
 */
#include "ui/items/ItemListModel.h"

#include "ui/items/ItemIcon.h"
#include "ui/items/ListFilter.h"

namespace tolva {

ItemListModel::ItemListModel(AppModel& model, QObject* parent)
    : QAbstractListModel(parent)
    , m_model(&model)
{
    // Each of these signals changes what the rows show but not which rows exist, so dataChanged
    // over all rows is enough, and no reset loses the highlight or scroll position.
    const auto refresh = [this] { refreshRows(); };
    connect(&model, &AppModel::selectedSetChanged, this, refresh);
    connect(&model, &AppModel::installedChanged, this, refresh);
    connect(&model, &AppModel::updatesChanged, this, refresh);
    // Entries resolve differently once the catalogue or the App Store
    // answers, and with them conflicts and app bundle names.
    connect(&model, &AppModel::catalogStateChanged, this, refresh);
    connect(&model, &AppModel::appStoreEntriesChanged, this, refresh);
    connect(&model, &AppModel::tapsChanged, this, refresh);
}

ItemListModel::~ItemListModel()
{
    // Icon loads still running see the stop request and return without calling back into this
    // object.
    m_stop.request_stop();
}

void ItemListModel::setEntries(QList<CatalogEntry> entries)
{
    if (entries == m_entries)
        return;
    // More of the same rows (a search showing more results): add them, so
    // the rows on screen stay where they are.
    const bool extends = entries.size() > m_entries.size()
        && std::equal(m_entries.cbegin(), m_entries.cend(), entries.cbegin());
    if (!extends) {
        beginResetModel();
        m_entries = std::move(entries);
        refilter();
        endResetModel();
        return;
    }
    const QString needle = listFilter::prepared(m_filter);
    QList<int> added;
    for (int i = static_cast<int>(m_entries.size()); i < entries.size(); ++i) {
        if (listFilter::matches(entries[i], needle))
            added.append(i);
    }
    m_entries = std::move(entries);
    // When nothing new matches, the view needs no signal, because the old indices still point at
    // the same entries.
    if (added.isEmpty())
        return;
    const int first = static_cast<int>(m_shown.size());
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    m_shown.append(added);
    endInsertRows();
}

void ItemListModel::setFilter(const QString& filter)
{
    if (filter == m_filter)
        return;
    // Two texts that prepare to the same needle keep the rows as they are, though the raw text is
    // still stored.
    const bool sameRows = listFilter::prepared(filter) == listFilter::prepared(m_filter);
    m_filter = filter;
    if (sameRows)
        return;
    beginResetModel();
    refilter();
    endResetModel();
}

void ItemListModel::setMarksInstalled(bool marks)
{
    if (marks == m_marksInstalled)
        return;
    m_marksInstalled = marks;
    refreshRows();
}

void ItemListModel::setShowsUpdateVersions(bool shows)
{
    if (shows == m_showsUpdateVersions)
        return;
    m_showsUpdateVersions = shows;
    refreshRows();
}

void ItemListModel::setSetup(std::optional<SavedSetup> setup)
{
    if (setup == m_setup)
        return;
    m_setup = std::move(setup);
    refreshRows();
}

void ItemListModel::refilter()
{
    m_shown.clear();
    const QString needle = listFilter::prepared(m_filter);
    for (int i = 0; i < m_entries.size(); ++i) {
        if (listFilter::matches(m_entries[i], needle))
            m_shown.append(i);
    }
}

void ItemListModel::refreshRows()
{
    // An empty model has no range to report, and index(-1) would be invalid.
    if (!m_shown.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(m_shown.size()) - 1));
}

QList<CatalogEntry> ItemListModel::filteredEntries() const
{
    QList<CatalogEntry> result;
    result.reserve(m_shown.size());
    for (int i : m_shown)
        result.append(m_entries[i]);
    return result;
}

const CatalogEntry& ItemListModel::entryAt(int row) const
{
    // There is no bounds check, so row must be below rowCount().
    return m_entries[m_shown[row]];
}

int ItemListModel::rowOf(const Item& item) const
{
    for (int row = 0; row < m_shown.size(); ++row) {
        if (m_entries[m_shown[row]].item == item)
            return row;
    }
    return -1;
}

ItemRow ItemListModel::rowAt(int row) const
{
    const CatalogEntry& entry = entryAt(row);
    ItemRow result{entry};
    // Without an application model, a row shows no tick, no installed mark and no update.
    if (m_model) {
        result.isSelected = m_model->selectedSet().contains(entry.item);
        result.isInstalled = m_marksInstalled && m_model->isInstalled(entry.item);
        // Updates are looked up by the canonical form of the item, not by the entry's own item.
        const auto update = m_model->updates().constFind(m_model->canonicalItem(entry.item));
        if (update != m_model->updates().cend())
            result.update = *update;
    }
    result.showsUpdateVersions = m_showsUpdateVersions;
    if (m_setup)
        result.accessory = setupRuleMenu::face(*m_setup, entry.item);
    result.hasPreview = true;
    result.icon = iconFor(entry);
    return result;
}

int ItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const CatalogEntry& entry = entryAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.title;
    case EntryRole:
        return QVariant::fromValue(entry);
    case ItemRole:
        return QVariant::fromValue(entry.item);
    default:
        return {};
    }
}

std::optional<IconStore::Icon> ItemListModel::iconFor(const CatalogEntry& entry) const
{
    // The icon is resolved in four steps: this model's cache, which also records misses; then the
    // icon store's cache at the row's pixel size; then formulae, which are recorded as having no
    // icon. Otherwise a load is started and the row shows no icon until iconLoaded runs.
    const auto known = m_icons.constFind(entry.item);
    if (known != m_icons.cend())
        return *known;
    const int pixels = ItemIcon::pixelSize(ItemRow::iconSize);
    if (std::optional<IconStore::Icon> cached = IconStore::cachedIcon(entry, pixels)) {
        m_icons.insert(entry.item, cached);
        return cached;
    }
    // Formulae have no icons; their placeholder is final.
    if (entry.item.isFormula()) {
        m_icons.insert(entry.item, std::nullopt);
        return std::nullopt;
    }
    if (!m_loading.contains(entry.item)) {
        m_loading.insert(entry.item);
        // The task is not awaited; it reports through iconLoaded. m_loading stops a second request
        // for the same item from starting another load.
        QCoro::Task<void> load
            = loadIcon(QPointer<ItemListModel>(const_cast<ItemListModel*>(this)), entry, m_stop.get_token());
        Q_UNUSED(load);
    }
    return std::nullopt;
}

// Takes the entry by value and the model as a QPointer, because the model can be destroyed while
// the load is suspended. Both the pointer and the stop token are checked after resuming.
QCoro::Task<void> ItemListModel::loadIcon(QPointer<ItemListModel> self, CatalogEntry entry, std::stop_token stop)
{
    const std::optional<IconStore::Icon> icon = co_await ItemIcon::load(entry, ItemRow::iconSize);
    if (!self || stop.stop_requested())
        co_return;
    self->iconLoaded(entry.item, icon);
}

void ItemListModel::iconLoaded(const Item& item, const std::optional<IconStore::Icon>& icon)
{
    m_loading.remove(item);
    // Misses are cached too, so an item whose icon failed is not loaded again.
    m_icons.insert(item, icon);
    const int row = rowOf(item);
    // Only the decoration role changes, and only when the item is still among the shown rows.
    if (row >= 0)
        emit dataChanged(index(row), index(row), {Qt::DecorationRole});
}

} // namespace tolva
