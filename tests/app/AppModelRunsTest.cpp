/*
 * Exercises AppModel's runs end to end against scripted brew and sudo commands in the fixture's
 * prefix. The tests cover which run requests are refused, what a run calls and in what order, what
 * it records in history, how it reads the Mac again, and how the two kinds of stop end steps. Each
 * test either drives startRun to completion through runToTheEnd or holds it as a QCoro task kept
 * open by a gate, then checks the recorded brew command lines, the log, the run's outcomes and the
 * history. brewDoes and sudoDoes inject shell lines into those commands, and open(gate(...))
 * releases a line paused by waitFor. The last tests serve a release over local TLS to check how
 * the Homebrew installer is downloaded and handed to the desktop.
 */
#include "RunFixture.h"

#include "ChildScripts.h"
#include "TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;
using Action = InstallStep::Action;
using StepOutcome = RunState::Outcome;
using RunKind = AppModel::RunKind;
using Result = RunRecord::Step::Result;

namespace {

// A formula not among the fixture's shared items, used as the second package of install runs and
// as a request that a busy model must refuse.
const Item jq = formula(QStringLiteral("jq"));

using StartRun = RunFixture;
using StopNow = RunFixture;

// Counts the notifications of every run field.
struct RunFieldWatch {
    // Connects one counting lambda to each of the nine run-field signals, so a single number shows
    // whether any of them fired.
    explicit RunFieldWatch(AppModel& model)
    {
        for (const auto signal :
             {&AppModel::runChanged, &AppModel::isInstallingChanged, &AppModel::isPreparingChanged,
              &AppModel::lastRunChanged, &AppModel::runNoteChanged, &AppModel::stepOutputChanged,
              &AppModel::stepStartedChanged, &AppModel::stoppedNowChanged,
              &AppModel::lostConnectionDuringRunChanged}) {
            // The lambda captures this, so each connection is kept and cut in the destructor; the
            // model outlives every watch, and a later emission would otherwise write into a
            // destroyed object.
            connections.append(QObject::connect(&model, signal, [this] { ++changes; }));
        }
    }
    ~RunFieldWatch()
    {
        for (const QMetaObject::Connection& connection : std::as_const(connections))
            QObject::disconnect(connection);
    }
    // Total emissions across all watched signals since construction; zero proves that no run field
    // changed.
    int changes = 0;
    QList<QMetaObject::Connection> connections;
};

} // namespace

// Offline and no-Homebrew refusals must leave every run field as it was, and no brew command may
// run; only the offline cases raise an alert.
TEST_F(StartRun, RefusedRunsChangeNothing)
{
    // Each flag sets up one precondition, and alert tells which assertions apply: offline with
    // Homebrew present gives the offline alert, while a missing Homebrew gives none.
    struct Case {
        const char* name;
        RunKind kind;
        bool offline;
        bool homebrew;
        bool alert;
    };
    const QList<Case> cases{
        {"an install while offline", RunKind::install({wget}), true, true, true},
        {"an update while offline", RunKind::update({firefox}), true, true, true},
        {"an install without Homebrew", RunKind::install({wget}), false, false, false},
        {"an update without Homebrew", RunKind::update({firefox}), false, false, false},
        {"a removal without Homebrew", RunKind::remove({wget}), false, false, false},
    };
    // A non-empty earlier run, so that comparing run() afterwards can tell "kept" apart from
    // "reset to an empty RunState".
    InstallPlan earlierPlan;
    earlierPlan.steps = {InstallStep{Action::install(xcode), {}}};
    const RunState earlier(earlierPlan);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts are cleared per case, so that the offline alert of an earlier case can't satisfy
        // or spoil the nullopt checks of a later one.
        model->setAlertTitle(std::nullopt);
        model->setAlertMessage(std::nullopt);
        model->setConnection(c.offline ? AppModel::Connection::offline : AppModel::Connection::online);
        model->setHomebrew(c.homebrew ? std::optional<Homebrew>(brew) : std::nullopt);
        // What a reset would clear.
        model->setLostConnectionDuringRun(true);
        model->setLastRun(RunKind::remove({xcode}));
        model->setRun(earlier);
        model->setRunNote(QStringLiteral("an earlier note"));
        model->setStepOutput({{Action::install(xcode), {QStringLiteral("an earlier line")}}});
        // The watch starts only after the setters above, so their own change signals are not
        // counted against the refused run.
        RunFieldWatch watch(*model);

        runToTheEnd(c.kind);

        // Zero emissions means the refused request touched none of the nine fields, not even
        // re-setting them to equal values.
        EXPECT_EQ(watch.changes, 0);
        EXPECT_TRUE(model->lostConnectionDuringRun());
        EXPECT_EQ(model->lastRun(), RunKind::remove({xcode}));
        EXPECT_EQ(model->run(), earlier);
        EXPECT_EQ(model->runNote(), QStringLiteral("an earlier note"));
        EXPECT_FALSE(model->isInstalling());
        if (c.alert) {
            EXPECT_EQ(model->alertTitle(), QStringLiteral("You're offline"));
            EXPECT_EQ(model->alertMessage(),
                      QStringLiteral("Tolva can install and update once you're back online. Everything else keeps "
                                     "working."));
        } else {
            EXPECT_EQ(model->alertTitle(), std::nullopt);
            EXPECT_EQ(model->alertMessage(), std::nullopt);
        }
    }
    // Checked once after all five cases: not one refused request reached brew, not even for its
    // package list update.
    EXPECT_EQ(prefix.commandLines(QStringLiteral("brew")), QStringList());
    // A refused run never asks for the user's attention.
    EXPECT_EQ(home.applicationState->attentionRequests, 0);
}

