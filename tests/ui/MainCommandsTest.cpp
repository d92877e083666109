/*
 * Tests the app-wide command actions: the menu bar's layout, the shortcuts and menu roles, the
 * enabled states, and what each command does to the model, the file panel and the windows. Each
 * test launches the app through TolvaAppFixture, whose scripted file panel hands back queued
 * answers and records what was asked of it. trigger fires an action and then settles the event
 * loop, so work the command starts has finished before the assertions run. Several tests close the
 * main window first to show that commands needing it open it again.
 */
#include "Screenshots.h"
#include "TolvaAppFixture.h"
#include "UrlCatcher.h"

#include "model/Brewfile.h"
#include "model/SetupFile.h"
#include "model/Timestamp.h"
#include "ui/app/AppIcon.h"
#include "ui/app/MainCommands.h"
#include "ui/window/RootView.h"
#include "ui/window/WindowPresenter.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Command = MainCommands::Command;
using Request = ScriptedFilePanel::Request;

// Items no other window test uses for icons.
const Item wget = formula(QStringLiteral("menu-wget"));
const Item jq = formula(QStringLiteral("menu-jq"));
const Item browser = cask(QStringLiteral("menu-browser"));
// The app-store item with id 9200001 is what the Brewfile's "mas" line in a later test resolves
// to.
const Item notes = app(9200001, QStringLiteral("Menu Notes"));

QAction* action(TolvaApp& app, Command command)
{
    return app.commands().action(command);
}

// Triggers the command and lets the work it started run.
void trigger(TolvaApp& app, Command command)
{
    action(app, command)->trigger();
    settle();
}

// The main window goes, as if the user had closed it.
void closeMainWindow(TolvaAppFixture& test)
{
    test.window().close();
    settle();
    // A fatal failure here returns only from this helper; the calling test goes on unless it
    // checks HasFatalFailure.
    ASSERT_EQ(test.app->mainWindow(), nullptr);
}

TEST(MainCommands, TheMenusListTheCommandsInOrderWithTheirShortcutsAndRoles)
{
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    const QList<QAction*> menus = test.window().menuBar()->actions();
    // Three menus in order: the application menu, the file commands and help.
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menuEntries(*menus.at(0)->menu()),
              (QStringList{"About Tolva", "Check for Updates\u2026", "-", "Settings\u2026", "Setup Assistant\u2026",
                           "-", "Quit Tolva"}));
    // Nothing selected and no Homebrew.
    EXPECT_EQ(menuEntries(*menus.at(1)->menu()),
              (QStringList{"Open Brewfile\u2026", "Import Setup\u2026", "Close", "-", "!Save Selection as Setup\u2026",
                           "Save This Mac as Setup\u2026", "-", "!Clean Up Homebrew\u2026", "-",
                           "!Export Brewfile\u2026"}));
    EXPECT_EQ(menuEntries(*menus.at(2)->menu()), (QStringList{"Tolva Help", "Contact Support"}));

    struct Row {
        Command command;
        const char* shortcut;
        QAction::MenuRole role;
    };
    // About, Preferences and Quit roles let Qt place those actions where the platform expects
    // them; an empty shortcut must give an empty string.
    const QList<Row> rows{
        {Command::about, "", QAction::AboutRole},
        {Command::checkForUpdates, "", QAction::ApplicationSpecificRole},
        {Command::settings, "Ctrl+,", QAction::PreferencesRole},
        {Command::setupAssistant, "", QAction::ApplicationSpecificRole},
        {Command::quit, "Ctrl+Q", QAction::QuitRole},
        {Command::openBrewfile, "Ctrl+O", QAction::NoRole},
        {Command::importSetup, "Ctrl+Shift+O", QAction::NoRole},
        {Command::close, "Ctrl+W", QAction::NoRole},
        {Command::saveSelectionAsSetup, "Ctrl+S", QAction::NoRole},
        {Command::saveThisMacAsSetup, "", QAction::NoRole},
        {Command::cleanUpHomebrew, "", QAction::NoRole},
        {Command::exportBrewfile, "Ctrl+E", QAction::NoRole},
        {Command::help, "", QAction::NoRole},
        {Command::contactSupport, "", QAction::NoRole},
    };
    for (const Row& row : rows) {
        QAction* shown = action(app, row.command);
        ASSERT_NE(shown, nullptr);
        SCOPED_TRACE(shown->text().toStdString());
        // PortableText makes the comparison use spellings such as "Ctrl+," on every platform.
        EXPECT_EQ(shown->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(row.shortcut));
        EXPECT_EQ(shown->menuRole(), row.role);
    }
}

