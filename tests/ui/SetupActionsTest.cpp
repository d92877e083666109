/*
 * Covers the Setup menu and the Apply button that SetupActions provides for one saved setup. Each
 * test builds ActionsFixture: a model holding two setups, a ScriptedFilePanel that records
 * requests and returns queued answers, and actions shown for the setup named "Work Laptop". Rename
 * and Delete act through the model; the exports ask the panel for a file and write their text
 * there, turning a write failure into the model's alert. Apply opens one ApplySetupSheet that
 * follows the current setup and is destroyed with the actions, and the last test follows that path
 * through RootView until the run's brew install ends.
 */
#include "RootViewFixture.h"
#include "ScriptedFilePanel.h"
#include "Screenshots.h"
#include "TestItems.h"
#include "WindowTestHome.h"

#include "model/Brewfile.h"
#include "model/SetupFile.h"
#include "model/export/AnsiblePlaybook.h"
#include "ui/common/MenuButton.h"
#include "ui/window/ApplySetupSheet.h"
#include "ui/window/CollectionView.h"
#include "ui/window/SetupActions.h"
#include "ui/window/SetupView.h"
#include "ui/window/WindowPresenter.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Request = ScriptedFilePanel::Request;

// Members initialize before the constructor body in declaration order, so home exists before model
// refers to it, and model, panel and work are ready when the actions are built.
struct ActionsFixture {
    ActionsFixture()
    {
        home.useHomebrew(true);
        model.setSetups({work, setupNamed(QStringLiteral("Home"))});
        // The actions are held by unique_ptr so a test can destroy them and watch the sheet go
        // with them.
        actions = std::make_unique<SetupActions>(model, panel, work);
        actions->show();
    }

    // Paths are built inside the test home, so exports never touch the real home.
    QString file(const QString& name) const { return home.modelHome.home.path(name); }

    WindowTestHome home;
    TestModel& model = home.m();
    ScriptedFilePanel panel;
    const SavedSetup work = setupNamed(QStringLiteral("Work Laptop"), {formula(QStringLiteral("sa-tool")),
                                                                       cask(QStringLiteral("sa-app"))});
    std::unique_ptr<SetupActions> actions;
};

