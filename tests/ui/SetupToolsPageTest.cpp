/*
 * Checks the page with three tool rows (Homebrew, Command Line Tools, mas) and a note about
 * Homebrew's installer. Each row's status is ready, working or action, and depends on what the
 * test home holds, whether the model reports a run and whether the page itself is downloading
 * Homebrew's installer. expectShows checks that the row's widgets follow that status. The tests
 * change the page only through the model, the settings, the test HTTP server and the application's
 * state signal, then read the rows back.
 */
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/Pill.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/run/SetupToolsPage.h"
#include "ui/run/ToolRow.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// mas's detail text in its two forms: plain, and with the remark that Homebrew comes first.
const QString masDetail = QStringLiteral("Installs App Store apps.");
const QString masNeedsHomebrew = QStringLiteral("Installs App Store apps. Needs Homebrew first.");

// Members are initialised in declaration order: model refers into home, and page is built over
// model, so the order of the fields below must stay.
struct ToolsFixture {
    ToolsFixture()
    {
        page.resize(820, 620);
        page.show();
    }

    // An executable file at `relative` in the home.
    QString executable(const QString& relative) const
    {
        // The owner's execute bit is added to the file's current permissions, so a check for an
        // executable finds it.
        const QString path = home.modelHome.home.writeFile(relative, "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }

    // mas where the stand-in brew (home/stand-ins/brew) looks for it; the
    // stand-in mas lives beside brew, not there.
    void putMasBesideBrew() const { executable(QStringLiteral("bin/mas")); }

    WindowTestHome home;
    TestModel& model = home.m();
    SetupToolsPage page{model};
};

// Turns a status into a name so a failing EXPECT prints readable text; the empty fallback covers a
// value outside the enum.
QString statusName(ToolRow::Status status)
{
    switch (status) {
    case ToolRow::Status::ready:
        return QStringLiteral("ready");
    case ToolRow::Status::working:
        return QStringLiteral("working");
    case ToolRow::Status::action:
        return QStringLiteral("action");
    }
    return {};
}

// Each row shows exactly one of pill, spinner and button, as its status says.
void expectShows(const ToolRow& row)
{
    // isVisibleTo(&row) judges visibility relative to the row, independent of whether the page
    // itself is on screen.
    EXPECT_EQ(row.pill()->isVisibleTo(&row), row.status() == ToolRow::Status::ready) << row.name().toStdString();
    EXPECT_EQ(row.spinner()->isVisibleTo(&row), row.status() == ToolRow::Status::working) << row.name().toStdString();
    EXPECT_EQ(row.actionButton()->isVisibleTo(&row), row.status() == ToolRow::Status::action)
        << row.name().toStdString();
}

// What each row shows for Homebrew found or not, mas beside it or not, and a
// run going on or not.
TEST(SetupToolsPage, RowsFollowHomebrewMasAndTheRun)
{
    // Each case gives three inputs, then the expected statuses, mas's text and enabled state, and
    // whether the Homebrew note shows.
    struct Case {
        bool homebrew;
        bool mas;
        bool running;
        ToolRow::Status homebrewStatus;
        ToolRow::Status masStatus;
        QString masText;
        bool masEnabled;
        bool note;
    };
    using S = ToolRow::Status;
    // Without Homebrew a mas file beside brew still leaves mas on action, its row disabled, the
    // note shown, and mas still spins while a run goes on. With Homebrew the note hides and mas is
    // enabled.
    const QList<Case> cases{
        {false, false, false, S::action, S::action, masNeedsHomebrew, false, true},
        {false, true, false, S::action, S::action, masNeedsHomebrew, false, true},
        {false, false, true, S::action, S::working, masNeedsHomebrew, false, true},
        {true, false, false, S::ready, S::action, masDetail, true, false},
        {true, false, true, S::ready, S::working, masDetail, true, false},
        {true, true, false, S::ready, S::ready, masDetail, true, false},
        // Present wins over working.
        {true, true, true, S::ready, S::ready, masDetail, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("Homebrew %1, mas %2, run %3")
                         .arg(c.homebrew ? u"yes" : u"no", c.mas ? u"yes" : u"no", c.running ? u"yes" : u"no")
                         .toStdString());
        // A fresh fixture per case keeps files written for one case out of the next.
        ToolsFixture f;
        if (c.mas)
            f.putMasBesideBrew();
        f.home.useHomebrew(c.homebrew);
        f.model.setIsInstalling(c.running);

        const ToolRow& homebrew = *f.page.homebrewRow();
        EXPECT_EQ(homebrew.name(), QStringLiteral("Homebrew"));
        EXPECT_EQ(homebrew.detail(), QStringLiteral("Installs apps and command-line tools."));
        // Statuses are compared by name so that a mismatch prints readably.
        EXPECT_EQ(statusName(homebrew.status()), statusName(c.homebrewStatus));
        EXPECT_EQ(homebrew.actionButton()->text(), QStringLiteral("Install Homebrew"));
        EXPECT_TRUE(homebrew.isEnabled());

        const ToolRow& tools = *f.page.commandLineToolsRow();
        EXPECT_EQ(tools.name(), QStringLiteral("Command Line Tools"));
        EXPECT_EQ(tools.detail(), QStringLiteral("Apple's developer tools. Homebrew needs them to build some tools."));
        // This home never holds the Command Line Tools and no run changes them, so the row stays
        // on action in every case.
        EXPECT_EQ(statusName(tools.status()), statusName(S::action)) << "never working, never found here";
        EXPECT_EQ(tools.actionButton()->text(), QStringLiteral("Install"));
        EXPECT_TRUE(tools.isEnabled());

        const ToolRow& mas = *f.page.masRow();
        EXPECT_EQ(mas.name(), QStringLiteral("mas"));
        EXPECT_EQ(mas.detail(), c.masText);
        EXPECT_EQ(statusName(mas.status()), statusName(c.masStatus));
        EXPECT_EQ(mas.actionButton()->text(), QStringLiteral("Install mas"));
        EXPECT_EQ(mas.isEnabled(), c.masEnabled);

        EXPECT_EQ(f.page.homebrewNote()->isVisibleTo(&f.page), c.note);
        EXPECT_EQ(f.page.homebrewNote()->text(),
                  QStringLiteral("Homebrew's installer opens in a separate window. Tolva notices when it's done."));
        for (const ToolRow* row : {&homebrew, &tools, &mas})
            expectShows(*row);
        // Two cases are saved as screenshots: nothing present and idle, and Homebrew present with
        // a run going.
        if (!c.homebrew && !c.mas && !c.running)
            saveScreenshot(f.page, QStringLiteral("setup-tools-no-homebrew"));
        if (c.homebrew && !c.mas && c.running)
            saveScreenshot(f.page, QStringLiteral("setup-tools-installing"));
    }
}

// The tools are installed in Apple's own window; coming back to the app
// finds them. The page looks only then, not on its own.
TEST(SetupToolsPage, AnActivationFindsTheCommandLineTools)
{
    ToolsFixture f;
    // The probe file exists but isn't executable yet, so the first look must not count it.
    const QString probe = f.home.modelHome.home.writeFile(QStringLiteral("clt/usr/bin/git"), "#!/bin/sh\n");
    // The page reads the probe's path from settings, so it is set before refreshing.
    TestHome::changeSettings([&](Settings& settings) { settings.commandLineToolsProbe = probe; });
    f.page.refreshCommandLineTools();
    ASSERT_FALSE(f.page.hasCommandLineTools()) << "not executable yet";

    // Making it executable shows nothing yet: the page looks only when asked or when the app turns
    // active.
    QFile::setPermissions(probe, QFile::permissions(probe) | QFile::ExeOwner);
    EXPECT_EQ(f.page.commandLineToolsRow()->status(), ToolRow::Status::action);
    // Turning inactive leaves the row alone; only the active state makes the page look.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(f.page.commandLineToolsRow()->status(), ToolRow::Status::action);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(f.page.hasCommandLineTools());
    EXPECT_EQ(f.page.commandLineToolsRow()->status(), ToolRow::Status::ready);
    expectShows(*f.page.commandLineToolsRow());

    // A page built afresh looks at once.
    SetupToolsPage again(f.model);
    EXPECT_EQ(again.commandLineToolsRow()->status(), ToolRow::Status::ready);
}

// "Install" starts Apple's installer, which never appears here: nothing
// visible changes and the row stays as it was.
TEST(SetupToolsPage, InstallingTheCommandLineToolsChangesNothingHere)
{
    ToolsFixture f;
    // A recorded xcode-select tool, with settings pointing at it, so the click runs this one.
    f.home.tools.add(QStringLiteral("xcode-select"));
    f.home.tools.write();
    TestHome::changeSettings(
        [&](Settings& settings) { settings.xcodeSelect = f.home.tools.path(QStringLiteral("xcode-select")); });
    f.page.commandLineToolsRow()->actionButton()->click();
    // The process runs asynchronously; waiting for one ended call makes sure the click ran it
    // exactly once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.home.tools.endedCalls(QStringLiteral("xcode-select")) == 1; }));
    // Its only argument is --install.
    EXPECT_EQ(f.home.tools.commandLines(QStringLiteral("xcode-select")), QStringList{QStringLiteral("--install")});
    // The row stays on action and no alert is raised, since the installer's own window isn't
    // watched.
    EXPECT_EQ(f.page.commandLineToolsRow()->status(), ToolRow::Status::action);
    expectShows(*f.page.commandLineToolsRow());
    EXPECT_FALSE(f.model.alertMessage().has_value());
}

// A failed download of Homebrew's installer shows the model's alert, and the
// button comes back for another try.
TEST(SetupToolsPage, AFailedHomebrewDownloadBringsTheButtonBack)
{
    ToolsFixture f;
    // The releases endpoint answers 500, so the download of Homebrew's installer fails.
    f.home.server.get(QStringLiteral("/repos/Homebrew/brew/releases/latest"), TestHttpServer::Response{500, "{}"});
    QTest::mouseClick(f.page.homebrewRow()->actionButton(), Qt::LeftButton);
    // Right after the click the page reports the download, the row spins and the note shows.
    EXPECT_TRUE(f.page.installingHomebrew());
    EXPECT_EQ(f.page.homebrewRow()->status(), ToolRow::Status::working);
    EXPECT_TRUE(f.page.homebrewNote()->isVisibleTo(&f.page));
    expectShows(*f.page.homebrewRow());

    // Waits up to ten seconds for the download to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.page.installingHomebrew(); }, 10000));
    // The alert names the host and the status code the server returned.
    EXPECT_EQ(f.model.alertMessage(), QStringLiteral("Couldn't download the Homebrew installer: 127.0.0.1 returned 500"));
    EXPECT_EQ(f.page.homebrewRow()->status(), ToolRow::Status::action);
    expectShows(*f.page.homebrewRow());
    // After the failure nothing has been opened in the workspace.
    EXPECT_TRUE(f.home.modelHome.workspace->opened.isEmpty());
}

// A download that ends after its page went leaves the new page alone: it
// starts over with its button.
TEST(SetupToolsPage, APageBuiltAfreshStartsWithTheButtonWhileADownloadRuns)
{
    ToolsFixture f;
    TestHttpServer::Response slow{500, "{}"};
    // The 300 ms delay keeps the request going after the first page is destroyed.
    slow.delayMilliseconds = 300;
    f.home.server.get(QStringLiteral("/repos/Homebrew/brew/releases/latest"), slow);
    auto first = std::make_unique<SetupToolsPage>(f.model);
    first->homebrewRow()->actionButton()->click();
    ASSERT_TRUE(first->installingHomebrew());
    // Destroys the first page while its download runs.
    first.reset();

    SetupToolsPage second(f.model);
    EXPECT_FALSE(second.installingHomebrew());
    EXPECT_EQ(second.homebrewRow()->status(), ToolRow::Status::action);
    // Once the failure reaches the model as an alert, the second page still shows its button: the
    // result went to the model, not to the new page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.model.alertMessage().has_value(); }, 10000));
    EXPECT_EQ(second.homebrewRow()->status(), ToolRow::Status::action);
}

// "Install mas" is an install run of the formula mas alone; the row spins
// while any run goes on and turns ready when the run's end finds mas.
TEST(SetupToolsPage, InstallMasRunsAnInstallOfMasAlone)
{
    ToolsFixture f;
    f.home.useHomebrew(true);
    // Homebrew is present but mas isn't, so the row offers its button.
    ASSERT_EQ(f.page.masRow()->status(), ToolRow::Status::action);
    // lastRunChanged shows that the click started a run.
    QSignalSpy runs(&f.model, &AppModel::lastRunChanged);
    QTest::mouseClick(f.page.masRow()->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.isEmpty(); }));
    // The recorded run installs exactly one item, the formula mas.
    EXPECT_EQ(f.model.lastRun(), AppModel::RunKind::install({Item::formula(Ref{std::nullopt, QStringLiteral("mas")})}));
    EXPECT_EQ(f.page.masRow()->status(), ToolRow::Status::working);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.model.isInstalling(); }, 10000));
    // The run ends without mas appearing, so the row goes back to action.
    EXPECT_EQ(f.page.masRow()->status(), ToolRow::Status::action) << "the stand-in installs nothing";

    // A run that ends with mas now beside brew turns the row ready; the page looks again when
    // isInstalling goes false.
    f.model.setIsInstalling(true);
    f.putMasBesideBrew();
    f.model.setIsInstalling(false);
    EXPECT_EQ(f.page.masRow()->status(), ToolRow::Status::ready);
}

} // namespace
