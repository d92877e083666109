/*
 * Tests the windowed app end to end through TolvaAppFixture: the main window at launch, its file
 * panel, reopening it after a close, the menu-bar extra together with the quit rule, the settings
 * window, and the packaged self-update controller's answer. menuTitles reads the menu bar's
 * top-level texts. closeAndSettle closes a window and lets its deletion happen before a test reads
 * app.mainWindow() or settingsWindow() again.
 */
#include "Screenshots.h"
#include "TolvaAppFixture.h"

#include "ui/app/MainCommands.h"
#include "ui/app/PackagedSelfUpdateController.h"
#include "ui/run/OnboardingView.h"
#include "ui/window/RootView.h"
#include "ui/window/SelectionBar.h"
#include "ui/window/Sidebar.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

QStringList menuTitles(const QMenuBar& bar)
{
    QStringList titles;
    for (const QAction* action : bar.actions())
        titles.append(action->text());
    return titles;
}

// Lets a window closed with WA_DeleteOnClose go.
void closeAndSettle(QWidget& window)
{
    window.close();
    // settle lets pending events run, so a deferred deletion takes effect before the caller checks
    // the app's pointers.
    settle();
}

TEST(TolvaApp, TheMainWindowOpensAtLaunchAtItsDefaultSizeTitledTolva)
{
    TolvaAppFixture test;
    // Removing the key brings back the first-run assistant, which the fixture otherwise marks
    // done.
    test.defaults.remove(UserDefaults::onboardingCompleteKey);
    TolvaApp& app = test.launch();

    MainWindow& window = test.window();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.objectName(), QStringLiteral("main"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tolva"));
    // 1280 by 820 is the size of a first main window.
    EXPECT_EQ(window.size(), QSize(1280, 820));
    EXPECT_EQ(window.centralWidget(), &window.root());
    EXPECT_TRUE(window.root().showsOnboarding());
    // Three top-level menus, with their mnemonic ampersands in the text.
    EXPECT_EQ(menuTitles(*window.menuBar()), (QStringList{"&Tolva", "&File", "&Help"}));
    saveScreenshot(window, QStringLiteral("app-main-window-assistant"));

    // The content never gets smaller than 820 by 520.
    window.resize(400, 300);
    EXPECT_GE(window.root().width(), 820);
    EXPECT_GE(window.root().height(), 520);

    // The title follows the screen shown once the assistant is done.
    test.defaults.setBoolean(UserDefaults::onboardingCompleteKey, true);
    settle();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Browse"));
    EXPECT_EQ(&app.mainWindow()->root(), &window.root());
}

// The window's imports and exports, the sidebar's and the selection bar's
// among them, go through the window's own panel.
TEST(TolvaApp, TheMainWindowsViewsAskForFilesThroughItsPanel)
{
    TolvaAppFixture test;
    test.launch();
    MainWindow& window = test.window();
    // The window holds the fixture's shared pointer itself, and the root view uses the same
    // object.
    EXPECT_EQ(window.filePanel(), test.panel);
    EXPECT_EQ(&window.root().filePanel(), test.panel.get());
    ASSERT_NE(window.root().sidebar(), nullptr);
    ASSERT_NE(window.root().selectionBar(), nullptr);

    // Selecting one formula is what brings up the selection bar.
    test.model.toggleSelection(formula(QStringLiteral("app-window-wget")));
    settle();
    EXPECT_TRUE(window.root().selectionBar()->isVisible());
    saveScreenshot(window, QStringLiteral("app-main-window"));
}

TEST(TolvaApp, OpeningTheMainWindowMakesItAgainOnceClosedAndRaisesItOtherwise)
{
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    MainWindow* first = app.mainWindow();
    ASSERT_NE(first, nullptr);
    // Opening while a window exists returns that window rather than a new one.
    EXPECT_EQ(&app.openMainWindow(), first);

    first->resize(1000, 700);
    closeAndSettle(*first);
    EXPECT_EQ(app.mainWindow(), nullptr);

    MainWindow& second = app.openMainWindow();
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(app.mainWindow(), &second);
    // Where the last one was left, with its menus.
    EXPECT_EQ(second.size(), QSize(1000, 700));
    EXPECT_EQ(menuTitles(*second.menuBar()), (QStringList{"&Tolva", "&File", "&Help"}));

    // Opening again restores a minimized window.
    second.showMinimized();
    app.openMainWindow();
    EXPECT_FALSE(second.isMinimized());
}

// The menu-bar extra shows while "showsMenuBarItem" holds and the desktop has
// a tray; closing the last window quits only when there is no extra.
TEST(TolvaApp, TheMenuBarExtraAndTheQuitRuleFollowTheSettingAndTheTray)
{
    struct Case {
        const char* name;
        std::optional<QString> stored; // none: never written
        bool trayAvailable;
        bool showsExtra;
        bool quitsWithLastWindow;
    };
    // A text that is not a boolean counts as shown, like a value never written; without a tray no
    // extra shows whatever is stored; in every case quitting with the last window is the opposite
    // of showing the extra.
    const QList<Case> cases{
        {"never written", std::nullopt, true, true, false},
        {"false", QStringLiteral("false"), true, false, true},
        {"true", QStringLiteral("true"), true, true, false},
        {"a text", QStringLiteral("sometimes"), true, true, false},
        {"no tray", std::nullopt, false, false, true},
        {"no tray, true", QStringLiteral("true"), false, false, true},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        // A new fixture for each case, so one case's app and settings don't carry into the next.
        TolvaAppFixture test;
        if (example.stored)
            test.defaults.setString(UserDefaults::showsMenuBarItemKey, *example.stored);
        test.trayAvailable = example.trayAvailable;
        // The opposite first, so that the app has to set it.
        QApplication::setQuitOnLastWindowClosed(!example.quitsWithLastWindow);
        TolvaApp& app = test.launch();

        EXPECT_EQ(app.menuBarExtra() != nullptr, example.showsExtra);
        // When shown, the extra is visible, has an icon and uses the app's extra menu as its
        // context menu.
        if (app.menuBarExtra()) {
            EXPECT_TRUE(app.menuBarExtra()->isVisible());
            EXPECT_FALSE(app.menuBarExtra()->icon().isNull());
            EXPECT_EQ(app.menuBarExtra()->contextMenu(), app.menuBarExtraMenu());
        }
        EXPECT_EQ(QApplication::quitOnLastWindowClosed(), example.quitsWithLastWindow);
    }
}

TEST(TolvaApp, TurningTheSettingOffAndOnRemovesTheExtraAndBringsItBack)
{
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    ASSERT_NE(app.menuBarExtra(), nullptr);

    // The change takes effect at once, without settling, and the quit rule flips with it.
    test.defaults.setBoolean(UserDefaults::showsMenuBarItemKey, false);
    EXPECT_EQ(app.menuBarExtra(), nullptr);
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());

    test.defaults.setBoolean(UserDefaults::showsMenuBarItemKey, true);
    ASSERT_NE(app.menuBarExtra(), nullptr);
    EXPECT_TRUE(app.menuBarExtra()->isVisible());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

// With the main window closed the extra is the way back to it.
TEST(TolvaApp, TheExtrasMenuOpensTheClosedMainWindow)
{
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    closeAndSettle(test.window());
    ASSERT_EQ(app.mainWindow(), nullptr);
    ASSERT_NE(app.menuBarExtraMenu(), nullptr);

    // The action is found by its text in the extra's menu.
    QAction* open = findAction(*app.menuBarExtraMenu(), QStringLiteral("Open Tolva"));
    ASSERT_NE(open, nullptr);
    open->trigger();
    ASSERT_NE(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.mainWindow()->isVisible());
}

TEST(TolvaApp, TheSettingsWindowOpensOnceWithTheVersionAndTheMenuBarSwitch)
{
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    // appVersion must be three numbers separated by dots.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                    .match(TolvaApp::appVersion())
                    .hasMatch())
        << TolvaApp::appVersion().toStdString();

    app.commands().action(MainCommands::Command::settings)->trigger();
    QWidget* settings = app.settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    // Opening the settings again returns the same window rather than a second one.
    app.openSettings();
    EXPECT_EQ(app.settingsWindow(), settings);

    bool showsVersion = false;
    // Some label anywhere in the window must show the version exactly.
    for (const QLabel* label : settings->findChildren<QLabel*>())
        showsVersion = showsVersion || label->text() == TolvaApp::appVersion();
    EXPECT_TRUE(showsVersion);
    auto* showsMenuBarItem = settings->findChild<QCheckBox*>(QStringLiteral("showsMenuBarItem"));
    ASSERT_NE(showsMenuBarItem, nullptr);
    // The switch starts checked, as the extra shows by default.
    EXPECT_TRUE(showsMenuBarItem->isChecked());
    saveScreenshot(*settings, QStringLiteral("app-settings"));

    // Clicking the box writes false to the defaults and removes the extra straight away.
    showsMenuBarItem->click();
    EXPECT_EQ(test.defaults.boolean(UserDefaults::showsMenuBarItemKey), false);
    EXPECT_EQ(app.menuBarExtra(), nullptr);

    closeAndSettle(*settings);
    // Once closed and settled, the app no longer holds a settings window.
    EXPECT_EQ(app.settingsWindow(), nullptr);
}

