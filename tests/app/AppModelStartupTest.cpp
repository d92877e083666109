// Start-up, the connection table and the back-online state, the periodic
// loop, and the launch observer, with fakes for the network path, the
// launches, the running applications and the waits.
#include "AppModelHarness.h"

#include "system/CommandLineToolsInstaller.h"

#include "../catalog/FakeBundle.h"
#include "StandInTools.h"
#include "TestHttpServer.h"
#include "WaitUntil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;
using namespace std::chrono_literals;

namespace {

using Connection = AppModel::Connection;
using Kind = AppModel::CatalogState::Kind;

// Downloads are counted by the requests the server gets on this path.
const QString caskPath = QStringLiteral("/api/cask.json");
const QString outdated = QStringLiteral("outdated --greedy --json=v2");

// A model whose catalogue comes from a local server, with a stand-in brew
// (no mas) in a prefix of the private home.
struct StartupModel {
    TestHttpServer server; // outlives the model's connections to it
    ModelHome home;
    // Declared after `home`, which it depends on; members are built in declaration order, so this
    // order must stay.
    StandInTools tools{home.home.path(QStringLiteral("homebrew/bin"))};
    QString applications = home.home.path(QStringLiteral("Applications"));
    std::unique_ptr<TestModel> model;

    // With withHomebrew false, no Homebrew is located for the model, which the connection and
    // launch tests use.
    explicit StartupModel(bool withHomebrew = true)
    {
        TestHome::changeSettings([this](Settings& settings) {
            settings.homebrewFormulae = server.baseUrl();
            settings.applicationFolders = {applications};
        });
        serveCatalogue();
        // brew reports nothing outdated, so an update can come only from what the model itself
        // finds, such as an app bundle in the application folder.
        tools.add(QStringLiteral("brew")).prints(outdated, outdatedCasks({}));
        tools.write();
        if (withHomebrew)
            home.locatedHomebrew = Homebrew(tools.path(QStringLiteral("brew")));
        model = home.build();
    }

    // Serves the four catalogue fixtures. A delay keeps a download in progress long enough for a
    // test to act while it runs.
    void serveCatalogue(int delayMilliseconds = 0)
    {
        for (const auto& [path, fixture] : QList<std::pair<QString, QString>>{
                 {caskPath, QStringLiteral("catalog/cask.json")},
                 {QStringLiteral("/api/formula.json"), QStringLiteral("catalog/formula.json")},
                 {QStringLiteral("/api/analytics/cask-install/365d.json"), QStringLiteral("catalog/cask-analytics.json")},
                 {QStringLiteral("/api/analytics/install-on-request/365d.json"),
                  QStringLiteral("catalog/formula-analytics.json")}}) {
            TestHttpServer::Response response{200, readFile(fixturePath(fixture))};
            response.delayMilliseconds = delayMilliseconds;
            server.get(path, response);
        }
    }

    int downloads() const { return server.requestCount(caskPath); }
    int updateChecks() const { return int(tools.commandLines(QStringLiteral("brew")).count(outdated)); }
    int installedReads() const
    {
        // Counts how often the model read the installed state through brew.
        return int(tools.commandLines(QStringLiteral("brew")).count(QStringLiteral("info --json=v2 --installed")));
    }

    // Blocks until the start coroutine has finished.
    void start() { QCoro::waitFor(model->start()); }

    // One report of the fake monitor, applied.
    void report(bool usable)
    {
        // settle() lets the model's queued handling of the report run before the caller checks the
        // result.
        home.networkPath->report(usable);
        settle();
    }
};

} // namespace

