/*
 * Checks the window's item screens through a RootViewFixture. ItemScreens builds the root, puts
 * three installed items (two with updates) in the model and clears the errors from the start-up
 * reads. Tests switch the root's destination and reach the current ViewScreen and its view by
 * qobject_cast, so a screen of the wrong type shows up as a null pointer. The second test types
 * into the window's search field and expects the text to filter both lists, including a screen
 * built after the text was typed.
 */
#include "RootViewFixture.h"
#include "Screenshots.h"

#include "ui/common/ScreenHeader.h"
#include "ui/items/HistoryView.h"
#include "ui/items/InstalledView.h"
#include "ui/items/ItemList.h"
#include "ui/items/UpdatesView.h"
#include "ui/window/ListFilterText.h"
#include "ui/window/ViewScreen.h"

#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Maps entries to their titles so lists compare, and print on failure, as plain strings.
QStringList titles(const QList<CatalogEntry>& entries)
{
    QStringList result;
    for (const CatalogEntry& entry : entries)
        result.append(entry.title);
    return result;
}

// The window over three installed items of which two have updates, set
// once the model's start has read this Mac.
struct ItemScreens {
    RootView& build()
    {
        test.home.useHomebrew(true);
        RootView& root = test.build();
        // Written after build(), so these values rather than whatever the start read are what the
        // screens show.
        InstalledState installed;
        // Both formulae are also marked requested; the cask goes into casks only.
        for (const char* name : {"vs-wget", "vs-git"}) {
            installed.formulae.insert(QString::fromUtf8(name));
            installed.requestedFormulae.insert(QString::fromUtf8(name));
        }
        installed.casks.insert(QStringLiteral("vs-firefox"));
        test.model.setInstalled(installed);
        const Item wget = formula(QStringLiteral("vs-wget"));
        const Item firefox = cask(QStringLiteral("vs-firefox"));
        // Only wget and firefox get updates; git has none, so the updates list holds two entries.
        test.model.setUpdates({{wget, AvailableUpdate{wget, "1.0", "1.1", true, false}},
                               {firefox, AvailableUpdate{firefox, "120", "121", true, false}}});
        // The stand-in brew had no answers for the reads at the start.
        test.model.setInstalledError(std::nullopt);
        test.model.setUpdatesError(std::nullopt);
        return root;
    }

    // Null whenever the root shows something other than a ViewScreen.
    ViewScreen* screen() const { return qobject_cast<ViewScreen*>(test.root->screen()); }

    template <typename View>
    View* view() const
    {
        // Null both when there is no ViewScreen and when its view is of another type.
        return screen() ? qobject_cast<View*>(screen()->view()) : nullptr;
    }

    // Built by default; build() must run before screen() is of any use.
    RootViewFixture test;
};

TEST(ViewScreen, EachItemPlaceShowsItsViewUnderItsTitle)
{
    ItemScreens screens;
    RootView& root = screens.build();
    const struct {
        Destination place;
        const char* title;
        const char* viewName;
    } rows[] = {
        {Destination::installed(), "Installed", "installedView"},
        {Destination::updates(), "Updates", "updatesView"},
        {Destination::history(), "History", "historyView"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        root.setDestination(row.place);
        // Lets the switch finish before the screen is read.
        settle();
        ViewScreen* screen = screens.screen();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->view()->objectName(), QString::fromUtf8(row.viewName));
        EXPECT_TRUE(screen->view()->isVisible());
        EXPECT_EQ(root.title(), QString::fromUtf8(row.title));
        // Both the root's title and its window title follow the destination.
        EXPECT_EQ(root.windowTitle(), QString::fromUtf8(row.title));
    }
    root.setDestination(Destination::installed());
    ASSERT_NE(screens.view<InstalledView>(), nullptr);
    // All three installed items, in name order.
    EXPECT_EQ(titles(screens.view<InstalledView>()->entries()),
              (QStringList{QStringLiteral("vs-firefox"), QStringLiteral("vs-git"), QStringLiteral("vs-wget")}));
    saveScreenshot(root, QStringLiteral("window-installed"));
    root.setDestination(Destination::updates());
    ASSERT_NE(screens.view<UpdatesView>(), nullptr);
    EXPECT_EQ(screens.view<UpdatesView>()->entries().size(), 2);
    saveScreenshot(root, QStringLiteral("window-updates"));
}

TEST(ViewScreen, TheSearchTextFiltersTheInstalledAndUpdatesLists)
{
    ItemScreens screens;
    RootView& root = screens.build();

    root.setDestination(Destination::installed());
    QPointer<ViewScreen> installed = screens.screen();
    screens.test.type(QStringLiteral("wg"));
    // A QPointer goes null if its object is destroyed, so equality here means typing neither
    // rebuilt nor replaced the installed screen.
    EXPECT_EQ(screens.screen(), installed.data()) << "typing keeps the screen";
    InstalledView* view = screens.view<InstalledView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->filter(), QStringLiteral("wg"));
    EXPECT_EQ(titles(view->list()->filteredEntries()), QStringList{QStringLiteral("vs-wget")});
    // The subtitle counts matches against all three installed items.
    EXPECT_EQ(view->header()->subtitle(), QStringLiteral("1 of 3 apps and tools match."));

    // A screen built while the field holds text starts filtered by it.
    root.setDestination(Destination::updates());
    // The new updates view already filters by the "wg" still in the field.
    UpdatesView* updates = screens.view<UpdatesView>();
    ASSERT_NE(updates, nullptr);
    EXPECT_EQ(titles(updates->list()->filteredEntries()), QStringList{QStringLiteral("vs-wget")});
    // Clearing the field removes the filter from the live view.
    root.searchField()->clear();
    EXPECT_EQ(titles(updates->list()->filteredEntries()),
              (QStringList{QStringLiteral("vs-firefox"), QStringLiteral("vs-wget")}));
    screens.test.type(QStringLiteral("fire"));
    EXPECT_EQ(titles(updates->list()->filteredEntries()), QStringList{QStringLiteral("vs-firefox")});
    // Unlike the installed subtitle, this one counts both updates though only one matches.
    EXPECT_EQ(updates->header()->subtitle(), QStringLiteral("2 apps and tools have newer versions."))
        << "the subtitle counts every update";
}

} // namespace
