/*
 * Checks AppModel's planning and titles without running anything. It covers stepTitle for every
 * action kind, with and without catalogue and App Store entries, and planForItems' order and its
 * detection of installed items. It also covers planForSetup against installed and developer state.
 * Each test builds a fresh model from a ModelHome and sets only the state it needs. It then
 * compares the plan's actions, taken out by actionsOf, with an expected list.
 */
#include "AppModelHarness.h"

#include "model/DotfilePath.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;
using Action = InstallStep::Action;

namespace {

// The entry has only item and title; tests set needsAdmin, appBundleName or conflicts on it
// afterwards.
CatalogEntry entryOf(const Item& item, const QString& title)
{
    return CatalogEntry{item, title};
}

Dotfile dotfileAt(const QString& path)
{
    // The same validated path serves as both ends, with a fresh id; only the number of dotfiles
    // shows in a title.
    return {QUuid::createUuid(), DotfilePath::validated(path), DotfilePath::validated(path), Dotfile::Mode::link};
}

QList<Action> actionsOf(const InstallPlan& plan)
{
    // Drops the prerequisites so tests compare only the actions and their order.
    QList<Action> actions;
    for (const InstallStep& step : plan.steps)
        actions.append(step.action);
    return actions;
}

const Item firefox = cask(QStringLiteral("firefox"));
const Item wget = formula(QStringLiteral("wget"));
// A formula named by its tap, so plans need the tap and titles show only the last part.
const Item widget = formula(QStringLiteral("acme/tools/widget"));
const Item xcode = app(497799835, QStringLiteral("Xcode"));

} // namespace

TEST(StepTitle, EveryActionKindWithAndWithoutCatalogueEntries)
{
    ModelHome home;
    const auto model = home.build();
    const QList<Action> actions{
        Action::tap(QStringLiteral("acme/tools")),
        Action::install(wget),
        Action::install(widget),
        Action::install(xcode),
        Action::update(firefox),
        Action::replace(firefox),
        Action::remove(firefox),
        Action::hold(firefox),
        Action::service(Ref::parse(QStringLiteral("postgresql@16")), ServiceState::running),
        Action::service(Ref::parse(QStringLiteral("acme/tools/daemon")), ServiceState::atLogin),
        Action::service(Ref::parse(QStringLiteral("redis")), ServiceState::stopped),
        Action::editorExtension({Editor::vscode, QStringLiteral("ms-python.python")}),
        Action::editorExtension({Editor::cursor, QStringLiteral("esbenp.prettier-vscode")}),
        Action::globalPackage({PackageManager::npm, QStringLiteral("typescript")}),
        Action::globalPackage({PackageManager::cargo, QStringLiteral("ripgrep")}),
        Action::dotfiles(QUuid::createUuid(), {QStringLiteral("https://example.com/d.git"), {}, {dotfileAt(".zshrc")}}),
        Action::dotfiles(QUuid::createUuid(),
                         {QStringLiteral("https://example.com/d.git"),
                          {},
                          {dotfileAt(".zshrc"), dotfileAt(".gitconfig"), dotfileAt(".vimrc")}}),
        Action::preferences(QUuid::createUuid(), {{"com.apple.dock", "autohide", MacPreferenceValue::boolean(true)}}),
        Action::preferences(QUuid::createUuid(), {{"com.apple.dock", "autohide", MacPreferenceValue::boolean(true)},
                                                  {"com.apple.dock", "tilesize", std::nullopt}}),
    };
    // Replace reads the same as update. Tapped formulae and services show only their last name
    // part. A running service reads as run now only. Counts choose singular or plural.
    const QStringList withoutEntries{
        "Add tap acme/tools",
        "wget",
        "widget",
        "Xcode",
        "Update firefox",
        "Update firefox",
        "Remove firefox",
        "Hold firefox at its version",
        "postgresql@16 service: run now only",
        "daemon service: run at login",
        "redis service: stopped",
        "VS Code extension ms-python.python",
        "Cursor extension esbenp.prettier-vscode",
        "typescript with npm",
        "ripgrep with Cargo",
        "Restore 1 dotfile",
        "Restore 3 dotfiles",
        "Apply 1 Mac setting",
        "Apply 2 Mac settings",
    };
    QStringList titles;
    for (const Action& action : actions)
        titles.append(model->stepTitle(action));
    EXPECT_EQ(titles, withoutEntries);

    // Entries give items their titles; the other steps read the same.
    model->setCatalogState(AppModel::CatalogState::ready(Catalog({entryOf(wget, QStringLiteral("GNU Wget")),
                                                                   entryOf(firefox, QStringLiteral("Mozilla Firefox")),
                                                                   entryOf(formula(QStringLiteral("redis")),
                                                                           QStringLiteral("Redis"))})));
    model->setAppStoreEntries({{xcode, entryOf(xcode, QStringLiteral("Xcode 16"))}});
    // Index 1 is wget, 3 Xcode, 4 and 5 the update and replace, 6 the removal and 7 the hold.
    QStringList withEntries = withoutEntries;
    withEntries[1] = "GNU Wget";
    withEntries[3] = "Xcode 16";
    withEntries[4] = withEntries[5] = "Update Mozilla Firefox";
    withEntries[6] = "Remove Mozilla Firefox";
    withEntries[7] = "Hold Mozilla Firefox at its version";
    titles.clear();
    for (const Action& action : actions)
        titles.append(model->stepTitle(action));
    EXPECT_EQ(titles, withEntries);
}

