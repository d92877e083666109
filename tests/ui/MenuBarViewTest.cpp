/*
 * Tests the menu bar extra's menu and tray icon by launching the app through TolvaAppFixture,
 * setting state on the shared test model (updates, installing and checking flags, catalogue),
 * letting queued events run with settle(), and then reading the menu back. menuEntries flattens
 * the menu into strings, where "-" stands for a separator and a leading "!" goes with the entries
 * the expectations treat as turned off. Later tests trigger the Update All and Check for Updates
 * actions and watch the model's last run and the brew command lines the test home records.
 */
#include "TolvaAppFixture.h"

#include "ui/common/Symbols.h"
#include "ui/run/MenuBarLabel.h"
#include "ui/run/MenuBarView.h"

#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Builds the formula item "menubar-NN" with the index zero-padded to two digits (3 gives
// "menubar-03"), so name order matches index order up to 99.
Item pendingItem(int index)
{
    return formula(QStringLiteral("menubar-%1").arg(index, 2, 10, QLatin1Char('0')));
}

// The first `pending` items are not held and the next `held` items are, because the last field is
// `index > pending`; with pending 2 and held 3, items 1–2 are pending and 3–5 are held. Every item
// goes from 1.0 to 1.1.
QHash<Item, AvailableUpdate> updatesOf(int pending, int held)
{
    QHash<Item, AvailableUpdate> updates;
    for (int index = 1; index <= pending + held; ++index) {
        const Item item = pendingItem(index);
        updates.insert(item, AvailableUpdate{item, QStringLiteral("1.0"), QStringLiteral("1.1"), true, index > pending});
    }
    return updates;
}

// What the menu should read with `pending` updates that are not held.
QStringList expectedEntries(const QString& status, int pending, bool updateAll, bool check)
{
    // The status line comes first and is turned off, like the item names after it.
    QStringList entries{u'!' + status};
    // Only the first eight names are listed, in index order. With 20 pending there are eight names
    // and then "and 12 more"; with exactly 8 there is no "more" line.
    for (int index = 1; index <= std::min(pending, 8); ++index)
        entries.append(u'!' + pendingItem(index).ref()->name);
    if (pending > 8)
        entries.append(QStringLiteral("!and %1 more").arg(pending - 8));
    // Update All and Check for Updates each lose the "!" only when their flag is true, while Open
    // Tolva and Quit Tolva never carry it.
    entries << QStringLiteral("-") << (updateAll ? QString() : QStringLiteral("!")) + QStringLiteral("Update All")
            << (check ? QString() : QStringLiteral("!")) + QStringLiteral("Check for Updates") << QStringLiteral("-")
            << QStringLiteral("Open Tolva") << QStringLiteral("Quit Tolva");
    return entries;
}

TEST(MenuBarView, SaysWhatTheAppDoesAndListsTheFirstEightUpdates)
{
    // Each row sets the three model inputs and states the expected status, which actions are on,
    // and whether the icon is filled. Held updates never count: "held only" reads as up to date
    // with a hollow icon. Installing outranks checking in the status line.
    const struct {
        const char* name;
        int pending;
        int held;
        bool installing;
        bool checking;
        const char* status;
        bool updateAll;
        bool check;
        bool filled;
    } rows[] = {
        {"none", 0, 0, false, false, "Everything is up to date", false, true, false},
        {"one", 1, 0, false, false, "1 update available", true, true, true},
        {"eight", 8, 0, false, false, "8 updates available", true, true, true},
        {"nine", 9, 0, false, false, "9 updates available", true, true, true},
        {"twenty", 20, 0, false, false, "20 updates available", true, true, true},
        {"held only", 0, 3, false, false, "Everything is up to date", false, true, false},
        {"some held", 2, 3, false, false, "2 updates available", true, true, true},
        {"installing", 3, 0, true, false, "Installing\u2026", false, true, true},
        {"checking", 3, 0, false, true, "Checking for updates\u2026", true, false, true},
        {"installing while checking", 0, 0, true, true, "Installing\u2026", false, false, false},
    };
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    ASSERT_NE(app.menuBarExtraMenu(), nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // One launched app serves every row, so each row sets all three inputs; otherwise the
        // previous row's state would carry over.
        test.model.setUpdates(updatesOf(row.pending, row.held));
        test.model.setIsInstalling(row.installing);
        test.model.setIsCheckingUpdates(row.checking);
        // Lets the model's change notifications reach the menu and icon before they are read.
        settle();
        EXPECT_EQ(menuEntries(*app.menuBarExtraMenu()),
                  expectedEntries(QString::fromUtf8(row.status), row.pending, row.updateAll, row.check));
        // The tray icon fills while updates are pending.
        const QString symbol = row.filled ? QStringLiteral("arrow.down.circle.fill") : QStringLiteral("arrow.down.circle");
        EXPECT_EQ(menuBarLabelSymbol(test.model), symbol);
        // The tray icon must be the themed icon for the same symbol that the label reports.
        EXPECT_EQ(app.menuBarExtra()->icon().name(), symbols::icon(symbol).name());
    }
    // The last row leaves both flags set, so the model is returned to idle before the Quit check.
    test.model.setIsInstalling(false);
    test.model.setIsCheckingUpdates(false);

    QAction* quit = findAction(*app.menuBarExtraMenu(), QStringLiteral("Quit Tolva"));
    ASSERT_NE(quit, nullptr);
    // Quit uses the platform's standard Quit key sequence.
    EXPECT_EQ(quit->shortcut(), QKeySequence(QKeySequence::Quit));
}

