/*
 * Drives the settings window of a launched app through its General, Updates and Advanced tabs,
 * clicking named widgets and checking their text, colors and visibility, the stored defaults and
 * the files written. Helpers look widgets up by object name and throw when one is missing, so a
 * renamed widget stops the test with its name instead of dereferencing null. openSettings returns
 * only after the view has read the update agent's status; later asynchronous work is polled with
 * QTest::qWaitFor, usually for up to 5000 ms. Each test builds its own fixture, so defaults,
 * agent, panel and home state never carry from one test to the next.
 */
#include "FixedLocale.h"
#include "Screenshots.h"
#include "TolvaAppFixture.h"
#include "UrlCatcher.h"

#include "app/AutoUpdate.h"
#include "app/CLI.h"
#include "catalog/LocaleFormat.h"
#include "system/SystemdAutoUpdateAgent.h"
#include "system/ToolError.h"
#include "ui/common/Style.h"
#include "ui/run/SettingsView.h"
#include "ui/window/RootView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;
using Status = platform::AutoUpdateAgent::Status;

namespace {

// Opens the settings window of a launched app, once its first reads have
// ended.
SettingsView& openSettings(TolvaAppFixture& test)
{
    // Reuses an app the test already launched, so changes made after launch (updater flags,
    // Homebrew use, shells) are the ones the window sees; otherwise launches one here.
    TolvaApp& app = test.app ? *test.app : test.launch();
    app.openSettings();
    auto* view = app.settingsWindow()->findChild<SettingsView*>();
    if (!view)
        throw std::logic_error("The settings window has no settings view.");
    // The view reads the agent's status asynchronously; waiting until updateStatus has a value
    // keeps callers from checking the unread state, and a timeout throws so the test stops at
    // once.
    if (!QTest::qWaitFor([view] { return view->updateStatus().has_value(); }, 5000))
        throw std::logic_error("The agent's status was never read.");
    settle();
    return *view;
}

// Matches type and object name together and searches all descendants, so a widget with the right
// name but another class also throws.
template<typename T>
T& child(const QWidget& view, const char* name)
{
    auto* widget = view.findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        throw std::logic_error(std::string("No child named ") + name);
    return *widget;
}

QLabel& label(const QWidget& view, const char* name) { return child<QLabel>(view, name); }
QPushButton& button(const QWidget& view, const char* name) { return child<QPushButton>(view, name); }
QCheckBox& checkBox(const QWidget& view, const char* name) { return child<QCheckBox>(view, name); }

// Shown on the current tab, as the user would see it.
bool shows(const QWidget& widget)
{
    // Both conditions must hold: isVisibleTo the window covers ancestors such as a tab page that
    // isn't current, and isHidden covers the widget's own explicit hide.
    return widget.isVisibleTo(widget.window()) && !widget.isHidden();
}

QColor textColor(const QLabel& label)
{
    // WindowText is the role the label's text is drawn with; callers compare it with style::color
    // resolved against the same palette.
    return label.palette().color(QPalette::WindowText);
}

// Closes the window's content and shows it again, as reopening Settings does.
void showAgain(SettingsView& view)
{
    // Hiding and showing the top-level window runs the view's hide and show handling, which
    // several tests rely on to read status, logs or passwords again.
    QWidget* window = view.window();
    window->hide();
    window->show();
}

// Every row of the tab shown fits in the window at its size hint, and is
// no smaller than its own.
void expectFits(const SettingsView& view)
{
    const QWidget* window = view.window();
    // Walks every descendant of the current tab page; a widget 20 px tall whose top maps to y=300
    // has its bottom at 320, which must not exceed the window's height.
    for (const QWidget* widget : view.currentWidget()->findChildren<QWidget*>()) {
        if (!shows(*widget))
            continue;
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_LE(widget->mapTo(window, QPoint(0, widget->height())).y(), window->height());
        // Widgets with height-for-width, such as wrapping labels, need the height their current
        // width asks for rather than their minimum size hint.
        if (!widget->hasHeightForWidth())
            EXPECT_GE(widget->height(), widget->minimumSizeHint().height());
        else
            EXPECT_GE(widget->height(), widget->heightForWidth(widget->width()));
    }
}

void showTab(SettingsView& view, int index)
{
    // settle() after the switch gives the window time to take the new tab's height before callers
    // measure it.
    view.setCurrentIndex(index);
    settle();
}

// An administrator shell the user refused.
class RefusedShell : public AdministratorShell {
public:
    // Returns its text without running the command; the install test expects that very text to
    // appear as the install error.
    QCoro::Task<std::optional<QString>> run(QString) override
    {
        co_return QStringLiteral("Request dismissed");
    }
};

// --- The window ---

TEST(SettingsView, HasThreeTabsWithTheirSymbolsAtAFixedWidthAndTheHeightOfTheTabShown)
{
    TolvaAppFixture test;
    SettingsView& view = openSettings(test);
    // The three tabs, their titles, a non-null icon on each and the fixed view width are checked
    // before any height is measured.
    ASSERT_EQ(view.count(), 3);
    EXPECT_EQ(view.tabText(0), QStringLiteral("General"));
    EXPECT_EQ(view.tabText(1), QStringLiteral("Updates"));
    EXPECT_EQ(view.tabText(2), QStringLiteral("Advanced"));
    for (int index = 0; index < 3; ++index)
        EXPECT_FALSE(view.tabIcon(index).isNull()) << index;
    EXPECT_EQ(view.width(), 520);

    // The window's height follows the tab shown: General and Advanced differ, and coming back to
    // General restores its first height exactly, so the window shrinks as well as grows.
    QWidget* window = view.window();
    showTab(view, 0);
    const int general = window->height();
    showTab(view, 2);
    const int advanced = window->height();
    EXPECT_NE(general, advanced);
    showTab(view, 0);
    EXPECT_EQ(window->height(), general);
    // Every tab in turn must fit its rows at the height it was given.
    for (int index = 0; index < 3; ++index) {
        showTab(view, index);
        expectFits(view);
    }
}

// --- General ---

TEST(SettingsViewGeneral, WithoutICloudDriveTheSyncSwitchIsDisabledAndTheFooterSaysWhy)
{
    TolvaAppFixture test;
    SettingsView& view = openSettings(test);
    // The fixture's home has no drive turned on here, so the switch starts disabled and off.
    QCheckBox& sync = checkBox(view, "syncsWithICloudDrive");
    EXPECT_FALSE(sync.isEnabled());
    EXPECT_FALSE(sync.isChecked());
    EXPECT_EQ(label(view, "syncFooter").text(),
              QStringLiteral("Turn on iCloud Drive in System Settings to use your setups and kits on all your Macs."));
    EXPECT_EQ(label(view, "settingsVersion").text(), TolvaApp::appVersion());
    saveScreenshot(*view.window(), QStringLiteral("settings-general"));

    // Sync left on while iCloud Drive went away: on, and no way to turn it off.
    test.defaults.setBoolean(UserDefaults::syncsWithICloudDriveKey, true);
    EXPECT_TRUE(sync.isChecked());
    EXPECT_FALSE(sync.isEnabled());
}

TEST(SettingsViewGeneral, AFailedSyncShowsItsErrorInRedAndTheStoredValue)
{
    TolvaAppFixture test;
    ModelHome& home = test.home.modelHome;
    home.turnOnICloudDrive();
    // Malformed JSON in the local setups file makes the reload fail, so the model holds a load
    // error before the window opens; the damaged bytes are kept to prove the switch leaves them as
    // they were.
    const QString setups = home.local() + QStringLiteral("/setups.json");
    // writeFile takes a path relative to the test home, hence the relativeFilePath conversion.
    home.home.writeFile(QDir(home.home.home()).relativeFilePath(setups), "{ not json");
    test.model.reloadSetupsAndKits();
    ASSERT_TRUE(test.model.setupsLoadError());
    const QByteArray damaged = readFile(setups);

    SettingsView& view = openSettings(test);
    QCheckBox& sync = checkBox(view, "syncsWithICloudDrive");
    ASSERT_TRUE(sync.isEnabled());
    EXPECT_EQ(label(view, "syncFooter").text(),
              QStringLiteral("Your setups and kits are kept in iCloud Drive > Tolva and show up on every Mac where "
                             "this is on. History and backups stay on this Mac."));
    // Asks to turn sync on while the local setups can't be read.
    sync.click();

    QLabel& error = label(view, "syncError");
    // The refusal shows the model's own load error in red, leaves the switch off, stores no
    // default, keeps the local file byte for byte and copies neither file into the drive folder.
    EXPECT_TRUE(shows(error));
    EXPECT_EQ(error.text(), *test.model.setupsLoadError());
    EXPECT_EQ(textColor(error), style::color(style::SystemColor::red, error.palette()));
    EXPECT_FALSE(sync.isChecked());
    EXPECT_FALSE(test.defaults.contains(UserDefaults::syncsWithICloudDriveKey));
    EXPECT_EQ(readFile(setups), damaged);
    EXPECT_FALSE(QFileInfo::exists(home.driveProduct() + QStringLiteral("/setups.json")));
    EXPECT_FALSE(QFileInfo::exists(home.driveProduct() + QStringLiteral("/kits.json")));
    saveScreenshot(*view.window(), QStringLiteral("settings-general-sync-failed"));

    // Once the setups read again, the switch goes through and the message goes.
    QFile::remove(setups);
    test.model.reloadSetupsAndKits();
    sync.click();
    EXPECT_TRUE(sync.isChecked());
    EXPECT_FALSE(shows(error));
    EXPECT_EQ(test.defaults.boolean(UserDefaults::syncsWithICloudDriveKey), true);
    EXPECT_TRUE(QFileInfo::exists(home.driveProduct() + QStringLiteral("/setups.json")));
    EXPECT_TRUE(QFileInfo::exists(home.driveProduct() + QStringLiteral("/kits.json")));
}

TEST(SettingsViewGeneral, TheAutomaticCheckIsReadOnceAndWrittenOnlyWhenClicked)
{
    TolvaAppFixture test;
    test.launch();
    // Set before the window opens, so the first read of the switch sees false.
    test.updater->automaticChecks = false;
    SettingsView& view = openSettings(test);
    QCheckBox& automatic = checkBox(view, "checksForUpdates");
    EXPECT_FALSE(automatic.isChecked());

    // Changed elsewhere while open: showing the window again writes nothing.
    test.updater->automaticChecks = true;
    showAgain(view);
    settle();
    EXPECT_TRUE(test.updater->automaticChecks);
    EXPECT_FALSE(automatic.isChecked());

    // Each click writes the switch's new state to the updater.
    automatic.click();
    EXPECT_TRUE(test.updater->automaticChecks);
    automatic.click();
    EXPECT_FALSE(test.updater->automaticChecks);

    // One click of the button counts as exactly one update check.
    button(view, "checkForUpdates").click();
    EXPECT_EQ(test.updater->checks, 1);
}

TEST(SettingsViewGeneral, ShowAgainBringsTheOpenMainWindowForwardAndOpensNoneWhenClosed)
{
    TolvaAppFixture test;
    SettingsView& view = openSettings(test);
    MainWindow& main = test.window();
    // Settings is made the active window first, so the wait below proves the button brought the
    // main window forward.
    QApplication::setActiveWindow(view.window());
    // The click clears the onboarding-complete default and the open main window shows the
    // onboarding again.
    button(view, "showAssistantAgain").click();
    EXPECT_EQ(test.defaults.boolean(UserDefaults::onboardingCompleteKey), false);
    EXPECT_TRUE(main.root().showsOnboarding());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 5000));

    // With the main window closed, the same click still clears the default but opens no window.
    test.defaults.setBoolean(UserDefaults::onboardingCompleteKey, true);
    main.close();
    settle();
    ASSERT_EQ(test.app->mainWindow(), nullptr);
    button(view, "showAssistantAgain").click();
    settle();
    EXPECT_EQ(test.defaults.boolean(UserDefaults::onboardingCompleteKey), false);
    EXPECT_EQ(test.app->mainWindow(), nullptr);
}