// While the catalogue is loading or failed, the wanted order is kept. Once it is ready, items
// whose entry needs an administrator move after the rest.
TEST(PlanForItems, AdministratorItemsGoLastOnlyOnceTheCatalogueIsReady)
{
    ModelHome home;
    const auto model = home.build();
    const Item installer = cask(QStringLiteral("zoom"));
    CatalogEntry installerEntry = entryOf(installer, QStringLiteral("Zoom"));
    installerEntry.needsAdmin = true;
    const QList<Item> wanted{installer, firefox};

    struct Case {
        const char* name;
        std::optional<AppModel::CatalogState> state;
        QList<Action> steps;
    };
    const QList<Case> cases{
        {"loading", std::nullopt, {Action::install(installer), Action::install(firefox)}},
        {"failed", AppModel::CatalogState::failed(QStringLiteral("offline")),
         {Action::install(installer), Action::install(firefox)}},
        // Firefox has no entry of its own: the whole catalogue is asked.
        {"ready", AppModel::CatalogState::ready(Catalog({installerEntry})),
         {Action::install(firefox), Action::install(installer)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case relies on the state a newly built model starts in, which it names
        // loading.
        if (c.state)
            model->setCatalogState(*c.state);
        EXPECT_EQ(actionsOf(model->planForItems(wanted)), c.steps);
    }
}

// Firefox counts as installed through its entry's bundle name, matched although the case differs.
// Docker counts through a cask named in its conflicts, and widget through its full name among the
// formulae. Only wget is left to install.
TEST(PlanForItems, EntriesTellWhatIsInstalledAlready)
{
    ModelHome home;
    const auto model = home.build();
    const Item docker = cask(QStringLiteral("docker"));
    CatalogEntry firefoxEntry = entryOf(firefox, QStringLiteral("Firefox"));
    firefoxEntry.appBundleName = QStringLiteral("Firefox.app");
    CatalogEntry dockerEntry = entryOf(docker, QStringLiteral("Docker"));
    dockerEntry.conflicts = QList<Item>{cask(QStringLiteral("docker-desktop"))};
    model->setCatalogState(AppModel::CatalogState::ready(Catalog({firefoxEntry, dockerEntry})));
    InstalledState installed;
    installed.appBundles = {QStringLiteral("firefox.app")};
    installed.casks = {QStringLiteral("docker-desktop")};
    installed.formulae = {QStringLiteral("acme/tools/widget")};
    model->setInstalled(installed);

    // The tapped formula has no entry: only the installed state speaks for it.
    const InstallPlan plan = model->planForItems(QList<Item>{firefox, docker, widget, wget});

    // Already installed items keep their requested order.
    EXPECT_EQ(plan.alreadyInstalled, (QList<Item>{firefox, docker, widget}));
    EXPECT_EQ(actionsOf(plan), QList<Action>{Action::install(wget)});
}

// With a selection, widget's tap comes first, then formulae, then casks, each group in pick order.
// Firefox, picked first, therefore lands last.
TEST(PlanForItems, WithoutItemsPlansTheSelectionInPickOrder)
{
    ModelHome home;
    const auto model = home.build();
    EXPECT_EQ(model->planForItems(), InstallPlan());

    model->setSelection({firefox, widget, wget});
    EXPECT_EQ(actionsOf(model->planForItems()),
              (QList<Action>{Action::tap(QStringLiteral("acme/tools")), Action::install(widget), Action::install(wget),
                             Action::install(firefox)}));
}

// wget is installed and marked remove, so it gets a removal. Firefox is marked remove but not
// installed, so it gets nothing. The installed VS Code extension is dropped and the other kept.
// Typescript is added because npm lists nothing. The preferences step carries the setup's id and
// all its preferences.
TEST(PlanForSetup, RemovalsAndTheSetupsOwnStepsAgainstTheModelsState)
{
    ModelHome home;
    const auto model = home.build();
    SavedSetup setup = setupNamed(QStringLiteral("Work"), {wget, firefox});
    setup.setRule(PackagePolicy::Rule::remove, wget);
    setup.setRule(PackagePolicy::Rule::remove, firefox);
    setup.extensions = QList<EditorExtension>{{Editor::vscode, QStringLiteral("ms-python.python")},
                                              {Editor::vscode, QStringLiteral("golang.go")}};
    setup.packages = QList<GlobalPackage>{{PackageManager::npm, QStringLiteral("typescript")}};
    setup.macPreferences = QList<MacPreference>{{"com.apple.dock", "autohide", MacPreferenceValue::boolean(true)}};
    InstalledState installed;
    installed.formulae = {QStringLiteral("wget")};
    model->setInstalled(installed);
    DeveloperState developer;
    developer.extensions = {{Editor::vscode, {QStringLiteral("ms-python.python")}}};
    // npm is known but has nothing installed.
    developer.packages = {{PackageManager::npm, {}}};
    model->setDeveloperState(developer);

    const InstallPlan plan = model->planForSetup(setup);

    EXPECT_EQ(actionsOf(plan), (QList<Action>{Action::remove(wget),
                                              Action::editorExtension({Editor::vscode, QStringLiteral("golang.go")}),
                                              Action::globalPackage({PackageManager::npm, QStringLiteral("typescript")}),
                                              Action::preferences(setup.id, *setup.macPreferences)}));
    // wget is installed, yet its removal rule keeps it out of alreadyInstalled.
    EXPECT_EQ(plan.alreadyInstalled, QList<Item>());
}