TEST_F(StartRun, ASecondCallDuringARunDoesNothing)
{
    // brew blocks on the gate only when its first argument is update, which keeps the first run in
    // its preparing phase for as long as the test needs.
    brewDoes(QStringLiteral("[ \"$1\" = update ] && { %1; }").arg(waitFor(gate(QStringLiteral("go")))));
    const RunKind first = RunKind::install({wget});
    QCoro::Task<void> running = model->startRun(first);
    // Waits until update is recorded, so the run is certain to be in flight before the second
    // requests arrive.
    ASSERT_TRUE(waitUntil([&] { return prefix.commandLines(QStringLiteral("brew")).contains(QStringLiteral("update")); }));
    // Preparing: the run view shows a run without a plan yet.
    EXPECT_TRUE(model->isInstalling());
    EXPECT_TRUE(model->isPreparing());
    // While preparing, run() holds an empty RunState rather than nullopt, which is what tells the
    // view to show a run without a plan.
    EXPECT_EQ(model->run(), RunState());

    model->setSetups({setupNamed(QStringLiteral("Work"))});
    // Three other kinds and the same kind again are all refused; lastRun staying first shows that
    // none of them began, a repeat of the running request included.
    for (const RunKind& other : {RunKind::remove({wget}), RunKind::setup(model->setups().first().id),
                                 RunKind::install({jq}), first}) {
        runToTheEnd(other);
        EXPECT_EQ(model->lastRun(), first);
    }
    model->dismissRun(); // Done is not for a run that goes on
    EXPECT_TRUE(model->run().has_value());

    // Releasing the gate lets the held update finish and the first run go on to its install.
    open(gate(QStringLiteral("go")));
    QCoro::waitFor(std::move(running));
    EXPECT_FALSE(model->isInstalling());
    // Exactly one update and one install of the first run's formula show that the refused requests
    // left no calls behind.
    EXPECT_EQ(prefix.commandLines(QStringLiteral("brew")).count(QStringLiteral("update")), 1);
    EXPECT_EQ(prefix.commandLines(QStringLiteral("brew")).count(QStringLiteral("install wget")), 1);
    EXPECT_EQ(prefix.commandLines(QStringLiteral("brew")).count(QStringLiteral("install jq")), 0);

    // Done forgets the finished run.
    model->dismissRun();
    EXPECT_EQ(model->run(), std::nullopt);
    EXPECT_TRUE(model->stepOutput().isEmpty());
}

TEST_F(StartRun, AnInstallRunsItsPlanRecordsItAndReadsTheMacAgain)
{
    QList<bool> installing;
    QList<bool> preparing;
    // Each signal appends the value at that moment, so the lists record every flip in order, not
    // just the final state.
    QObject::connect(model.get(), &AppModel::isInstallingChanged, [&] { installing.append(model->isInstalling()); });
    QObject::connect(model.get(), &AppModel::isPreparingChanged, [&] { preparing.append(model->isPreparing()); });
    const RunKind kind = RunKind::install({wget, jq});

    runToTheEnd(kind);

    const QStringList calls = prefix.commandLines(QStringLiteral("brew"));
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.first(), QStringLiteral("update"));
    // The second formula's install is taken as the end of the run; the following checks find reads
    // placed after it.
    const qsizetype lastInstall = calls.indexOf(QStringLiteral("install jq"));
    ASSERT_GT(lastInstall, calls.indexOf(QStringLiteral("install wget")));
    // lastIndexOf finds the read that follows the run; the first one may well come before the run
    // starts.
    EXPECT_GT(calls.lastIndexOf(QStringLiteral("info --json=v2 --installed")), lastInstall); // read again
    EXPECT_GT(calls.lastIndexOf(QStringLiteral("outdated --greedy --json=v2")), lastInstall);
    // The header counts the plan's packages, and each title is followed by its closing line, for
    // example two packages give one header and two pairs.
    EXPECT_EQ(log, (QStringList{"==> Downloading 2 apps and tools", "==> wget", "    Done", "==> jq", "    Done"}));

    // Exactly one true then one false shows that each flag rose once and fell once for the whole
    // run.
    EXPECT_EQ(installing, (QList<bool>{true, false}));
    EXPECT_EQ(preparing, (QList<bool>{true, false}));
    EXPECT_EQ(model->lastRun(), kind);
    EXPECT_EQ(model->runNote(), std::nullopt);
    ASSERT_TRUE(model->run());
    EXPECT_EQ(model->run()->outcomes,
              (QHash<Action, StepOutcome>{{Action::install(wget), StepOutcome::installed()},
                                      {Action::install(jq), StepOutcome::installed()}}));
    // Per-step output and start times are cleared when the run ends, while run() keeps the
    // outcomes.
    EXPECT_TRUE(model->stepOutput().isEmpty());
    EXPECT_TRUE(model->stepStarted().isEmpty());
    EXPECT_TRUE(model->installed().contains(jq));

    ASSERT_EQ(model->history().size(), 1);
    const QList<RunRecord::Step> expected{
        {QStringLiteral("wget"), Result::installed(), RunRecord::Step::Verb::installed},
        {QStringLiteral("jq"), Result::installed(), RunRecord::Step::Verb::installed}};
    EXPECT_EQ(model->history().first().steps, expected);
    // Reading the history file back with an empty argument gives the same list, which shows the
    // record was written to disk.
    EXPECT_EQ(model->historyFile().read({}), model->history());
    EXPECT_EQ(home.applicationState->attentionRequests, 1);
}

