// What the install engine adds on top of the tools it runs: a run of 200
// steps whose stand-in brew exits at once, against the same 200 calls made
// bare; and four lanes of sleeping stand-ins side by side, against the
// longest of them alone.
#include "app/AppModel.h"
#include "catalog/CatalogFetch.h"
#include "model/Settings.h"
#include "system/TapFetch.h"
#include "system/ToolRunner.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace tolva;

namespace {

constexpr int stepCount = 200;
// Long against the time it takes to start a script, so that the figure
// shows the lanes rather than the machine's process start-up.
constexpr double laneStepSeconds = 0.5;

// The model with the run state within reach, as the lanes alone need it.
class RunModel : public AppModel {
public:
    using AppModel::AppModel;
    using AppModel::setHistory;
    using AppModel::setRun;
};

void writeScript(const QString& path, const QByteArray& body)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A private home with stand-in brew, mas, sudo, VS Code's tool and npm, and
// a model over it. Installs sleep `installSeconds`; everything else answers
// at once, as a Mac with nothing installed would.
class Bench {
public:
    explicit Bench(double installSeconds)
    {
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(variable, m_home.path().toUtf8());
        const QString sleep = installSeconds > 0 ? QStringLiteral("/bin/sleep %1; ").arg(installSeconds) : QString();
        writeScript(brewPath(), QStringLiteral("case \"$1\" in\n"
                                               "  info) echo '{\"formulae\":[],\"casks\":[]}' ;;\n"
                                               "  tap-info) echo '[]' ;;\n"
                                               "  outdated) echo '{\"formulae\":[],\"casks\":[]}' ;;\n"
                                               "  install) %1echo \"==> Pouring $2\" ;;\n"
                                               "esac\nexit 0\n")
                                    .arg(sleep)
                                    .toUtf8());
        writeScript(folder(QStringLiteral("homebrew/bin/mas")), "exit 0\n");
        const QByteArray install = (sleep + QStringLiteral("echo installed\nexit 0\n")).toUtf8();
        for (const char* tool : {"sudo", "code", "npm"})
            writeScript(folder(QStringLiteral("tools/") + QLatin1String(tool)), install);

        Settings settings = Settings::current();
        settings.sudo = folder(QStringLiteral("tools/sudo"));
        settings.vscodeCommandLocations = {folder(QStringLiteral("tools/code"))};
        settings.cursorCommandLocations = {};
        settings.editorApplicationFolders = {};
        settings.packageManagerFolders = {folder(QStringLiteral("tools"))};
        Settings::replace(settings);

        m_defaults = std::make_unique<UserDefaults>(folder(QStringLiteral("tolva.conf")));
        const Homebrew brew(brewPath());
        const AppModel::HomebrewLocator locate = [brew](const std::optional<QString>&) { return brew; };
        model = std::make_unique<RunModel>(CatalogFetch(&m_session, folder(QStringLiteral("catalog.json"))),
                                           TapFetch(&m_session), folder(QStringLiteral("data")), *m_defaults, locate,
                                           QStringList{folder(QStringLiteral("Applications"))}, QList<Kit>());
        model->setRunLog([](const QString&) {}); // as the command line runs it
        QCoro::waitFor(model->refreshInstalled());
    }