// Without a framework to ask, a check says where updates come from; the
// automatic-check setting is kept all the same.
TEST(PackagedSelfUpdateController, ACheckSaysUpdatesComeWithThePackageAndTheSettingIsKept)
{
    TolvaAppFixture test;
    test.launch();
    // The controller keeps its setting in a file in the private home; a second controller on the
    // same file reads back false, so the setting is stored on disk.
    const QString file = test.home.modelHome.home.path(QStringLiteral("updates.conf"));
    PackagedSelfUpdateController controller(file);
    // With nothing stored, automatic checks are on.
    EXPECT_TRUE(controller.automaticallyChecksForUpdates());
    controller.setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(PackagedSelfUpdateController(file).automaticallyChecksForUpdates());

    // The answer is looked for among the main window's children, so the main window is made active
    // first.
    QApplication::setActiveWindow(&test.window());
    controller.checkForUpdates();
    settle();
    auto* answer = test.window().findChild<QMessageBox*>(QStringLiteral("selfUpdateAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->isVisible());
    // The answer is window-modal, in plain text, and carries the controller's fixed answer text.
    EXPECT_EQ(answer->windowModality(), Qt::WindowModal);
    EXPECT_EQ(answer->text(), PackagedSelfUpdateController::answer());
    EXPECT_EQ(answer->textFormat(), Qt::PlainText);
    saveScreenshot(*answer, QStringLiteral("app-self-update-answer"));
    // Accepting the answer closes it before the fixture is torn down.
    answer->accept();
}

} // namespace