TEST_F(StartRun, HomebrewsPackageListIsUpdatedFirstExceptOfflineAndForARemoval)
{
    const SavedSetup setup = setupNamed(QStringLiteral("Work"), {wget});
    model->setSetups({setup});
    // The note an offline setup run carries; the text must match the model's exactly.
    const QString offlineNote = QStringLiteral(
        "You're offline: apps and tools will fail until you're back online. Dotfiles from a local folder and Mac "
        "preferences still apply.");
    struct Case {
        const char* name;
        RunKind kind;
        bool offline;
        bool updateFails;
        bool updates;
        std::optional<QString> note;
        // The one brew command each case's plan must issue, checked by exact match against the
        // recorded lines.
        QString step; // the brew command of the run's one step
    };
    // A failed update only adds a note and the install still runs; an offline setup and a removal
    // skip the update altogether.
    const QList<Case> cases{
        {"an install", RunKind::install({wget}), false, false, true, std::nullopt, "install wget"},
        {"a failed update is a note and the run goes on", RunKind::install({wget}), false, true, true,
         QStringLiteral("Couldn't update Homebrew first: Error: Failed to fetch the core tap"), "install wget"},
        {"a setup while offline", RunKind::setup(setup.id), true, false, false, offlineNote, "install wget"},
        {"a removal", RunKind::remove({wget}), false, false, false, std::nullopt, "uninstall wget"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The removal case needs wget installed to have something to uninstall, and the install
        // cases need it absent to have something to install.
        QStringList formulae{QStringLiteral("mas")};
        if (c.kind.kind() == RunKind::Kind::remove)
            formulae.append(QStringLiteral("wget"));
        installedAlready(formulae, {}, {});
        // An empty script leaves brew's default behaviour for the cases whose update succeeds.
        brewDoes(c.updateFails
                     ? QStringLiteral("[ \"$1\" = update ] && { echo 'Error: Failed to fetch the core tap' >&2; exit 1; }")
                     : QString());
        // Deletes the recorded brew calls, so that the contains checks below see only this case's
        // run.
        QFile::remove(prefix.folder() + QStringLiteral("/.calls/brew.args"));
        model->setConnection(c.offline ? AppModel::Connection::offline : AppModel::Connection::online);

        runToTheEnd(c.kind);

        const QStringList calls = prefix.commandLines(QStringLiteral("brew"));
        EXPECT_EQ(calls.contains(QStringLiteral("update")), c.updates);
        EXPECT_TRUE(calls.contains(c.step));
        EXPECT_EQ(model->runNote(), c.note);
        ASSERT_TRUE(model->run());
        // Even the failed update case finishes with no failed step, since the update's failure is
        // only a note.
        EXPECT_EQ(model->run()->failures(), 0);
    }
}

TEST_F(StartRun, AnUpdateRunUpdatesOnlyWhatHasAPendingUpdate)
{
    // Both casks are installed, but the outdated answer below lists only firefox, so only it has a
    // pending update.
    installedAlready({QStringLiteral("mas")}, {QStringLiteral("firefox"), QStringLiteral("zoom")}, {});
    // Prints a canned outdated report only for the outdated subcommand; other brew calls behave as
    // usual.
    brewDoes(QStringLiteral("[ \"$1\" = outdated ] && { echo '%1'; exit 0; }")
                 .arg(QString::fromUtf8(outdatedCasks({QStringLiteral("firefox")}))));

    runToTheEnd(RunKind::update({cask(QStringLiteral("zoom")), firefox}));

    const QStringList calls = prefix.commandLines(QStringLiteral("brew"));
    EXPECT_TRUE(calls.contains(QStringLiteral("upgrade --cask --greedy firefox")));
    EXPECT_FALSE(calls.contains(QStringLiteral("upgrade --cask --greedy zoom")));
    // The log and the history have one step, so the cask without a pending update was dropped from
    // the plan rather than skipped.
    EXPECT_EQ(log, (QStringList{"==> Update firefox", "    Done"}));
    ASSERT_EQ(model->history().size(), 1);
    EXPECT_EQ(model->history().first().steps,
              (QList<RunRecord::Step>{{"Update firefox", Result::installed(), RunRecord::Step::Verb::updated}}));
}

TEST_F(StartRun, ASetupRunChecksForUpdatesFirstOnlyWithAKeepUpdatedRule)
{
    const QString outdated = QStringLiteral("outdated --greedy --json=v2");
    const QString services = QStringLiteral("services info --all --json");
    // Runs the same setup without and with a keep-updated rule on one formula; only the rule
    // should bring the outdated check ahead of the installs.
    for (const bool keepUpdated : {false, true}) {
        SCOPED_TRACE(keepUpdated ? "keep updated" : "no rule");
        SavedSetup setup = setupNamed(QStringLiteral("Work"), {wget, jq});
        if (keepUpdated)
            setup.policies = QList<PackagePolicy>{{jq, PackagePolicy::Rule::keepUpdated}};
        model->setSetups({setup});
        installedAlready({QStringLiteral("mas")}, {}, {});
        QFile::remove(prefix.folder() + QStringLiteral("/.calls/brew.args"));

        runToTheEnd(RunKind::setup(setup.id));

        const QStringList calls = prefix.commandLines(QStringLiteral("brew"));
        const qsizetype firstInstall = calls.indexOf(QStringLiteral("install wget"));
        ASSERT_GE(firstInstall, 0);
        EXPECT_EQ(calls.indexOf(outdated) < firstInstall, keepUpdated) << calls.join(u'\n').toStdString();
        EXPECT_TRUE(calls.indexOf(services) >= 0 && calls.indexOf(services) < firstInstall); // developer state
        EXPECT_GT(calls.lastIndexOf(outdated), firstInstall); // after the run, always
    }
}

// A process that a signal ended returned that signal's number: the log
// closes its step with it, as it does an exit status.
TEST_F(StartRun, TheLogClosesAFailedStepWithTheStatusItsProcessReturned)
{
    // Both formulae must be installed so the removal plan has two steps to run.
    installedAlready({QStringLiteral("wget"), QStringLiteral("jq")}, {}, {});
    // The first line kills the script's own shell with SIGKILL, whose number 9 is the status
    // expected in the log; the second exits 3 as an ordinary failure.
    brewDoes(QStringLiteral("[ \"$*\" = 'uninstall wget' ] && kill -KILL $$\n"
                            "[ \"$*\" = 'uninstall jq' ] && exit 3"));

    runToTheEnd(RunKind::remove({wget, jq}));

    EXPECT_EQ(log, (QStringList{"==> Remove wget", "    Failed (exit status 9)", "==> Remove jq",
                                "    Failed (exit status 3)"}));
}

TEST_F(StartRun, ARemovalRunsOneLaneFetchesNothingAndLetsGoOfWhatWentAway)
{
    // Three installed items go away and firefox, not installed here, stays selected; the last
    // entry is an App Store line written as the command reports it.
    installedAlready({QStringLiteral("mas"), QStringLiteral("wget"), QStringLiteral("jq")}, {},
                     {QStringLiteral("497799835 Xcode")});
    // While wget's removal still runs, a second lane would already start Xcode's.
    brewDoes(QStringLiteral("[ \"$*\" = 'uninstall wget' ] && /bin/sleep 0.3\n"
                            "[ \"$*\" = 'uninstall jq' ] && { echo 'Error: Refusing to uninstall jq'; exit 1; }"));
    // Every removed item starts selected and held, so the checks below show what the run lets go
    // of.
    model->setSelection({wget, jq, xcode, firefox});
    for (const Item& item : {wget, jq, xcode})
        model->setHeld(item, true);

    // Steps run one after another in a single lane, so the log keeps plan order even though the
    // first removal sleeps.
    runToTheEnd(RunKind::remove({wget, jq, xcode}));

    const QStringList calls = prefix.commandLines(QStringLiteral("brew"));
    EXPECT_FALSE(calls.contains(QStringLiteral("update")));
    EXPECT_FALSE(std::any_of(calls.cbegin(), calls.cend(), [](const QString& call) { return call.startsWith("fetch"); }));
    EXPECT_EQ(log, (QStringList{"==> Remove wget", "    Done", "==> Remove jq", "    Error: Refusing to uninstall jq",
                                "    Failed (exit status 1)", "==> Remove Xcode", "    Done"}));
    // The items removed successfully leave the selection; the failed one and the one never in the
    // run stay.
    EXPECT_EQ(model->selection(), (QList<Item>{jq, firefox}));
    EXPECT_EQ(model->heldItems(), QSet<Item>{jq});
    // A model built again from the same home reads the held set back, so the change was saved and
    // not only kept in memory.
    EXPECT_EQ(home.build()->heldItems(), QSet<Item>{jq}); // saved
    ASSERT_EQ(model->history().size(), 1);
    const QList<RunRecord::Step> expected{
        {"Remove wget", Result::installed(), RunRecord::Step::Verb::uninstalled},
        {"Remove jq", Result::failed(1, {"Error: Refusing to uninstall jq"}), RunRecord::Step::Verb::uninstalled},
        {"Remove Xcode", Result::installed(), RunRecord::Step::Verb::uninstalled}};
    EXPECT_EQ(model->history().first().steps, expected);
}

TEST_F(StartRun, ARemovalOfNothingInstalledRecordsNothingAndStillReadsTheMac)
{
    // Nothing is installed, so the removal has no steps to plan.
    runToTheEnd(RunKind::remove({wget}));

    EXPECT_FALSE(model->isInstalling());
    // An empty RunState, not nullopt: the run happened but had nothing to do.
    EXPECT_EQ(model->run(), RunState());
    EXPECT_TRUE(model->history().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(model->historyFile().file));
    // Two reads: one made before the run and one after it, so the Mac is read again even when
    // nothing was recorded.
    EXPECT_EQ(prefix.commandLines(QStringLiteral("brew")).count(QStringLiteral("info --json=v2 --installed")), 2);
}

TEST_F(StartRun, ASetupDeletedWhileHomebrewUpdatesEndsWithNoRunAndNoRecord)
{
    const SavedSetup setup = setupNamed(QStringLiteral("Work"), {wget});
    model->setSetups({setup});
    // Holds the run in its update phase, so the setup can be deleted before the plan is built.
    brewDoes(QStringLiteral("[ \"$1\" = update ] && { %1; }").arg(waitFor(gate(QStringLiteral("go")))));

    QCoro::Task<void> running = model->startRun(RunKind::setup(setup.id));
    ASSERT_TRUE(waitUntil([&] { return prefix.commandLines(QStringLiteral("brew")).contains(QStringLiteral("update")); }));
    // Deleting the setup during the update leaves the run with nothing to plan once the gate
    // opens.
    model->deleteSetup(setup.id);
    open(gate(QStringLiteral("go")));
    QCoro::waitFor(std::move(running));

    EXPECT_EQ(model->run(), std::nullopt);
    EXPECT_FALSE(model->isInstalling());
    EXPECT_FALSE(model->isPreparing());
    EXPECT_TRUE(model->history().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(model->historyFile().file));
    const QStringList calls = prefix.commandLines(QStringLiteral("brew"));
    EXPECT_FALSE(calls.contains(QStringLiteral("install wget")));
    // Only the read from before the run, in contrast with the removal test above, because this run
    // ends with no run at all.
    EXPECT_EQ(calls.count(QStringLiteral("info --json=v2 --installed")), 1); // not read again
    EXPECT_EQ(home.applicationState->attentionRequests, 0);
}

TEST_F(StartRun, ASetupWithoutHomebrewRunsItsDotfilesAndPreferences)
{
    // Without Homebrew a setup may still run; only its package steps are left out.
    model->setHomebrew(std::nullopt);
    SavedSetup setup = setupNamed(QStringLiteral("New Mac"), {});
    setup.dotfiles = zshrcRepository();
    setup.macPreferences = QList<MacPreference>{
        {QStringLiteral("com.apple.dock"), QStringLiteral("autohide"), MacPreferenceValue::boolean(true)}};
    model->setSetups({setup});

    runToTheEnd(RunKind::setup(setup.id));

    EXPECT_EQ(prefix.commandLines(QStringLiteral("brew")), QStringList());
    EXPECT_EQ(model->runNote(), std::nullopt);
    ASSERT_TRUE(model->run());
    // One step for the dotfiles and one for the Mac preferences; no package step appears.
    EXPECT_EQ(model->run()->plan.steps.size(), 2);
    EXPECT_EQ(model->run()->failures(), 0);
    // Two lanes, each writing a title, its lines and a closing line.
    EXPECT_GE(logIndex(QStringLiteral("==> Restore 1 dotfile")), 0);
    EXPECT_GE(logIndex(QStringLiteral("==> Apply 1 Mac setting")), 0);
    EXPECT_GE(logIndex(QStringLiteral("    Restored 1, 0 already in place.")), 0);
    EXPECT_EQ(log.count(QStringLiteral("    Done")), 2);
    // The restored file is a symbolic link in the home folder, so the dotfile step really ran.
    EXPECT_TRUE(QFileInfo(home.home.path(QStringLiteral(".zshrc"))).isSymLink());
    ASSERT_EQ(model->history().size(), 1);
    EXPECT_EQ(model->historyFile().read({}), model->history());
}

TEST_F(StopNow, EndsTheRunningStepsProcessTreeAndSkipsTheRest)
{
    // A folder the script writes process IDs into, so that the test can check both processes after
    // the stop.
    const QString pids = gate(QStringLiteral("pids"));
    QDir().mkpath(pids);
    // The script records its own PID and that of a background sleep, prints a line, then waits on
    // the sleep; stop must end both, not just the shell.
    brewDoes(QStringLiteral("if [ \"$*\" = 'install wget' ]; then\n"
                            "  echo $$ > '%1/brew.pid'; /bin/sleep 1000 & echo $! > '%1/sleep.pid'\n"
                            "  echo 'Downloading wget'; wait; exit 3\n"
                            "fi")
                 .arg(pids));
    const Action installWget = Action::install(wget);
    QCoro::Task<void> running = model->startRun(RunKind::install({wget, jq}));
    // Waiting for the printed line proves both PIDs have been written before they are read.
    ASSERT_TRUE(waitUntil([&] { return model->stepOutput().value(installWget).contains("Downloading wget"); }));
    const QList<qint64> processes{readPid(pids + QStringLiteral("/brew.pid")), readPid(pids + QStringLiteral("/sleep.pid"))};
    for (const qint64 pid : processes)
        ASSERT_TRUE(isRunning(pid)) << pid;

    // stop sets stoppedNow and stopRequested at once, before the running step reacts.
    model->stop();
    EXPECT_TRUE(model->stoppedNow());
    EXPECT_TRUE(model->run()->stopRequested);
    QCoro::waitFor(std::move(running));

    for (const qint64 pid : processes)
        EXPECT_TRUE(waitUntil([&] { return !isRunning(pid); })) << "still running: " << pid;
    // Even the step that had started is recorded as skipped, since a stop ends it rather than
    // letting it fail on its own.
    EXPECT_EQ(model->run()->outcomes,
              (QHash<Action, StepOutcome>{{installWget, StepOutcome::skipped("Stopped")},
                                      {Action::install(jq), StepOutcome::skipped("Stopped")}}));
    EXPECT_FALSE(prefix.commandLines(QStringLiteral("brew")).contains(QStringLiteral("install jq")));
    // The log shows how the command really ended.
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log.mid(0, 3), (QStringList{"==> Downloading 2 apps and tools", "==> wget", "    Downloading wget"}));
    // Only the prefix is checked, as the status depends on how the process tree was ended.
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("    Failed (exit status "))) << log.last().toStdString();
    ASSERT_EQ(model->history().size(), 1);
    for (const RunRecord::Step& step : model->history().first().steps)
        EXPECT_EQ(step.result, Result::skipped("Stopped")) << step.title.toStdString();
    // stoppedNow goes back to false once the run has ended.
    EXPECT_FALSE(model->stoppedNow());
}

