#pragma once

#include "app/AppModel.h"
#include "catalog/CatalogEntry.h"
#include "catalog/IconStore.h"
#include "ui/items/ItemRow.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>
#include <stop_token>

namespace tolva {

// The rows of an item list: the entries a screen hands over, narrowed by
// the list filter, each with what the application model says about its item
// (ticked, installed, pending update) and its icon. Changes of the model
// update the rows in place, so highlight and scroll position stay; icons
// load for the rows that are drawn and arrive as changes of their row.
class ItemListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        EntryRole = Qt::UserRole + 1, // CatalogEntry
        ItemRole,                     // Item
    };

    explicit ItemListModel(AppModel& model, QObject* parent = nullptr);
    ~ItemListModel() override;

    AppModel& appModel() const { return *m_model; }

    // The rows, in display order; the caller sorts them.
    const QList<CatalogEntry>& entries() const { return m_entries; }
    void setEntries(QList<CatalogEntry> entries);
    // The main window's search text, as typed.
    const QString& filter() const { return m_filter; }
    void setFilter(const QString& filter);
    // False: no row is ever marked installed (the installed screen).
    bool marksInstalled() const { return m_marksInstalled; }
    void setMarksInstalled(bool marks);
    // Pending updates show both versions (the updates screen).
    bool showsUpdateVersions() const { return m_showsUpdateVersions; }
    void setShowsUpdateVersions(bool shows);
    // Rows carry the rule menu of this setup.
    const std::optional<SavedSetup>& setup() const { return m_setup; }
    void setSetup(std::optional<SavedSetup> setup);

    // The entries the filter lets through, in order.
    QList<CatalogEntry> filteredEntries() const;
    const CatalogEntry& entryAt(int row) const;
    // The row of the item among the filtered entries; -1 when hidden or absent.
    int rowOf(const Item& item) const;
    // Everything a row shows; asking starts the icon's load.
    ItemRow rowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void refilter();
    void refreshRows();
    std::optional<IconStore::Icon> iconFor(const CatalogEntry& entry) const;
    void iconLoaded(const Item& item, const std::optional<IconStore::Icon>& icon);
    static QCoro::Task<void> loadIcon(QPointer<ItemListModel> self, CatalogEntry entry, std::stop_token stop);

    QPointer<AppModel> m_model;
    QList<CatalogEntry> m_entries;
    QList<int> m_shown; // indices into m_entries
    QString m_filter;
    bool m_marksInstalled = true;
    bool m_showsUpdateVersions = false;
    std::optional<SavedSetup> m_setup;

    // Loaded icons (misses too) and loads under way, by item.
    mutable QHash<Item, std::optional<IconStore::Icon>> m_icons;
    mutable QSet<Item> m_loading;
    std::stop_source m_stop;
};

} // namespace tolva