// --- Updates ---

TEST(SettingsViewUpdates, TheSwitchAndTheApprovalNoteFollowTheAgentsStatusOnEveryShow)
{
    TolvaAppFixture test;
    SettingsView& view = openSettings(test);
    // Index 1 is the Updates tab.
    showTab(view, 1);
    QCheckBox& automatic = checkBox(view, "updatesAppsAutomatically");
    QWidget& approval = child<QWidget>(view, "autoUpdateApproval");
    struct Case {
        Status status;
        bool on;
        bool asksForApproval;
    };
    // Each case differs from the one before, so a wait sees the new read.
    const QList<Case> cases{
        {Status::notRegistered, false, false},
        {Status::enabled, true, false},
        {Status::requiresApproval, true, true},
        {Status::notFound, false, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(int(row.status));
        // Each row sets the agent's status and shows the window again; the wait for the view to
        // report that status passes only on the new read.
        test.agent.current = row.status;
        showAgain(view);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.updateStatus() == row.status; }, 5000));
        EXPECT_EQ(automatic.isChecked(), row.on);
        // The switch stays enabled for every status, including notFound.
        EXPECT_TRUE(automatic.isEnabled());
        EXPECT_EQ(shows(approval), row.asksForApproval);
        if (row.status == Status::requiresApproval) {
            // Only the approval row checks layout and the button that opens the unit folder,
            // recorded by the UrlCatcher as a local file URL.
            settle();
            expectFits(view);
            saveScreenshot(*view.window(), QStringLiteral("settings-updates-approval"));
            UrlCatcher catcher;
            button(view, "openLoginItems").click();
            EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(SystemdAutoUpdateAgent::defaultUnitFolder())});
        }
    }
    // Reading and showing the status never asked the agent for a change.
    EXPECT_TRUE(test.agent.changes.isEmpty());
}

