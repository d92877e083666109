/*
 * Table-driven tests of InstallPlan's three builders: forItems turns wanted items and the
 * installed state into ordered steps plus the items already there, forUpdates orders update and
 * replace steps, and forSetup layers removals, the base plan, policy rules, services, editor
 * extensions, global packages, dotfiles and preferences. Each case first compares the described
 * steps, so a failure prints readable text, then the steps themselves, then checks that every
 * step's prerequisites come earlier in the list. Helpers near the top build the installed states,
 * updates and saved setups that the case tables share.
 */
#include "engine/InstallPlan.h"

#include "PlanTesting.h"
#include "TestItems.h"

#include <gtest/gtest.h>

using namespace tolva;
using tolva::testing::Action;
using tolva::testing::app;
using tolva::testing::cask;
using tolva::testing::describe;
using tolva::testing::expectPrerequisitesEarlier;
using tolva::testing::formula;
using tolva::testing::step;

namespace {

using Rule = PackagePolicy::Rule;

// The App Store client formula; the cases expect it installed, and listed as a prerequisite,
// before any App Store app when it is not installed.
const Item mas = formula("mas");
const Item xcode = app(497799835, "Xcode");
const Item pages = app(409201541, "Pages");

// Only the formulae are set; taps, casks, app bundles and pins stay empty.
InstalledState withFormulae(QSet<QString> formulae)
{
    InstalledState state;
    state.formulae = std::move(formulae);
    return state;
}

// ---- Installing items ----------------------------------------------------

struct ItemsCase {
    // Passed to SCOPED_TRACE, so a failing expectation names its case.
    const char* name;
    QList<Item> items;
    InstalledState installed;
    // Bundle file names that count an item as installed when found among the installed app
    // bundles; "Firefox.app" matches the installed "firefox.app", so the match the cases expect
    // ignores case.
    QHash<Item, QString> appBundleNames;
    // Items whose presence counts the key item as installed, as "google-chrome@beta" does for
    // "google-chrome".
    QHash<Item, QList<Item>> conflicts;
    // Items expected to go last within their own kind: formulae, casks or App Store apps.
    QSet<Item> needsAdmin;
    QList<InstallStep> steps;
    // Expected in order of first appearance, each item once, even when repeated in `items`.
    QList<Item> alreadyInstalled;
};

QList<ItemsCase> itemsCases()
{
    // Everything wanted is present, so the case expects no steps and firefox and wget once each in
    // the order first seen.
    InstalledState everything;
    everything.formulae = {"wget"};
    everything.casks = {"firefox"};

    // firefox counts through its bundle and google-chrome through its conflicting beta cask; only
    // zed is left to install.
    InstalledState lookalikes;
    lookalikes.casks = {"google-chrome@beta"};
    lookalikes.appBundles = {"firefox.app"};

    // mas and "other/tap" are present, so "other/tap/thing" needs no tap step and no item waits on
    // mas.
    InstalledState tapped = withFormulae({"mas"});
    tapped.taps = {"other/tap"};

    // The installed formula's full name carries its tap, so no tap step is expected for it.
    InstalledState tapItemInstalled;
    tapItemInstalled.formulae = {"acme/tools/widget"};

    // Across these rows the expected order is taps, then mas, then formulae, then casks, then App
    // Store apps, with input order kept inside each group; a step lists a tap or mas as its
    // prerequisite only when that tap or mas is itself planned.
    return {
        {"empty", {}, {}, {}, {}, {}, {}, {}},
        {"repeats give one step each",
         {formula("wget"), formula("jq"), formula("wget"), cask("firefox"), formula("jq")},
         {}, {}, {}, {},
         {step(Action::install(formula("wget"))), step(Action::install(formula("jq"))),
          step(Action::install(cask("firefox")))},
         {}},
        {"everything installed keeps its order without repeats",
         {cask("firefox"), formula("wget"), cask("firefox")},
         everything, {}, {}, {}, {},
         {cask("firefox"), formula("wget")}},
        {"a conflicting item or a found app bundle counts as installed",
         {cask("google-chrome"), cask("firefox"), cask("zed")},
         lookalikes,
         {{cask("firefox"), "Firefox.app"}, {cask("zed"), "Zed.app"}},
         {{cask("google-chrome"), {cask("google-chrome@beta")}}},
         {},
         {step(Action::install(cask("zed")))},
         {cask("google-chrome"), cask("firefox")}},
        {"the App Store client comes first when missing",
         {xcode, formula("wget"), pages},
         {}, {}, {}, {},
         {step(Action::install(mas)), step(Action::install(formula("wget"))),
          step(Action::install(xcode), Action::install(mas)), step(Action::install(pages), Action::install(mas))},
         {}},
        {"the App Store client comes after the taps",
         {xcode, formula("acme/tools/widget")},
         {}, {}, {}, {},
         {step(Action::tap("acme/tools")), step(Action::install(mas)),
          step(Action::install(formula("acme/tools/widget")), Action::tap("acme/tools")),
          step(Action::install(xcode), Action::install(mas))},
         {}},
        {"a wanted App Store client stays in its place",
         {formula("wget"), xcode, mas},
         {}, {}, {}, {},
         {step(Action::install(formula("wget"))), step(Action::install(mas)),
          step(Action::install(xcode), Action::install(mas))},
         {}},
        {"an installed App Store client is neither a step nor a prerequisite",
         {xcode, formula("wget")},
         withFormulae({"mas"}), {}, {}, {},
         {step(Action::install(formula("wget"))), step(Action::install(xcode))},
         {}},
        {"an App Store client from another tap is not the one needed",
         {formula("acme/tools/mas"), xcode},
         {}, {}, {}, {},
         {step(Action::tap("acme/tools")), step(Action::install(mas)),
          step(Action::install(formula("acme/tools/mas")), Action::tap("acme/tools")),
          step(Action::install(xcode), Action::install(mas))},
         {}},
        {"one untapped tap shared by two items is added once",
         {formula("acme/tools/widget"), formula("wget"), cask("acme/tools/gadget"), formula("other/tap/thing")},
         tapped, {}, {}, {},
         {step(Action::tap("acme/tools")),
          step(Action::install(formula("acme/tools/widget")), Action::tap("acme/tools")),
          step(Action::install(formula("wget"))), step(Action::install(formula("other/tap/thing"))),
          step(Action::install(cask("acme/tools/gadget")), Action::tap("acme/tools"))},
         {}},
        {"an installed item's tap is not added",
         {formula("acme/tools/widget")},
         tapItemInstalled, {}, {}, {}, {},
         {formula("acme/tools/widget")}},
        {"administrator items last within their kind",
         {pages, cask("admin-cask"), formula("admin-formula"), xcode, cask("plain-cask"), formula("plain-formula"),
          formula("second-plain")},
         withFormulae({"mas"}), {}, {},
         {cask("admin-cask"), formula("admin-formula"), pages},
         {step(Action::install(formula("plain-formula"))), step(Action::install(formula("second-plain"))),
          step(Action::install(formula("admin-formula"))), step(Action::install(cask("plain-cask"))),
          step(Action::install(cask("admin-cask"))), step(Action::install(xcode)), step(Action::install(pages))},
         {}},
    };
}

TEST(InstallPlanForItems, BuildsTheStepsOfEachCase)
{
    for (const ItemsCase& row : itemsCases()) {
        SCOPED_TRACE(row.name);
        const InstallPlan plan =
            InstallPlan::forItems(row.items, row.installed, row.appBundleNames, row.conflicts, row.needsAdmin);
        // Compared as text first so a mismatch shows both step lists readably, before the exact
        // comparison below.
        EXPECT_EQ(describe(plan.steps), describe(row.steps));
        EXPECT_EQ(plan.steps, row.steps);
        EXPECT_EQ(plan.alreadyInstalled, row.alreadyInstalled);
        // Fails the test when any step's prerequisite is missing from earlier in the plan.
        expectPrerequisitesEarlier(plan);
    }
}

// ---- Applying updates ----------------------------------------------------

AvailableUpdate update(Item item, bool managed = true, bool isHeld = false)
{
    // The versions are fixed; only `managed` and `isHeld` change what gets planned.
    return AvailableUpdate{std::move(item), "1.0", "2.0", managed, isHeld};
}

struct UpdatesCase {
    const char* name;
    QList<AvailableUpdate> updates;
    QList<InstallStep> steps;
};

TEST(InstallPlanForUpdates, BuildsTheStepsOfEachCase)
{
    // An unmanaged copy gets a replace step instead of an update; a held update is still planned;
    // App Store apps follow formulae and casks, and pages keeps its place before xcode among the
    // apps.
    const QList<UpdatesCase> cases = {
        {"empty", {}, {}},
        {"App Store apps last; unmanaged copies are replaced",
         {update(xcode), update(cask("firefox")), update(cask("zed"), false)},
         {step(Action::update(cask("firefox"))), step(Action::replace(cask("zed"))), step(Action::update(xcode))}},
        {"held items are planned all the same; formulae and casks keep their order",
         {update(pages, false), update(cask("firefox")), update(formula("wget"), true, true), update(xcode)},
         {step(Action::update(cask("firefox"))), step(Action::update(formula("wget"))), step(Action::replace(pages)),
          step(Action::update(xcode))}},
    };
    for (const UpdatesCase& row : cases) {
        SCOPED_TRACE(row.name);
        const InstallPlan plan = InstallPlan::forUpdates(row.updates);
        EXPECT_EQ(describe(plan.steps), describe(row.steps));
        EXPECT_EQ(plan.steps, row.steps);
        // Updates never fill the already-installed list.
        EXPECT_TRUE(plan.alreadyInstalled.isEmpty());
        expectPrerequisitesEarlier(plan);
    }
}

// ---- Applying a setup ----------------------------------------------------

const QUuid setupId = QUuid::fromString(QStringLiteral("5f0c6a52-7f3e-4d8e-9b1a-2c3d4e5f6a7b"));

SavedSetup setupOf(QList<Item> items, QList<PackagePolicy> policies = {})
{
    // Every setup shares one id and name, so the dotfiles and preferences steps below can be built
    // from setupId.
    SavedSetup setup;
    setup.id = setupId;
    setup.name = QStringLiteral("Studio");
    setup.items = std::move(items);
    // An empty list leaves the setup's policies as they default rather than setting an empty list.
    if (!policies.isEmpty())
        setup.policies = std::move(policies);
    return setup;
}

// The base plan as the model makes it: the setup's installable items.
InstallPlan baseFor(const SavedSetup& setup, const InstalledState& installed)
{
    // No app bundle names, conflicts or administrator items, so the base plan depends only on the
    // setup's installable items and the installed state.
    return InstallPlan::forItems(setup.installableItems(), installed, {}, {}, {});
}

EditorExtension extension(Editor editor, const char* identifier)
{
    return EditorExtension{editor, QString::fromLatin1(identifier)};
}

GlobalPackage package(PackageManager manager, const char* name)
{
    return GlobalPackage{manager, QString::fromLatin1(name)};
}

Ref ref(const char* text)
{
    // Services are named by parsed references, so a tapped name such as "acme/tools/db" keeps its
    // tap.
    return Ref::parse(QString::fromLatin1(text));
}

DotfilesConfiguration dotfiles(qsizetype files)
{
    DotfilesConfiguration configuration;
    // The address is never contacted; the planner only carries the configuration into a step.
    configuration.repository = QStringLiteral("https://example.com/dotfiles.git");
    for (qsizetype i = 0; i < files; ++i) {
        const DotfilePath path = DotfilePath::validated(QStringLiteral(".file%1").arg(i));
        // Each file links a path to the same path; the uuid is fresh on every call, so the cases
        // compare against the setup's own configuration, not a second call.
        configuration.files.append(Dotfile{QUuid::createUuid(), path, path, Dotfile::Mode::link});
    }
    return configuration;
}

struct SetupCase {
    const char* name;
    SavedSetup setup;
    // Computed before forSetup runs, the way the model makes it, and passed in; its
    // already-installed list is expected back unchanged.
    InstallPlan base;
    InstalledState installed;
    QHash<Item, AvailableUpdate> updates;
    // Items the app's own list records as held.
    QSet<Item> held;
    // The extensions, services and packages the machine has now.
    DeveloperState developer;
    QList<InstallStep> steps;
};

SetupCase removalsFirst()
{
    // "gone" has a remove rule but is not installed, so it gets neither a remove nor an install
    // step; the other two removals precede the base plan's install of wget.
    const SavedSetup setup = setupOf({formula("wget"), formula("old"), cask("gone"), cask("acme/tools/legacy")},
                                     {{formula("old"), Rule::remove},
                                      {cask("gone"), Rule::remove},
                                      {cask("acme/tools/legacy"), Rule::remove}});
    InstalledState installed = withFormulae({"old"});
    installed.casks = {"acme/tools/legacy"};
    return {"removals of installed items come first",
            setup,
            baseFor(setup, installed),
            installed,
            {},
            {},
            {},
            {step(Action::remove(formula("old"))), step(Action::remove(cask("acme/tools/legacy"))),
             step(Action::install(formula("wget")))}};
}

SetupCase keepUpdated()
{
    // git has a managed update and gets an update step; firefox's copy is unmanaged and is
    // replaced; jq's update is held and tree has none, so neither gets a step; zed has an update
    // but no keepUpdated rule.
    const SavedSetup setup = setupOf({formula("git"), cask("firefox"), formula("jq"), formula("tree"), cask("zed")},
                                     {{formula("git"), Rule::keepUpdated},
                                      {cask("firefox"), Rule::keepUpdated},
                                      {formula("jq"), Rule::keepUpdated},
                                      {formula("tree"), Rule::keepUpdated}});
    InstalledState installed = withFormulae({"git", "jq", "tree"});
    installed.casks = {"firefox", "zed"};
    return {"keep updated: managed, unmanaged, held and without an update",
            setup,
            baseFor(setup, installed),
            installed,
            {{formula("git"), update(formula("git"))},
             {cask("firefox"), update(cask("firefox"), false)},
             {formula("jq"), update(formula("jq"), true, true)},
             {cask("zed"), update(cask("zed"))}},
            {},
            {},
            {step(Action::update(formula("git"))), step(Action::replace(cask("firefox")))}};
}

SetupCase holdInstalledOrPlanned()
{
    const QList<Item> items = {formula("pinned"), formula("unpinned"), formula("coming"), cask("held-cask"),
                               cask("loose-cask"), pages};
    QList<PackagePolicy> policies;
    for (const Item& item : items)
        policies.append({item, Rule::hold});
    const SavedSetup setup = setupOf(items, policies);
    // mas is installed, so pages installs without a prerequisite.
    InstalledState installed = withFormulae({"pinned", "unpinned", "mas"});
    installed.pinned = {"pinned"};
    installed.casks = {"held-cask", "loose-cask"};
    // pinned is already pinned and held-cask already on the held list, so neither gets a step; the
    // planned items coming and pages are held only after their install.
    return {"hold: pinned, installed, planned, held and loose items",
            setup,
            baseFor(setup, installed),
            installed,
            {},
            // Only pinning holds a formula; the app's own list is for the others.
            {cask("held-cask"), formula("unpinned")},
            {},
            {step(Action::install(formula("coming"))), step(Action::install(pages)),
             step(Action::hold(formula("unpinned"))),
             step(Action::hold(formula("coming")), Action::install(formula("coming"))),
             step(Action::hold(cask("loose-cask"))), step(Action::hold(pages), Action::install(pages))}};
}

SetupCase holdNeitherInstalledNorPlanned()
{
    // The catalogue counted these as installed through a found app bundle,
    // so the base plan holds no install for them.
    const SavedSetup setup =
        setupOf({formula("absent"), cask("absent-cask"), xcode},
                {{formula("absent"), Rule::hold}, {cask("absent-cask"), Rule::hold}, {xcode, Rule::hold}});
    // Built by hand with no steps and every item already installed; the absent formula cannot be
    // pinned and gets nothing, while the cask and the app get a hold step.
    return {"hold: a formula that is not there gets nothing, a cask or an app is recorded",
            setup,
            InstallPlan{{}, setup.items},
            {},
            {},
            {},
            {},
            {step(Action::hold(cask("absent-cask"))), step(Action::hold(xcode))}};
}

SetupCase services()
{
    // The comments on each service mark what the developer state below says of it.
    SavedSetup setup = setupOf({formula("postgresql@16")});
    setup.services = QList<ServicePolicy>{
        {ref("postgresql@16"), ServiceState::atLogin}, // planned
        {ref("redis"), ServiceState::running},         // already so
        {ref("nginx"), ServiceState::atLogin},         // installed, stopped
        {ref("memcached"), ServiceState::running},     // neither here nor coming
        {ref("unbound"), ServiceState::stopped},       // installed, not listed
        {ref("acme/tools/db"), ServiceState::stopped}, // listed by its bare name
        {ref("acme/tools/cache"), ServiceState::running},
    };
    const InstalledState installed = withFormulae({"redis", "nginx", "unbound", "acme/tools/db", "acme/tools/cache"});
    DeveloperState developer;
    // db and cache are listed by their bare names; db is already stopped and gets no step, cache
    // runs at login instead of running and does.
    developer.services = {{"redis", ServiceState::running},
                          {"nginx", ServiceState::stopped},
                          {"db", ServiceState::stopped},
                          {"cache", ServiceState::atLogin}};
    // redis is already running and memcached is neither installed nor planned, so neither gets a
    // step; only postgresql@16, being planned, waits on its install.
    return {"services: planned, in their state, installed, absent and unlisted",
            setup,
            baseFor(setup, installed),
            installed,
            {},
            {},
            developer,
            {step(Action::install(formula("postgresql@16"))),
             step(Action::service(ref("postgresql@16"), ServiceState::atLogin),
                  Action::install(formula("postgresql@16"))),
             step(Action::service(ref("nginx"), ServiceState::atLogin)),
             step(Action::service(ref("unbound"), ServiceState::stopped)),
             step(Action::service(ref("acme/tools/cache"), ServiceState::running))}};
}

SetupCase extensionsAndPackages()
{
    SavedSetup setup = setupOf({cask("visual-studio-code"), formula("node"), formula("uv")});
    setup.extensions = QList<EditorExtension>{
        extension(Editor::vscode, "ms-python.python"),
        extension(Editor::cursor, "esbenp.prettier-vscode"),
        extension(Editor::vscode, "golang.go"),
    };
    setup.packages = QList<GlobalPackage>{
        package(PackageManager::npm, "typescript"),
        package(PackageManager::pipx, "black"),
        package(PackageManager::cargo, "ripgrep"),
        package(PackageManager::uv, "ruff"),
    };
    const InstalledState installed = withFormulae({"uv"});
    DeveloperState developer;
    // golang.go and black are already there and get no step.
    developer.extensions = {{Editor::vscode, {"golang.go"}}};
    developer.packages = {{PackageManager::pipx, {"black"}}};
    // node installs before visual-studio-code because formulae come before casks; cursor, rust and
    // uv are not planned, so their extension or packages carry no prerequisite.
    return {"extensions and packages depend on their tool's install when it is planned",
            setup,
            baseFor(setup, installed),
            installed,
            {},
            {},
            developer,
            {step(Action::install(formula("node"))), step(Action::install(cask("visual-studio-code"))),
             step(Action::editorExtension(extension(Editor::vscode, "ms-python.python")),
                  Action::install(cask("visual-studio-code"))),
             step(Action::editorExtension(extension(Editor::cursor, "esbenp.prettier-vscode"))),
             step(Action::globalPackage(package(PackageManager::npm, "typescript")), Action::install(formula("node"))),
             step(Action::globalPackage(package(PackageManager::cargo, "ripgrep"))),
             step(Action::globalPackage(package(PackageManager::uv, "ruff")))}};
}

SetupCase removedToolBesideItsPackage()
{
    // Both items are installed, so both removals come first; the npm package and the redis service
    // are still planned, with no prerequisite on the removed tools.
    SavedSetup setup =
        setupOf({formula("node"), formula("redis")}, {{formula("node"), Rule::remove}, {formula("redis"), Rule::remove}});
    setup.packages = QList<GlobalPackage>{package(PackageManager::npm, "typescript")};
    setup.services = QList<ServicePolicy>{{ref("redis"), ServiceState::atLogin}};
    const InstalledState installed = withFormulae({"node", "redis"});
    DeveloperState developer;
    developer.services = {{"redis", ServiceState::stopped}};
    return {"a removed node beside an npm package, a removed formula beside its service",
            setup,
            baseFor(setup, installed),
            installed,
            {},
            {},
            developer,
            {step(Action::remove(formula("node"))), step(Action::remove(formula("redis"))),
             step(Action::service(ref("redis"), ServiceState::atLogin)),
             step(Action::globalPackage(package(PackageManager::npm, "typescript")))}};
}

SetupCase dotfilesAndPreferences()
{
    SavedSetup setup = setupOf({});
    setup.dotfiles = dotfiles(2);
    setup.macPreferences =
        QList<MacPreference>{{"com.apple.dock", "autohide", MacPreferenceValue::boolean(true)}};
    // Each step carries the setup id and the whole list, not one step per file or preference.
    return {"dotfiles and preferences come last",
            setup,
            baseFor(setup, {}),
            {},
            {},
            {},
            {},
            {step(Action::dotfiles(setupId, *setup.dotfiles)),
             step(Action::preferences(setupId, *setup.macPreferences))}};
}

SetupCase emptyDotfilesAndPreferences()
{
    SavedSetup setup = setupOf({});
    setup.dotfiles = dotfiles(0);
    setup.macPreferences = QList<MacPreference>{};
    setup.extensions = QList<EditorExtension>{};
    // Lists that are set but empty give no step at all, just like unset ones.
    return {"empty dotfiles and preference lists give no step", setup, baseFor(setup, {}), {}, {}, {}, {}, {}};
}

SetupCase everyGroupInOrder()
{
    // old is removed, git is installed then held, jq is installed with an update and a keepUpdated
    // rule, and rust installs as a formula before the cursor cask.
    SavedSetup setup = setupOf({formula("old"), formula("git"), cask("cursor"), formula("rust"), formula("jq")},
                               {{formula("old"), Rule::remove},
                                {formula("git"), Rule::hold},
                                {formula("jq"), Rule::keepUpdated}});
    setup.services = QList<ServicePolicy>{{ref("git"), ServiceState::running}};
    setup.extensions = QList<EditorExtension>{extension(Editor::cursor, "ms-python.python")};
    setup.packages = QList<GlobalPackage>{package(PackageManager::cargo, "ripgrep")};
    setup.dotfiles = dotfiles(1);
    setup.macPreferences = QList<MacPreference>{{"com.apple.finder", "ShowPathbar", MacPreferenceValue::boolean(true)}};
    const InstalledState installed = withFormulae({"old", "jq"});
    // The expected steps follow the group order named in this case's title, each later group
    // waiting on the install it needs.
    return {"removals, base, rules, services, extensions, packages, dotfiles, preferences",
            setup,
            baseFor(setup, installed),
            installed,
            {{formula("jq"), update(formula("jq"))}},
            {},
            {},
            {step(Action::remove(formula("old"))), step(Action::install(formula("git"))),
             step(Action::install(formula("rust"))), step(Action::install(cask("cursor"))),
             step(Action::hold(formula("git")), Action::install(formula("git"))), step(Action::update(formula("jq"))),
             step(Action::service(ref("git"), ServiceState::running), Action::install(formula("git"))),
             step(Action::editorExtension(extension(Editor::cursor, "ms-python.python")),
                  Action::install(cask("cursor"))),
             step(Action::globalPackage(package(PackageManager::cargo, "ripgrep")), Action::install(formula("rust"))),
             step(Action::dotfiles(setupId, *setup.dotfiles)),
             step(Action::preferences(setupId, *setup.macPreferences))}};
}

TEST(InstallPlanForSetup, BuildsTheStepsOfEachCase)
{
    const QList<SetupCase> cases = {
        removalsFirst(),         keepUpdated(),         holdInstalledOrPlanned(),
        holdNeitherInstalledNorPlanned(), services(),   extensionsAndPackages(),
        removedToolBesideItsPackage(),    dotfilesAndPreferences(), emptyDotfilesAndPreferences(),
        everyGroupInOrder(),
    };
    for (const SetupCase& row : cases) {
        SCOPED_TRACE(row.name);
        const InstallPlan plan =
            InstallPlan::forSetup(row.setup, row.base, row.installed, row.updates, row.held,
                                  row.developer.extensions, row.developer.services, row.developer.packages);
        EXPECT_EQ(describe(plan.steps), describe(row.steps));
        EXPECT_EQ(plan.steps, row.steps);
        // forSetup is expected to pass the base plan's already-installed list through unchanged.
        EXPECT_EQ(plan.alreadyInstalled, row.base.alreadyInstalled);
        expectPrerequisitesEarlier(plan);
    }
}

TEST(InstallPlan, NamesTheToolsOfEditorsAndPackageManagers)
{
    // The tool each editor's extensions and each package manager's packages depend on; cargo maps
    // to the rust formula.
    EXPECT_EQ(InstallPlan::editorItem(Editor::vscode), cask("visual-studio-code"));
    EXPECT_EQ(InstallPlan::editorItem(Editor::cursor), cask("cursor"));
    EXPECT_EQ(InstallPlan::packageManagerItem(PackageManager::npm), formula("node"));
    EXPECT_EQ(InstallPlan::packageManagerItem(PackageManager::pipx), formula("pipx"));
    EXPECT_EQ(InstallPlan::packageManagerItem(PackageManager::uv), formula("uv"));
    EXPECT_EQ(InstallPlan::packageManagerItem(PackageManager::cargo), formula("rust"));
}

TEST(InstallStep, ComparesAndHashesByActionAndPrerequisites)
{
    const InstallStep plain = step(Action::install(xcode));
    const InstallStep waiting = step(Action::install(xcode), Action::install(mas));
    // Steps compare equal only when both the action and the prerequisites match.
    EXPECT_EQ(plain, step(Action::install(xcode)));
    EXPECT_NE(plain, waiting);
    EXPECT_EQ(qHash(waiting), qHash(step(Action::install(xcode), Action::install(mas))));
    // The hash agrees with equality, so a set keeps the two distinct steps and drops the repeated
    // one.
    EXPECT_EQ((QSet<InstallStep>{plain, waiting, plain}).size(), 2);
}

} // namespace
