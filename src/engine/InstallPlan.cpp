/*
 * Builds the ordered steps of an install run, without side effects, from three kinds of input:
 * wanted items, available updates, or a saved setup layered on a base plan. forItems compares each
 * item with the installed state under its canonical (aliased) name. It then emits tap steps, then
 * installs grouped by kind, with administrator items last in each group. forSetup puts removals
 * first, then the base steps, then rule, service, extension, package, dotfiles and preference
 * steps. A map of the base plan's installs lets later steps name the install they wait on as a
 * prerequisite.
 */
#include "engine/InstallPlan.h"

#include "model/Uniqued.h"

#include <QtGlobal>

#include <algorithm>

namespace tolva {
namespace {

using Action = InstallStep::Action;

// One of the plan's own package names; these always parse.
Ref builtInRef(const char* name)
{
    // qFatal ends the process, so the catch needs no return value.
    try {
        return Ref::parse(QLatin1String(name));
    } catch (const RefError&) {
        qFatal("The built-in package name %s does not parse", name);
    }
}

const Item& masFormula()
{
    // A function-local static, built on the first call and shared afterwards, so the contains and
    // prepend checks in forItems compare against one value.
    static const Item mas = Item::formula(builtInRef("mas"));
    return mas;
}

// Items needing administrator rights after the others, each group keeping
// its order.
QList<Item> adminLast(QList<Item> items, const QSet<Item>& needsAdmin)
{
    // Non-admin items move to the front and relative order is kept in both groups. For example,
    // [a, B, c, D] with B and D needing admin becomes [a, c, B, D].
    std::stable_partition(items.begin(), items.end(), [&](const Item& item) { return !needsAdmin.contains(item); });
    return items;
}

// A step has either no prerequisite or exactly one; an empty optional yields an empty list.
InstallStep step(Action action, std::optional<Action> prerequisite = std::nullopt)
{
    QList<Action> prerequisites;
    if (prerequisite)
        prerequisites.append(std::move(*prerequisite));
    return InstallStep{std::move(action), std::move(prerequisites)};
}

// Update through Homebrew or the App Store, or replace a copy they don't manage.
Action updateAction(const AvailableUpdate& update)
{
    return update.managed ? Action::update(update.item) : Action::replace(update.item);
}

// The plan's install steps by the name Homebrew installs under, so that
// "rg" in the plan serves a step that needs ripgrep.
using PlannedInstalls = QHash<Item, Action>;

// The plan's `install` of `canonical`, for a step that needs the item.
std::optional<Action> plannedInstall(const Item& canonical, const PlannedInstalls& planned)
{
    const auto install = planned.constFind(canonical);
    if (install == planned.cend())
        return std::nullopt;
    return *install;
}

std::optional<InstallStep> holdStep(const Item& item, const Item& canonical, const InstalledState& installed,
                                    const QSet<Item>& heldItems, const PlannedInstalls& planned)
{
    // A formula counts as held when its canonical name is pinned; a cask or App Store app counts
    // as held when it is in heldItems. Something already held needs no step.
    const bool held = item.isFormula() ? installed.pinned.contains(canonical.ref()->text()) : heldItems.contains(item);
    if (held)
        return std::nullopt;
    // When this plan installs the item, the hold waits on that install step.
    if (std::optional<Action> install = plannedInstall(canonical, planned))
        return step(Action::hold(item), std::move(install));
    // Pinning needs the formula on the Mac; holding a cask or an App Store
    // app only records it in the app's own list.
    if (item.isFormula() && !installed.contains(canonical))
        return std::nullopt;
    return step(Action::hold(item));
}

} // namespace

Item InstallPlan::editorItem(Editor editor)
{
    switch (editor) {
    case Editor::vscode:
        return Item::cask(builtInRef("visual-studio-code"));
    case Editor::cursor:
        return Item::cask(builtInRef("cursor"));
    }
    // Reached only for a value outside the enumerators handled above.
    Q_UNREACHABLE();
}

Item InstallPlan::packageManagerItem(PackageManager manager)
{
    switch (manager) {
    case PackageManager::npm:
        return Item::formula(builtInRef("node"));
    case PackageManager::pipx:
        return Item::formula(builtInRef("pipx"));
    case PackageManager::uv:
        return Item::formula(builtInRef("uv"));
    case PackageManager::cargo:
        return Item::formula(builtInRef("rust"));
    }
    Q_UNREACHABLE();
}

InstallPlan InstallPlan::forItems(const QList<Item>& items, const InstalledState& installed,
                                  const QHash<Item, QString>& appBundleNames,
                                  const QHash<Item, QList<Item>>& conflicts, const QSet<Item>& needsAdmin,
                                  const QHash<Item, Item>& aliased)
{
    InstallPlan plan;
    QList<Item> toInstall;
    QSet<Item> wanted;
    for (const Item& item : items) {
        // An item without an alias entry is its own canonical name.
        const Item canonical = aliased.value(item, item);
        // "rg" and "ripgrep" are one formula: the first name given stays.
        if (wanted.contains(canonical))
            continue;
        wanted.insert(canonical);
        const auto bundle = appBundleNames.constFind(item);
        const std::optional<QString> appBundleName =
            bundle == appBundleNames.cend() ? std::nullopt : std::optional<QString>(*bundle);
        // The installed check uses the canonical name but the item's own bundle name and
        // conflicts. The item as written goes into the plan.
        if (installed.isInstalled(canonical, appBundleName, conflicts.value(item)))
            plan.alreadyInstalled.append(item);
        else
            toInstall.append(item);
    }

    QList<QString> taps;
    // Only taps that items still to install need, and that are not already tapped, get a step.
    for (const Item& item : std::as_const(toInstall)) {
        const Ref* ref = item.ref();
        if (ref && ref->tap && !installed.taps.contains(*ref->tap))
            taps.append(*ref->tap);
    }
    taps = uniqued(taps);

    // The App Store client is added only when it is not installed and at least one App Store app
    // is being installed.
    const bool masMissing = !installed.formulae.contains(masFormula().ref()->name)
        && std::any_of(toInstall.cbegin(), toInstall.cend(), [](const Item& item) { return item.isMas(); });

    QList<Item> formulae;
    QList<Item> casks;
    QList<Item> apps;
    for (const Item& item : std::as_const(toInstall)) {
        switch (item.kind()) {
        case Item::Kind::formula:
            formulae.append(item);
            break;
        case Item::Kind::cask:
            casks.append(item);
            break;
        case Item::Kind::mas:
            apps.append(item);
            break;
        }
    }
    // Prepended, so it comes before the other formulae unless needsAdmin moves it behind them. If
    // mas was requested explicitly, it stays where it was.
    if (masMissing && !formulae.contains(masFormula()))
        formulae.prepend(masFormula());

    for (const QString& tap : std::as_const(taps))
        plan.steps.append(step(Action::tap(tap)));

    // Taps come first, then formulae, casks and apps. For example, taps [t], formulae [mas, x] and
    // casks [y] run as t, mas, x, y.
    const QList<Item> ordered =
        adminLast(formulae, needsAdmin) + adminLast(casks, needsAdmin) + adminLast(apps, needsAdmin);
    for (const Item& item : ordered) {
        std::optional<Action> prerequisite;
        if (item.isMas()) {
            // An App Store app waits on the mas install only when this plan adds it.
            if (masMissing)
                prerequisite = Action::install(masFormula());
        } else if (const Ref* ref = item.ref(); ref->tap && taps.contains(*ref->tap)) {
            prerequisite = Action::tap(*ref->tap);
        }
        plan.steps.append(step(Action::install(item), std::move(prerequisite)));
    }
    return plan;
}

InstallPlan InstallPlan::forUpdates(const QList<AvailableUpdate>& updates)
{
    InstallPlan plan;
    // Two passes put App Store updates after all the others, and each pass keeps the input order.
    for (const AvailableUpdate& update : updates) {
        if (!update.item.isMas())
            plan.steps.append(step(updateAction(update)));
    }
    for (const AvailableUpdate& update : updates) {
        if (update.item.isMas())
            plan.steps.append(step(updateAction(update)));
    }
    return plan;
}

InstallPlan InstallPlan::forSetup(const SavedSetup& setup, const InstallPlan& base, const InstalledState& installed,
                                  const QHash<Item, AvailableUpdate>& updates, const QSet<Item>& heldItems,
                                  const QMap<Editor, QSet<QString>>& extensions,
                                  const QMap<QString, ServiceState>& services,
                                  const QMap<PackageManager, QSet<QString>>& packages,
                                  const QHash<Item, Item>& aliased)
{
    const auto canonicalOf = [&aliased](const Item& item) { return aliased.value(item, item); };
    InstallPlan plan;
    plan.alreadyInstalled = base.alreadyInstalled;

    for (const Item& item : setup.items) {
        // A removal happens only for an item present under its canonical name. These steps run
        // before any base install.
        if (setup.rule(item) == PackagePolicy::Rule::remove && installed.contains(canonicalOf(item)))
            plan.steps.append(step(Action::remove(item)));
    }

    plan.steps += base.steps;
    PlannedInstalls planned;
    // Keyed by canonical name, so a later step that needs "ripgrep" finds an install written as
    // "rg".
    for (const InstallStep& planStep : base.steps) {
        if (planStep.action.kind() == Action::Kind::install)
            planned.insert(canonicalOf(*planStep.action.item()), planStep.action);
    }

    for (const Item& item : setup.items) {
        const std::optional<PackagePolicy::Rule> rule = setup.rule(item);
        const Item canonical = canonicalOf(item);
        if (rule == PackagePolicy::Rule::keepUpdated) {
            const auto update = updates.constFind(canonical);
            // An update step is added only when an update is listed under the canonical name and
            // is not held.
            if (update != updates.cend() && !update->isHeld)
                plan.steps.append(step(updateAction(*update)));
        } else if (rule == PackagePolicy::Rule::hold) {
            if (std::optional<InstallStep> hold = holdStep(item, canonical, installed, heldItems, planned))
                plan.steps.append(std::move(*hold));
        }
    }

    for (const ServicePolicy& service : setup.services.value_or(QList<ServicePolicy>())) {
        const Item formula = canonicalOf(Item::formula(service.formula));
        // The current service state is looked up by the canonical formula's name; a service
        // already in the wanted state needs no step.
        const auto current = services.constFind(formula.ref()->name);
        if (current != services.cend() && *current == service.state)
            continue;
        Action action = Action::service(service.formula, service.state);
        // The service waits on a planned install if there is one. Otherwise it runs only when the
        // formula is already among the installed formulae.
        if (std::optional<Action> install = plannedInstall(formula, planned))
            plan.steps.append(step(std::move(action), std::move(install)));
        else if (installed.formulae.contains(formula.ref()->text()))
            plan.steps.append(step(std::move(action)));
        // A service of a formula that is neither here nor coming is dropped.
    }

    for (const EditorExtension& extension : setup.extensions.value_or(QList<EditorExtension>())) {
        if (extensions.value(extension.editor).contains(extension.identifier))
            continue;
        // The step has no prerequisite when the editor's cask is not being installed by this plan.
        plan.steps.append(
            step(Action::editorExtension(extension), plannedInstall(editorItem(extension.editor), planned)));
    }

    for (const GlobalPackage& package : setup.packages.value_or(QList<GlobalPackage>())) {
        if (packages.value(package.manager).contains(package.name))
            continue;
        plan.steps.append(
            step(Action::globalPackage(package), plannedInstall(packageManagerItem(package.manager), planned)));
    }

    // A dotfiles entry with no files and an empty preference list add no step.
    if (setup.dotfiles && !setup.dotfiles->files.isEmpty())
        plan.steps.append(step(Action::dotfiles(setup.id, *setup.dotfiles)));
    if (setup.macPreferences && !setup.macPreferences->isEmpty())
        plan.steps.append(step(Action::preferences(setup.id, *setup.macPreferences)));
    return plan;
}

} // namespace tolva
