/*
 * Tests AppModel's single-step runner, its download prefetch and its developer-state refresh,
 * using scripted brew, sudo, git, code and npm commands. runStep is awaited through the fixture's
 * helper, except where a stop is requested mid-run. The tests compare the outcome with what
 * stepOutput, stepTasks, the run log and the tools' recorded calls show. stepOutput keeps a step's
 * lines during and after the step, while stepTasks holds its stop source only while a process
 * runs. prefetchDownloads reads the current run's plan and fetches formulae and casks in separate
 * brew calls that run together.
 */
#include "AppModelHarness.h"

#include "engine/MacPreferences.h"
#include "engine/StepWork.h"
#include "model/DotfilePath.h"

#include "ChildScripts.h"
#include "ModelWithTools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <new>

using namespace tolva;
using namespace tolva::testing;
using Action = InstallStep::Action;
using StepOutcome = RunState::Outcome;

namespace {

// Inclusive at both ends, matching the "line N" text the brew script echoes.
QStringList numberedLines(int first, int last)
{
    QStringList lines;
    for (int n = first; n <= last; ++n)
        lines.append(QStringLiteral("line %1").arg(n));
    return lines;
}

using RunStep = ModelWithTools;
using PrefetchDownloads = ModelWithTools;
using RefreshDeveloperState = ModelWithTools;

} // namespace