// A long title is cut to about 60 characters, so that one title can't make
// the menu as wide as the screen; ampersands and controls show as written.
TEST(MenuBarView, NamesEachUpdateOnAShortLineAsWritten)
{
    // One item for each kind of title under test: over-long, an ampersand, a C1 control, exactly
    // sixty characters, an override, line separators, and stacked direction marks.
    const Item longTitle = formula(QStringLiteral("menubar-long-title"));
    const Item ampersand = formula(QStringLiteral("menubar-ampersand"));
    const Item control = formula(QStringLiteral("menubar-control"));
    const Item plain = formula(QStringLiteral("menubar-plain"));
    const Item override = formula(QStringLiteral("menubar-override"));
    const Item separator = formula(QStringLiteral("menubar-separator"));
    const Item isolate = formula(QStringLiteral("menubar-isolate"));
    const QString sixty = QStringLiteral("Sixty Characters Fit Whole In The Menu As They Were Written!");
    // The limit is exactly 60, so this guards the literal against edits that would change what row
    // 4 proves.
    ASSERT_EQ(sixty.size(), 60);
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    // Menu names come from catalogue titles. "Long Title " repeated 910 times is 10,010
    // characters.
    test.model.setCatalogState(AppModel::CatalogState::ready(
        Catalog({WindowTestHome::entry(longTitle, QStringLiteral("Long Title ").repeated(910)),
                 WindowTestHome::entry(ampersand, QStringLiteral("Fish & Chips")),
                 WindowTestHome::entry(control, QStringLiteral("Safe App\u009cEVIL-HIDDEN-TEXT")),
                 WindowTestHome::entry(plain, sixty),
                 WindowTestHome::entry(override, QStringLiteral("Viewer \u202Egnp.exe")),
                 WindowTestHome::entry(separator, QStringLiteral("Upper\u2028Lower\u2029Last")),
                 WindowTestHome::entry(isolate, QStringLiteral("Mark\u200F\u2069\u2067\u061C"))})));
    QHash<Item, AvailableUpdate> updates;
    for (const Item& item : {longTitle, ampersand, control, plain, override, separator, isolate})
        updates.insert(item, AvailableUpdate{item, QStringLiteral("1.0"), QStringLiteral("1.1"), true, false});
    test.model.setUpdates(updates);
    settle();
    QMenu& menu = *app.menuBarExtraMenu();
    const QStringList entries = menuEntries(menu);
    // Entry 0 is the status line, and the next seven are the item names.
    ASSERT_GE(entries.size(), 8);
    // The test does not fix the order of these seven items, so they are sorted. By UTF-16 order
    // that gives Fish, Long, Mark, Safe, Sixty, Upper, Viewer.
    QStringList rows = entries.mid(1, 7);
    std::sort(rows.begin(), rows.end());
    ASSERT_TRUE(rows[0].startsWith(QStringLiteral("!Fish")));
    // The ampersand is doubled so that Qt draws it literally and does not treat it as a mnemonic
    // marker.
    EXPECT_EQ(rows[0], QStringLiteral("!Fish && Chips"));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("!Long Title Long Title")));
    EXPECT_TRUE(rows[1].endsWith(QChar(0x2026))) << rows[1].toStdString();
    // The "!" prefix is subtracted, so the visible name including its ellipsis must fall between
    // 55 and 60 characters.
    EXPECT_LE(rows[1].size() - 1, 60) << "60 characters at most, the ellipsis among them";
    EXPECT_GE(rows[1].size() - 1, 55);
    // Direction controls and line breaks show as U+FFFD: none turns the
    // entry around or draws it on two lines over its neighbours.
    EXPECT_EQ(rows[2], QStringLiteral("!Mark\ufffd\ufffd\ufffd\ufffd"));
    // The U+009C control is replaced in place, and the text after it stays visible on the same
    // line.
    EXPECT_EQ(rows[3], QStringLiteral("!Safe App\ufffdEVIL-HIDDEN-TEXT"));
    EXPECT_EQ(rows[4], u'!' + sixty) << "60 characters show whole";
    EXPECT_EQ(rows[5], QStringLiteral("!Upper\ufffdLower\ufffdLast"));
    EXPECT_EQ(rows[6], QStringLiteral("!Viewer \ufffdgnp.exe"));
    // The menu is as wide as a line of about 60 characters, not the title.
    EXPECT_LT(menu.sizeHint().width(), menu.fontMetrics().averageCharWidth() * 100);
}