TEST(SettingsViewUpdates, ARefusedChangeNamesWhatFailedAndTheSwitchFollowsTheStatus)
{
    TolvaAppFixture test;
    SettingsView& view = openSettings(test);
    showTab(view, 1);
    QCheckBox& automatic = checkBox(view, "updatesAppsAutomatically");
    QLabel& error = label(view, "autoUpdateError");

    // The next change request throws this ToolError; the shown message is expected to carry the
    // tool's error output, not its command line.
    test.agent.refusal = std::make_exception_ptr(ToolError::failed(
        QStringLiteral("systemctl --user enable --now app.quorvel.Tolva.updater.timer"), 1,
        QStringLiteral("Failed to enable unit: Access denied")));
    // A refused request to turn on leaves the switch off and still enabled, with one change (true)
    // recorded.
    automatic.click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(error); }, 5000));
    EXPECT_EQ(error.text(), QStringLiteral("Couldn't turn on automatic updates: Failed to enable unit: Access denied"));
    EXPECT_EQ(textColor(error), style::color(style::SystemColor::red, error.palette()));
    EXPECT_FALSE(automatic.isChecked());
    EXPECT_TRUE(automatic.isEnabled());
    EXPECT_EQ(test.agent.changes, QList<bool>{true});
    saveScreenshot(*view.window(), QStringLiteral("settings-updates-refused"));

    // A registration that goes through clears the message.
    automatic.click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shows(error); }, 5000));
    EXPECT_TRUE(automatic.isChecked());
    EXPECT_EQ(view.updateStatus(), Status::enabled);

    // Turning off is refused as well; the switch stays on because the status is still enabled, and
    // the recorded changes are true, true, false in order.
    test.agent.refusal = std::make_exception_ptr(ToolError::failed(
        QStringLiteral("systemctl --user disable --now app.quorvel.Tolva.updater.timer"), 1,
        QStringLiteral("Failed to disable unit: Access denied")));
    automatic.click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(error); }, 5000));
    EXPECT_EQ(error.text(),
              QStringLiteral("Couldn't turn off automatic updates: Failed to disable unit: Access denied"));
    EXPECT_TRUE(automatic.isChecked());
    EXPECT_EQ(test.agent.changes, (QList<bool>{true, true, false}));
}