// Output is trimmed to the newest 500 lines as it arrives, and a failure's outcome carries the
// last 50 of those. A step without output leaves no stepOutput entry.
TEST_F(RunStep, OutputKeepsTheNewestLinesAndAFailureTheLastOnes)
{
    struct Case {
        const char* name;
        int lines;
        int status;
        std::optional<StepOutcome> outcome; // none: failed with the status and its last lines
        QStringList kept;               // in stepOutput afterwards
        bool entry;                     // stepOutput has one
    };
    const QList<Case> cases{
        {"1200 lines, then status 1", 1200, 1, std::nullopt, numberedLines(701, 1200), true},
        {"status 0 without output", 0, 0, StepOutcome::installed(), {}, false},
        {"status 3 after 10 lines", 10, 3, std::nullopt, numberedLines(1, 10), true},
        {"status 0 after 2 lines", 2, 0, StepOutcome::installed(), numberedLines(1, 2), true},
        {"100,000 lines, then status 1", 100000, 1, std::nullopt, numberedLines(99501, 100000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        brewRuns(QStringLiteral("i=1; while [ $i -le %1 ]; do echo \"line $i\"; i=$((i+1)); done; exit %2")
                     .arg(c.lines)
                     .arg(c.status));
        // The cases share one model, so the previous case's output is cleared first.
        model->setStepOutput({});
        const Action action = Action::install(wget);
        bool taskWhileRunning = false;
        qsizetype mostKept = 0;
        // Runs on each change, to catch the list ever passing 500 and to see the step's task
        // present while output flows.
        const QMetaObject::Connection watch = QObject::connect(model.get(), &AppModel::stepOutputChanged, [&] {
            taskWhileRunning = model->stepTasks().contains(action);
            mostKept = qMax(mostKept, model->stepOutput().value(action).size());
        });

        const StepOutcome outcome = runStep(action, brew);
        QObject::disconnect(watch);

        const StepOutcome expected
            = c.outcome.value_or(StepOutcome::failed(c.status, c.kept.mid(qMax(qsizetype(0), c.kept.size() - 50))));
        EXPECT_EQ(outcome, expected);
        EXPECT_EQ(model->stepOutput().contains(action), c.entry);
        EXPECT_EQ(model->stepOutput().value(action), c.kept);
        EXPECT_LE(mostKept, 500);
        if (c.entry) {
            EXPECT_TRUE(taskWhileRunning);
        }
        // The task is gone once the step ends, whatever its outcome.
        EXPECT_TRUE(model->stepTasks().isEmpty());
    }
}

// Each line reaches the run log indented four spaces, keeping its own leading spaces. It is logged
// before it is stored, so storedBefore reads 0, then 1.
TEST_F(RunStep, LogGetsEachLineIndentedBeforeItIsStored)
{
    brewRuns(QStringLiteral("echo 'Downloading wget'; echo '  Pouring wget'"));
    const Action action = Action::install(wget);
    QStringList log;
    QList<qsizetype> storedBefore;
    model->setRunLog([&](const QString& line) {
        log.append(line);
        storedBefore.append(model->stepOutput().value(action).size());
    });

    EXPECT_EQ(runStep(action, brew), StepOutcome::installed());
    EXPECT_EQ(log, (QStringList{"    Downloading wget", "      Pouring wget"}));
    EXPECT_EQ(storedBefore, (QList<qsizetype>{0, 1}));
    EXPECT_EQ(model->stepOutput().value(action), (QStringList{"Downloading wget", "  Pouring wget"}));
}

TEST_F(RunStep, EachToolOfAStepThroughTheModel)
{
    brewRuns(QStringLiteral("echo \"brew $*\""));
    // code prints success. npm writes an error to stderr and exits 1, which becomes the failure's
    // only line.
    tools.add(QStringLiteral("code")).otherwise({"Extension installed\n", {}, 0});
    tools.add(QStringLiteral("npm")).otherwise({{}, "npm ERR! 404 Not Found\n", 1});
    tools.write();
    struct Case {
        const char* name;
        Action action;
        StepOutcome outcome;
        QString tool;     // the stand-in that ran
        QString command;  // its arguments
    };
    // App Store installs go through sudo with MAS_NO_AUTO_INDEX set and mas's full path in the
    // prefix.
    const QString sudoMas = QStringLiteral("-A /usr/bin/env MAS_NO_AUTO_INDEX=1 ") + prefix.path(QStringLiteral("mas"));
    const QList<Case> cases{
        {"a formula", Action::install(wget), StepOutcome::installed(), "brew", "install wget"},
        {"holding a formula pins it", Action::hold(wget), StepOutcome::installed(), "brew", "pin wget"},
        {"an App Store app", Action::install(xcode), StepOutcome::installed(), "sudo", sudoMas + " get 497799835"},
        {"an extension", Action::editorExtension({Editor::vscode, "ms-python.python"}), StepOutcome::installed(), "code",
         "--install-extension ms-python.python"},
        {"a package that fails", Action::globalPackage({PackageManager::npm, "no-such-package"}),
         StepOutcome::failed(1, {"npm ERR! 404 Not Found"}), "npm", "install --global no-such-package"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // brew's calls are recorded in the prefix, the other tools' in the tools folder.
        StandInTools& place = c.tool == QLatin1String("brew") ? prefix : tools;
        // Clears that tool's record so each case sees only its own call.
        QFile::remove(place.folder() + QStringLiteral("/.calls/") + c.tool + QStringLiteral(".args"));

        EXPECT_EQ(runStep(c.action, brew), c.outcome);
        EXPECT_EQ(place.commandLines(c.tool), QStringList{c.command});
    }
    // Holding a formula is a brew pin, so the model's own held items stay empty.
    EXPECT_EQ(model->heldItems(), QSet<Item>()); // pinning is Homebrew's
}

// With no brew passed, the tap fails at once with -1. No process runs, and neither an output entry
// nor a task is made.
TEST_F(RunStep, WithoutHomebrewABrewStepFailsAtOnceAndStartsNothing)
{
    brewRuns(QString());
    const Action action = Action::tap(QStringLiteral("acme/tools"));

    EXPECT_EQ(runStep(action, std::nullopt), StepOutcome::failed(-1, {"Homebrew is not installed"}));
    EXPECT_EQ(prefix.commandLines(QStringLiteral("brew")), QStringList());
    EXPECT_FALSE(model->stepOutput().contains(action));
    EXPECT_TRUE(model->stepTasks().isEmpty());
}

// Holding a cask or an App Store app writes one sentence to stepOutput and records the item in the
// model. It logs nothing, runs nothing and never touches stepTasks.
TEST_F(RunStep, HoldingACaskOrAnAppStartsNoProcessAndHoldsIt)
{
    brewRuns(QString());
    model->setCatalogState(AppModel::CatalogState::ready(Catalog({CatalogEntry{firefox, QStringLiteral("Firefox")}})));
    QStringList log;
    model->setRunLog([&log](const QString& line) { log.append(line); });
    int taskChanges = 0;
    QObject::connect(model.get(), &AppModel::stepTasksChanged, [&taskChanges] { ++taskChanges; });

    // Firefox's title comes from its catalogue entry, Xcode's from the item's own name.
    for (const auto& [item, title] : {std::pair{firefox, QStringLiteral("Firefox")}, std::pair{xcode, QStringLiteral("Xcode")}}) {
        SCOPED_TRACE(title.toStdString());
        const Action action = Action::hold(item);

        EXPECT_EQ(runStep(action, brew), StepOutcome::installed());
        EXPECT_EQ(model->stepOutput().value(action),
                  QStringList{"Tolva leaves " + title + " out of Update All from now on."});
        EXPECT_TRUE(model->heldItems().contains(item));
    }
    EXPECT_EQ(prefix.commandLines(QStringLiteral("brew")), QStringList());
    EXPECT_EQ(tools.commandLines(QStringLiteral("sudo")), QStringList());
    EXPECT_EQ(log, QStringList());
    EXPECT_EQ(taskChanges, 0);
    // A second model built from the same home reads both holds back.
    EXPECT_EQ(home.build()->heldItems(), (QSet<Item>{firefox, xcode})); // saved
}

TEST_F(RunStep, StopEndsTheBrewProcessTreeAndTheOutcomeComesFromItsStatus)
{
    const QString folder = home.home.path(QStringLiteral("pids"));
    QDir().mkpath(folder);
    // brew records its own pid and its background sleep's pid, prints a line, then waits on the
    // sleep.
    brewRuns(QStringLiteral("echo $$ > '%1/brew.pid'\n/bin/sleep 1000 &\necho $! > '%1/sleep.pid'\n"
                            "echo 'Downloading firefox'\nwait")
                 .arg(folder));
    const Action action = Action::install(firefox);

    // Started directly rather than through the helper, so the test can stop it while it runs.
    QCoro::Task<StepOutcome> running = model->runStep(InstallStep{action, {}}, brew);
    // Once the line has arrived, the task exists and both pid files have been written.
    ASSERT_TRUE(waitUntil([&] { return model->stepOutput().value(action).contains("Downloading firefox"); }));
    const QList<qint64> pids{readPid(folder + QStringLiteral("/brew.pid")), readPid(folder + QStringLiteral("/sleep.pid"))};
    for (const qint64 pid : pids)
        ASSERT_TRUE(isRunning(pid)) << pid;

    // A copied std::stop_source shares the step's stop state, so the request reaches the running
    // step.
    std::stop_source task = model->stepTasks().value(action);
    task.request_stop();
    const StepOutcome outcome = finished(std::move(running));

    // The status is SIGTERM, and the line printed before the stop is kept.
    EXPECT_EQ(outcome, StepOutcome::failed(SIGTERM, {"Downloading firefox"}));
    // Both the brew shell and its child must end, which shows the whole process tree was stopped.
    for (const qint64 pid : pids)
        EXPECT_TRUE(waitUntil([&] { return !isRunning(pid); }, 5000)) << "still running: " << pid;
    EXPECT_TRUE(model->stepTasks().isEmpty());
}

TEST_F(RunStep, DotfilesStepClonesBelowTheSetupsFolderOfCopies)
{
    const QUuid setup(QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));
    const DotfilesConfiguration configuration = zshrcRepository();
    const Action action = Action::dotfiles(setup, configuration);

    EXPECT_EQ(runStep(action, std::nullopt), StepOutcome::installed());

    // The setup's folder is named by its id in upper case without braces; the clone goes one level
    // below it.
    const QString setupFolder = home.local() + QStringLiteral("/dotfiles/E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(QDir(setupFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    // Both sides go through canonical paths so a folder reached by a symlink still matches. The
    // trailing slash requires the link to point inside the folder.
    EXPECT_TRUE(QFileInfo(home.home.path(QStringLiteral(".zshrc"))).symLinkTarget().startsWith(
        QFileInfo(setupFolder).canonicalFilePath() + u'/'));
    EXPECT_EQ(model->stepOutput().value(action),
              (QStringList{"Downloading " + configuration.repository + u'\u2026', "Linking ~/.zshrc",
                           "Restored 1, 0 already in place."}));
}

// A step whose work throws an error over several lines (git's progress line
// and its failure) keeps them as lines, in the log as in the outcome.
TEST_F(RunStep, AThrownErrorOverSeveralLinesKeepsItsLines)
{
    // git writes a progress line ending in \r\n, a blank line, the failure and a trailing blank
    // line to stderr, then exits 128.
    tools.addScript(QStringLiteral("git"),
                    QStringLiteral("printf \"Cloning into '/tmp/copy'...\\r\\n\\nfatal: unable to access "
                                   "'https://host.invalid/dotfiles.git/'\\n\\n\" >&2; exit 128"));
    tools.write();
    // Settings point the model's git at this script.
    TestHome::changeSettings([this](Settings& settings) { settings.git = tools.path(QStringLiteral("git")); });
    const QString repository = QStringLiteral("https://host.invalid/dotfiles.git");
    const DotfilesConfiguration configuration{repository, {},
                                              {{QUuid::createUuid(), DotfilePath::validated("zshrc"),
                                                DotfilePath::validated(".zshrc"), Dotfile::Mode::link}}};
    QStringList log;
    model->setRunLog([&log](const QString& line) { log.append(line); });

    const StepOutcome outcome = runStep(Action::dotfiles(QUuid::createUuid(), configuration), std::nullopt);

    // The \r is gone, the inner blank line kept and the trailing one dropped. The status is -1
    // because the failure arrives as a thrown error, not as git's exit status.
    const QStringList reason{"Cloning into '/tmp/copy'...", "",
                             "fatal: unable to access 'https://host.invalid/dotfiles.git/'"};
    EXPECT_EQ(outcome, StepOutcome::failed(-1, reason));
    // The blank line is logged as four spaces of indent alone.
    EXPECT_EQ(log, (QStringList{"    Downloading " + repository + u'\u2026', "    Cloning into '/tmp/copy'...", "    ",
                                "    fatal: unable to access 'https://host.invalid/dotfiles.git/'"}));
}

// Memory that runs out in a step's work is told in a sentence, in the
// outcome as in the log, rather than as "std::bad_alloc".
TEST_F(RunStep, MemoryThatRanOutIsToldInASentence)
{
    // Any preference write now throws std::bad_alloc, partway through the step.
    home.preferences->afterSet = [](const platform::FakePreferencesStore::Key&) { throw std::bad_alloc(); };
    QStringList log;
    model->setRunLog([&log](const QString& line) { log.append(line); });
    const Action action = Action::preferences(QUuid::createUuid(), {{QStringLiteral("com.apple.dock"),
                                                                      QStringLiteral("autohide"),
                                                                      MacPreferenceValue::boolean(true)}});

    // The apostrophe is the typographic one and must match exactly.
    const QString sentence = QStringLiteral("There isn’t enough memory to finish this.");
    EXPECT_EQ(runStep(action, std::nullopt), StepOutcome::failed(-1, {sentence}));
    EXPECT_TRUE(log.contains(QStringLiteral("    ") + sentence)) << log.join(u'\n').toStdString();
}

// The value reaches the model's preference store in its stored form. One backup file lands in the
// setup's backup folder, and the step shows two lines.
TEST_F(RunStep, PreferencesStepAppliesThroughTheModelsStore)
{
    const QUuid setup = QUuid::createUuid();
    const Action action = Action::preferences(
        setup, {{QStringLiteral("com.example.editor"), QStringLiteral("FontSize"), MacPreferenceValue::integer(14)}});

    EXPECT_EQ(runStep(action, std::nullopt), StepOutcome::installed());

    EXPECT_EQ(home.preferences->values.value({"com.example.editor", "FontSize"}),
              MacPreferences::storedValue(MacPreferenceValue::integer(14)));
    const QString backups = StepWork::setupFolder(home.local() + QStringLiteral("/preference-backups"), setup);
    EXPECT_EQ(QDir(backups).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(model->stepOutput().value(action).size(), 2);
}

// Formulae go in one fetch with their dependencies and casks in another, each in plan order with
// repeats kept. App Store apps, taps and removals are never fetched. A single fetchable item
// fetches nothing; two or more give each present kind its own call. The count is announced once
// and downloadingCount moves to it, then back to 0, even when a fetch fails.
TEST_F(PrefetchDownloads, FormulaeAndCasksAheadInOneCallEach)
{
    prefix.add(QStringLiteral("brew"));
    prefix.write();
    struct Case {
        const char* name;
        QList<Action> steps;
        QStringList fetches; // none: nothing downloaded ahead
        int count;
        bool fails = false;
    };
    const QList<Case> cases{
        {"two formulae and three casks",
         {Action::install(wget), Action::update(cask("zoom")), Action::install(formula("jq")),
          Action::replace(firefox), Action::update(cask("slack")), Action::install(xcode)},
         {"fetch --formula --deps wget jq", "fetch --cask zoom firefox slack"},
         5},
        {"one install", {Action::install(wget), Action::tap("acme/tools"), Action::remove(firefox)}, {}, 0},
        {"two casks and an App Store app", {Action::install(firefox), Action::install(xcode), Action::install(cask("zoom"))},
         {"fetch --cask firefox zoom"}, 2},
        {"a tapped formula, named in full",
         {Action::tap("acme/tools"), Action::install(formula("acme/tools/widget")), Action::install(wget)},
         {"fetch --formula --deps acme/tools/widget wget"}, 2},
        {"repeats are fetched as they come", {Action::install(wget), Action::update(wget)},
         {"fetch --formula --deps wget wget"}, 2},
        {"a failed download is left to the installs",
         {Action::install(wget), Action::install(firefox)},
         {"fetch --formula --deps wget", "fetch --cask firefox"},
         2,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failing case makes every brew call print an error and exit 1.
        prefix.add(QStringLiteral("brew")).otherwise({{}, "Error: No available formula\n", c.fails ? 1 : 0});
        prefix.write();
        QFile::remove(prefix.folder() + QStringLiteral("/.calls/brew.args"));
        InstallPlan plan;
        for (const Action& action : c.steps)
            plan.steps.append(InstallStep{action, {}});
        model->setRun(RunState(plan));
        QStringList log;
        model->setRunLog([&log](const QString& line) { log.append(line); });
        QList<int> counts;
        const QMetaObject::Connection watch = QObject::connect(
            model.get(), &AppModel::downloadingCountChanged, [&] { counts.append(model->downloadingCount()); });

        QCoro::waitFor(model->prefetchDownloads());
        QObject::disconnect(watch);

        // The two fetches run together and may be recorded in either order, so both lists are
        // sorted.
        QStringList fetches = prefix.commandLines(QStringLiteral("brew"));
        fetches.sort();
        QStringList expected = c.fetches;
        expected.sort();
        EXPECT_EQ(fetches, expected);
        if (c.count == 0) {
            EXPECT_EQ(log, QStringList());
            EXPECT_EQ(counts, QList<int>());
        } else {
            EXPECT_EQ(log, QStringList{QStringLiteral("==> Downloading %1 apps and tools").arg(c.count)});
            EXPECT_EQ(counts, (QList<int>{c.count, 0}));
        }
        // No fetch is given SUDO_ASKPASS.
        for (const StandInTools::Call& call : prefix.calls(QStringLiteral("brew")))
            EXPECT_FALSE(call.environment.contains(QStringLiteral("SUDO_ASKPASS")));
    }
}

TEST_F(PrefetchDownloads, TheTwoDownloadsRunAtTheSameTime)
{
    // Each fetch marks its start, then waits (a while at most) to see the
    // other's mark.
    const QString marks = home.home.path(QStringLiteral("marks"));
    QDir().mkpath(marks);
    // Each fetch marks its kind as started, taken from its second argument. It polls up to 200
    // times at 0.05 seconds for the other kind's mark and marks itself overlapped only if it sees
    // it.
    brewRuns(QStringLiteral("touch \"%1/started$2\"\n"
                            "other=--cask; [ \"$2\" = --cask ] && other=--formula\n"
                            "i=0; while [ $i -lt 200 ]; do\n"
                            "  [ -e \"%1/started$other\" ] && { touch \"%1/overlapped$2\"; exit 0; }\n"
                            "  /bin/sleep 0.05; i=$((i+1))\n"
                            "done")
                 .arg(marks));
    InstallPlan plan;
    plan.steps = {InstallStep{Action::install(wget), {}}, InstallStep{Action::install(firefox), {}}};
    model->setRun(RunState(plan));

    QCoro::waitFor(model->prefetchDownloads());

    EXPECT_TRUE(QFileInfo::exists(marks + QStringLiteral("/overlapped--formula")));
    EXPECT_TRUE(QFileInfo::exists(marks + QStringLiteral("/overlapped--cask")));
}

TEST_F(PrefetchDownloads, NothingWithoutHomebrewOrARun)
{
    prefix.add(QStringLiteral("brew"));
    prefix.write();
    InstallPlan plan;
    plan.steps = {InstallStep{Action::install(wget), {}}, InstallStep{Action::install(firefox), {}}};

    // Without a run there is no plan to fetch from.
    QCoro::waitFor(model->prefetchDownloads()); // no run
    model->setRun(RunState(plan));
    model->setHomebrew(std::nullopt);
    // Without Homebrew nothing is fetched even though a run is set.
    QCoro::waitFor(model->prefetchDownloads());

    EXPECT_EQ(prefix.commandLines(QStringLiteral("brew")), QStringList());
    EXPECT_EQ(model->downloadingCount(), 0);
}

// A refresh replaces the state outright: Cursor's and Cargo's old entries vanish and services come
// from brew's JSON. isReadingDeveloperState is true as soon as the refresh starts and reports
// true, then false.
TEST_F(RefreshDeveloperState, ReplacesTheWholeStateAndMarksTheRead)
{
    prefix.add(QStringLiteral("brew"))
        .printsFile(QStringLiteral("services info --all --json"), QStringLiteral("developer/brew-services-info.json"));
    prefix.write();
    // The listed name is mixed case; the state stores it in lower case.
    tools.add(QStringLiteral("code")).prints(QStringLiteral("--list-extensions"), "MS-Python.Python\n");
    tools.write();
    DeveloperState old;
    old.extensions = {{Editor::cursor, {QStringLiteral("golang.go")}}};
    old.packages = {{PackageManager::cargo, {QStringLiteral("ripgrep")}}};
    model->setDeveloperState(old);
    QList<bool> reading;
    QObject::connect(model.get(), &AppModel::isReadingDeveloperStateChanged,
                     [&] { reading.append(model->isReadingDeveloperState()); });

    QCoro::Task<void> refresh = model->refreshDeveloperState();
    EXPECT_TRUE(model->isReadingDeveloperState());
    QCoro::waitFor(std::move(refresh));

    DeveloperState expected;
    expected.extensions = {{Editor::vscode, {QStringLiteral("ms-python.python")}}};
    expected.services = {{QStringLiteral("postgresql@16"), ServiceState::atLogin},
                         {QStringLiteral("redis"), ServiceState::running},
                         {QStringLiteral("unbound"), ServiceState::stopped},
                         {QStringLiteral("dnsmasq"), ServiceState::stopped}};
    EXPECT_EQ(model->developerState().extensions, expected.extensions);
    EXPECT_EQ(model->developerState().services, expected.services);
    EXPECT_FALSE(model->developerState().packages.contains(PackageManager::cargo));
    EXPECT_EQ(reading, (QList<bool>{true, false}));

    // Without Homebrew the services are not read.
    model->setHomebrew(std::nullopt);
    QCoro::waitFor(model->refreshDeveloperState());
    EXPECT_EQ(model->developerState().services, (QMap<QString, ServiceState>()));
    EXPECT_EQ(model->developerState().extensions, expected.extensions);
    EXPECT_EQ(prefix.commandLines(QStringLiteral("brew")).size(), 1);
}
