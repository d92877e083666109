// Starting and finishing runs, their lanes, Stop Now and the install history.
#include "app/AppModel.h"

#include "engine/ExitStatus.h"
#include "system/CommandLineToolsInstaller.h"
#include "system/HomebrewInstaller.h"
#include "system/ToolRunner.h"

#include <QCoroTimer>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace tolva {

namespace {

using ActionKind = InstallStep::Action::Kind;
using RunKindCase = AppModel::RunKind::Kind;

// Item steps act on one item; only the other steps can keep their output lines in the finished
// run.
bool isItemStep(const InstallStep::Action& action)
{
    return action.item() != nullptr;
}

} // namespace

// The variant's index goes into every hash, so lanes of different kinds hash apart even without a
// payload; editor and package lanes add their editor or manager, so lanes for two editors usually
// land in different buckets.
size_t qHash(const AppModel::Lane& lane, size_t seed) noexcept
{
    return std::visit(
        [&](const auto& payload) -> size_t {
            using Case = std::decay_t<decltype(payload)>;
            const auto kind = lane.value.index();
            if constexpr (std::is_same_v<Case, AppModel::Lane::ForEditor>)
                return qHashMulti(seed, kind, payload.editor);
            else if constexpr (std::is_same_v<Case, AppModel::Lane::ForPackages>)
                return qHashMulti(seed, kind, payload.manager);
            else
                return qHashMulti(seed, kind);
        },
        lane.value);
}

// A remove run puts every step in the Homebrew lane, whatever the step acts on. Otherwise App
// Store items go to the App Store lane and other items to Homebrew; the remaining steps are placed
// by action kind, with an extension placed by its editor and a global package by its manager.
AppModel::Lane AppModel::Lane::of(const InstallStep& step, const RunKind& kind)
{
    using Action = InstallStep::Action;
    if (kind.kind() == RunKindCase::remove)
        return homebrew();
    const Action& action = step.action;
    if (const Item* item = action.item())
        return item->isMas() ? appStore() : homebrew();
    switch (action.kind()) {
    case ActionKind::editorExtension:
        return editor(std::get<Action::Extension>(action.value).extension.editor);
    case ActionKind::globalPackage:
        return packages(std::get<Action::Package>(action.value).package.manager);
    case ActionKind::dotfiles:
        return dotfiles();
    case ActionKind::preferences:
        return preferences();
    default: // taps and services
        return homebrew();
    }
}