// Each entry of the "Setup" menu acts on the setup at once; the exports
// propose their own file names and write their own texts.
TEST(SetupActions, MenuEntriesActOnTheSetup)
{
    {
        ActionsFixture f;
        // The menu's entries, in order, with "-" between the groups, and the export entry's
        // tooltip are checked on a fixture of their own.
        MenuButton& button = *f.actions->menuButton();
        EXPECT_EQ(button.text(), QStringLiteral("Setup"));
        EXPECT_EQ(button.toolTip(), QStringLiteral("Rename, export or delete this setup"));
        ASSERT_NE(button.menu(), nullptr);
        EXPECT_EQ(menuEntries(*button.menu()),
                  (QStringList{"Rename\u2026", "-", "Export Setup\u2026", "Export Brewfile\u2026",
                               "Export Ansible Playbook\u2026", "Export nix-darwin Flake\u2026", "-", "Delete Setup"}));
        EXPECT_EQ(findAction(*button.menu(), QStringLiteral("Export Setup\u2026"))->toolTip(),
                  QStringLiteral("Everything in this setup, as one file to import on another Mac"));
    }

    using Check = std::function<void(ActionsFixture&)>;
    // Each row names a menu entry, the panel requests it must make (none for Rename and Delete)
    // and a check of its result.
    const struct {
        const char* entry;
        QList<Request> requests;
        Check check;
    } rows[] = {
        {"Rename\u2026", {},
         [](ActionsFixture& f) {
             ASSERT_TRUE(f.model.namePrompt());
             ASSERT_EQ(f.model.namePrompt()->kind(), AppModel::NamePrompt::Kind::rename);
             EXPECT_EQ(std::get<AppModel::NamePrompt::Rename>(f.model.namePrompt()->value).setup, f.work);
         }},
        {"Export Setup\u2026", {ScriptedFilePanel::save(QStringLiteral("Export Setup"),
                                                      QStringLiteral("work-laptop.tolva.json"))},
         [](ActionsFixture& f) {
             EXPECT_EQ(readFile(f.file(QStringLiteral("export"))).trimmed(), SetupFile::write(f.work).trimmed());
         }},
        {"Export Brewfile\u2026", {ScriptedFilePanel::save(QStringLiteral("Export Brewfile"), QStringLiteral("Brewfile"))},
         [](ActionsFixture& f) {
             EXPECT_EQ(QString::fromUtf8(readFile(f.file(QStringLiteral("export")))),
                       Brewfile::exportText(f.work.items));
         }},
        {"Export Ansible Playbook\u2026",
         {ScriptedFilePanel::save(QStringLiteral("Export Ansible Playbook"), QStringLiteral("work-laptop.yml"))},
         [](ActionsFixture& f) {
             EXPECT_EQ(QString::fromUtf8(readFile(f.file(QStringLiteral("export")))),
                       AnsiblePlaybook::ansiblePlaybook(f.work));
         }},
        {"Export nix-darwin Flake\u2026",
         {ScriptedFilePanel::save(QStringLiteral("Export nix-darwin Flake"), QStringLiteral("flake.nix"))},
         [](ActionsFixture& f) {
             // Only checks that the setup's formula appears in the flake text.
             EXPECT_TRUE(QString::fromUtf8(readFile(f.file(QStringLiteral("export")))).contains(QStringLiteral("sa-tool")));
         }},
        {"Delete Setup", {},
         [](ActionsFixture& f) {
             // At once, without asking, and saved.
             ASSERT_EQ(f.model.setups().size(), 1);
             EXPECT_EQ(f.model.setups().first().name, QStringLiteral("Home"));
             // The remaining setup is also what the saved setups file reads back.
             EXPECT_EQ(f.model.setupsFile().read({}), f.model.setups());
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        // A fresh fixture per row with one panel answer; rows that ask no panel leave it unused,
        // and no row may raise an alert.
        ActionsFixture f;
        f.panel.answers = {f.file(QStringLiteral("export"))};
        findAction(*f.actions->menuButton()->menu(), QString::fromUtf8(row.entry))->trigger();
        settle();
        EXPECT_EQ(f.panel.requests, row.requests);
        row.check(f);
        EXPECT_FALSE(f.model.alertMessage());
    }
}

// A file that can't be written is one sentence in the model's alert; a
// cancelled panel says nothing.
TEST(SetupActions, AFailedExportBecomesTheAlert)
{
    ActionsFixture f;
    // A folder at the target path makes the write fail; the first queued answer is a cancel, the
    // second is that folder.
    const QString folder = f.file(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(folder));
    f.panel.answers = {std::nullopt, folder};
    QMenu& menu = *f.actions->menuButton()->menu();
    findAction(menu, QStringLiteral("Export Ansible Playbook\u2026"))->trigger();
    settle();
    EXPECT_FALSE(f.model.alertMessage());
    findAction(menu, QStringLiteral("Export Ansible Playbook\u2026"))->trigger();
    settle();
    ASSERT_TRUE(f.model.alertMessage());
    // The alert names the file and then the reason, which varies and is only matched by prefix.
    EXPECT_TRUE(f.model.alertMessage()->startsWith(QStringLiteral("Couldn't save taken: ")))
        << f.model.alertMessage()->toStdString();
}

// "Apply" opens one review of the setup as it is now, not during a run;
// the review goes with the controls.
TEST(SetupActions, ApplyOpensTheReviewOutsideARun)
{
    ActionsFixture f;
    QPushButton& apply = *f.actions->applyButton();
    EXPECT_EQ(apply.text(), QStringLiteral("Apply"));
    EXPECT_EQ(apply.toolTip(),
              QStringLiteral("Install this setup's apps and tools, restore its dotfiles and apply its Mac preferences"));
    // The Apply button is marked prominent through a dynamic property and carries an icon.
    EXPECT_TRUE(apply.property("prominent").toBool());
    EXPECT_FALSE(apply.icon().isNull());

    // While an install runs the button is disabled, and calling openApplySheet directly opens
    // nothing.
    f.model.setIsInstalling(true);
    EXPECT_FALSE(apply.isEnabled());
    f.actions->openApplySheet();
    EXPECT_EQ(f.actions->applySheet(), nullptr);
    f.model.setIsInstalling(false);
    EXPECT_TRUE(apply.isEnabled());

    // A click opens a visible sheet for the current setup; asking again returns that same sheet.
    QTest::mouseClick(&apply, Qt::LeftButton);
    QPointer<ApplySetupSheet> sheet = f.actions->applySheet();
    ASSERT_NE(sheet.data(), nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->setup(), f.work);
    f.actions->openApplySheet();
    EXPECT_EQ(f.actions->applySheet(), sheet.data()) << "one review at a time";

    // The setup changes while the review is open: the review follows.
    SavedSetup renamed = f.work;
    renamed.name = QStringLiteral("Renamed");
    f.actions->setSetup(renamed);
    EXPECT_EQ(sheet->setup(), renamed);
    findAction(*f.actions->menuButton()->menu(), QStringLiteral("Rename\u2026"))->trigger();
    EXPECT_EQ(std::get<AppModel::NamePrompt::Rename>(f.model.namePrompt()->value).setup.name, QStringLiteral("Renamed"));

    // QPointer turns null once the sheet is destroyed together with the actions.
    f.actions.reset();
    EXPECT_TRUE(sheet.isNull());
}

// The whole road: the setup's screen, "Apply", "Apply Setup"; the window
// shows the run and the stand-in brew installs the setup's item.
TEST(SetupActions, ApplySetupRunsTheSetupInTheWindow)
{
    RootViewFixture test;
    test.home.useHomebrew(true);
    const SavedSetup setup = setupNamed(QStringLiteral("Studio"), {formula(QStringLiteral("sa-road-tool"))});
    test.model.setSetups({setup});
    RootView& root = test.build();
    // Going to the setup's packages section builds a SetupView whose collection owns the actions
    // under test.
    root.setDestination(Destination::setup(setup.id, SetupSection::packages));
    auto* screen = qobject_cast<SetupView*>(root.screen());
    ASSERT_NE(screen, nullptr);
    SetupActions* actions = screen->collection()->setupActions();
    ASSERT_NE(actions, nullptr);

    QTest::mouseClick(actions->applyButton(), Qt::LeftButton);
    QPointer<ApplySetupSheet> sheet = actions->applySheet();
    ASSERT_NE(sheet.data(), nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // The sheet is parented to the root's window, not to the actions widget.
    EXPECT_EQ(sheet->parentWidget(), root.window());
    ASSERT_TRUE(sheet->applyButton()->isEnabled());
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    // The review closes before the run begins; it may already be destroyed, which QPointer shows
    // as null.
    EXPECT_TRUE(sheet.isNull() || !sheet->isVisible()) << "the review closes first";

    // The run sheet, the recorded run, brew's install command line and the end of installing are
    // each awaited for up to 20000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.presenter().dialog(QStringLiteral("runSheet")) != nullptr; }, 20000));
    EXPECT_EQ(test.model.lastRun(), AppModel::RunKind::setup(setup.id));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return test.home.tools.commandLines(QStringLiteral("brew")).contains(QStringLiteral("install sa-road-tool")); },
        20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !test.model.isInstalling(); }, 20000));
}

} // namespace