// Start runs the catalogue download and the application folder scan before the one update check.
// It starts the network monitor and the launch observer once, then leaves the periodic loop in its
// first wait.
TEST(AppModelStartup, StartLoadsChecksAndLeavesTheWatchersBehind)
{
    StartupModel startup;
    FakeBundle firefox;
    // A Firefox bundle with version 120.0 and no Homebrew cask installed; the update for the
    // firefox cask can only come from this bundle and the catalogue.
    firefox.infoPlist = FakeBundle::plist({{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("120.0")}});
    firefox.make(startup.applications, QStringLiteral("Firefox.app"));

    startup.start();

    EXPECT_TRUE(startup.model->hasStarted());
    EXPECT_EQ(startup.model->pathMonitor(), startup.home.networkPath);
    EXPECT_EQ(startup.home.networkPath->starts, 1);
    EXPECT_EQ(startup.model->launchObserver(), startup.home.launches);
    EXPECT_EQ(startup.home.launches->observations, 1);
    EXPECT_EQ(startup.model->catalogState().kind(), Kind::ready);
    // The update check came after the download and the scan of the
    // application folders: it found the app installed without Homebrew that
    // only the catalogue knows.
    EXPECT_TRUE(startup.model->installed().appBundles.contains(QStringLiteral("firefox.app")));
    EXPECT_EQ(startup.updateChecks(), 1);
    EXPECT_TRUE(startup.model->hasCheckedUpdates());
    EXPECT_TRUE(startup.model->updates().contains(Item::cask(Ref::parse(QStringLiteral("firefox")))));
    // The periodic loop waits its first four hours.
    ASSERT_TRUE(startup.model->periodicCheck());
    EXPECT_EQ(startup.home.sleeps.requested(), QList<std::chrono::milliseconds>{4h});
    EXPECT_EQ(startup.home.sleeps.waiting(), 1);
}

// The 500 ms delay keeps the first start in its download while a second start is made, and that
// second start is ready at once.
TEST(AppModelStartup, ASecondStartReturnsAtOnce)
{
    StartupModel startup;
    startup.serveCatalogue(500);
    QCoro::Task<void> first = startup.model->start();
    ASSERT_TRUE(waitUntil([&] { return startup.model->isRefreshingCatalog(); }));
    QCoro::Task<void> second = startup.model->start();
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(startup.model->catalogState().kind(), Kind::loading); // what the first has reached
    // A third start after the first completes also returns without repeating anything, so every
    // count below stays at one.
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(startup.model->start());

    EXPECT_EQ(startup.downloads(), 1);
    EXPECT_EQ(startup.updateChecks(), 1);
    EXPECT_EQ(startup.home.networkPath->starts, 1);
    EXPECT_EQ(startup.home.launches->observations, 1);
    EXPECT_EQ(startup.home.sleeps.requested().size(), 1);
}

// A 503 on the cask list fails the catalogue, but start still reads the installed state and checks
// for updates.
TEST(AppModelStartup, AStartWithoutNetworkStillChecksForUpdates)
{
    StartupModel startup;
    startup.server.get(caskPath, {503, "down"});
    startup.start();
    EXPECT_EQ(startup.model->catalogState().kind(), Kind::failed);
    EXPECT_EQ(startup.updateChecks(), 1);
    EXPECT_TRUE(startup.model->hasCheckedUpdates());
}

// Ending the oldest fake wait runs one pass and then requests another 4 h wait, so each pass adds
// one to requested().
TEST(AppModelStartup, ThePeriodicPassComesWhenTheWaitEnds)
{
    StartupModel startup;
    startup.start();
    ASSERT_EQ(startup.updateChecks(), 1);
    ASSERT_EQ(startup.installedReads(), 1);

    // Each pass reads the installed state again, then checks for updates.
    ASSERT_TRUE(startup.home.sleeps.endOldest());
    ASSERT_TRUE(waitUntil([&] { return startup.home.sleeps.requested().size() == 2; }));
    EXPECT_EQ(startup.installedReads(), 2);
    EXPECT_EQ(startup.updateChecks(), 2);
    EXPECT_EQ(startup.home.sleeps.requested().last(), 4h);

    ASSERT_TRUE(startup.home.sleeps.endOldest());
    ASSERT_TRUE(waitUntil([&] { return startup.home.sleeps.requested().size() == 3; }));
    EXPECT_EQ(startup.updateChecks(), 3);

    // A stop ends the wait, and the loop after one last pass.
    std::stop_source loop = *startup.model->periodicCheck();
    loop.request_stop();
    ASSERT_TRUE(waitUntil([&] { return startup.updateChecks() == 4; }));
    settle();
    EXPECT_EQ(startup.home.sleeps.requested().size(), 3);
    EXPECT_EQ(startup.home.sleeps.waiting(), 0);
}

