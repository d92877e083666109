#pragma once

#include "TestItems.h"
#include "WindowTestHome.h"

#include "ui/items/ItemList.h"

#include <QListView>

#include <memory>

namespace tolva::testing {

// An item list over a real model, shown, with a handful of entries of
// every kind: wget (a formula Homebrew lists), git (a formula not
// installed), Firefox (a cask Homebrew lists), Viewer (a cask that needs
// admin rights, installed only as an app bundle), CLI (a formula of the
// tap owner/tools) and Pages (an App Store app, id 12345).
struct ItemListFixture {
    ItemListFixture();

    WindowTestHome home;
    TestModel& model;
    const Item wget = formula(QStringLiteral("wget"));
    const Item git = formula(QStringLiteral("git"));
    const Item firefox = cask(QStringLiteral("firefox"));
    const Item viewer = cask(QStringLiteral("viewer"));
    const Item cli = formula(QStringLiteral("owner/tools/cli"));
    const Item pages = app(12345, QStringLiteral("Pages"));
    QList<CatalogEntry> entries;
    std::unique_ptr<ItemList> list;

    const CatalogEntry& entryOf(const Item& item) const;
    // The centre of a row, in the view's viewport.
    QPoint rowCentre(const Item& item) const;
    QRect rowRect(const Item& item) const;
    QWidget* viewport() const { return list->view()->viewport(); }
};

// The titles of the rows the list shows, top to bottom.
QStringList shownTitles(const ItemList& list);

} // namespace tolva::testing