    QString folder(const QString& relative) const { return m_home.filePath(relative); }
    QString brewPath() const { return folder(QStringLiteral("homebrew/bin/brew")); }

private:
    QTemporaryDir m_home;
    QNetworkAccessManager m_session;
    std::unique_ptr<UserDefaults> m_defaults;

public:
    std::unique_ptr<RunModel> model;
};

QList<Item> formulae(int count)
{
    QList<Item> items;
    for (int n = 0; n < count; ++n)
        items.append(Item::formula(Ref::parse(QStringLiteral("tool%1").arg(n))));
    return items;
}

QCoro::Task<void> bareCalls(QString brew, ToolRunner::Environment environment, QList<Item> items)
{
    QStringList seen;
    const ToolRunner::LineHandler keep = [&seen](const QString& line) { seen.append(line); };
    for (const Item& item : items) {
        const QStringList arguments{QStringLiteral("install"), item.ref()->text()};
        QCoro::Task<qint32> call = ToolRunner::stream(brew, arguments, environment, keep);
        co_await std::move(call);
    }
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double secondsOf(QCoro::Task<void> task)
{
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(std::move(task));
    return double(clock.nsecsElapsed()) / 1e9;
}

// The whole road of an install of 200 formulae (Homebrew's update, reading
// the Mac before and after, the download ahead, 200 steps in their lane,
// the history) against the 200 install calls alone; the medians of the
// iterations' figures.
void runBookkeeping(benchmark::State& state)
{
    Bench bench(0);
    const QList<Item> items = formulae(stepCount);
    const ToolRunner::Environment environment = Homebrew(bench.brewPath()).environment();
    QList<double> bare;
    QList<double> run;
    QList<double> ratios;
    for (auto _ : state) {
        state.PauseTiming();
        bench.model->setHistory({});
        state.ResumeTiming();
        // Which goes first alternates, so that a machine getting busier
        // or quieter weighs on both alike.
        const bool bareFirst = ratios.size() % 2 == 1;
        const double bareBefore = bareFirst ? secondsOf(bareCalls(bench.brewPath(), environment, items)) : 0;
        const double runSeconds = secondsOf(bench.model->startRun(AppModel::RunKind::install(items)));
        const double bareSeconds
            = bareFirst ? bareBefore : secondsOf(bareCalls(bench.brewPath(), environment, items));
        state.SetIterationTime(runSeconds);
        if (bench.model->run()->outcomes.size() != stepCount || bench.model->run()->failures() != 0)
            state.SkipWithError("the run did not install every step");
        run.append(runSeconds);
        bare.append(bareSeconds);
        ratios.append(runSeconds / bareSeconds);
    }
    state.counters["bare_ms"] = median(bare) * 1000;
    state.counters["run_ms"] = median(run) * 1000;
    state.counters["overhead_pct"] = (median(ratios) - 1) * 100;
}

// Four lanes of sleeping stand-ins (Homebrew 5 steps, App Store, VS Code
// and npm 4 each), side by side, against the longest lane run alone; the
// medians of the iterations' figures.
void fourLanes(benchmark::State& state)
{
    Bench bench(laneStepSeconds);
    InstallPlan plan;
    const auto add = [&plan](const InstallStep::Action& action) { plan.steps.append(InstallStep{action, {}}); };
    for (const Item& item : formulae(5))
        add(InstallStep::Action::install(item));
    for (int n = 0; n < 4; ++n) {
        add(InstallStep::Action::install(Item::mas(1000 + n, QStringLiteral("App %1").arg(n))));
        add(InstallStep::Action::editorExtension({Editor::vscode, QStringLiteral("publisher.extension%1").arg(n)}));
        add(InstallStep::Action::globalPackage({PackageManager::npm, QStringLiteral("package%1").arg(n)}));
    }
    const AppModel::RunKind kind = AppModel::RunKind::install({});
    QSet<AppModel::Lane> lanes;
    for (const InstallStep& step : std::as_const(plan.steps))
        lanes.insert(AppModel::Lane::of(step, kind));

    QList<double> longestLanes;
    QList<double> ratios;
    for (auto _ : state) {
        double longest = 0;
        for (const AppModel::Lane& lane : std::as_const(lanes)) {
            bench.model->setRun(RunState(plan));
            longest = std::max(longest, secondsOf(bench.model->runLane(lane, kind)));
        }
        bench.model->setRun(RunState(plan));
        const double wall = secondsOf(bench.model->runLanes(lanes, kind));
        state.SetIterationTime(wall);
        if (bench.model->run()->outcomes.size() != plan.steps.size() || bench.model->run()->failures() != 0)
            state.SkipWithError("a step did not succeed");
        longestLanes.append(longest);
        ratios.append(wall / longest);
    }
    state.counters["lanes"] = double(lanes.size());
    state.counters["longest_lane_ms"] = median(longestLanes) * 1000;
    state.counters["wall_over_longest"] = median(ratios);
}

} // namespace

BENCHMARK(runBookkeeping)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9)->Repetitions(3);
BENCHMARK(fourLanes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3);