TEST_F(StopNow, AStepQueuedAtTheGateNeverStarts)
{
    // A catalog where firefox's entry is built with the extra true argument and wget's without it.
    model->setCatalogState(AppModel::CatalogState::ready(
        Catalog({entryTitled(firefox, QStringLiteral("Firefox"), true), entryTitled(wget, QStringLiteral("Wget"))})));
    // The App Store install holds the gate until it is stopped.
    sudoDoes(QStringLiteral("/bin/sleep 1000 & wait; exit 3"));

    // wget runs and finishes; xcode then holds the admin gate and firefox queues behind it.
    QCoro::Task<void> running = model->startRun(RunKind::install({wget, firefox, xcode}));
    // Wget has run; Firefox waits for the gate that Xcode's install holds.
    ASSERT_TRUE(waitUntil([&] { return model->adminGate().waitingCount() == 1; }));
    // xcode's step task is running, so stop has a command to end.
    EXPECT_TRUE(model->stepTasks().contains(Action::install(xcode)));
    model->stop();
    QCoro::waitFor(std::move(running));

    EXPECT_FALSE(prefix.commandLines(QStringLiteral("brew")).contains(QStringLiteral("install --cask firefox")));
    // Firefox never printed its title, so a step still queued at the gate is skipped without
    // starting.
    EXPECT_EQ(logIndex(QStringLiteral("==> Firefox")), -1);
    EXPECT_GE(logIndex(QStringLiteral("==> Xcode")), 0);
    EXPECT_EQ(model->run()->outcomes,
              (QHash<Action, StepOutcome>{{Action::install(wget), StepOutcome::installed()},
                                      {Action::install(firefox), StepOutcome::skipped("Stopped")},
                                      {Action::install(xcode), StepOutcome::skipped("Stopped")}}));
    // After the stop the gate is neither held nor has waiters, so a later run can use it.
    EXPECT_FALSE(model->adminGate().isBusy());
    EXPECT_EQ(model->adminGate().waitingCount(), 0);
}

