// Formulae named by an alias or an old name ("rg" for ripgrep): Homebrew
// installs and lists them under the formula's own name, and the model
// compares them under that name wherever it asks what is installed or
// planned, while everything stored and run keeps the name as written.
#include "AppModelHarness.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;
using Action = InstallStep::Action;

namespace {

// ripgrep answers to rg, postgresql@17 to postgresql (and an old name),
// a tap's widget to its alias; "tool" is a formula and also an alias of
// tool-ng.
Catalog aliasCatalog()
{
    QList<CatalogEntry> entries;
    for (const char* name :
         {"ripgrep", "postgresql@17", "postgresql@16", "kubernetes-cli", "tool", "tool-ng", "wget", "acme/tools/widget"})
        entries.append(CatalogEntry{formula(QString::fromLatin1(name)), QString::fromLatin1(name)});
    const Catalog::Aliases aliases{
        {"rg", Ref::parse("ripgrep")},
        {"postgresql", Ref::parse("postgresql@17")},
        {"postgresql-17", Ref::parse("postgresql@17")}, // an old name
        {"kubectl", Ref::parse("kubernetes-cli")},
        {"acme/tools/wd", Ref::parse("acme/tools/widget")},
        {"tool", Ref::parse("tool-ng")},
    };
    return Catalog(entries, aliases);
}

InstalledState installedFormulae(const QStringList& names)
{
    InstalledState installed;
    for (const QString& name : names) {
        installed.formulae.insert(name);
        installed.requestedFormulae.insert(name);
    }
    return installed;
}

QList<Action> actionsOf(const InstallPlan& plan)
{
    QList<Action> actions;
    for (const InstallStep& step : plan.steps)
        actions.append(step.action);
    return actions;
}

} // namespace

TEST(AppModelAliases, AFormulaIsInstalledUnderTheNameHomebrewGaveIt)
{
    const struct {
        const char* written;
        bool catalogue; // ready with the aliases, or still loading
        QStringList installed;
        bool isInstalled;
    } cases[] = {
        {"rg", true, {"ripgrep"}, true},
        {"rg", true, {}, false},
        {"rg", false, {"ripgrep"}, false}, // without a catalogue, names compare as written
        {"ripgrep", true, {"ripgrep"}, true},
        {"postgresql", true, {"postgresql@17"}, true},
        {"postgresql", true, {"postgresql@16"}, false},
        {"postgresql-17", true, {"postgresql@17"}, true},
        {"kubectl", true, {"kubernetes-cli"}, true},
        {"acme/tools/wd", true, {"acme/tools/widget"}, true},
        {"acme/tools/wd", true, {"widget"}, false},
        {"tool", true, {"tool-ng"}, false}, // the formula named tool wins
        {"tool", true, {"tool"}, true},
        {"tool-ng", true, {"tool-ng"}, true},
    };
    ModelHome home;
    const auto model = home.build();
    for (const auto& example : cases) {
        SCOPED_TRACE(std::string(example.written) + " over " + example.installed.join(',').toStdString()
                     + (example.catalogue ? "" : " without a catalogue"));
        model->setCatalogState(example.catalogue ? AppModel::CatalogState::ready(aliasCatalog())
                                                 : AppModel::CatalogState::loading());
        model->setInstalled(installedFormulae(example.installed));
        const Item item = formula(QString::fromLatin1(example.written));
        EXPECT_EQ(model->isInstalled(item), example.isInstalled);
        model->setSelection({item});
        EXPECT_EQ(model->installedSelectionCount(), example.isInstalled ? 1 : 0);
        const InstallPlan plan = model->planForItems(QList<Item>{item});
        EXPECT_EQ(plan.alreadyInstalled, example.isInstalled ? QList<Item>{item} : QList<Item>());
        // What runs is the name as written: Homebrew resolves it.
        QList<Action> expected;
        if (!example.isInstalled) {
            if (item.ref()->tap)
                expected.append(Action::tap(*item.ref()->tap));
            expected.append(Action::install(item));
        }
        EXPECT_EQ(actionsOf(plan), expected);
    }
}

TEST(AppModelAliases, ASetupNamingAliasesMatchesTheMacThatHasTheirFormulae)
{
    ModelHome home;
    const auto model = home.build();
    model->setHomebrew(Homebrew(home.home.path(QStringLiteral("homebrew/bin/brew"))));
    model->setCatalogState(AppModel::CatalogState::ready(aliasCatalog()));
    InstalledState installed = installedFormulae({"ripgrep", "postgresql@17", "wget", "tool-ng"});
    installed.pinned = {QStringLiteral("tool-ng")};
    model->setInstalled(installed);
    const Item rg = formula("rg");
    const Item postgresql = formula("postgresql");
    const Item kubectl = formula("kubectl");
    const Item ripgrep = formula("ripgrep");
    const Item oldPostgresql = formula("postgresql-17");
    model->setUpdates({{ripgrep, AvailableUpdate{ripgrep, "14.1.0", "14.1.1"}}});
    DeveloperState developer;
    developer.services = {{QStringLiteral("postgresql@17"), ServiceState::running}};
    model->setDeveloperState(developer);

    SavedSetup setup = setupNamed(QStringLiteral("Work"), {rg, postgresql, kubectl, formula("kubernetes-cli"),
                                                           oldPostgresql, formula("tool-ng")});
    setup.setRule(PackagePolicy::Rule::keepUpdated, rg);
    setup.setRule(PackagePolicy::Rule::remove, oldPostgresql);
    setup.setRule(PackagePolicy::Rule::hold, formula("tool-ng"));
    setup.services = QList<ServicePolicy>{{Ref::parse("postgresql"), ServiceState::running},
                                          {Ref::parse("kubectl"), ServiceState::atLogin}};

    const InstallPlan plan = model->planForSetup(setup);
    // kubectl and kubernetes-cli are one formula, installed once under the
    // first name; its service waits for that install. The pinned formula
    // needs no hold, the running service no step.
    EXPECT_EQ(actionsOf(plan),
              (QList<Action>{Action::remove(oldPostgresql), Action::install(kubectl),
                             Action::update(ripgrep),
                             Action::service(Ref::parse("kubectl"), ServiceState::atLogin)}));
    EXPECT_EQ(plan.steps.last().prerequisites, QList<Action>{Action::install(kubectl)});
    EXPECT_EQ(plan.alreadyInstalled, (QList<Item>{rg, postgresql, formula("tool-ng")}));

    // The Mac lacks only kubectl; ripgrep and postgresql@17 are the setup's.
    EXPECT_EQ(model->setupStatus(setup),
              (SetupDrift{{kubectl, formula("kubernetes-cli")}, {formula("wget")}, {oldPostgresql}}));

    // Stored as written.
    EXPECT_EQ(setup.items.first(), rg);
}