// Model deletion is checked through QPointer; afterwards no update check, wait or activation may
// happen from the leftover loop, monitor or launch observer.
TEST(AppModelStartup, AModelDeletedWhileTheLoopWaitsIsLeftAlone)
{
    StartupModel startup;
    startup.start();
    QPointer<AppModel> watched(startup.model.get());
    startup.model.reset();
    ASSERT_FALSE(watched);

    // The wait ends and the reports come, but there is no model to act on.
    ASSERT_TRUE(startup.home.sleeps.endOldest());
    startup.home.networkPath->report(false);
    startup.home.launches->launch(commandLineToolsInstallerIdentifier);
    settle();
    EXPECT_EQ(startup.updateChecks(), 1);
    EXPECT_EQ(startup.home.sleeps.requested().size(), 1);
}

// Each case starts from a connection and an install-in-progress flag, then applies one report from
// the path monitor. It checks the new connection, the signal, whether a loss during a run is
// recorded and whether a refresh starts.
TEST(AppModelStartup, TheConnectionTable)
{
    struct Case {
        Connection before;
        bool usable;
        bool installing;
        Connection after;
        bool lostDuringRun;
        bool refreshes;
    };
    // Only offline followed by a usable report moves to backOnline and refreshes. A drop from
    // online or backOnline is recorded as a loss during a run only while installing, and a usable
    // report when not offline changes nothing.
    const QList<Case> cases = {
        {Connection::offline, true, false, Connection::backOnline, false, true},
        {Connection::offline, true, true, Connection::backOnline, false, true},
        {Connection::offline, false, false, Connection::offline, false, false},
        {Connection::offline, false, true, Connection::offline, false, false},
        {Connection::online, false, false, Connection::offline, false, false},
        {Connection::online, false, true, Connection::offline, true, false},
        {Connection::backOnline, false, false, Connection::offline, false, false},
        {Connection::backOnline, false, true, Connection::offline, true, false},
        {Connection::online, true, false, Connection::online, false, false},
        {Connection::online, true, true, Connection::online, false, false},
        {Connection::backOnline, true, false, Connection::backOnline, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << int(c.before) << (c.usable ? ", usable" : ", unusable")
                                          << (c.installing ? ", during a run" : ""));
        // No Homebrew is located here, and a refresh is seen as the model reaching its first wait.
        StartupModel startup(false);
        // The monitor must be started before the report, or the fake's report reaches no one.
        startup.model->startConnectionMonitor();
        startup.model->setConnection(c.before);
        startup.model->setIsInstalling(c.installing);
        QSignalSpy changes(startup.model.get(), &AppModel::connectionChanged);

        startup.report(c.usable);

        EXPECT_EQ(startup.model->connection(), c.after);
        EXPECT_EQ(changes.size(), c.before == c.after ? 0 : 1);
        EXPECT_EQ(startup.model->lostConnectionDuringRun(), c.lostDuringRun);
        // The catalogue is not shown, so a reconnection downloads it first.
        EXPECT_EQ(startup.model->isRefreshingCatalog(), c.refreshes);
        if (c.refreshes) {
            ASSERT_TRUE(waitUntil([&] { return startup.home.sleeps.waiting() == 1; }));
        } else {
            EXPECT_EQ(startup.downloads(), 0);
            EXPECT_TRUE(startup.home.sleeps.requested().isEmpty());
        }
    }
}

// backOnline holds through the catalogue download, the installed read, the update check and the 5
// s wait that follows. The state becomes online only when that wait ends.
TEST(AppModelStartup, BackOnlineLastsThroughTheRefreshAndItsWait)
{
    StartupModel startup;
    startup.model->startConnectionMonitor();
    startup.report(false);
    ASSERT_EQ(startup.model->connection(), Connection::offline);
    startup.report(true);
    ASSERT_EQ(startup.model->connection(), Connection::backOnline);

    // The catalogue, the installed state and the updates, then the wait.
    ASSERT_TRUE(waitUntil([&] { return startup.home.sleeps.waiting() == 1; }));
    EXPECT_EQ(startup.home.sleeps.requested(), QList<std::chrono::milliseconds>{5s});
    EXPECT_EQ(startup.downloads(), 1);
    EXPECT_EQ(startup.model->catalogState().kind(), Kind::ready);
    EXPECT_EQ(startup.updateChecks(), 1);
    EXPECT_EQ(startup.model->connection(), Connection::backOnline);

    startup.home.sleeps.endOldest();
    ASSERT_TRUE(waitUntil([&] { return startup.model->connection() == Connection::online; }));
}