TEST_F(StopNow, AnInstallerLineKeepsStopNowInertHoweverManyLinesFollow)
{
    // Prints the installer announcement, then 600 numbered lines, then waits on the gate: 601
    // lines in all.
    brewDoes(QStringLiteral("if [ \"$*\" = 'install --cask firefox' ]; then\n"
                            "  echo '==> Running installer for firefox with sudo; the password may be necessary.'\n"
                            "  i=1; while [ $i -le 600 ]; do echo \"installer line $i\"; i=$((i+1)); done\n"
                            "  %1\n"
                            "fi")
                 .arg(waitFor(gate(QStringLiteral("installed")))));
    const Action action = Action::install(firefox);
    QList<bool> installerSeen;
    QObject::connect(model.get(), &AppModel::isRunningInstallerChanged,
                     [&] { installerSeen.append(model->isRunningInstaller()); });

    QCoro::Task<void> running = model->startRun(RunKind::install({firefox}));
    ASSERT_TRUE(waitUntil([&] { return model->stepOutput().value(action).contains("installer line 600"); }));
    // The announcement has long left the lines kept.
    EXPECT_EQ(model->stepOutput().value(action).size(), 500);
    // The installer state set by the announcement outlives the line itself being dropped from the
    // kept output.
    EXPECT_TRUE(model->isRunningInstaller());
    // Stop does nothing while an installer runs: neither flag is set and the step keeps running.
    model->stop();
    EXPECT_FALSE(model->stoppedNow());
    EXPECT_FALSE(model->run()->stopRequested);
    EXPECT_TRUE(model->stepTasks().contains(action));

    open(gate(QStringLiteral("installed")));
    QCoro::waitFor(std::move(running));
    EXPECT_EQ(model->run()->outcome(action), StepOutcome::installed());
    EXPECT_FALSE(model->isRunningInstaller());
    // The flag rose once when the announcement was read and fell once when the step ended.
    EXPECT_EQ(installerSeen, (QList<bool>{true, false}));
}