// Starts with 12 pending and 2 held updates and closes the main window, so triggering Update All
// must reopen the window.
TEST(MenuBarView, UpdateAllOpensTheMainWindowAndUpdatesEveryPendingItem)
{
    TolvaAppFixture test;
    // Homebrew is turned on in the test home for this test.
    test.home.useHomebrew(true);
    TolvaApp& app = test.launch();
    test.model.setUpdates(updatesOf(12, 2));
    settle();
    test.window().close();
    settle();
    ASSERT_EQ(app.mainWindow(), nullptr);

    QAction* updateAll = findAction(*app.menuBarExtraMenu(), QStringLiteral("Update All"));
    ASSERT_NE(updateAll, nullptr);
    ASSERT_TRUE(updateAll->isEnabled());
    updateAll->trigger();
    ASSERT_NE(app.mainWindow(), nullptr) << "opened first";
    EXPECT_TRUE(app.mainWindow()->isVisible());
    // The run starts asynchronously, so the test waits up to five seconds for the model to record
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return test.model.lastRun().has_value(); }, 5000));
    QList<Item> twelve;
    for (int index = 1; index <= 12; ++index)
        twelve.append(pendingItem(index));
    // The run covers exactly items 1–12: held items 13 and 14 are left out, and the menu's
    // eight-name limit does not cap it.
    EXPECT_EQ(test.model.lastRun(), AppModel::RunKind::update(twelve));
    // Waits for the install to end so the test finishes with no run in progress.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !test.model.isInstalling(); }, 15000));
    settle();
}

TEST(MenuBarView, CheckForUpdatesReadsThisMacAgainAndThenChecks)
{
    TolvaAppFixture test;
    test.home.useHomebrew(true);
    TolvaApp& app = test.launch();
    // Counts the brew calls made during launch so that only the calls caused by the trigger are
    // inspected.
    const qsizetype before = test.home.tools.commandLines(QStringLiteral("brew")).size();
    QSignalSpy checking(&test.model, &AppModel::isCheckingUpdatesChanged);

    QAction* check = findAction(*app.menuBarExtraMenu(), QStringLiteral("Check for Updates"));
    ASSERT_NE(check, nullptr);
    check->trigger();
    // Requires at least two changes of the checking flag (on, then off) and the flag false at the
    // end, which means a full check ran.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checking.size() >= 2 && !test.model.isCheckingUpdates(); }, 10000));
    const QStringList calls = test.home.tools.commandLines(QStringLiteral("brew")).mid(before);
    const qsizetype read = calls.indexOf(QStringLiteral("info --json=v2 --installed"));
    const qsizetype outdated = calls.indexOf(QStringLiteral("outdated --greedy --json=v2"));
    ASSERT_GE(read, 0) << calls.join(u'|').toStdString();
    ASSERT_GE(outdated, 0) << calls.join(u'|').toStdString();
    // The installed list must be read again before outdated is asked, so the check compares
    // against fresh installs.
    EXPECT_LT(read, outdated) << "read first, then checked";
}

} // namespace