TEST(SettingsViewUpdates, LastRunShowsTheLogsDateOnlyWhenThereIsALog)
{
    // Pins the locale so the formatted date below doesn't depend on the machine running the test.
    FixedLocale locale;
    TolvaAppFixture test;
    SettingsView& view = openSettings(test);
    showTab(view, 1);
    QWidget& lastRunRow = child<QWidget>(view, "lastAutoUpdateRunRow");
    // No log exists yet, so the last-run row is hidden; the approval note is hidden for the
    // default status.
    EXPECT_FALSE(shows(lastRunRow));
    EXPECT_FALSE(shows(child<QWidget>(view, "autoUpdateApproval")));

    const QString log = AutoUpdate::autoUpdateLogPath();
    // The log path must lie inside the test home, so writing it leaves the real home untouched.
    ASSERT_TRUE(log.startsWith(test.home.modelHome.home.home()));
    QDir().mkpath(QFileInfo(log).path());
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("==> brew upgrade\n");
    ASSERT_TRUE(file.flush());
    // The row shows the file's modification time, set here to a fixed moment while the file is
    // still open.
    const QDateTime written(QDate(2026, 3, 9), QTime(9, 0, 12));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();

    // Coming back to the tab reads the log again.
    showTab(view, 0);
    showTab(view, 1);
    EXPECT_TRUE(shows(lastRunRow));
    EXPECT_EQ(label(view, "lastAutoUpdateRun").text(), LocaleFormat::abbreviatedDateTime(written));
    UrlCatcher catcher;
    // The log is opened as a local file URL, which the catcher records.
    button(view, "showAutoUpdateLog").click();
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(log)});
    saveScreenshot(*view.window(), QStringLiteral("settings-updates"));

    // Notifications are a default of their own.
    checkBox(view, "notifiesAboutUpdates").click();
    EXPECT_EQ(test.defaults.boolean(UserDefaults::notifyAboutUpdatesKey), false);
}