// Saving or exporting the selection needs one; cleaning up needs Homebrew.
TEST(MainCommands, EnabledStatesFollowTheSelectionAndHomebrew)
{
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    const auto states = [&app] {
        return QList<bool>{action(app, Command::saveSelectionAsSetup)->isEnabled(),
                           action(app, Command::exportBrewfile)->isEnabled(),
                           action(app, Command::cleanUpHomebrew)->isEnabled()};
    };
    // The order is save selection, export, clean up.
    EXPECT_EQ(states(), (QList<bool>{false, false, false}));

    test.model.toggleSelection(wget);
    EXPECT_EQ(states(), (QList<bool>{true, true, false}));
    test.home.useHomebrew(true);
    EXPECT_EQ(states(), (QList<bool>{true, true, true}));
    // With the selection emptied, save and export turn off while clean-up follows Homebrew alone.
    test.model.setSelection({});
    EXPECT_EQ(states(), (QList<bool>{false, false, true}));
    test.home.useHomebrew(false);
    EXPECT_EQ(states(), (QList<bool>{false, false, false}));
    // These commands stay enabled whatever the selection and Homebrew state.
    for (const Command command : {Command::openBrewfile, Command::importSetup, Command::close,
                                  Command::saveThisMacAsSetup, Command::setupAssistant})
        EXPECT_TRUE(action(app, command)->isEnabled());
}

TEST(MainCommands, OpenBrewfileOpensTheMainWindowEvenWhenThePanelIsCancelled)
{
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    closeMainWindow(test);

    // No answer is queued for the panel, which this test treats as a cancel.
    trigger(app, Command::openBrewfile);

    ASSERT_NE(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.mainWindow()->isVisible());
    // Exactly one open request was made, titled "Open Brewfile".
    EXPECT_EQ(test.panel->requests, QList<Request>{ScriptedFilePanel::open(QStringLiteral("Open Brewfile"))});
    EXPECT_FALSE(test.model.alertMessage());
    EXPECT_FALSE(test.model.lastImport());
    EXPECT_TRUE(test.model.selection().isEmpty());
}

// Items picked already keep their places; the others follow in file order,
// and the import is offered under the file's name without its extension.
TEST(MainCommands, OpenBrewfileAddsTheItemsNotSelectedYetAndOffersTheImport)
{
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    test.model.setSelection({jq, wget});
    const QString path = test.home.modelHome.home.writeFile(
        QStringLiteral("work.Brewfile"),
        "brew \"menu-wget\"\ncask \"menu-browser\"\nbrew \"menu-jq\"\nmas \"Menu Notes\", id: 9200001\nnot a line\n");
    test.panel->answers = {path};

    trigger(app, Command::openBrewfile);

    // jq and wget keep their places; browser and notes follow in file order, and wget and jq are
    // not added twice.
    EXPECT_EQ(test.model.selection(), (QList<Item>{jq, wget, browser, notes}));
    // "work.Brewfile" becomes "work", with the extension dropped.
    EXPECT_EQ(test.model.lastImportName(), QStringLiteral("work"));
    ASSERT_TRUE(test.model.lastImport());
    // The import itself lists every recognised line in file order, already-selected items
    // included.
    EXPECT_EQ(test.model.lastImport()->items, (QList<Item>{wget, browser, jq, notes}));
    // A line that cannot be parsed is recorded as skipped rather than failing the whole read.
    EXPECT_EQ(test.model.lastImport()->skipped, QStringList{QStringLiteral("not a line")});
    EXPECT_FALSE(test.model.alertMessage());
}

