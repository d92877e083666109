/*
 * Checks how AppModel splits a run into lanes and runs them: which lane each kind of step falls
 * into, which steps need the administrator gate, and that lanes run side by side while gated steps
 * take turns. Each run test builds a plan with planOf and derives its lanes with lanesOf. It then
 * hands the plan to the model as a RunState, awaits runLanes, and reads the outcomes and the
 * shared log the fixture collects. Scripts given to brew, sudo and the other tools coordinate
 * through marker files. Overlap or serialisation therefore shows as a step that succeeds or fails,
 * not through timing alone.
 */
#include "RunFixture.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;
using Action = InstallStep::Action;
using StepOutcome = RunState::Outcome;
using RunKind = AppModel::RunKind;
using Lane = AppModel::Lane;

namespace {

// Used only in the logging test, where brew's script makes its install exit with status 2.
const Item jq = formula(QStringLiteral("jq"));
// The gate test's catalogue has no entry for this cask, so it stands for an item without an entry.
const Item zoom = cask(QStringLiteral("zoom"));

using RunLane = RunFixture;

// Ten lanes: one per editor, one per listed package manager, and the Homebrew, App Store, dotfiles
// and preferences lanes. The first test checks they are distinct and that each step is claimed by
// exactly one of them.
const QList<Lane> everyLane{Lane::editor(Editor::vscode),       Lane::editor(Editor::cursor),
                            Lane::packages(PackageManager::npm), Lane::packages(PackageManager::pipx),
                            Lane::packages(PackageManager::uv),  Lane::packages(PackageManager::cargo),
                            Lane::homebrew(),                    Lane::appStore(),
                            Lane::dotfiles(),                    Lane::preferences()};

// The plan's steps, each without prerequisites.
InstallPlan planOf(const QList<Action>& actions)
{
    InstallPlan plan;
    for (const Action& action : actions)
        plan.steps.append(InstallStep{action, {}});
    return plan;
}

// The lanes of a plan, as a run finds them.
QSet<Lane> lanesOf(const InstallPlan& plan, const RunKind& kind)
{
    // A set, so steps sharing a lane count once; the tests compare its size with the number of
    // lanes they expect to run at once.
    QSet<Lane> lanes;
    for (const InstallStep& step : plan.steps)
        lanes.insert(Lane::of(step, kind));
    return lanes;
}

} // namespace