// --- Advanced ---

TEST(SettingsViewAdvanced, WithoutHomebrewTheLocationIsNotFoundInRedAndThePanelStartsInItsStandardFolder)
{
    TolvaAppFixture test;
    // Launching first lets useHomebrew(false) apply to the running app before Settings reads the
    // location.
    test.launch();
    test.home.useHomebrew(false);
    SettingsView& view = openSettings(test);
    showTab(view, 2);
    QLabel& location = label(view, "homebrewLocation");
    // A missing brew reads "Not found" in red and stays selectable; with no custom path there is
    // no button to return to the standard one.
    EXPECT_EQ(location.text(), QStringLiteral("Not found"));
    EXPECT_EQ(textColor(location), style::color(style::SystemColor::red, location.palette()));
    EXPECT_TRUE(location.textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(shows(button(view, "useStandardHomebrew")));
    EXPECT_EQ(label(view, "approveInstalls").text(), QStringLiteral("Password"));
    saveScreenshot(*view.window(), QStringLiteral("settings-advanced-not-found"));

    // The choose button asks the file panel for an open request starting in the given folder with
    // hidden files shown.
    button(view, "chooseHomebrew").click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !test.panel->requests.isEmpty(); }, 5000));
    FilePanel::OpenOptions options;
    options.startFolder = QStringLiteral("/opt/homebrew/bin");
    options.showsHiddenFiles = true;
    EXPECT_EQ(test.panel->requests,
              QList<ScriptedFilePanel::Request>{ScriptedFilePanel::open(QStringLiteral("Choose the brew command"),
                                                                        options)});
    // The panel was given no answer, so nothing was chosen: the location and the stored default
    // stay as they were.
    settle();
    EXPECT_EQ(location.text(), QStringLiteral("Not found"));
    EXPECT_FALSE(test.defaults.contains(UserDefaults::homebrewPathKey));
}