// A drop during the 5 s wait makes the connection offline, and the end of that wait must not turn
// it back to online.
TEST(AppModelStartup, ADropDuringTheWaitStaysOffline)
{
    StartupModel startup;
    startup.model->startConnectionMonitor();
    startup.report(false);
    startup.report(true);
    ASSERT_TRUE(waitUntil([&] { return startup.home.sleeps.waiting() == 1; }));
    startup.report(false);
    EXPECT_EQ(startup.model->connection(), Connection::offline);
    startup.home.sleeps.endOldest();
    settle();
    EXPECT_EQ(startup.model->connection(), Connection::offline);
}

// A reconnection downloads the catalogue only when none is shown or the last refresh failed, yet
// it always checks for updates and clears the refresh error.
TEST(AppModelStartup, AReconnectionDownloadsOnlyWhenNoGoodCatalogueIsShown)
{
    struct Case {
        const char* name;
        bool shown;
        bool refreshFailed;
        int downloads;
    };
    for (const Case& c : QList<Case>{{"a catalogue shown", true, false, 0},
                                     {"the last download failed", true, true, 1},
                                     {"none shown", false, false, 1}}) {
        SCOPED_TRACE(c.name);
        StartupModel startup;
        if (c.shown)
            startup.model->setCatalogState(AppModel::CatalogState::ready(Catalog()));
        if (c.refreshFailed)
            startup.model->setCatalogRefreshError(QStringLiteral("offline"));
        startup.model->setConnection(Connection::offline);
        // Calls the status handler directly with a usable network, skipping the monitor.
        startup.model->applyConnectionStatus(true);
        ASSERT_TRUE(waitUntil([&] { return startup.home.sleeps.waiting() == 1; }));
        EXPECT_EQ(startup.downloads(), c.downloads);
        EXPECT_EQ(startup.updateChecks(), 1);
        EXPECT_EQ(startup.model->catalogRefreshError(), std::nullopt);
    }
}

// Only the exact installer identifier leads to activation. A similar identifier, another app or an
// empty identifier does nothing, and so does a run with no application to hand over.
TEST(AppModelStartup, OnlyTheCommandLineToolsInstallerIsBroughtToTheFront)
{
    struct Case {
        QString launched;
        bool application;
        QList<qint64> activated;
    };
    const QList<Case> cases = {
        {commandLineToolsInstallerIdentifier, true, {4242}},
        {QStringLiteral("com.apple.dt.commandlinetools.installondemand"), true, {}},
        {QStringLiteral("com.apple.Safari"), true, {}},
        {QString(), true, {}},
        {commandLineToolsInstallerIdentifier, false, {}}, // the command line has no application to hand over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launched.toStdString() + (c.application ? "" : " without an application"));
        StartupModel startup(false);
        // The fakes report the installer as running, so any launch that should activate it finds
        // it.
        startup.home.runningApplications->bundleIdentifier = commandLineToolsInstallerIdentifier;
        startup.home.runningApplications->appearsOnQuery = 1;
        startup.home.applicationState->application = c.application;
        startup.model->observeAppLaunches();
        startup.model->observeAppLaunches(); // once only
        EXPECT_EQ(startup.home.launches->observations, 1);

        startup.home.launches->launch(c.launched);
        // Activation is queued, so nothing is activated while the launch report is still being
        // handled; it shows up after settle().
        EXPECT_TRUE(startup.home.runningApplications->activated.isEmpty()); // soon after, not inside the report
        settle();
        EXPECT_EQ(startup.home.runningApplications->activated, c.activated);
    }
}

// activateCommandLineToolsInstaller returns false when the installer is not found and true when
// activation succeeds. It also returns false when activation is refused, though the attempt is
// still recorded, hence two entries.
TEST(AppModelStartup, ActivatingTheInstaller)
{
    platform::FakeRunningApplications applications;
    platform::FakeApplicationState application;
    applications.bundleIdentifier = commandLineToolsInstallerIdentifier;
    EXPECT_FALSE(AppModel::activateCommandLineToolsInstaller(applications, application)); // not running
    applications.appearsOnQuery = 1;
    EXPECT_TRUE(AppModel::activateCommandLineToolsInstaller(applications, application));
    applications.activates = false;
    EXPECT_FALSE(AppModel::activateCommandLineToolsInstaller(applications, application));
    EXPECT_EQ(applications.activated, (QList<qint64>{4242, 4242}));
}
