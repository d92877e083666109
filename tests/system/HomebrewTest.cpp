/*
 * Tests the Homebrew wrapper and InstallStep::Action. Homebrew finds brew, derives its prefix,
 * PATH and mas, and builds a reduced child environment with fixed switches and, when an item is
 * named, askpass variables. It reads the installed state and App Store updates by running brew and
 * mas, and it turns each action into brew or sudo command lines. The tests use StandInTools
 * scripts in a TestHome, which answer given command lines and record every call's command line,
 * environment and end. Prefix puts brew and mas in homebrew/bin and sudo in a separate folder, and
 * points the settings at them. Tests set the answers first and then call write() before running
 * anything.
 */
#include "system/Homebrew.h"

#include "model/Error.h"
#include "model/Settings.h"
#include "platform/AppBundle.h"

#include "AwaitOutcome.h"
#include "ChildScripts.h"
#include "StandInTools.h"
#include "TestHome.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include "ScopedVariable.h"

#include <gtest/gtest.h>

#include <mutex>
#include <signal.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Environment = QMap<QString, QString>;

// Points the bundle resources at a folder for one test.
class ResourceFolder {
public:
    // Lasts only for its scope: the destructor sets an empty folder again, so a later test starts
    // without this resource folder.
    explicit ResourceFolder(const QString& folder) { platform::AppBundle::setResourceFolder(folder); }
    ~ResourceFolder() { platform::AppBundle::setResourceFolder(QString()); }
};

// A Homebrew prefix in the test home with stand-ins for brew and, when
// asked, mas; sudo is a stand-in elsewhere.
struct Prefix {
    explicit Prefix(const TestHome& home, bool withMas = true)
        : tools(home.path(QStringLiteral("homebrew/bin")))
        , system(home.path(QStringLiteral("system")))
    {
        tools.add(QStringLiteral("brew"));
        if (withMas)
            tools.add(QStringLiteral("mas"));
        system.add(QStringLiteral("sudo"));
        TestHome::changeSettings([this](Settings& settings) {
            settings.sudo = system.path(QStringLiteral("sudo"));
            settings.homebrewLocations = {};
        });
    }
    // Writes both script folders; the answers that tests add through tools and system are set up
    // before this call.
    void write()
    {
        tools.write();
        system.write();
    }
    Homebrew homebrew() const { return Homebrew(tools.path(QStringLiteral("brew"))); }

    StandInTools tools;
    StandInTools system;
};

// The switches that every tool environment must set to "1".
const QStringList switches = {"HOMEBREW_NO_ENV_HINTS", "HOMEBREW_NO_ANALYTICS", "HOMEBREW_NO_UPDATE_REPORT_NEW",
                              "HOMEBREW_UPGRADE_GREEDY", "MAS_NO_AUTO_INDEX", "HOMEBREW_NO_AUTO_UPDATE"};

QStringList sortedKeys(const Environment& environment)
{
    QStringList keys = environment.keys();
    keys.sort();
    return keys;
}

Ref ref(const QString& text)
{
    return Ref::parse(text);
}

// The process-table and PWD variables a shell adds on its own.
Environment withoutShellAdditions(Environment environment)
{
    environment.remove(QStringLiteral("PWD"));
    environment.remove(QStringLiteral("SHLVL"));
    environment.remove(QStringLiteral("_"));
    return environment;
}

// Collects the lines that perform() reports. The mutex guards the list against overlapping calls
// of the handler, and the handler captures this, so a Lines object must outlive the task it is
// passed to.
struct Lines {
    std::mutex lock;
    QStringList lines;
    ToolRunner::LineHandler handler()
    {
        return [this](const QString& line) {
            std::lock_guard guard(lock);
            lines.append(line);
        };
    }
};

} // namespace

