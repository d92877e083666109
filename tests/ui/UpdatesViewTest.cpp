/*
 * Checks the updates screen against the model it watches. Each test builds an UpdatesFixture and
 * prepares the model's updates, check flag, error, selection or install state, then opens the view
 * and reads back its buttons, header and content. Table tests build a fresh fixture for each row,
 * so no row sees another row's model. Several steps change the model after open and expect the
 * view already on screen to follow, and some save screenshots of the states they reach. The last
 * test adds brew and mas tools that print fixture files and waits for a real retried check.
 */
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/ScreenHeader.h"
#include "ui/items/ItemList.h"
#include "ui/items/UpdatesView.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Three items shared by the tests: wget and jq are formulae, firefox a cask. The expected lists
// below give them in name order, firefox first.
const Item wget = formula(QStringLiteral("wget"));
const Item jq = formula(QStringLiteral("jq"));
const Item firefox = cask(QStringLiteral("firefox"));

// Every update built here goes from 1.0 to 1.1 with the fourth field true. `held` puts the item on
// hold, which Update All skips and Update Selected does not.
AvailableUpdate updateOf(const Item& item, bool held = false)
{
    return AvailableUpdate{item, QStringLiteral("1.0"), QStringLiteral("1.1"), true, held};
}

// One view over one test home that reports Homebrew as present; the constructor sets that before
// any test reads the model.
struct UpdatesFixture {
    UpdatesFixture() { home.useHomebrew(true); }

    WindowTestHome home;
    // A reference into home, so home must be declared above it: members are initialised in
    // declaration order.
    TestModel& model = home.m();
    // Empty until open(), so a test can prepare the model before the view first reads it.
    std::unique_ptr<UpdatesView> view;

    void open()
    {
        // Replaces any earlier view; it is built after the model is prepared, so the first content
        // it shows already reflects that state.
        view = std::make_unique<UpdatesView>(model);
        // A fixed size keeps screenshots of this view alike from one run to the next.
        view->resize(820, 480);
        view->show();
    }

    void setUpdates(const QList<AvailableUpdate>& updates)
    {
        // Keyed by item, so a second update for the same item replaces the first one.
        QHash<Item, AvailableUpdate> table;
        for (const AvailableUpdate& update : updates)
            table.insert(update.item, update);
        model.setUpdates(table);
    }

    // Uses isVisibleTo the view rather than isVisible, so the answer is whether the view itself
    // would show the widget.
    bool shown(QWidget* widget) const { return widget->isVisibleTo(view.get()); }
};

TEST(UpdatesView, SubtitleCountsEveryUpdate)
{
    // While a check runs the count is ignored. Otherwise 1 takes the singular sentence and any
    // other count the plural, e.g. 1200 gives "1200 apps and tools have newer versions."
    const struct {
        bool checking;
        qsizetype count;
        const char* text;
    } rows[] = {
        {true, 0, "Checking\u2026"},
        {true, 4, "Checking\u2026"},
        {false, 0, "Apps and tools on this Mac are current."},
        {false, 1, "1 app or tool has a newer version."},
        {false, 3, "3 apps and tools have newer versions."},
        {false, 1200, "1200 apps and tools have newer versions."},
    };
    // The count is streamed on failure so the failing row can be told apart.
    for (const auto& row : rows)
        EXPECT_EQ(UpdatesView::subtitle(row.checking, row.count), QString::fromUtf8(row.text)) << row.count;
}

