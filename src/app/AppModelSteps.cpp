// Planning against the model, step titles and running one step of a run.
#include "app/AppModel.h"

#include "engine/ExitStatus.h"
#include "engine/StepLineStream.h"
#include "engine/StepWork.h"
#include "model/Text.h"
#include "system/Developer.h"
#include "system/ToolRunner.h"

#include <QPointer>

namespace tolva {

namespace {

// Lines kept of a running step, and of a failed step's outcome.
constexpr qsizetype keptOutputLines = 500;
// Only this tail of the kept output goes into a failed step's outcome.
constexpr qsizetype failureOutputLines = 50;
// Homebrew's line before macOS's installer runs a package as administrator.
const QString installerLine = QStringLiteral("==> Running installer for");

using Kind = InstallStep::Action::Kind;

bool isHoldOutsideHomebrew(const InstallStep::Action& action)
{
    // Only hold actions reach item() here, so action kinds without an item are not dereferenced.
    return action.kind() == Kind::hold && !action.item()->isFormula();
}

} // namespace

InstallPlan AppModel::planForItems(const std::optional<QList<Item>>& items) const
{
    // With no list given, the plan is for the current selection.
    const QList<Item> wanted = items.value_or(m_selection);
    QHash<Item, QString> appBundleNames;
    QHash<Item, QList<Item>> conflicts;
    for (const Item& item : wanted) {
        const std::optional<CatalogEntry> found = entry(item);
        // Items that resolve to nothing add no bundle name or conflicts. The plan still receives
        // them in wanted.
        if (!found)
            continue;
        // When an item appears twice, the first occurrence's bundle name and conflicts are kept.
        if (found->appBundleName && !appBundleNames.contains(item))
            appBundleNames.insert(item, *found->appBundleName);
        if (found->conflicts && !conflicts.contains(item))
            conflicts.insert(item, *found->conflicts);
    }
    // From the whole catalogue: the plan puts these last within their kind.
    QSet<Item> needsAdmin;
    // With no catalogue, the set is empty and no item is ordered as needing an administrator.
    if (const Catalog* catalog = m_catalogState.catalog()) {
        for (const CatalogEntry& entry : catalog->entries()) {
            if (entry.needsAdmin)
                needsAdmin.insert(entry.item);
        }
    }
    // The alias map lets the plan match aliases against installed canonical items.
    return InstallPlan::forItems(wanted, m_installed, appBundleNames, conflicts, needsAdmin, aliasedItems(wanted));
}

InstallPlan AppModel::planForSetup(const SavedSetup& setup) const
{
    // The base plan covers only the installable items. The alias map below also takes every
    // service's formula, so a service named by an alias is matched too.
    const InstallPlan base = planForItems(setup.installableItems());
    QList<Item> named = setup.items;
    for (const ServicePolicy& service : setup.services.value_or(QList<ServicePolicy>()))
        named.append(Item::formula(service.formula));
    return InstallPlan::forSetup(setup, base, m_installed, m_updates, m_heldItems, m_developerState.extensions,
                                 m_developerState.services, m_developerState.packages, aliasedItems(named));
}

QString AppModel::stepTitle(const InstallStep::Action& action) const
{
    using Action = InstallStep::Action;
    // A lambda is used so that item() is dereferenced only in the cases that have an item; tap,
    // service, extension, package, dotfiles and preferences actions do not call it.
    const auto title = [this, &action] { return displayEntry(*action.item()).title; };
    switch (action.kind()) {
    case Kind::tap:
        return tr("Add tap ") + std::get<Action::Tap>(action.value).name;
    case Kind::install:
        return title();
    case Kind::update:
    case Kind::replace:
        return tr("Update ") + title();
    case Kind::remove:
        return tr("Remove ") + title();
    case Kind::hold:
        return tr("Hold ") + title() + tr(" at its version");
    case Kind::service: {
        const auto& service = std::get<Action::Service>(action.value);
        return service.formula.name + tr(" service: ") + displayName(service.state).toLower();
    }
    case Kind::editorExtension: {
        const EditorExtension& extension = std::get<Action::Extension>(action.value).extension;
        return displayName(extension.editor) + tr(" extension ") + extension.identifier;
    }
    case Kind::globalPackage: {
        const GlobalPackage& package = std::get<Action::Package>(action.value).package;
        return package.name + tr(" with ") + displayName(package.manager);
    }
    case Kind::dotfiles: {
        const int count = int(std::get<Action::Dotfiles>(action.value).configuration.files.size());
        // "%n" with a count makes tr choose the plural form, such as "Restore 3 dotfiles".
        return tr("Restore %n dotfile", nullptr, count);
    }
    case Kind::preferences: {
        const int count = int(std::get<Action::Preferences>(action.value).preferences.size());
        return tr("Apply %n Mac setting", nullptr, count);
    }
    }
    // Every kind returns inside the switch. The empty return after it only satisfies compilers
    // that ignore Q_UNREACHABLE.
    Q_UNREACHABLE();
    return {};
}

QCoro::Task<void> AppModel::refreshDeveloperState()
{
    const QPointer<AppModel> self(this);
    setIsReadingDeveloperState(true);
    DeveloperState state = co_await Developer::readState(m_homebrew);
    // If the model went away during the read, nothing is set.
    if (!self)
        co_return;
    // The state is stored before the flag clears, so anything reacting to the flag already sees
    // the new state.
    setDeveloperState(std::move(state));
    setIsReadingDeveloperState(false);
}

QCoro::Task<RunState::Outcome> AppModel::runStep(InstallStep step, std::optional<Homebrew> homebrew)
{
    // The action is copied because step is moved into the work below, and the action keys the
    // output, task and installer maps.
    const InstallStep::Action action = step.action;
    if (isHoldOutsideHomebrew(action)) {
        // Homebrew pins formulae; casks and App Store apps are held here.
        const Item item = *action.item();
        setHeld(item, true);
        const QString line = tr("Tolva leaves ") + displayEntry(item).title + tr(" out of Update All from now on.");
        changeInPlace(m_stepOutput, &AppModel::stepOutputChanged,
                      [&action, &line](auto& output) { output.insert(action, QStringList{line}); });
        // A hold made here counts as installed, and its output is a single line.
        co_return RunState::Outcome::installed();
    }

    const QPointer<AppModel> self(this);
    StepLineStream stream;
    const std::stop_source stop;
    // The stop source is kept under the action while the step runs, so the step can be stopped
    // from elsewhere. It is removed once the work ends.
    changeInPlace(m_stepTasks, &AppModel::stepTasksChanged,
                  [&action, &stop](auto& tasks) { tasks.insert(action, stop); });
    const StepWork::Folders folders{m_dotfilesDirectory, m_dotfilesBackupsDirectory, m_preferencesBackupsDirectory};
    QCoro::Task<qint32> work = StepWork::perform(std::move(step), stream.sink(), std::move(homebrew), folders,
                                                 m_layers.preferencesStore, stop.get_token());

    const auto keep = [this, &action](const QString& line) {
        if (m_runLog)
            (*m_runLog)(QStringLiteral("    ") + line);
        // Marked as the line comes rather than looked for among the lines
        // kept, from which a long installer's line would soon drop out.
        if (line.startsWith(installerLine))
            setRunsInstaller(action, true);
        changeInPlace(m_stepOutput, &AppModel::stepOutputChanged, [&action, &line](auto& output) {
            QStringList& lines = output[action];
            lines.append(line);
            // The output keeps only the newest lines. At 501 lines, the first one is dropped.
            if (lines.size() > keptOutputLines)
                lines.remove(0, lines.size() - keptOutputLines);
        });
    };
    // Lines are drained until the stream ends, and only then is the work awaited.
    while (const std::optional<QString> line = co_await stream.next()) {
        // A model that went while the step ran gets nothing more.
        if (self)
            keep(*line);
    }

    std::optional<qint32> status;
    std::exception_ptr error;
    try {
        // An exception from the work is held so the cleanup below runs before it becomes the
        // outcome.
        status = co_await std::move(work);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return RunState::Outcome::failed(ExitStatus::none, {});
    // The installer mark and the task entry are cleared whatever the outcome.
    setRunsInstaller(action, false);
    changeInPlace(m_stepTasks, &AppModel::stepTasksChanged, [&action](auto& tasks) { tasks.remove(action); });

    if (error) {
        // The reason is the step's output, in the log as in the outcome: a
        // terminal would otherwise show a failure without a why. A tool's
        // error may run over several lines, and each is a line here too.
        const QStringList reason = text::messageLines(userMessage(error));
        if (m_runLog) {
            for (const QString& line : reason)
                (*m_runLog)(QStringLiteral("    ") + line);
        }
        co_return RunState::Outcome::failed(ExitStatus::none, reason);
    }
    if (*status == 0)
        co_return RunState::Outcome::installed();
    const QStringList output = m_stepOutput.value(action);
    // Only the last lines are given: with 120 kept, mid(70) yields the final 50. With 30 kept,
    // mid(0) yields all of them.
    co_return RunState::Outcome::failed(*status, output.mid(qMax(qsizetype(0), output.size() - failureOutputLines)));
}

void AppModel::setRunsInstaller(const InstallStep::Action& action, bool runs)
{
    // The signal fires only when the overall running-installer state changes, not for each action
    // added or removed.
    const bool before = isRunningInstaller();
    if (runs)
        m_installerSteps.insert(action);
    else
        m_installerSteps.remove(action);
    if (isRunningInstaller() != before)
        emit isRunningInstallerChanged();
}

QCoro::Task<void> AppModel::prefetchDownloads()
{
    // With no Homebrew or no run, there is nothing to prefetch.
    if (!m_homebrew || !m_run)
        co_return;
    QStringList formulae;
    QStringList casks;
    for (const InstallStep& step : std::as_const(m_run->plan.steps)) {
        const Kind kind = step.action.kind();
        // Only these kinds download anything. Taps, removals, holds and the other kinds are
        // skipped.
        if (kind != Kind::install && kind != Kind::update && kind != Kind::replace)
            continue;
        const Item& item = *step.action.item();
        if (item.isFormula())
            formulae.append(item.ref()->text());
        else if (item.isCask())
            casks.append(item.ref()->text());
    }
    const int count = int(formulae.size() + casks.size());
    // With one item or none, the step's own install does the download. For example, a single
    // formula and no cask stops here.
    if (count <= 1)
        co_return;

    const QPointer<AppModel> self(this);
    setDownloadingCount(count);
    if (m_runLog)
        (*m_runLog)(tr("==> Downloading %n apps and tools", nullptr, count));

    // Both start before either is awaited, so the two downloads overlap.
    const QString brew = m_homebrew->executable();
    const ToolRunner::Environment environment = m_homebrew->environment();
    std::optional<QCoro::Task<QByteArray>> formulaFetch;
    std::optional<QCoro::Task<QByteArray>> caskFetch;
    if (!formulae.isEmpty()) {
        const QStringList arguments = QStringList{QStringLiteral("fetch"), QStringLiteral("--formula"),
                                                  QStringLiteral("--deps")}
            + formulae;
        formulaFetch.emplace(ToolRunner::run(brew, arguments, environment));
    }
    if (!casks.isEmpty()) {
        const QStringList arguments = QStringList{QStringLiteral("fetch"), QStringLiteral("--cask")} + casks;
        caskFetch.emplace(ToolRunner::run(brew, arguments, environment));
    }
    // A failed download is left to the install that needs it.
    if (formulaFetch) {
        try {
            co_await std::move(*formulaFetch);
        } catch (...) {
        }
    }
    if (caskFetch) {
        try {
            co_await std::move(*caskFetch);
        } catch (...) {
        }
    }
    // The count is cleared only if the model still exists.
    if (self)
        setDownloadingCount(0);
}

} // namespace tolva