// A removal run puts every step in the Homebrew lane, whatever its kind. A setup run keeps App
// Store holds and removals in the App Store lane.
TEST_F(RunLane, EachStepBelongsToExactlyOneLane)
{
    const RunKind install = RunKind::install({});
    const RunKind remove = RunKind::remove({});
    // One fresh id serves the setup run kind and the dotfiles and preferences actions; its value
    // plays no part in the lane.
    const QUuid setup = QUuid::createUuid();
    struct Case {
        const char* name;
        Action action;
        RunKind kind;
        Lane lane;
    };
    const QList<Case> cases{
        {"a formula", Action::install(wget), install, Lane::homebrew()},
        {"a cask update", Action::update(firefox), install, Lane::homebrew()},
        {"a formula held", Action::hold(wget), install, Lane::homebrew()},
        {"an App Store install", Action::install(xcode), install, Lane::appStore()},
        {"an App Store app held", Action::hold(xcode), RunKind::setup(setup), Lane::appStore()},
        {"an App Store removal in a setup", Action::remove(xcode), RunKind::setup(setup), Lane::appStore()},
        {"a tap", Action::tap("acme/tools"), install, Lane::homebrew()},
        {"a service", Action::service(Ref::parse("redis"), ServiceState::running), install, Lane::homebrew()},
        {"a VS Code extension", Action::editorExtension({Editor::vscode, "ms-python.python"}), install,
         Lane::editor(Editor::vscode)},
        {"a Cursor extension", Action::editorExtension({Editor::cursor, "golang.go"}), install,
         Lane::editor(Editor::cursor)},
        {"an npm package", Action::globalPackage({PackageManager::npm, "typescript"}), install,
         Lane::packages(PackageManager::npm)},
        {"a pipx package", Action::globalPackage({PackageManager::pipx, "black"}), install,
         Lane::packages(PackageManager::pipx)},
        {"dotfiles", Action::dotfiles(setup, {}), install, Lane::dotfiles()},
        {"preferences", Action::preferences(setup, {}), install, Lane::preferences()},
        {"an App Store removal", Action::remove(xcode), remove, Lane::homebrew()},
        {"anything in a removal", Action::editorExtension({Editor::cursor, "golang.go"}), remove, Lane::homebrew()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The step has no prerequisites, so only its action and the run kind can decide the lane.
        const InstallStep step{c.action, {}};
        EXPECT_EQ(Lane::of(step, c.kind), c.lane);
        // Every lane is asked, so a lane that wrongly claims the step fails too; the lane kind is
        // streamed as an int to name it.
        for (const Lane& lane : everyLane)
            EXPECT_EQ(lane.includes(step, c.kind), lane == c.lane) << int(lane.kind());
    }
    // One lane per editor and per package manager, and one of each other kind.
    EXPECT_EQ(QSet<Lane>(everyLane.cbegin(), everyLane.cend()).size(), everyLane.size());
}

// An App Store action needs the gate in every catalogue state. A cask needs it only once the
// catalogue is ready and its entry says so, and reads as not needing it while loading or failed.
// Items without an entry and steps that are not items don't need it in these cases.
TEST_F(RunLane, WhichStepsPassTheAdministratorGate)
{
    const QUuid setup = QUuid::createUuid();
    // Firefox's entry is made with the administrator flag set; wget's is made without it.
    const Catalog catalog({entryTitled(firefox, "Firefox", true), entryTitled(wget, "Wget")});
    enum class Shown { loading, failed, ready };
    struct Case {
        const char* name;
        Action action;
        Shown catalog;
        bool needsAdmin;
    };
    const QList<Case> cases{
        {"an App Store install, with no catalogue", Action::install(xcode), Shown::loading, true},
        {"an App Store removal", Action::remove(xcode), Shown::ready, true},
        {"an App Store hold", Action::hold(xcode), Shown::failed, true},
        {"a cask whose entry needs it", Action::install(firefox), Shown::ready, true},
        {"its update", Action::update(firefox), Shown::ready, true},
        {"the same cask while the catalogue loads", Action::install(firefox), Shown::loading, false},
        {"the same cask when the catalogue failed", Action::install(firefox), Shown::failed, false},
        {"a formula whose entry doesn't", Action::install(wget), Shown::ready, false},
        {"a cask without an entry", Action::install(zoom), Shown::ready, false},
        {"a tap", Action::tap("acme/tools"), Shown::ready, false},
        {"an extension", Action::editorExtension({Editor::vscode, "ms-python.python"}), Shown::ready, false},
        {"preferences", Action::preferences(setup, {}), Shown::ready, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same model serves every case, so each case sets the catalogue state afresh before
        // asking.
        switch (c.catalog) {
        case Shown::loading:
            model->setCatalogState(AppModel::CatalogState::loading());
            break;
        case Shown::failed:
            model->setCatalogState(AppModel::CatalogState::failed("offline"));
            break;
        case Shown::ready:
            model->setCatalogState(AppModel::CatalogState::ready(catalog));
            break;
        }
        EXPECT_EQ(model->needsAdmin(c.action), c.needsAdmin);
    }
}

// The Firefox cask and the Xcode App Store install sit in two lanes, yet both need the gate, so
// the model must run them one after the other.
TEST_F(RunLane, AdministratorStepsOfTwoLanesTakeTurns)
{
    model->setCatalogState(AppModel::CatalogState::ready(Catalog({entryTitled(firefox, "Firefox", true)})));
    // Each fails when the other is running.
    const QString marker = gate(QStringLiteral("admin-step"));
    // The script fails with status 1 if the marker exists; otherwise it holds the marker for 0.3
    // seconds. Had the steps overlapped, one would see the other's marker and its outcome would be
    // failed, not installed.
    const QString alone = QStringLiteral("[ -e '%1' ] && { echo 'another step is running'; exit 1; }\n"
                                         "touch '%1'; /bin/sleep 0.3; rm '%1'")
                              .arg(marker);
    // Only the cask install's exact arguments run the guarded script; any other brew call falls
    // through the if and exits 0.
    brewDoes(QStringLiteral("if [ \"$*\" = 'install --cask firefox' ]; then\n%1\nfi").arg(alone));
    // The App Store install runs through sudo, so it checks the same marker.
    sudoDoes(alone);
    const InstallPlan plan = planOf({Action::install(firefox), Action::install(xcode)});
    const RunKind kind = RunKind::install({firefox, xcode});
    // With two lanes, any turn-taking has to come from the gate rather than from sharing a lane.
    ASSERT_EQ(lanesOf(plan, kind).size(), 2);
    model->setRun(RunState(plan));

    QCoro::waitFor(model->runLanes(lanesOf(plan, kind), kind));

    EXPECT_EQ(model->run()->outcomes,
              (QHash<Action, StepOutcome>{{Action::install(firefox), StepOutcome::installed()},
                                      {Action::install(xcode), StepOutcome::installed()}}));
    // The second title comes only once the first step has closed.
    const qsizetype firefoxTitle = logIndex(QStringLiteral("==> Firefox"));
    const qsizetype xcodeTitle = logIndex(QStringLiteral("==> Xcode"));
    ASSERT_GE(firefoxTitle, 0);
    ASSERT_GE(xcodeTitle, 0);
    // Whichever title came first, the next line must be its Done and the one after it the other
    // title. No line of the second step may fall inside the first.
    const qsizetype first = qMin(firefoxTitle, xcodeTitle);
    const qsizetype second = qMax(firefoxTitle, xcodeTitle);
    EXPECT_EQ(log.mid(first, second - first + 1), (QStringList{log.at(first), "    Done", log.at(second)}));
    // Both steps have finished, so the gate must be free again.
    EXPECT_FALSE(model->adminGate().isBusy());
}

// The sudo script polls 250 times at 0.02 seconds, about five seconds, for npm's marker and fails
// without it. The App Store step therefore only succeeds if the npm lane ran while the gate was
// held.
TEST_F(RunLane, StepsWithoutTheGateGoOnWhileAnotherLaneHoldsIt)
{
    // The App Store install holds the gate until the npm package is in.
    const QString npmRan = gate(QStringLiteral("npm-ran"));
    sudoDoes(QStringLiteral("i=0; while [ ! -e '%1' ] && [ $i -lt 250 ]; do /bin/sleep 0.02; i=$((i+1)); done\n"
                            "[ -e '%1' ] || exit 1")
                 .arg(npmRan));
    // npm touches the marker only for install; write puts the added script on disk before the run
    // calls it.
    tools.addScript(QStringLiteral("npm"), QStringLiteral("[ \"$1\" = install ] && touch '%1'; exit 0").arg(npmRan));
    tools.write();
    const InstallPlan plan = planOf({Action::install(xcode), Action::globalPackage({PackageManager::npm, "typescript"})});
    // The plan, not the kind's item list, supplies the steps here.
    const RunKind kind = RunKind::install({});
    model->setRun(RunState(plan));

    QCoro::waitFor(model->runLanes(lanesOf(plan, kind), kind));

    EXPECT_EQ(model->run()->outcomes,
              (QHash<Action, StepOutcome>{{Action::install(xcode), StepOutcome::installed()},
                                      {Action::globalPackage({PackageManager::npm, "typescript"}), StepOutcome::installed()}}));
}

TEST_F(RunLane, EachEditorAndPackageManagerHasALaneOfItsOwn)
{
    // The Cursor step looks for its command in these locations, so they point at the cursor script
    // in the tools folder.
    TestHome::changeSettings(
        [this](Settings& settings) { settings.cursorCommandLocations = {tools.path(QStringLiteral("cursor"))}; });
    // Every install waits until all four have started, which only lanes
    // side by side can do.
    const QString started = gate(QStringLiteral("started"));
    QDir().mkpath(started);
    // On an install, a tool drops a file named after itself into started, then waits for four
    // files. It gives up with status 1 after 500 polls of 0.02 seconds, so all four only succeed
    // if their lanes run at once. Other calls exit 0 straight away.
    const QString together = QStringLiteral("case \"$*\" in --install-extension*|install*)\n"
                                            "  touch '%1/'\"$(basename \"$0\")\"\n"
                                            "  i=0; while [ \"$(ls '%1' | wc -l)\" -lt 4 ]; do\n"
                                            "    [ $i -ge 500 ] && exit 1; /bin/sleep 0.02; i=$((i+1))\n"
                                            "  done ;;\n"
                                            "esac\nexit 0")
                                 .arg(started);
    // One script per lane; basename "$0" gives each a distinct file, so the count reaches four
    // only when all have started.
    for (const char* name : {"code", "cursor", "npm", "pipx"})
        tools.addScript(QString::fromLatin1(name), together);
    tools.write();
    const QList<Action> actions{Action::editorExtension({Editor::vscode, "ms-python.python"}),
                                Action::editorExtension({Editor::cursor, "golang.go"}),
                                Action::globalPackage({PackageManager::npm, "typescript"}),
                                Action::globalPackage({PackageManager::pipx, "black"})};
    const InstallPlan plan = planOf(actions);
    // A setup run keeps editor and package steps in lanes of their own, where a removal run would
    // put them all in Homebrew.
    const RunKind kind = RunKind::setup(QUuid::createUuid());
    EXPECT_EQ(lanesOf(plan, kind).size(), 4);
    model->setRun(RunState(plan));

    QCoro::waitFor(model->runLanes(lanesOf(plan, kind), kind));

    for (const Action& action : actions)
        EXPECT_EQ(model->run()->outcome(action), StepOutcome::installed()) << model->stepTitle(action).toStdString();
}

// The pass runs once with mas installing and once with it failing. mas is missing when the run
// begins, so the run installs it through brew first. The Xcode step waits for that install, and is
// skipped with a reason, without calling sudo, if it fails.
TEST_F(RunLane, AppStoreStepsWaitForMasAndAreSkippedWhenItFails)
{
    for (const bool installs : {true, false}) {
        SCOPED_TRACE(installs ? "mas installs" : "mas fails to install");
        installedAlready({}, {}, {});
        const QString masReady = gate(QStringLiteral("mas.ready"));
        // When installing, brew sleeps 0.3 seconds before copying mas back into the prefix. The
        // Xcode step can only succeed if it waited for this install.
        brewDoes(installs ? QStringLiteral("[ \"$*\" = 'install mas' ] && { /bin/sleep 0.3; cp '%1' '%2'; }")
                                .arg(masReady, prefix.path(QStringLiteral("mas")))
                          : QStringLiteral("[ \"$*\" = 'install mas' ] && { echo 'Error: no bottle for mas'; exit 1; }"));
        QFile::remove(masReady);
        // Moves mas aside so it is absent at the start; the old copy is removed first because
        // QFile::rename does not overwrite.
        ASSERT_TRUE(QFile::rename(prefix.path(QStringLiteral("mas")), masReady));
        // Clears the record of sudo calls so the failing pass sees only its own.
        QFile::remove(tools.folder() + QStringLiteral("/.calls/sudo.args"));
        log.clear();

        runToTheEnd(RunKind::install({xcode}));

        if (installs) {
            EXPECT_EQ(log, (QStringList{"==> mas", "    Done", "==> Xcode", "    Done"}));
            EXPECT_EQ(model->run()->outcome(Action::install(xcode)), StepOutcome::installed());
        } else {
            EXPECT_EQ(log, (QStringList{"==> mas", "    Error: no bottle for mas", "    Failed (exit status 1)"}));
            EXPECT_EQ(model->run()->outcome(Action::install(xcode)), StepOutcome::skipped("mas didn't install"));
            EXPECT_EQ(tools.commandLines(QStringLiteral("sudo")), QStringList());
        }
    }
}

// Each lane's log lines stay in their own order while lanes interleave. Only the output of steps
// that are not items is kept in the run's logs.
TEST_F(RunLane, LogsEachStepAndKeepsTheLinesOfStepsThatAreNotItems)
{
    // The tap and wget succeed with one line each; jq prints an error and exits 2.
    brewDoes(QStringLiteral("case \"$*\" in\n"
                            "  'tap acme/tools') echo 'Tapped 1 command' ;;\n"
                            "  'install wget') echo 'Pouring wget' ;;\n"
                            "  'install jq') echo 'Error: jq failed'; exit 2 ;;\n"
                            "esac"));
    // Without package manager folders Cargo can't be found, so its step fails before any process
    // starts.
    TestHome::changeSettings([](Settings& settings) { settings.packageManagerFolders = {}; });
    const Action tap = Action::tap("acme/tools");
    const Action cargo = Action::globalPackage({PackageManager::cargo, "ripgrep"});
    const InstallPlan plan = planOf({tap, Action::install(wget), Action::install(jq), cargo});
    const RunKind kind = RunKind::install({});
    model->setRun(RunState(plan));
    // Collects each step seen with a valid start time and an output entry at the same moment. This
    // shows every step, the Cargo one included, was marked started while the run went on.
    QSet<Action> startedWhileRunning;
    QObject::connect(model.get(), &AppModel::stepStartedChanged, [&] {
        for (auto it = model->stepStarted().cbegin(); it != model->stepStarted().cend(); ++it) {
            if (it.value().isValid() && model->stepOutput().contains(it.key()))
                startedWhileRunning.insert(it.key());
        }
    });

    QCoro::waitFor(model->runLanes(lanesOf(plan, kind), kind));

    // Cargo's status is -1 because no process returned one.
    EXPECT_EQ(model->run()->outcomes, (QHash<Action, StepOutcome>{{tap, StepOutcome::installed()},
                                                              {Action::install(wget), StepOutcome::installed()},
                                                              {Action::install(jq), StepOutcome::failed(2, {"Error: jq failed"})},
                                                              {cargo, StepOutcome::failed(-1, {"Cargo is not installed"})}}));
    // Only the tap keeps its lines: wget and jq are item steps, and Cargo produced no process
    // output.
    EXPECT_EQ(model->run()->logs, (QHash<Action, QStringList>{{tap, {"Tapped 1 command"}}}));
    EXPECT_EQ(startedWhileRunning.size(), 4);
    // Both maps are emptied once the lanes finish.
    EXPECT_TRUE(model->stepOutput().isEmpty());
    EXPECT_TRUE(model->stepStarted().isEmpty());

    // The lanes' lines interleave; each lane's come in its order.
    // A step that couldn't start logs why it failed, and no status: no
    // process returned one.
    const QStringList cargoLines{"==> ripgrep with Cargo", "    Cargo is not installed", "    Failed"};
    // Removing Cargo's three lines leaves the Homebrew lane in order, led by the download line for
    // the two formulae.
    QStringList homebrewLines = log;
    homebrewLines.removeIf([&cargoLines](const QString& line) { return cargoLines.contains(line); });
    EXPECT_EQ(homebrewLines, (QStringList{"==> Downloading 2 apps and tools", "==> Add tap acme/tools",
                                          "    Tapped 1 command", "    Done", "==> wget", "    Pouring wget", "    Done",
                                          "==> jq", "    Error: jq failed", "    Failed (exit status 2)"}));
    // Cargo's lines need only stay in order among themselves, wherever they fall between the
    // Homebrew lines.
    EXPECT_LT(logIndex(cargoLines[0]), logIndex(cargoLines[1]));
    EXPECT_LT(logIndex(cargoLines[1]), logIndex(cargoLines[2]));
}