TEST(UpdatesView, ContentFollowsTheModelInAFixedOrder)
{
    using Prepare = std::function<void(UpdatesFixture&)>;
    // Each row prepares a fresh fixture. A running check with no updates shows progress and an
    // error with no updates shows the error page; once updates exist the list wins over both, and
    // a failure then shows only as the strip.
    const struct {
        const char* name;
        Prepare prepare;
        UpdatesView::Content content;
        bool strip;
        const char* subtitle;
    } rows[] = {
        {"nothing pending", {}, UpdatesView::Content::upToDate, false, "Apps and tools on this Mac are current."},
        {"the first check runs", [](UpdatesFixture& f) { f.model.setIsCheckingUpdates(true); },
         UpdatesView::Content::progress, false, "Checking\u2026"},
        {"a check failed", [](UpdatesFixture& f) { f.model.setUpdatesError(QStringLiteral("brew outdated failed")); },
         UpdatesView::Content::error, false, "Apps and tools on this Mac are current."},
        {"updates stay listed during a check",
         [](UpdatesFixture& f) {
             // With updates listed, a running check keeps the list instead of switching to
             // progress.
             f.setUpdates({updateOf(wget)});
             f.model.setIsCheckingUpdates(true);
         },
         UpdatesView::Content::list, false, "Checking\u2026"},
        {"updates and a later failure: the strip",
         [](UpdatesFixture& f) {
             f.setUpdates({updateOf(wget)});
             f.model.setUpdatesError(QStringLiteral("brew outdated failed"));
         },
         UpdatesView::Content::list, true, "1 app or tool has a newer version."},
    };
    for (const auto& row : rows) {
        UpdatesFixture f;
        // An empty std::function leaves the model as the fixture set it.
        if (row.prepare)
            row.prepare(f);
        f.open();
        EXPECT_EQ(f.view->content(), row.content) << row.name;
        EXPECT_EQ(f.view->showsErrorStrip(), row.strip) << row.name;
        EXPECT_EQ(f.view->header()->subtitle(), QString::fromUtf8(row.subtitle)) << row.name;
        // Check Again is disabled exactly while a check runs, whatever the row prepared.
        EXPECT_EQ(f.view->checkAgainButton()->isEnabled(), !f.model.isCheckingUpdates()) << row.name;
    }

    // A second pass on one view that changes the model after open: the view must follow each
    // change without being rebuilt.
    UpdatesFixture f;
    f.open();
    EXPECT_FALSE(f.view->updateAllButton()->isEnabled());
    // With nothing pending, no item is on hold, so Update All carries no tooltip.
    EXPECT_TRUE(f.view->updateAllButton()->toolTip().isEmpty());
    // Hidden while nothing is selected.
    EXPECT_FALSE(f.shown(f.view->updateSelectedButton()));
    EXPECT_EQ(f.view->findChild<EmptyStateView*>(QStringLiteral("upToDate"))->title(),
              QStringLiteral("Everything is up to date"));
    saveScreenshot(*f.view, QStringLiteral("updates-up-to-date"));
    f.model.setIsCheckingUpdates(true);
    EXPECT_EQ(f.view->findChild<ProgressIndicator*>(QStringLiteral("updatesProgress"))->text(),
              QStringLiteral("Checking for updates\u2026"));
    // The check is ended before the error is set, so the error page shows rather than progress.
    f.model.setIsCheckingUpdates(false);
    f.model.setUpdatesError(QStringLiteral("Error: No available formula"));
    auto* error = f.view->findChild<EmptyStateView*>(QStringLiteral("updatesError"));
    EXPECT_EQ(error->title(), QStringLiteral("Couldn't check for updates"));
    // The error text comes wrapped in U+2068 and U+2069, the first-strong and pop directional
    // isolates.
    EXPECT_EQ(error->description(), QStringLiteral("\u2068Error: No available formula\u2069"));
    // Adding updates while the error stays switches the view to the list, and the same wrapped
    // error text moves into the strip.
    f.setUpdates({updateOf(wget), updateOf(firefox)});
    EXPECT_EQ(f.view->findChild<QLabel*>(QStringLiteral("updatesErrorStripText"))->text(),
              QStringLiteral("\u2068Error: No available formula\u2069"));
    saveScreenshot(*f.view, QStringLiteral("updates-list-with-error"));
}

TEST(UpdatesView, UpdateAllLeavesHeldItemsAlone)
{
    // toUpdate lists the items Update All would take, with held ones left out. With every item
    // held the button is disabled, and the tooltip names the held count; it is empty when none are
    // held.
    const struct {
        const char* name;
        QList<AvailableUpdate> updates;
        QList<Item> toUpdate;
        bool enabled;
        const char* help;
    } rows[] = {
        {"one of three held", {updateOf(wget), updateOf(jq, true), updateOf(firefox)}, {firefox, wget}, true,
         "Leaves the 1 on hold alone"},
        {"all held", {updateOf(wget, true), updateOf(firefox, true)}, {}, false, "Leaves the 2 on hold alone"},
        {"none held", {updateOf(wget), updateOf(firefox)}, {firefox, wget}, true, ""},
    };
    for (const auto& row : rows) {
        UpdatesFixture f;
        f.setUpdates(row.updates);
        f.open();
        EXPECT_EQ(f.view->toUpdate(), row.toUpdate) << row.name;
        EXPECT_EQ(f.view->updateAllButton()->isEnabled(), row.enabled) << row.name;
        // contains() with an empty help string is always true, so the next line checks the empty
        // case on its own.
        EXPECT_EQ(f.view->updateAllButton()->toolTip().contains(QString::fromUtf8(row.help)), true) << row.name;
        EXPECT_EQ(f.view->updateAllButton()->toolTip().isEmpty(), *row.help == '\0') << row.name;
        // Held items still count in the subtitle: three updates with one held still read as three.
        EXPECT_EQ(f.view->header()->subtitle(),
                  UpdatesView::subtitle(false, row.updates.size())) << row.name;
    }

    UpdatesFixture f;
    f.setUpdates({updateOf(wget)});
    f.open();
    // A running install disables Update All even while an update is pending.
    f.model.setIsInstalling(true);
    EXPECT_FALSE(f.view->updateAllButton()->isEnabled());
}

