/*
 * Sets up the shared ItemList fixture: six entries of every kind, a catalogue of those not from
 * the App Store, an installed state and Homebrew present, then a sized and shown list over the
 * test model. Helpers map an item back to its entry and to its row's rectangle and centre in the
 * view's viewport, and list the titles the filter leaves shown.
 */
#include "ItemListFixture.h"

#include "ui/items/ItemListModel.h"

namespace tolva::testing {

// model is bound to home's model in the initialiser list; home is declared before it, so it
// already exists.
ItemListFixture::ItemListFixture()
    : model(home.m())
{
    CatalogEntry viewerEntry = WindowTestHome::entry(viewer, QStringLiteral("Viewer"), QStringLiteral("Looks at things"));
    viewerEntry.needsAdmin = true;
    viewerEntry.appBundleName = QStringLiteral("Viewer.app");
    entries = {
        WindowTestHome::entry(wget, QStringLiteral("wget"), QStringLiteral("Internet file retriever")),
        WindowTestHome::entry(git, QStringLiteral("git"), QStringLiteral("Distributed revision control system")),
        WindowTestHome::entry(firefox, QStringLiteral("Firefox"), QStringLiteral("Web browser")),
        viewerEntry,
        WindowTestHome::entry(cli, QStringLiteral("CLI"), QStringLiteral("A tool from a tap")),
        WindowTestHome::entry(pages, QStringLiteral("Pages"), QStringLiteral("Documents")),
    };
    QList<CatalogEntry> catalogue;
    for (const CatalogEntry& entry : entries) {
        // App Store items stay out of the catalogue, though Pages still appears in the list
        // through entries.
        if (!entry.item.isMas())
            catalogue.append(entry);
    }
    model.setCatalogState(AppModel::CatalogState::ready(Catalog(catalogue)));

    InstalledState installed;
    installed.formulae = {QStringLiteral("wget")};
    installed.requestedFormulae = {QStringLiteral("wget")};
    installed.casks = {QStringLiteral("firefox")};
    // Viewer is recorded only through an app bundle, not as a Homebrew cask, which is what the
    // menus and keys treat as installed but not removable.
    installed.appBundles = {QStringLiteral("viewer.app")};
    model.setInstalled(installed);
    home.useHomebrew(true);

    // The list is built after the model state is set, and settle lets layout and painting finish
    // before tests read row rectangles.
    list = std::make_unique<ItemList>(model);
    list->setEntries(entries);
    list->resize(820, 420);
    list->show();
    settle();
}

const CatalogEntry& ItemListFixture::entryOf(const Item& item) const
{
    for (const CatalogEntry& entry : entries) {
        if (entry.item == item)
            return entry;
    }
    // qFatal ends the run, so asking for an item with no entry stops the test instead of returning
    // a bad reference.
    qFatal("no entry for the item");
}

QRect ItemListFixture::rowRect(const Item& item) const
{
    // The row's rectangle comes from the view, so it is in viewport coordinates, the ones the
    // mouse helpers use.
    const int row = list->rows()->rowOf(item);
    return list->view()->visualRect(list->rows()->index(row));
}

QPoint ItemListFixture::rowCentre(const Item& item) const
{
    return rowRect(item).center();
}

QStringList shownTitles(const ItemList& list)
{
    QStringList titles;
    // filteredEntries leaves out rows the filter hides, so titles come out in shown order.
    for (const CatalogEntry& entry : list.filteredEntries())
        titles.append(entry.title);
    return titles;
}

} // namespace tolva::testing