TEST_F(StopNow, AStepThatSucceedsAfterTheStopKeepsItsSuccess)
{
    // On SIGTERM the script exits 0, so the step ends with success after the stop.
    brewDoes(QStringLiteral("if [ \"$*\" = 'install wget' ]; then\n"
                            "  trap 'exit 0' TERM; echo 'Pouring wget'; /bin/sleep 1000 & wait; exit 0\n"
                            "fi"));
    QCoro::Task<void> running = model->startRun(RunKind::install({wget, jq}));
    ASSERT_TRUE(waitUntil([&] { return model->stepOutput().value(Action::install(wget)).contains("Pouring wget"); }));

    model->stop();
    QCoro::waitFor(std::move(running));

    // The step that succeeded keeps installed; only the step that never ran is skipped.
    EXPECT_EQ(model->run()->outcomes,
              (QHash<Action, StepOutcome>{{Action::install(wget), StepOutcome::installed()},
                                      {Action::install(jq), StepOutcome::skipped("Stopped")}}));
    // mid(1) skips the header line; the running step's log closes with Done, not Failed.
    EXPECT_EQ(log.mid(1), (QStringList{"==> wget", "    Pouring wget", "    Done"}));
    ASSERT_EQ(model->history().size(), 1);
    EXPECT_EQ(model->history().first().steps.first().result, Result::installed());
    EXPECT_EQ(model->history().first().steps.last().result, Result::skipped("Stopped"));
}