// A configured path is used only if it is an executable file. A plain non-executable file, a
// folder and a missing path all fall back to the first executable in homebrewLocations. When no
// candidate remains, locate() returns nothing, but an executable configured path still works.
TEST(HomebrewLocate, TakesTheFirstExecutableCandidate)
{
    TestHome home;
    const QString first = writeScript(home.path(QStringLiteral("opt/bin/brew")), QString());
    const QString second = writeScript(home.path(QStringLiteral("usr/bin/brew")), QString());
    const QString configured = writeScript(home.path(QStringLiteral("custom/bin/brew")), QString());
    const QString plain = home.writeFile(QStringLiteral("plain/brew"), "not executable");
    QDir().mkpath(home.path(QStringLiteral("folder/brew")));
    TestHome::changeSettings([&](Settings& settings) { settings.homebrewLocations = {first, second}; });

    EXPECT_EQ(Homebrew::locate(std::nullopt)->executable(), first);
    EXPECT_EQ(Homebrew::locate(configured)->executable(), configured);
    EXPECT_EQ(Homebrew::locate(plain)->executable(), first);
    EXPECT_EQ(Homebrew::locate(home.path(QStringLiteral("folder/brew")))->executable(), first);
    EXPECT_EQ(Homebrew::locate(home.path(QStringLiteral("missing")))->executable(), first);

    QFile::remove(first);
    EXPECT_EQ(Homebrew::locate(std::nullopt)->executable(), second);
    QFile::remove(second);
    EXPECT_FALSE(Homebrew::locate(std::nullopt));
    EXPECT_EQ(Homebrew::locate(configured)->executable(), configured);
}

TEST(HomebrewLocate, DerivesPrefixAndMas)
{
    TestHome home;
    // The prefix is two levels above the executable, so "/usr/local/bin/brew" gives "/usr/local".
    // PATH is that prefix's bin folder followed by the fixed system folders.
    const Homebrew standard(QStringLiteral("/usr/local/bin/brew"));
    EXPECT_EQ(standard.prefix(), QStringLiteral("/usr/local"));
    EXPECT_EQ(standard.environment().value(QStringLiteral("PATH")),
              QStringLiteral("/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"));
    EXPECT_EQ(Homebrew(QStringLiteral("/opt/homebrew/bin/brew")).environment().value(QStringLiteral("PATH")),
              QStringLiteral("/opt/homebrew/bin:/usr/bin:/bin:/usr/sbin:/sbin"));

    Prefix prefix(home, false);
    prefix.write();
    // mas counts only when an executable file of that name is in the same bin folder; a
    // non-executable file is not enough.
    EXPECT_FALSE(prefix.homebrew().mas());
    home.writeFile(QStringLiteral("homebrew/bin/mas"), "not executable");
    EXPECT_FALSE(prefix.homebrew().mas());
    writeScript(home.path(QStringLiteral("homebrew/bin/mas")), QString());
    EXPECT_EQ(prefix.homebrew().mas(), home.path(QStringLiteral("homebrew/bin/mas")));
}

TEST(HomebrewEnvironment, CopiesOnlyTheNamedVariables)
{
    TestHome home;
    // Each ScopedVariable sets or unsets a variable for its scope. The set values show what is
    // copied: the user names and LANG are copied, while the test PATH and the token are not.
    const ScopedVariable user("USER", "someone");
    const ScopedVariable logname("LOGNAME", "someone");
    const ScopedVariable lang("LANG", std::nullopt);
    const ScopedVariable path("PATH", "/somewhere/else:/usr/bin");
    const ScopedVariable leak("HOMEBREW_GITHUB_API_TOKEN", "secret");
    const Homebrew homebrew(QStringLiteral("/opt/homebrew/bin/brew"));

    // Exactly these keys: the token and the PATH from the outside are not carried over, and an
    // unset LANG is left out rather than copied as empty.
    QStringList expectedKeys = QStringList{"HOME", "USER", "LOGNAME", "TMPDIR", "PATH"} + switches;
    expectedKeys.sort();
    // The item is tried with and without a value; with no askpass resource present, the item adds
    // no keys.
    for (const std::optional<QString>& item : {std::optional<QString>(), std::optional<QString>("wget")}) {
        // Without the askpass resource an item changes nothing.
        const ResourceFolder resources(home.path(QStringLiteral("no-resources")));
        const Environment environment = homebrew.environment(item);
        EXPECT_EQ(sortedKeys(environment), expectedKeys);
        // HOME and TMPDIR come from the test home, not from the process's own values.
        EXPECT_EQ(environment.value(QStringLiteral("HOME")), home.home());
        EXPECT_EQ(environment.value(QStringLiteral("USER")), QStringLiteral("someone"));
        EXPECT_EQ(environment.value(QStringLiteral("TMPDIR")), home.temporaryFolder());
        for (const QString& name : switches)
            EXPECT_EQ(environment.value(name), QStringLiteral("1")) << qPrintable(name);
    }

    const ScopedVariable withLang("LANG", "de_CH.UTF-8");
    EXPECT_EQ(homebrew.environment().value(QStringLiteral("LANG")), QStringLiteral("de_CH.UTF-8"));
}