TEST(MainCommands, OpenBrewfileOnAFileThatCantBeReadAlertsAndChangesNothing)
{
    struct Row {
        const char* name;
        QByteArray contents; // none: the file isn't there
        bool exists;
        const char* alert;
    };
    // The first file holds a lone 0xE9 byte, which is not valid UTF-8; the second is never
    // written.
    const QList<Row> rows{
        {"latin1.Brewfile", "brew \"caf\xe9\"\n", true,
         "Couldn't read latin1.Brewfile: The file \u201clatin1.Brewfile\u201d couldn\u2019t be opened using text "
         "encoding Unicode (UTF-8)."},
        {"missing.Brewfile", {}, false,
         "Couldn't read missing.Brewfile: The file \u201cmissing.Brewfile\u201d couldn\u2019t be opened because "
         "there is no such file."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TolvaAppFixture test;
        TolvaApp& app = test.launch();
        test.model.setSelection({wget});
        // path() only builds the path, so for the missing row no file exists there.
        const QString path = row.exists
            ? test.home.modelHome.home.writeFile(QString::fromLatin1(row.name), row.contents)
            : test.home.modelHome.home.path(QString::fromLatin1(row.name));
        test.panel->answers = {path};

        trigger(app, Command::openBrewfile);

        ASSERT_TRUE(test.model.alertMessage());
        EXPECT_EQ(*test.model.alertMessage(), QString::fromUtf8(row.alert));
        // A failed read leaves the selection as it was and records no import.
        EXPECT_EQ(test.model.selection(), QList<Item>{wget});
        EXPECT_FALSE(test.model.lastImport());
        auto* alert = qobject_cast<QMessageBox*>(test.window().root().presenter().top());
        ASSERT_NE(alert, nullptr);
        // The alert wraps the message in U+2068 and U+2069, the Unicode first-strong-isolate and
        // pop-isolate marks, so the message keeps its own text direction.
        EXPECT_EQ(alert->informativeText(), QChar(0x2068) + QString::fromUtf8(row.alert) + QChar(0x2069));
        if (QByteArray(row.name) == "latin1.Brewfile")
            saveScreenshot(*alert, QStringLiteral("app-open-brewfile-alert"));
    }
}

TEST(MainCommands, ImportSetupAddsThePickedSetupAndShowsIt)
{
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    closeMainWindow(test);
    SavedSetup setup;
    setup.id = QUuid::createUuid();
    setup.name = QStringLiteral("Menu Setup");
    setup.items = {wget, browser};
    setup.createdAt = Timestamp::now();
    // The setup is written out with SetupFile::write, the same form the import reads back.
    const QString path = test.home.modelHome.home.writeFile(QStringLiteral("menu.tolva.json"), SetupFile::write(setup));
    test.panel->answers = {path};

    trigger(app, Command::importSetup);

    ASSERT_NE(app.mainWindow(), nullptr);
    EXPECT_EQ(test.panel->requests, QList<Request>{ScriptedFilePanel::open(QStringLiteral("Import Setup"))});
    ASSERT_EQ(test.model.setups().size(), 1);
    const SavedSetup& added = test.model.setups().first();
    EXPECT_EQ(added.name, QStringLiteral("Menu Setup"));
    EXPECT_EQ(added.items, setup.items);
    // The window moves to the packages section of the new setup, found by the id the import kept.
    EXPECT_EQ(app.mainWindow()->root().destination(), Destination::setup(added.id, SetupSection::packages));
}

// The Brewfile of the selection, in picking order, through the save panel;
// the panel's failure becomes the alert, a cancel says nothing.
TEST(MainCommands, ExportBrewfileSavesTheSelectionAndPassesOnTheFailure)
{
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    test.model.setSelection({notes, wget, browser});
    const QString saved = test.home.modelHome.home.path(QStringLiteral("Brewfile"));
    // A regular file named "notes"; the third export uses it as if it were a folder so that the
    // save fails.
    const QString notAFolder = test.home.modelHome.home.writeFile(QStringLiteral("notes"), "text");

    test.panel->answers = {saved};
    trigger(app, Command::exportBrewfile);
    EXPECT_EQ(test.panel->requests,
              QList<Request>{ScriptedFilePanel::save(QStringLiteral("Export Brewfile"), QStringLiteral("Brewfile"))});
    EXPECT_EQ(QString::fromUtf8(readFile(saved)), Brewfile::exportText({notes, wget, browser}));
    EXPECT_FALSE(test.model.alertMessage());

    // A nullopt answer is a cancel, and it must raise no alert.
    test.panel->answers = {std::nullopt};
    trigger(app, Command::exportBrewfile);
    EXPECT_FALSE(test.model.alertMessage());

    test.panel->answers = {notAFolder + QStringLiteral("/Brewfile")};
    trigger(app, Command::exportBrewfile);
    ASSERT_TRUE(test.model.alertMessage());
    EXPECT_TRUE(test.model.alertMessage()->startsWith(QStringLiteral("Couldn't save Brewfile: ")))
        << test.model.alertMessage()->toStdString();
    // The failed save left the existing file untouched.
    EXPECT_EQ(readFile(notAFolder), QByteArray("text"));
}

TEST(MainCommands, CommandsThatAskTheMainWindowOpenItFirst)
{
    struct Row {
        const char* name;
        Command command;
        std::function<bool(TolvaAppFixture&)> done;
    };
    const QList<Row> rows{
        {"save selection", Command::saveSelectionAsSetup,
         [](TolvaAppFixture& test) {
             const std::optional<AppModel::NamePrompt>& prompt = test.model.namePrompt();
             // get_if yields null when the prompt holds some other kind, so the check fails
             // instead of throwing.
             const auto* setup = prompt ? std::get_if<AppModel::NamePrompt::NewSetup>(&prompt->value) : nullptr;
             return setup && setup->items == QList<Item>{jq, wget} && setup->suggestedName == "My setup";
         }},
        {"save this Mac without Homebrew", Command::saveThisMacAsSetup,
         [](TolvaAppFixture& test) {
             // Without Homebrew, Save This Mac as Setup shows an alert instead of a prompt.
             return test.model.alertMessage()
                 == QStringLiteral("Tolva needs Homebrew to see what's installed on this Mac.");
         }},
        {"clean up", Command::cleanUpHomebrew, [](TolvaAppFixture& test) { return test.model.isCleaningUp(); }},
        {"setup assistant", Command::setupAssistant,
         [](TolvaAppFixture& test) {
             // The setup assistant clears the onboarding-complete flag, and the root view shows
             // onboarding again.
             return test.defaults.boolean(UserDefaults::onboardingCompleteKey) == false
                 && test.window().root().showsOnboarding();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TolvaAppFixture test;
        TolvaApp& app = test.launch();
        test.model.setSelection({jq, wget});
        // Clean-up is enabled only with Homebrew (see the enabled-state test), so it is turned on
        // for that row alone.
        if (row.command == Command::cleanUpHomebrew)
            test.home.useHomebrew(true);
        closeMainWindow(test);

        trigger(app, row.command);

        ASSERT_NE(app.mainWindow(), nullptr);
        EXPECT_TRUE(app.mainWindow()->isVisible());
        EXPECT_TRUE(row.done(test));
    }
}

// Close acts on the active window as its close button would, and on nothing
// when no window is active.
TEST(MainCommands, CloseClosesTheActiveWindowAndNothingWithoutOne)
{
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    app.openSettings();
    QWidget* settings = app.settingsWindow();
    // Making the settings window active is what makes Close target it instead of the main window.
    QApplication::setActiveWindow(settings);
    trigger(app, Command::close);
    // Only the settings window went; the main window is still there.
    EXPECT_EQ(app.settingsWindow(), nullptr);
    ASSERT_NE(app.mainWindow(), nullptr);

    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    // With no active window, Close leaves the main window open.
    trigger(app, Command::close);
    ASSERT_NE(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.mainWindow()->isVisible());

    closeMainWindow(test);
    trigger(app, Command::close);
    // Unlike the commands that need the main window, Close does not bring it back.
    EXPECT_EQ(app.mainWindow(), nullptr);
}

TEST(MainCommands, HelpAndSupportOpenThePageAndAMessageToTheAddress)
{
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    // The catcher records URLs opened with the https and mailto schemes, so the test can read them
    // back in order.
    UrlCatcher catcher({QStringLiteral("https"), QStringLiteral("mailto")});

    trigger(app, Command::help);
    trigger(app, Command::contactSupport);

    // Help opens the configured help page, and support opens a mail message to the configured
    // address, in trigger order.
    EXPECT_EQ(catcher.opened, (QList<QUrl>{Settings::current().helpPage,
                                           QUrl(QStringLiteral("mailto:") + Settings::current().supportAddress)}));
    EXPECT_EQ(catcher.opened.value(0), QUrl(QStringLiteral("https://quorvel.app/tolva/help")));
}

TEST(MainCommands, CheckForUpdatesAsksTheControllerAndAboutShowsTheVersion)
{
    TolvaAppFixture test;
    TolvaApp& app = test.launch();
    trigger(app, Command::checkForUpdates);
    ASSERT_NE(test.updater, nullptr);
    // The update controller counts checks; one trigger is one check.
    EXPECT_EQ(test.updater->checks, 1);

    // The about box is looked up among the active window's children by its object name "about".
    QApplication::setActiveWindow(&test.window());
    trigger(app, Command::about);
    auto* about = test.window().findChild<QMessageBox*>(QStringLiteral("about"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->informativeText(), QStringLiteral("Version ") + TolvaApp::appVersion());
    // The app's own icon, not the tray's.
    ASSERT_FALSE(about->iconPixmap().isNull());
    // Both images are converted to ARGB32 and drawn at the about box's device pixel ratio, so only
    // the pixels are compared.
    EXPECT_EQ(about->iconPixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              appIconPixmap(64, about->iconPixmap().devicePixelRatio()).toImage().convertToFormat(QImage::Format_ARGB32));
    saveScreenshot(*about, QStringLiteral("app-about"));
    // Accepting closes the box before the fixture is torn down.
    about->accept();
}

} // namespace