TEST(SettingsViewAdvanced, ChoosingANonBrewShowsWhyAndABrewIsKeptUntilTheStandardLocationIsUsed)
{
    TolvaAppFixture test;
    StandInTools& tools = test.home.tools;
    // Each added tool prints the given text for --version; write() puts them on disk before the
    // app launches.
    tools.add(QStringLiteral("git")).prints(QStringLiteral("--version"), "git version 2.39.5\n");
    tools.add(QStringLiteral("mybrew")).prints(QStringLiteral("--version"), "Homebrew 4.4.20\n");
    tools.write();
    const QString standard = tools.path(QStringLiteral("brew"));
    test.launch();
    // The located brew is set to the standard path before Homebrew use is turned on, so the
    // location reads that path in the primary color.
    test.home.modelHome.locatedHomebrew = Homebrew(standard);
    test.home.useHomebrew(true);
    SettingsView& view = openSettings(test);
    showTab(view, 2);
    QLabel& location = label(view, "homebrewLocation");
    QLabel& error = label(view, "homebrewLocationError");
    QPushButton& useStandard = button(view, "useStandardHomebrew");
    ASSERT_EQ(location.text(), standard);
    EXPECT_EQ(textColor(location), style::color(style::SystemColor::primary, location.palette()));

    struct Case {
        QString name;
        QString chosen;
        std::function<bool(const QString&)> message;
    };
    // A plain text file in the home, which exists but can't be run as a program.
    const QString notRunnable = test.home.modelHome.home.writeFile(QStringLiteral("not-a-program"), "text");
    // A tool that runs but answers like another program gets a sentence naming its full path; one
    // that can't run gets its file name and "--version: " followed by the run's own error, which
    // varies and is only matched by prefix.
    const QList<Case> refused{
        {QStringLiteral("not Homebrew"), tools.path(QStringLiteral("git")),
         [&](const QString& text) {
             return text == tools.path(QStringLiteral("git")) + QStringLiteral(" doesn't look like Homebrew's brew command.");
         }},
        {QStringLiteral("can't run"), notRunnable,
         [](const QString& text) { return text.startsWith(QStringLiteral("not-a-program --version: ")); }},
    };
    for (const Case& row : refused) {
        SCOPED_TRACE(row.name.toStdString());
        // One panel answer per click; clearing the error first makes the wait see this row's
        // message, not the previous row's.
        test.panel->answers = {row.chosen};
        error.clear();
        button(view, "chooseHomebrew").click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shows(error) && !error.text().isEmpty(); }, 5000));
        EXPECT_TRUE(row.message(error.text())) << error.text().toStdString();
        EXPECT_EQ(textColor(error), style::color(style::SystemColor::red, error.palette()));
        // A refused choice keeps the standard location, stores no path and shows no button to go
        // back.
        EXPECT_EQ(location.text(), standard);
        EXPECT_FALSE(test.defaults.contains(UserDefaults::homebrewPathKey));
        EXPECT_FALSE(shows(useStandard));
    }
    settle();
    expectFits(view);
    saveScreenshot(*view.window(), QStringLiteral("settings-advanced-not-brew"));

    // An accepted brew becomes the location, hides the error, stores its path and shows the button
    // to return to the standard one.
    const QString mine = tools.path(QStringLiteral("mybrew"));
    test.panel->answers = {mine};
    button(view, "chooseHomebrew").click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return location.text() == mine; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shows(error); }, 5000));
    EXPECT_EQ(test.defaults.string(UserDefaults::homebrewPathKey), mine);
    EXPECT_TRUE(shows(useStandard));
    // The panel started where the brew in use was.
    EXPECT_EQ(test.panel->requests.last().options.startFolder, tools.folder());

    // Going back to the standard brew removes the stored path and hides the button again.
    useStandard.click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return location.text() == standard; }, 5000));
    EXPECT_FALSE(test.defaults.contains(UserDefaults::homebrewPathKey));
    EXPECT_FALSE(shows(useStandard));
    settle();
}

// A brew that answers slowly, then another choice: the slow one's end
// changes neither the location nor the message the later choice left.
TEST(SettingsViewAdvanced, TheNewestChoiceWinsOverASlowerEarlierOne)
{
    // The later choice is either an accepted brew or a program that isn't one, so both outcomes
    // must survive the slow check's late end.
    const struct {
        const char* row;
        bool laterIsHomebrew;
    } rows[] = {{"another brew", true}, {"not Homebrew", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        TolvaAppFixture test;
        StandInTools& tools = test.home.tools;
        // slowbrew's --version answer waits until the gate file exists, holding the first check
        // open.
        StandInTools::Answer held{"Homebrew 4.4.0\n", {}, 0};
        held.waitsFor = test.home.modelHome.home.path(QStringLiteral("gate"));
        tools.add(QStringLiteral("slowbrew")).on(QStringLiteral("--version"), held);
        tools.add(QStringLiteral("laterbrew"))
            .prints(QStringLiteral("--version"), row.laterIsHomebrew ? "Homebrew 4.4.20\n" : "git version 2.39.5\n");
        tools.write();
        const QString standard = tools.path(QStringLiteral("brew"));
        const QString later = tools.path(QStringLiteral("laterbrew"));
        test.launch();
        test.home.modelHome.locatedHomebrew = Homebrew(standard);
        test.home.useHomebrew(true);
        SettingsView& view = openSettings(test);
        showTab(view, 2);
        QLabel& location = label(view, "homebrewLocation");
        QLabel& error = label(view, "homebrewLocationError");
        ASSERT_EQ(location.text(), standard);

        test.panel->answers = {tools.path(QStringLiteral("slowbrew"))};
        button(view, "chooseHomebrew").click();
        // The second choice is made only once slowbrew has been called, so both checks are in
        // flight together.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tools.calls(QStringLiteral("slowbrew")).size() == 1; }, 5000));
        test.panel->answers = {later};
        button(view, "chooseHomebrew").click();
        // An accepted later choice shows its path with no message; a refused one keeps the
        // standard path and shows the message; shows(error) != message.isEmpty() requires the
        // error to be shown exactly when a message is expected.
        const QString shownLocation = row.laterIsHomebrew ? later : standard;
        const QString message
            = row.laterIsHomebrew ? QString() : later + QStringLiteral(" doesn't look like Homebrew's brew command.");
        const auto laterShows = [&] {
            return location.text() == shownLocation && error.text() == message && shows(error) != message.isEmpty();
        };
        ASSERT_TRUE(QTest::qWaitFor(laterShows, 5000)) << error.text().toStdString();

        // Creating the gate lets slowbrew answer; once its call has ended, the state must stay as
        // the later choice left it for a full second, so qWaitFor must time out.
        test.home.modelHome.home.writeFile(QStringLiteral("gate"), "");
        ASSERT_TRUE(QTest::qWaitFor([&] { return tools.endedCalls(QStringLiteral("slowbrew")) == 1; }, 5000));
        EXPECT_FALSE(QTest::qWaitFor([&] { return !laterShows(); }, 1000))
            << location.text().toStdString() << " | " << error.text().toStdString();
        // Only an accepted later choice stores a path; slowbrew's path is never stored.
        EXPECT_EQ(test.defaults.string(UserDefaults::homebrewPathKey),
                  row.laterIsHomebrew ? std::optional(later) : std::nullopt);
    }
}

TEST(SettingsViewAdvanced, ForgetRemovesTheSavedPasswordAndItsRow)
{
    TolvaAppFixture test;
    test.launch();
    // Saved before the window opens, so its first read finds a password.
    test.approval.saveAdminPassword(QStringLiteral("right"));
    SettingsView& view = openSettings(test);
    showTab(view, 2);
    QWidget& row = child<QWidget>(view, "savedPasswordRow");
    // Whether a password is saved is read asynchronously, so the row appears after a wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(row); }, 5000));
    saveScreenshot(*view.window(), QStringLiteral("settings-advanced"));

    // Forget empties the secrets store, hides the row and clears the view's flag.
    button(view, "forgetPassword").click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shows(row); }, 5000));
    EXPECT_TRUE(test.secrets.entries().isEmpty());
    EXPECT_FALSE(view.hasSavedPassword());

    // Saved again elsewhere: reopening the window reads it again.
    test.approval.saveAdminPassword(QStringLiteral("right"));
    showAgain(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(row); }, 5000));
}