TEST_F(StopNow, StopAfterLetsTheRunningStepFinishAndStartsNoOther)
{
    // With no run, stopAfterCurrent has no run to mark and leaves run() as nullopt.
    model->stopAfterCurrent(); // no run: nothing to mark
    EXPECT_EQ(model->run(), std::nullopt);

    brewDoes(QStringLiteral("[ \"$*\" = 'install wget' ] && { echo 'Pouring wget'; %1; }")
                 .arg(waitFor(gate(QStringLiteral("poured")))));
    QCoro::Task<void> running = model->startRun(RunKind::install({wget, jq}));
    ASSERT_TRUE(waitUntil([&] { return model->stepOutput().value(Action::install(wget)).contains("Pouring wget"); }));
    QSignalSpy changes(model.get(), &AppModel::runChanged);
    // Marks the run with stopRequested and emits runChanged exactly once; the running process is
    // not ended.
    model->stopAfterCurrent();
    EXPECT_TRUE(model->run()->stopRequested);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_FALSE(model->stoppedNow()) << "not a stop now";
    // A second call while already marked emits nothing more.
    model->stopAfterCurrent();
    EXPECT_EQ(changes.size(), 1) << "already asked";

    open(gate(QStringLiteral("poured")));
    QCoro::waitFor(std::move(running));
    EXPECT_EQ(model->run()->outcomes,
              (QHash<Action, StepOutcome>{{Action::install(wget), StepOutcome::installed()},
                                      {Action::install(jq), StepOutcome::skipped("Stopped")}}));
    // The marked run lets wget finish but never starts jq's install.
    EXPECT_FALSE(prefix.commandLines(QStringLiteral("brew")).contains(QStringLiteral("install jq")));
}