QCoro::Task<void> AppModel::startRun(RunKind kind)
{
    const RunKindCase kindCase = kind.kind();
    // Only one run at a time, and without Homebrew only a setup run may start; either refusal
    // returns silently.
    if (m_isInstalling)
        co_return;
    if (!m_homebrew && kindCase != RunKindCase::setup)
        co_return;
    // Install and update need the network, so offline they end here with an alert before any run
    // state is touched; setup and remove runs go on.
    if ((kindCase == RunKindCase::install || kindCase == RunKindCase::update) && m_connection == Connection::offline) {
        setAlertTitle(tr("You're offline"));
        setAlertMessage(tr("Tolva can install and update once you're back online. Everything else keeps working."));
        co_return;
    }

    // The run fields are reset before the first wait, so views see a fresh, preparing run, and
    // from here on m_isInstalling turns away a second startRun.
    setLostConnectionDuringRun(false);
    setStoppedNow(false);
    setIsInstalling(true);
    setLastRun(kind);
    setRunNote(std::nullopt);
    setStepOutput({});
    setRun(RunState());
    setIsPreparing(true);

    // Each wait below is followed by a check of self, which is null once the model has been
    // destroyed.
    const QPointer<AppModel> self(this);
    // Before anything but a removal, brew update runs first when online; if it fails, the failure
    // becomes a note on the run rather than stopping it.
    if (kindCase != RunKindCase::remove) {
        if (m_connection == Connection::offline) {
            setRunNote(tr("You're offline: apps and tools will fail until you're back online. Dotfiles from a local "
                          "folder and Mac preferences still apply."));
        } else if (m_homebrew) {
            std::optional<QString> failure;
            try {
                const QStringList arguments{QStringLiteral("update")};
                QCoro::Task<QByteArray> update
                    = ToolRunner::run(m_homebrew->executable(), arguments, m_homebrew->environment());
                co_await std::move(update);
            } catch (...) {
                failure = tr("Couldn't update Homebrew first: ") + userMessage(std::current_exception());
            }
            if (!self)
                co_return;
            if (failure)
                setRunNote(failure);
        }
    }
    // The plan is built from a fresh reading of what is installed.
    co_await refreshInstalled();
    if (!self)
        co_return;
    setIsPreparing(false);

    InstallPlan plan;
    switch (kindCase) {
    case RunKindCase::install:
        plan = planForItems(std::get<RunKind::Install>(kind.value).items);
        break;
    case RunKindCase::update: {
        // Updates are checked again, and only items with an update pending now, looked up by their
        // canonical form, enter the plan; items with none are dropped.
        co_await checkForUpdates();
        if (!self)
            co_return;
        QList<AvailableUpdate> pending;
        for (const Item& item : std::get<RunKind::Update>(kind.value).items) {
            const auto found = m_updates.constFind(canonicalItem(item));
            if (found != m_updates.cend())
                pending.append(*found);
        }
        plan = InstallPlan::forUpdates(pending);
        break;
    }
    case RunKindCase::setup: {
        const QUuid id = std::get<RunKind::Setup>(kind.value).id;
        const auto found = std::find_if(m_setups.cbegin(), m_setups.cend(),
                                        [&id](const SavedSetup& setup) { return setup.id == id; });
        if (found == m_setups.cend()) {
            // Deleted meanwhile: nothing to run, record or read again.
            setRun(std::nullopt);
            setIsInstalling(false);
            co_return;
        }
        const SavedSetup setup = *found;
        // A setup without policies counts as having none; a single keepUpdated policy is enough to
        // check for updates first.
        const QList<PackagePolicy> policies = setup.policies.value_or(QList<PackagePolicy>());
        const bool keepsUpdated = std::any_of(policies.cbegin(), policies.cend(), [](const PackagePolicy& policy) {
            return policy.rule == PackagePolicy::Rule::keepUpdated;
        });
        if (keepsUpdated) {
            co_await checkForUpdates();
            if (!self)
                co_return;
        }
        co_await refreshDeveloperState();
        if (!self)
            co_return;
        plan = planForSetup(setup);
        break;
    }
    case RunKindCase::remove:
        // Items not installed now are left out of the removal plan.
        for (const Item& item : std::get<RunKind::Remove>(kind.value).items) {
            if (m_installed.contains(canonicalItem(item)))
                plan.steps.append(InstallStep{InstallStep::Action::remove(item), {}});
        }
        break;
    }

    // One lane for each distinct Lane among the steps; an empty plan starts no lane and goes
    // straight to recording.
    QSet<Lane> lanes;
    for (const InstallStep& step : std::as_const(plan.steps))
        lanes.insert(Lane::of(step, kind));
    // The run is set before the lanes start, since each lane takes its steps from m_run.
    setRun(RunState(std::move(plan)));
    if (!lanes.isEmpty()) {
        co_await runLanes(lanes, kind);
        if (!self)
            co_return;
    }

    setStoppedNow(false);
    setStepStarted({});
    if (m_run)
        recordHistory(*m_run);
    // Attention is asked for only when the application isn't active.
    if (m_layers.applicationState && !m_layers.applicationState->isActive())
        m_layers.applicationState->requestAttention();
    setIsInstalling(false);

    // From here on a new run may start; this one touches no run field.
    co_await refreshInstalled();
    if (!self)
        co_return;
    co_await checkForUpdates();
    if (!self)
        co_return;
    // An item counts as removed only if the fresh reading no longer shows it installed; each such
    // item is deselected and loses its held mark, and setHeld writes the held file.
    if (kindCase == RunKindCase::remove) {
        QList<Item> removed;
        for (const Item& item : std::get<RunKind::Remove>(kind.value).items) {
            if (!m_installed.contains(canonicalItem(item)))
                removed.append(item);
        }
        deselect(removed);
        for (const Item& item : std::as_const(removed)) {
            if (m_heldItems.contains(item))
                setHeld(item, false);
        }
    }
}

// Does nothing when no step task is running or while an installer runs. Otherwise it marks the run
// as asked to stop and sets stoppedNow, which runLane reads to record cut steps as skipped.
void AppModel::stop()
{
    if (m_stepTasks.isEmpty() || isRunningInstaller())
        return;
    if (m_run)
        changeInPlace(m_run, &AppModel::runChanged, [](std::optional<RunState>& run) { run->stopRequested = true; });
    setStoppedNow(true);
    // Stopping a step's task ends its command's whole process tree.
    for (std::stop_source task : std::as_const(m_stepTasks))
        task.request_stop();
}