TEST(SettingsViewAdvanced, InstallPutsTheWrapperInPlaceOrShowsWhyNot)
{
    TolvaAppFixture test;
    test.launch();
    // The install destination lies inside the test home, so installing writes no real command.
    const QString destination = Settings::current().commandLineTool;
    ASSERT_TRUE(destination.startsWith(test.home.modelHome.home.home()));

    // The refusing shell is set before the window opens, so the first install uses it.
    test.administratorShell = std::make_shared<RefusedShell>();
    SettingsView& view = openSettings(test);
    showTab(view, 2);
    QPushButton& install = button(view, "installCommand");
    QLabel& place = label(view, "commandPlace");
    QLabel& error = label(view, "commandError");
    EXPECT_TRUE(shows(install));
    EXPECT_FALSE(shows(place));

    // The refusal text becomes the red error, and the install button stays shown and enabled for
    // another try.
    install.click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(error); }, 5000));
    EXPECT_EQ(error.text(), QStringLiteral("Request dismissed"));
    EXPECT_EQ(textColor(error), style::color(style::SystemColor::red, error.palette()));
    EXPECT_TRUE(shows(install));
    EXPECT_TRUE(install.isEnabled());
    EXPECT_FALSE(view.commandInstalled());
    saveScreenshot(*view.window(), QStringLiteral("settings-advanced-install-refused"));

    // The second shell records its commands; a single command is expected, which leaves an
    // executable at the destination whose content is the wrapper script for this binary's path.
    auto shell = std::make_shared<FakeAdministratorShell>();
    test.administratorShell = shell;
    install.click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(place); }, 5000));
    EXPECT_EQ(place.text(), QStringLiteral("Installed in ") + QFileInfo(destination).path());
    EXPECT_FALSE(shows(install));
    EXPECT_FALSE(shows(error));
    EXPECT_EQ(shell->commands.size(), 1);
    EXPECT_TRUE(QFileInfo(destination).isExecutable());
    EXPECT_EQ(readFile(destination), CLI::wrapperScript(QCoreApplication::applicationFilePath()).toUtf8());
    saveScreenshot(*view.window(), QStringLiteral("settings-advanced-installed"));
}

} // namespace
