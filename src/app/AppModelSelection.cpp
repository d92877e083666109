// The selection, and how an item becomes the entry the program shows.
#include "app/AppModel.h"

#include "catalog/LocaleFormat.h"
#include "model/Settings.h"
#include "model/Uniqued.h"

#include <QCoreApplication>

#include <algorithm>

namespace tolva {

namespace {

// An App Store app nobody has looked up yet: its name, its store page and
// the bundle it would install.
CatalogEntry appStorePlaceholder(const Item& item)
{
    // Called only from entry(), and only for items whose isMas() holds, so masApp() is
    // dereferenced without a check.
    const Item::Mas& app = *item.masApp();
    QUrl page = Settings::current().appStoreWeb;
    // The page keeps the scheme and host of the configured store address and takes the path
    // "/app/id" plus the app's number, so id 123 gives "/app/id123". The query and fragment are
    // emptied so none from the setting carry over.
    page.setPath(QStringLiteral("/app/id") + QString::number(app.id));
    page.setQuery(QString());
    page.setFragment(QString());
    CatalogEntry entry{item, app.name};
    entry.homepage = page;
    // The expected bundle is the app's name with ".app" added, so "Example" expects "Example.app".
    // The installed checks use this name through entryFacts.
    entry.appBundleName = app.name + QStringLiteral(".app");
    return entry;
}

// A formula or cask of an added tap that the catalogue does not list.
CatalogEntry tapPlaceholder(const Item& item, const TapListing& listing)
{
    // entry() calls this only after ref()->tap has a value and a listing with that tap's name was
    // found, so both dereferences rely on that.
    const Ref& ref = *item.ref();
    CatalogEntry entry{item, ref.name};
    entry.summary = QCoreApplication::translate("AppModel", "From %1").arg(*ref.tap);
    entry.homepage = TapListing::repositoryURL(listing.name);
    return entry;
}

// Nothing known but the item itself.
CatalogEntry barePlaceholder(const Item& item)
{
    // This is the last fallback for displayEntry. Any item that is not an App Store app is assumed
    // to have a ref.
    if (const Item::Mas* app = item.masApp())
        return CatalogEntry{item, app->name};
    return CatalogEntry{item, item.ref()->name};
}

} // namespace

// --- Selection ---

void AppModel::toggleSelection(const Item& item)
{
    // The change is made on a copy so setSelection gets the whole new list, while m_selectedSet
    // answers membership in constant time.
    QList<Item> selection = m_selection;
    if (m_selectedSet.contains(item))
        selection.removeAll(item);
    else
        selection.append(item);
    setSelection(selection);
}

// An empty list counts as all selected, so it reaches deselect with nothing to remove and the
// selection stays as it was.
void AppModel::toggleAll(const QList<Item>& items)
{
    const bool allSelected
        = std::all_of(items.cbegin(), items.cend(), [this](const Item& item) { return m_selectedSet.contains(item); });
    if (allSelected) {
        deselect(items);
        return;
    }
    // Items already selected keep their places; the others follow in list
    // order (setSelection drops the repeats).
    setSelection(m_selection + items);
}

void AppModel::deselect(const QList<Item>& items)
{
    // Building a set first keeps each removal check constant-time. Every copy of a listed item is
    // dropped, whatever its position.
    const QSet<Item> removed(items.cbegin(), items.cend());
    QList<Item> selection = m_selection;
    selection.removeIf([&removed](const Item& item) { return removed.contains(item); });
    setSelection(selection);
}

// --- Entry resolution ---

std::optional<CatalogEntry> AppModel::entry(const Item& item) const
{
    // App Store items never look in the catalogue or the taps, and always get an entry: the one
    // looked up, or the placeholder built from the item.
    if (item.isMas()) {
        const auto found = m_appStoreEntries.constFind(item);
        if (found != m_appStoreEntries.constEnd())
            return *found;
        return appStorePlaceholder(item);
    }
    // The catalogue is null until one is ready. Until then, only tap placeholders can resolve
    // non-App-Store items.
    if (const Catalog* catalog = m_catalogState.catalog()) {
        if (const CatalogEntry* found = catalog->entry(item))
            return *found;
    }
    // A formula or cask with no tap and no catalogue entry falls through to nullopt.
    if (const std::optional<QString>& tap = item.ref()->tap) {
        const auto listing = std::find_if(m_taps.cbegin(), m_taps.cend(),
                                          [&tap](const TapListing& listing) { return listing.name == *tap; });
        if (listing != m_taps.cend())
            return tapPlaceholder(item, *listing);
    }
    return std::nullopt;
}

CatalogEntry AppModel::displayEntry(const Item& item) const
{
    std::optional<CatalogEntry> resolved = entry(item);
    // Unlike entry(), this never comes back empty, so titles and lists always have something to
    // show.
    return resolved ? std::move(*resolved) : barePlaceholder(item);
}

std::optional<SetupDriftModel::EntryFacts> AppModel::entryFacts(const Item& item) const
{
    const std::optional<CatalogEntry> resolved = entry(item);
    if (!resolved)
        return std::nullopt;
    // An entry without conflicts reports an empty list, so nullopt here means only that nothing
    // resolved.
    return EntryFacts{resolved->appBundleName, resolved->conflicts.value_or(QList<Item>())};
}

// --- Installed tests ---

Item AppModel::canonicalItem(const Item& item) const
{
    const Catalog* catalog = m_catalogState.catalog();
    // Without a catalogue, every item stands for itself, so no aliases are found.
    return catalog ? catalog->canonical(item) : item;
}

QHash<Item, Item> AppModel::aliasedItems(const QList<Item>& items) const
{
    QHash<Item, Item> aliased;
    for (const Item& item : items) {
        Item canonical = canonicalItem(item);
        // Only items that differ from their canonical form are recorded, so the result maps alias
        // to canonical item and is empty when nothing is aliased.
        if (canonical != item)
            aliased.insert(item, std::move(canonical));
    }
    return aliased;
}

bool AppModel::isInstalled(const Item& item) const
{
    // The facts come from the canonical item's entry, so an alias is judged by the bundle name and
    // conflicts of the item it stands for.
    const Item canonical = canonicalItem(item);
    const std::optional<EntryFacts> facts = entryFacts(canonical);
    if (!facts)
        return m_installed.isInstalled(canonical, std::nullopt, {});
    return m_installed.isInstalled(canonical, facts->appBundleName, facts->conflicts);
}

bool AppModel::isInstalled(const Item& item, const std::optional<QString>& appBundleName,
                           const QList<Item>& conflicts) const
{
    // For callers that already hold the facts; only the item is made canonical here.
    return m_installed.isInstalled(canonicalItem(item), appBundleName, conflicts);
}

int AppModel::installedSelectionCount() const
{
    // Each selected item is made canonical and resolved again on every call.
    return int(std::count_if(m_selection.cbegin(), m_selection.cend(),
                             [this](const Item& item) { return isInstalled(item); }));
}

// --- Lists of entries and titles ---

QList<CatalogEntry> AppModel::kitEntries(const Kit& kit) const
{
    QList<CatalogEntry> entries;
    entries.reserve(kit.items.size());
    for (const Item& item : kit.items) {
        // Everything the user put in a kit of their own is listed; a
        // built-in kit shows only what something knows about.
        if (kit.isCustom()) {
            // For a custom kit, unresolved items still get a bare placeholder.
            entries.append(displayEntry(item));
        } else if (std::optional<CatalogEntry> resolved = entry(item)) {
            entries.append(std::move(*resolved));
        }
    }
    return entries;
}

QString AppModel::formattedTitles(const QList<Item>& items) const
{
    QStringList titles;
    titles.reserve(items.size());
    for (const Item& item : items)
        titles.append(displayEntry(item).title);
    return LocaleFormat::andList(titles);
}

bool AppModel::titleOrder(const Item& a, const Item& b) const
{
    // The comparison uses displayEntry titles, so unresolved items sort by their bare name. A
    // result below zero gives the strict less-than a sort needs.
    return m_titleCollator.compare(displayEntry(a).title, displayEntry(b).title) < 0;
}

} // namespace tolva