// Downloads the installer package and hands its path to the workspace; a failed download, a
// missing workspace layer and a failed open each end in an alert.
QCoro::Task<void> AppModel::installHomebrew()
{
    const QPointer<AppModel> self(this);
    std::optional<QString> package;
    std::optional<QString> failure;
    try {
        QCoro::Task<QString> download = HomebrewInstaller::download(m_fetch.session);
        package = co_await std::move(download);
    } catch (...) {
        failure = userMessage(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        setAlertMessage(tr("Couldn't download the Homebrew installer: ") + *failure);
        co_return;
    }
    // The desktop takes it from here; the installation is not followed.
    if (!m_layers.workspace || !m_layers.workspace->openFile(*package))
        setAlertMessage(tr("Couldn't open the Homebrew installer: ") + *package);
}

QCoro::Task<void> AppModel::startCommandLineToolsInstaller()
{
    // The layer is shared, so it outlives the model if the window goes.
    const std::shared_ptr<platform::RunningApplications> applications = m_layers.runningApplications;
    if (!applications)
        co_return;
    co_await runCommandLineToolsInstaller(*applications);
}

// Unlike stop, this cancels no task and leaves stoppedNow as it is, so steps under way finish.
// With no run, or when a stop was already asked for, nothing is emitted.
void AppModel::stopAfterCurrent()
{
    if (!m_run || m_run->stopRequested)
        return;
    changeInPlace(m_run, &AppModel::runChanged, [](std::optional<RunState>& run) { run->stopRequested = true; });
}

// Refused while installing, so a run's state isn't cleared under its running lanes.
void AppModel::dismissRun()
{
    if (m_isInstalling)
        return;
    setRun(std::nullopt);
    setStepOutput({});
}

// App Store items always take the admin gate. Other items take it when their catalogue entry is
// marked needsAdmin. Steps without an item never take it, and neither does any item while no
// catalogue is loaded.
bool AppModel::needsAdmin(const InstallStep::Action& action) const
{
    const Item* item = action.item();
    if (item == nullptr)
        return false;
    if (item->isMas())
        return true;
    const Catalog* catalog = m_catalogState.catalog();
    if (catalog == nullptr)
        return false;
    const CatalogEntry* entry = catalog->entry(*item);
    return entry != nullptr && entry->needsAdmin;
}

QCoro::Task<void> AppModel::runLanes(QSet<Lane> lanes, RunKind kind)
{
    // Each lane starts at once and runs until its first wait; all of them
    // live on the main thread, so the run's fields need no lock.
    std::vector<QCoro::Task<void>> running;
    running.reserve(size_t(lanes.size()));
    for (const Lane& lane : std::as_const(lanes))
        running.push_back(runLane(lane, kind));
    // Every lane has already started, so awaiting them in order only waits until all of them have
    // ended.
    for (QCoro::Task<void>& lane : running)
        co_await std::move(lane);
}

QCoro::Task<void> AppModel::runLane(Lane lane, RunKind kind)
{
    const QPointer<AppModel> self(this);
    // Only the Homebrew lane prefetches downloads, and not for a removal.
    if (lane.kind() == Lane::Kind::homebrew && kind.kind() != RunKindCase::remove) {
        co_await prefetchDownloads();
        if (!self)
            co_return;
    }
    // The filter captures copies of lane and kind, so it stays valid for the whole loop.
    const RunState::LaneFilter inLane = [lane, kind](const InstallStep& step) { return lane.includes(step, kind); };

    // Each pass asks the run for this lane's next step: done ends the lane, wait polls again after
    // laneWaitPause, and anything else is a step to run.
    while (m_run) {
        // Only a call that hands out or skips a step changes the run.
        const qsizetype startedBefore = m_run->started.size();
        RunState::Next next = m_run->next(inLane);
        if (m_run->started.size() != startedBefore)
            emit runChanged();

        if (next.kind() == RunState::Next::Kind::done)
            co_return;
        if (next.kind() == RunState::Next::Kind::wait) {
            co_await QCoro::sleepFor(laneWaitPause);
            if (!self)
                co_return;
            continue;
        }

        // Copies, since m_run may change while the step runs.
        const InstallStep step = *next.step();
        const InstallStep::Action action = step.action;
        const bool admin = needsAdmin(action);
        // Admin steps wait for m_adminGate before starting and release it once their step ends or
        // is skipped.
        if (admin) {
            co_await m_adminGate.acquire();
            if (!self)
                co_return;
            if (m_stoppedNow) {
                // Stop Now came while this step queued for the gate: it
                // never starts, so no installer or password prompt follows.
                m_adminGate.release();
                if (m_run)
                    changeInPlace(m_run, &AppModel::runChanged, [&step](std::optional<RunState>& run) {
                        run->finish(step, RunState::Outcome::skipped(tr("Stopped")), {});
                    });
                continue;
            }
        }

        // The output buffer and start time are keyed by action and removed once the step ends, so
        // they hold only steps under way.
        changeInPlace(m_stepOutput, &AppModel::stepOutputChanged,
                      [&action](auto& output) { output.insert(action, QStringList()); });
        const QDateTime startedAt = QDateTime::currentDateTime();
        changeInPlace(m_stepStarted, &AppModel::stepStartedChanged,
                      [&action, &startedAt](auto& started) { started.insert(action, startedAt); });
        if (m_runLog)
            (*m_runLog)(QStringLiteral("==> ") + stepTitle(action));

        // The step gets a copy of the current Homebrew, so a path change during the step doesn't
        // reach it.
        const std::optional<Homebrew> homebrew = m_homebrew;
        QCoro::Task<RunState::Outcome> running = runStep(step, homebrew);
        const RunState::Outcome outcome = co_await std::move(running);
        if (!self)
            co_return;
        if (admin)
            m_adminGate.release();

        // Each step adds one line to the run log: failed, with the exit status when
        // ExitStatus::shown gives one; skipped, with its reason; or done.
        if (m_runLog) {
            switch (outcome.kind()) {
            case RunState::Outcome::Kind::failed: {
                // A step whose work failed with an error has only the
                // error's lines to tell: no process returned a status.
                const std::optional<qint32> status = ExitStatus::shown(std::get<RunState::Outcome::Failed>(outcome.value).status);
                (*m_runLog)(status ? tr("    Failed (exit status %1)").arg(*status) : tr("    Failed"));
                break;
            }
            case RunState::Outcome::Kind::skipped:
                (*m_runLog)(tr("    Skipped: ") + std::get<RunState::Outcome::Skipped>(outcome.value).reason);
                break;
            case RunState::Outcome::Kind::installed:
                (*m_runLog)(tr("    Done"));
                break;
            }
        }

        if (m_run) {
            // After Stop Now, a step that didn't install is recorded as skipped "Stopped" with no
            // output, so a step cut short shows as stopped rather than failed; an installed step
            // keeps its outcome. Item steps never keep their output lines.
            const bool cutShort = m_stoppedNow && !outcome.isInstalled();
            const RunState::Outcome recorded = cutShort ? RunState::Outcome::skipped(tr("Stopped")) : outcome;
            const QStringList lines
                = cutShort || isItemStep(action) ? QStringList() : m_stepOutput.value(action);
            changeInPlace(m_run, &AppModel::runChanged, [&step, &recorded, &lines](std::optional<RunState>& run) {
                run->finish(step, recorded, lines);
            });
        }
        changeInPlace(m_stepOutput, &AppModel::stepOutputChanged, [&action](auto& output) { output.remove(action); });
        changeInPlace(m_stepStarted, &AppModel::stepStartedChanged,
                      [&action](auto& started) { started.remove(action); });
    }
}

void AppModel::recordHistory(const RunState& run)
{
    // An empty plan leaves no record. Steps the run never reached are recorded as skipped with
    // "Didn't run".
    if (run.plan.steps.isEmpty())
        return;
    RunRecord record;
    record.id = QUuid::createUuid();
    record.date = Timestamp::now();
    record.alreadyInstalled = run.plan.alreadyInstalled.size();
    QStringList names;
    for (const Item& item : run.plan.alreadyInstalled)
        names.append(displayEntry(item).title);
    record.alreadyInstalledNames = names;
    for (const InstallStep& step : run.plan.steps) {
        const std::optional<RunState::Outcome> outcome = run.outcome(step.action);
        const RunRecord::Step::Result result = outcome ? RunRecord::Step::Result::from(*outcome)
                                                       : RunRecord::Step::Result::skipped(tr("Didn't run"));
        record.steps.append(RunRecord::Step{stepTitle(step.action), result, RunRecord::Step::verbOf(step.action)});
    }
    // The record goes first and the list is capped at historyLimit; saveHistory then merges it
    // with the file under its lock.
    setHistory(RunRecord::prepend(record, m_history, RunRecord::historyLimit));
    saveHistory();
}

} // namespace tolva