TEST(UpdatesView, TheSelectedButtonTakesSelectedItemsHeldOrNot)
{
    UpdatesFixture f;
    // The catalogue knows none of them: listed under their names.
    f.setUpdates({updateOf(wget), updateOf(jq, true), updateOf(firefox)});
    // The selection includes an item with no pending update, so the button counts only the two
    // listed items, jq among them though it is held.
    f.model.setSelection({wget, formula(QStringLiteral("not-pending")), jq});
    f.open();
    // The filter hides jq and firefox from view, yet selectedHere still returns jq: it ignores the
    // filter.
    f.view->setFilter(QStringLiteral("wget"));
    QPushButton* selected = f.view->updateSelectedButton();
    ASSERT_TRUE(f.shown(selected));
    EXPECT_EQ(selected->text(), QStringLiteral("Update 2 Selected"));
    EXPECT_EQ(f.view->selectedHere(), (QList<Item>{jq, wget}));
    QStringList titles;
    // entries() ignores the filter too: all three come back, in name order.
    for (const CatalogEntry& entry : f.view->entries())
        titles.append(entry.title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("firefox"), QStringLiteral("jq"), QStringLiteral("wget")}));
    // Installing disables Update Selected as well.
    f.model.setIsInstalling(true);
    EXPECT_FALSE(selected->isEnabled());
    f.model.setIsInstalling(false);
    // The filter is cleared before the screenshot so the whole list shows.
    f.view->setFilter(QString());
    saveScreenshot(*f.view, QStringLiteral("updates-selected"));
}

TEST(UpdatesView, CleanUpOpensTheSheetWhenHomebrewIsThere)
{
    UpdatesFixture f;
    f.open();
    QPushButton* cleanUp = f.view->cleanUpButton();
    EXPECT_EQ(cleanUp->text(), QStringLiteral("Clean Up\u2026"));
    EXPECT_EQ(cleanUp->toolTip(), QStringLiteral("Remove old versions, cached downloads and unneeded dependencies"));
    // The model is read right after the click with no wait, so the button must start the clean-up
    // at once.
    cleanUp->click();
    EXPECT_TRUE(f.model.isCleaningUp());
    // Turning Homebrew off after open must disable the button in place.
    f.home.useHomebrew(false);
    EXPECT_FALSE(cleanUp->isEnabled());
}

TEST(UpdatesView, TryAgainChecksOnceMore)
{
    UpdatesFixture f;
    // The tools must all be added before write(), and write() must come before the check that runs
    // them.
    f.home.tools.add(QStringLiteral("brew"))
        .printsFile(QStringLiteral("outdated --greedy --json=v2"), QStringLiteral("system/brew-outdated.json"));
    f.home.tools.add(QStringLiteral("mas")).printsFile(QStringLiteral("outdated --json"),
                                                       QStringLiteral("system/mas-outdated.json"));
    f.home.tools.write();
    f.model.setUpdatesError(QStringLiteral("Error: offline"));
    f.open();
    auto* error = f.view->findChild<EmptyStateView*>(QStringLiteral("updatesError"));
    // The only push button inside the error page is taken as Try Again.
    auto* tryAgain = error->findChild<QPushButton*>();
    ASSERT_TRUE(tryAgain);
    tryAgain->click();
    // The check completes asynchronously; qWaitFor keeps processing events for up to 10000 ms
    // until the list shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view->content() == UpdatesView::Content::list; }, 10000));
    EXPECT_TRUE(f.home.tools.commandLines(QStringLiteral("brew")).contains(QStringLiteral("outdated --greedy --json=v2")));
    // A successful check clears the earlier error, so no strip remains.
    EXPECT_FALSE(f.view->showsErrorStrip());
}

} // namespace