// The askpass variables appear only when the resource exists and an item is named. The desktop
// variables DISPLAY and XDG_RUNTIME_DIR come along with them, while an unset WAYLAND_DISPLAY stays
// absent. With no item, none of these keys appear, even though the resource exists.
TEST(HomebrewEnvironment, NamesTheAskpassProgramAndItemWhenBoth)
{
    TestHome home;
    const QString askpass = writeScript(home.path(QStringLiteral("bundle/askpass")), QString());
    const ResourceFolder resources(home.path(QStringLiteral("bundle")));
    const ScopedVariable display("DISPLAY", ":7");
    const ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
    const Homebrew homebrew(QStringLiteral("/opt/homebrew/bin/brew"));

    const Environment withItem = homebrew.environment(QStringLiteral("Firefox Nightly"));
    EXPECT_EQ(withItem.value(QStringLiteral("SUDO_ASKPASS")), askpass);
    EXPECT_EQ(withItem.value(QStringLiteral("TOLVA_ASKPASS_ITEM")), QStringLiteral("Firefox Nightly"));
    // The askpass program needs the desktop session to show its dialog.
    EXPECT_EQ(withItem.value(QStringLiteral("DISPLAY")), QStringLiteral(":7"));
    EXPECT_EQ(withItem.value(QStringLiteral("XDG_RUNTIME_DIR")), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    EXPECT_FALSE(withItem.contains(QStringLiteral("WAYLAND_DISPLAY")));

    const Environment withoutItem = homebrew.environment();
    EXPECT_FALSE(withoutItem.contains(QStringLiteral("SUDO_ASKPASS")));
    EXPECT_FALSE(withoutItem.contains(QStringLiteral("TOLVA_ASKPASS_ITEM")));
    EXPECT_FALSE(withoutItem.contains(QStringLiteral("DISPLAY")));
}

// The resource folder is the home itself, with an askpass script in it, so askpass is available.
// installedState() still passes no item, so no brew call gets SUDO_ASKPASS and the mas call sees
// exactly environment().
TEST(HomebrewInstalledState, ReadsBrewAndMasWithTheToolEnvironment)
{
    TestHome home;
    Prefix prefix(home);
    prefix.tools.add(QStringLiteral("brew"))
        .printsFile(QStringLiteral("info --json=v2 --installed"), QStringLiteral("system/brew-info-installed.json"))
        .printsFile(QStringLiteral("tap-info --json --installed"),
                    QStringLiteral("system/brew-tap-info-installed.json"));
    prefix.tools.add(QStringLiteral("mas")).printsFile(QStringLiteral("list --json"), QStringLiteral("system/mas-list.json"));
    prefix.write();
    const ResourceFolder resources(home.path(QString()));
    writeScript(home.path(QStringLiteral("askpass")), QString());

    const auto outcome = awaitOutcome(prefix.homebrew().installedState());
    ASSERT_FALSE(outcome.error) << qPrintable(userMessage(outcome.error));
    EXPECT_TRUE(outcome.value->formulae.contains(QStringLiteral("foo/bar/baz")));
    EXPECT_EQ(outcome.value->masApps.value(497799835), QStringLiteral("Xcode"));
    EXPECT_TRUE(outcome.value->taps.contains(QStringLiteral("foo/bar")));

    // Sorted because the two brew commands may finish in either order; only the set of command
    // lines is checked.
    QStringList brewCalls = prefix.tools.commandLines(QStringLiteral("brew"));
    brewCalls.sort();
    EXPECT_EQ(brewCalls, (QStringList{"info --json=v2 --installed", "tap-info --json --installed"}));
    EXPECT_EQ(prefix.tools.commandLines(QStringLiteral("mas")), QStringList{"list --json"});
    const Environment masEnvironment = withoutShellAdditions(prefix.tools.calls(QStringLiteral("mas")).first().environment);
    EXPECT_EQ(masEnvironment, prefix.homebrew().environment());
    for (const auto& call : prefix.tools.calls(QStringLiteral("brew")))
        EXPECT_FALSE(call.environment.contains(QStringLiteral("SUDO_ASKPASS")));
}

// Without mas, the state still holds the brew data and masApps stays empty. appStoreUpdates()
// returns an empty list without running brew, since the brew call count stays at 2. runMas() fails
// with ToolError::missing, whose message names mas.
TEST(HomebrewInstalledState, WithoutMasStillReadsHomebrew)
{
    TestHome home;
    Prefix prefix(home, false);
    prefix.tools.add(QStringLiteral("brew"))
        .printsFile(QStringLiteral("info --json=v2 --installed"), QStringLiteral("system/brew-info-installed.json"))
        .printsFile(QStringLiteral("tap-info --json --installed"),
                    QStringLiteral("system/brew-tap-info-installed.json"));
    prefix.write();
    const auto state = awaitOutcome(prefix.homebrew().installedState());
    ASSERT_FALSE(state.error);
    EXPECT_EQ(state.value->casks.size(), 2);
    EXPECT_TRUE(state.value->masApps.isEmpty());

    const auto updates = awaitOutcome(prefix.homebrew().appStoreUpdates());
    ASSERT_FALSE(updates.error);
    EXPECT_TRUE(updates.value->isEmpty());
    EXPECT_EQ(prefix.tools.commandLines(QStringLiteral("brew")).size(), 2);

    const auto mas = awaitOutcome(prefix.homebrew().runMas({QStringLiteral("list")}));
    EXPECT_EQ(mas.errorAs<ToolError>(), ToolError::missing(QStringLiteral("mas")));
    EXPECT_EQ(userMessage(mas.error), QStringLiteral("mas is not installed"));
}

// Each Answer holds standard output, standard error, the exit status and, in some rows, a delay in
// seconds. The reported error is the first failure in time, not in command order. That is why a
// delayed info failure loses to the failure of mas in the third row. The message is the failing
// command's standard error without its final newline. The error is returned only once every
// command has ended.
TEST(HomebrewInstalledState, FirstFailureIsThrownAfterEveryCommandEnded)
{
    struct Case {
        const char* name;
        StandInTools::Answer info;
        StandInTools::Answer tapInfo;
        StandInTools::Answer masList;
        QString message;
    };
    const QList<Case> cases = {
        {"info fails while tap-info still runs", {"", "Error: info broke\n", 1}, {"[]", "", 0, 0.5}, {"", "", 0},
         "Error: info broke"},
        {"tap-info fails", {R"({"formulae":[],"casks":[]})", "", 0}, {"", "Error: taps\n", 1}, {"", "", 0},
         "Error: taps"},
        {"mas comes first", {"", "Error: info broke\n", 1, 0.3}, {"[]", "", 0}, {"", "mas: no\n", 2}, "mas: no"},
    };
    for (const Case& c : cases) {
        TestHome home;
        Prefix prefix(home);
        prefix.tools.add(QStringLiteral("brew")).on(QStringLiteral("info *"), c.info).on(QStringLiteral("tap-info *"), c.tapInfo);
        prefix.tools.add(QStringLiteral("mas")).on(QStringLiteral("list --json"), c.masList);
        prefix.write();
        const auto outcome = awaitOutcome(prefix.homebrew().installedState());
        EXPECT_EQ(userMessage(outcome.error), c.message) << c.name;
        EXPECT_EQ(prefix.tools.commandLines(QStringLiteral("brew")).size(), 2) << c.name;
        // Ended, the slow one included, by the time the error arrives.
        EXPECT_EQ(prefix.tools.endedCalls(QStringLiteral("brew")), 2) << c.name;
        EXPECT_EQ(prefix.tools.endedCalls(QStringLiteral("mas")), 1) << c.name;
    }

    // Output that does not read fails the build.
    TestHome home;
    Prefix prefix(home);
    prefix.tools.add(QStringLiteral("brew"))
        .prints(QStringLiteral("info *"), "not json")
        .prints(QStringLiteral("tap-info *"), "[]");
    prefix.tools.add(QStringLiteral("mas")).prints(QStringLiteral("list --json"), "");
    prefix.write();
    EXPECT_TRUE(awaitOutcome(prefix.homebrew().installedState()).errorAs<JsonError>());
}

// Each entry of mas's outdated list becomes an update whose item is built with Item::mas from the
// App Store id and the name.
TEST(HomebrewAppStoreUpdates, ReadsMasOutdated)
{
    {
        TestHome home;
        Prefix prefix(home);
        prefix.tools.add(QStringLiteral("mas"))
            .printsFile(QStringLiteral("outdated --json"), QStringLiteral("system/mas-outdated.json"));
        prefix.write();
        const auto outcome = awaitOutcome(prefix.homebrew().appStoreUpdates());
        ASSERT_FALSE(outcome.error);
        ASSERT_EQ(outcome.value->size(), 3);
        EXPECT_EQ(outcome.value->first().item, Item::mas(497799835, QStringLiteral("Xcode")));
    }
    TestHome home;
    Prefix prefix(home);
    // A failing mas gives its standard error, without the newline, as the message.
    prefix.tools.add(QStringLiteral("mas")).on(QStringLiteral("outdated --json"), {"", "offline\n", 1});
    prefix.write();
    EXPECT_EQ(userMessage(awaitOutcome(prefix.homebrew().appStoreUpdates()).error), QStringLiteral("offline"));
}

// Checks the exact command lines for each action. App Store actions run as "sudo -A" through the
// configured env program, with the MAS_NO_AUTO_INDEX=1 assignment and then the mas path. Cask
// updates add "--greedy", a replaced cask is installed with "--force", and a running service is
// stopped and then run. Every call gets the askpass program, the item's short name (the last part
// of a tap reference, or the app's name), and the greedy switch.
TEST(HomebrewPerform, RunsTheCommandLinesOfEachAction)
{
    TestHome home;
    Prefix prefix(home);
    prefix.write();
    const QString askpass = writeScript(home.path(QStringLiteral("bundle/askpass")), QString());
    const ResourceFolder resources(home.path(QStringLiteral("bundle")));
    const QString mas = *prefix.homebrew().mas();
    const QString env = Settings::current().env;
    using Action = InstallStep::Action;
    const Item formula = Item::formula(ref("wget"));
    const Item tapFormula = Item::formula(ref("acme/tools/widget"));
    const Item cask = Item::cask(ref("firefox"));
    const Item tapCask = Item::cask(ref("acme/tools/gadget"));
    const Item app = Item::mas(497799835, QStringLiteral("Xcode"));

    struct Case {
        Action action;
        QString tool; // "brew" or "sudo"
        QStringList lines;
        QString item;
    };
    // The fixed start of every sudo line: -A, then the env program, the assignment and mas, after
    // which the mas subcommand follows.
    const QString sudoMas = QStringLiteral("-A %1 MAS_NO_AUTO_INDEX=1 %2 ").arg(env, mas);
    const QList<Case> cases = {
        {Action::tap(QStringLiteral("acme/tools")), "brew", {"tap acme/tools"}, "acme/tools"},
        {Action::install(formula), "brew", {"install wget"}, "wget"},
        {Action::install(tapFormula), "brew", {"install acme/tools/widget"}, "widget"},
        {Action::install(cask), "brew", {"install --cask firefox"}, "firefox"},
        {Action::install(tapCask), "brew", {"install --cask acme/tools/gadget"}, "gadget"},
        {Action::install(app), "sudo", {sudoMas + "get 497799835"}, "Xcode"},
        {Action::update(formula), "brew", {"upgrade wget"}, "wget"},
        {Action::update(cask), "brew", {"upgrade --cask --greedy firefox"}, "firefox"},
        {Action::update(app), "sudo", {sudoMas + "update 497799835"}, "Xcode"},
        {Action::replace(formula), "brew", {"upgrade wget"}, "wget"},
        {Action::replace(tapCask), "brew", {"install --cask --force acme/tools/gadget"}, "gadget"},
        {Action::replace(app), "sudo", {sudoMas + "update 497799835"}, "Xcode"},
        {Action::remove(tapFormula), "brew", {"uninstall acme/tools/widget"}, "widget"},
        {Action::remove(cask), "brew", {"uninstall --cask firefox"}, "firefox"},
        {Action::remove(app), "sudo", {sudoMas + "uninstall 497799835"}, "Xcode"},
        {Action::hold(tapFormula), "brew", {"pin acme/tools/widget"}, "widget"},
        {Action::service(ref("acme/tools/widget"), ServiceState::atLogin), "brew",
         {"services start acme/tools/widget"}, "widget"},
        {Action::service(ref("redis"), ServiceState::running), "brew", {"services stop redis", "services run redis"},
         "redis"},
        {Action::service(ref("redis"), ServiceState::stopped), "brew", {"services stop redis"}, "redis"},
    };
    for (const Case& c : cases) {
        StandInTools& tools = c.tool == QLatin1String("brew") ? prefix.tools : prefix.system;
        const qsizetype before = tools.calls(c.tool).size();
        const auto outcome = awaitOutcome(prefix.homebrew().perform(c.action, {}));
        ASSERT_FALSE(outcome.error) << qPrintable(c.lines.join(u','));
        EXPECT_EQ(*outcome.value, 0);
        const auto calls = tools.calls(c.tool).mid(before);
        EXPECT_EQ(tools.commandLines(c.tool).mid(before), c.lines);
        for (const auto& call : calls) {
            EXPECT_EQ(call.environment.value(QStringLiteral("TOLVA_ASKPASS_ITEM")), c.item) << qPrintable(c.lines[0]);
            EXPECT_EQ(call.environment.value(QStringLiteral("SUDO_ASKPASS")), askpass);
            EXPECT_EQ(call.environment.value(QStringLiteral("HOMEBREW_UPGRADE_GREEDY")), QStringLiteral("1"));
        }
    }
    // mas never runs directly; every App Store action goes through sudo.
    EXPECT_TRUE(prefix.tools.calls(QStringLiteral("mas")).isEmpty()); // only ever through sudo
}

// Actions that have no Homebrew command fail with std::invalid_argument before anything runs: a
// hold on a cask or an app, an app with a negative id, editor extensions, global packages,
// dotfiles and preferences.
TEST(HomebrewPerform, RefusesActionsThatAreNoHomebrewCommand)
{
    TestHome home;
    Prefix prefix(home);
    prefix.write();
    using Action = InstallStep::Action;
    const QList<Action> actions = {
        Action::hold(Item::cask(ref("firefox"))),
        Action::hold(Item::mas(1, QStringLiteral("App"))),
        Action::install(Item::mas(-5, QStringLiteral("Negative"))),
        Action::editorExtension(EditorExtension::validateIdentifier(Editor::vscode, QStringLiteral("ms-python.python"))),
        Action::globalPackage(GlobalPackage::validateName(PackageManager::npm, QStringLiteral("typescript"))),
        Action::dotfiles(QUuid::createUuid(), DotfilesConfiguration{}),
        Action::preferences(QUuid::createUuid(), {}),
    };
    for (const Action& action : actions) {
        const auto outcome = awaitOutcome(prefix.homebrew().perform(action, {}));
        EXPECT_TRUE(outcome.errorAs<std::invalid_argument>()) << qPrintable(action.name());
    }
    EXPECT_TRUE(prefix.tools.calls(QStringLiteral("brew")).isEmpty());
    EXPECT_TRUE(prefix.system.calls(QStringLiteral("sudo")).isEmpty());
}

// A tap name must be exactly lowercase owner and repository. Option-like names, capitals, a
// "homebrew-" repository name, a third part, a leading space, "homebrew/core", a single word and
// an empty name each fail with a RefError carrying the name, and brew never runs.
TEST(HomebrewPerform, TapsOnlyANameThatIsExactlyOwnerAndRepository)
{
    TestHome home;
    Prefix prefix(home);
    prefix.write();
    for (const char* name : {"--repair", "-v", "Acme/Tools", "acme/homebrew-tools", "acme/tools/extra", " acme/tools",
                             "homebrew/core", "acme", ""}) {
        const auto outcome = awaitOutcome(prefix.homebrew().perform(InstallStep::Action::tap(QString::fromUtf8(name)), {}));
        EXPECT_EQ(outcome.errorAs<RefError>(), RefError(QString::fromUtf8(name))) << name;
    }
    EXPECT_TRUE(prefix.tools.calls(QStringLiteral("brew")).isEmpty());
}

// perform() returns the exit status of the last command line, and a failing earlier line does not
// stop the later ones. In the first service case, stop exits with 1, run still runs, and its 3 is
// returned. The handler gets each line of standard output and standard error without the newline,
// for every command in turn.
TEST(HomebrewPerform, StatusAndOutputOfTheLastCommand)
{
    TestHome home;
    Prefix prefix(home);
    prefix.tools.add(QStringLiteral("brew"))
        .on(QStringLiteral("services stop redis"), {"stopping\n", "no such service\n", 1})
        .on(QStringLiteral("services run redis"), {"running\n", "", 3})
        .on(QStringLiteral("services stop valkey"), {"", "", 0})
        .on(QStringLiteral("services run valkey"), {"", "Error: failed\n", 4})
        .on(QStringLiteral("install wget"), {"==> Pouring wget\n", "Warning: x\n", 0});
    prefix.write();
    using Action = InstallStep::Action;

    Lines lines;
    EXPECT_EQ(QCoro::waitFor(prefix.homebrew().perform(Action::service(ref("redis"), ServiceState::running),
                                                       lines.handler())),
              3);
    EXPECT_EQ(lines.lines, (QStringList{"stopping", "no such service", "running"}));
    EXPECT_EQ(QCoro::waitFor(prefix.homebrew().perform(Action::service(ref("valkey"), ServiceState::running), {})), 4);

    Lines install;
    EXPECT_EQ(QCoro::waitFor(prefix.homebrew().perform(Action::install(Item::formula(ref("wget"))), install.handler())),
              0);
    EXPECT_EQ(install.lines, (QStringList{"==> Pouring wget", "Warning: x"}));
}

TEST(HomebrewPerform, StopDuringAServiceStopStillLaunchesRun)
{
    TestHome home;
    Prefix prefix(home);
    // "stop" waits until it is stopped and then exits with 3; "run" exits
    // with 7 at once, unless the stop request, still standing, ends it
    // first. Either way a status other than 3 means "run" was launched.
    const QString ready = home.path(QStringLiteral("stop-is-waiting"));
    // The marker file is written only once the stop command has set its TERM trap, so the test
    // knows the stop request lands while that command waits.
    prefix.tools.addScript(QStringLiteral("brew"),
                           QStringLiteral("case \"$*\" in\n"
                                          "  'services stop redis') trap 'exit 3' TERM; : > '%1'; /bin/sleep 30 & wait $!; exit 3;;\n"
                                          "  *) exit 7;;\n"
                                          "esac")
                               .arg(ready));
    prefix.write();
    std::stop_source stop;
    QElapsedTimer timer;
    timer.start();
    QCoro::Task<qint32> task = prefix.homebrew().perform(InstallStep::Action::service(ref("redis"), ServiceState::running),
                                                         {}, stop.get_token());
    // Processes events in 20 ms slices for up to 10 s, so the task can start the script while the
    // test waits for the marker.
    while (!QFileInfo::exists(ready) && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(QFileInfo::exists(ready));
    stop.request_stop();
    const qint32 status = QCoro::waitFor(task);
    EXPECT_TRUE(status == 7 || status == SIGTERM) << status;
    // Well under the script's 30 s sleep, so the stop request must have ended the waiting stop
    // command.
    EXPECT_LT(timer.elapsed(), 20000);
    // The first call is still the stop command, so the outcome above comes from the run command
    // that followed.
    EXPECT_EQ(prefix.tools.commandLines(QStringLiteral("brew")).first(), QStringLiteral("services stop redis"));
}

// An App Store action without mas fails with ToolError::missing before sudo is ever called.
TEST(HomebrewPerform, AppStoreStepsNeedMas)
{
    TestHome home;
    Prefix prefix(home, false);
    prefix.write();
    const auto outcome =
        awaitOutcome(prefix.homebrew().perform(InstallStep::Action::install(Item::mas(1, QStringLiteral("A"))), {}));
    EXPECT_EQ(outcome.errorAs<ToolError>(), ToolError::missing(QStringLiteral("mas")));
    EXPECT_TRUE(prefix.system.calls(QStringLiteral("sudo")).isEmpty());
}

// name() gives the subject's short name, or a fixed label for dotfiles and preferences. kind()
// must equal the row index, so the rows follow the order of the kinds, and a new kind needs a row
// in its place.
TEST(InstallStepAction, NamesItsSubject)
{
    using Action = InstallStep::Action;
    DotfilesConfiguration dotfiles;
    dotfiles.repository = QStringLiteral("https://example.com/dots.git");
    const QUuid setup = QUuid::createUuid();
    struct Case {
        Action action;
        QString name;
    };
    const QList<Case> cases = {
        {Action::tap(QStringLiteral("acme/tools")), "acme/tools"},
        {Action::install(Item::formula(ref("acme/tools/widget"))), "widget"},
        {Action::update(Item::cask(ref("firefox"))), "firefox"},
        {Action::replace(Item::mas(1, QStringLiteral("Pages"))), "Pages"},
        {Action::remove(Item::formula(ref("wget"))), "wget"},
        {Action::hold(Item::cask(ref("acme/tools/gadget"))), "gadget"},
        {Action::service(ref("acme/tools/db"), ServiceState::running), "db"},
        {Action::editorExtension(EditorExtension::validateIdentifier(Editor::cursor, QStringLiteral("ms-python.python"))),
         "ms-python.python"},
        {Action::globalPackage(GlobalPackage::validateName(PackageManager::pipx, QStringLiteral("Ruff"))), "Ruff"},
        {Action::dotfiles(setup, dotfiles), "Dotfiles"},
        {Action::preferences(setup, {}), "Mac preferences"},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].action.name(), cases[i].name);
        EXPECT_EQ(static_cast<qsizetype>(cases[i].action.kind()), i);
    }
}

// Equality and hashing take both the kind and the payload into account: the same reference as a
// formula or as a cask differs, and so does a service's state. The two identical installs collapse
// in the set, leaving 3 entries.
TEST(InstallStepAction, ComparesAndHashesByCaseAndPayload)
{
    using Action = InstallStep::Action;
    const Item wget = Item::formula(ref("wget"));
    EXPECT_EQ(Action::install(wget), Action::install(wget));
    EXPECT_NE(Action::install(wget), Action::update(wget));
    EXPECT_NE(Action::install(wget), Action::install(Item::cask(ref("wget"))));
    EXPECT_NE(Action::service(ref("redis"), ServiceState::running), Action::service(ref("redis"), ServiceState::stopped));
    QSet<Action> set{Action::install(wget), Action::install(wget), Action::remove(wget),
                     Action::tap(QStringLiteral("a/b"))};
    EXPECT_EQ(set.size(), 3);
    EXPECT_EQ(qHash(Action::install(wget)), qHash(Action::install(wget)));
}