TEST_F(StopNow, DoesNothingWhileNoStepRunsACommand)
{
    // The downloads ahead run before the first step.
    brewDoes(QStringLiteral("[ \"$1\" = fetch ] && { %1; }").arg(waitFor(gate(QStringLiteral("fetched")))));
    QCoro::Task<void> running = model->startRun(RunKind::install({wget, jq}));
    // Both packages are downloading, so the run sits in the downloads ahead.
    ASSERT_TRUE(waitUntil([&] { return model->downloadingCount() == 2; }));

    // With no step command running, stop sets neither flag, and both steps later run and succeed.
    model->stop();
    EXPECT_FALSE(model->stoppedNow());
    EXPECT_FALSE(model->run()->stopRequested);

    open(gate(QStringLiteral("fetched")));
    QCoro::waitFor(std::move(running));
    EXPECT_EQ(model->run()->outcomes,
              (QHash<Action, StepOutcome>{{Action::install(wget), StepOutcome::installed()},
                                      {Action::install(jq), StepOutcome::installed()}}));
}

namespace {

// GitHub's REST service and web host on one local TLS server, which the
// model's session trusts.
struct LocalGitHub {
    // Points both GitHub settings at the one server and hands the model's home the trusting
    // network manager.
    explicit LocalGitHub(ModelHome& home)
    {
        TestHome::changeSettings([this](Settings& settings) {
            settings.githubApi = server.baseUrl();
            settings.githubWeb = server.baseUrl();
        });
        // home keeps a raw pointer, while manager is owned here, so the LocalGitHub must outlive
        // any model built from home.
        home.network = manager.get();
    }

    // Answers the latest-release request with one asset whose download URL leads to the same
    // server, which then returns the given bytes.
    void releaseWithPackage(const QByteArray& package)
    {
        const QJsonArray assets{QJsonObject{{"name", "Homebrew-4.4.0.pkg"},
                                            {"browser_download_url", server.url("/download/Homebrew-4.4.0.pkg").toString()}}};
        server.get(QStringLiteral("/repos/Homebrew/brew/releases/latest"),
                   {200, QJsonDocument(QJsonObject{{"tag_name", "4.4.0"}, {"assets", assets}}).toJson()});
        server.get(QStringLiteral("/download/Homebrew-4.4.0.pkg"), {200, package, "application/octet-stream"});
    }

    TestHttpServer server{TestHttpServer::Transport::tls};
    // A manager that accepts the local server's certificate; without it the TLS requests would
    // fail before reaching the routes.
    std::unique_ptr<QNetworkAccessManager> manager{TestHttpServer::trustingManager()};
};

} // namespace

TEST(InstallHomebrew, AFailedDownloadIsTheAlertAndOpensNothing)
{
    ModelHome home;
    LocalGitHub github(home); // answers 404 to everything
    const auto model = home.build();

    // With no routes the release request fails, and the alert message carries the host and the
    // status.
    QCoro::waitFor(model->installHomebrew());

    EXPECT_EQ(model->alertMessage(), QStringLiteral("Couldn't download the Homebrew installer: 127.0.0.1 returned 404"));
    // The failure sets only the message; the title stays unset.
    EXPECT_EQ(model->alertTitle(), std::nullopt);
    EXPECT_EQ(home.workspace->opened, QStringList());
}

TEST(InstallHomebrew, TheDownloadedPackageIsHandedToTheDesktop)
{
    ModelHome home;
    LocalGitHub github(home);
    // The package body is arbitrary bytes, compared byte for byte after download.
    github.releaseWithPackage("xar!package");
    // The same server serves both cases; a new model is built each time, after the workspace is
    // set to open or refuse.
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "opened" : "the desktop can't open it");
        home.workspace->opened.clear();
        home.workspace->opens = opens;
        const auto model = home.build();

        QCoro::waitFor(model->installHomebrew());

        ASSERT_EQ(home.workspace->opened.size(), 1);
        const QString package = home.workspace->opened.first();
        // The saved file keeps the asset's name from the release answer.
        EXPECT_EQ(QFileInfo(package).fileName(), QStringLiteral("Homebrew-4.4.0.pkg"));
        EXPECT_EQ(readFile(package), "xar!package");
        if (opens)
            EXPECT_EQ(model->alertMessage(), std::nullopt);
        else
            EXPECT_EQ(model->alertMessage(), "Couldn't open the Homebrew installer: " + package);
    }
}
