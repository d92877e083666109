#include "AppModelHarness.h"

#include "system/ToolError.h"

#include "AwaitOutcome.h"
#include "StandInTools.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A Homebrew prefix with stand-ins for brew and mas that print the
// recorded installed state; `brewFails` makes brew's info read fail.
struct Prefix {
    explicit Prefix(const TestHome& home, const QString& folder = QStringLiteral("homebrew/bin"))
        : tools(home.path(folder))
    {
    }

    void answer(bool brewFails = false)
    {
        // With `brewFails`, every `info` command prints an error to stderr and exits with status
        // 1, while tap-info and mas still answer.
        StandInTools::Tool& brew = tools.add(QStringLiteral("brew"));
        if (brewFails)
            brew.on(QStringLiteral("info *"), {"", "Error: the formula index is broken\n", 1});
        else
            brew.printsFile(QStringLiteral("info --json=v2 --installed"), QStringLiteral("system/brew-info-installed.json"));
        brew.printsFile(QStringLiteral("tap-info --json --installed"),
                        QStringLiteral("system/brew-tap-info-installed.json"));
        tools.add(QStringLiteral("mas")).printsFile(QStringLiteral("list --json"), QStringLiteral("system/mas-list.json"));
        tools.write();
    }

    Homebrew homebrew() const { return Homebrew(tools.path(QStringLiteral("brew"))); }

    StandInTools tools;
};

// What the stand-ins report, with the given app bundles.
InstalledState recorded(QSet<QString> appBundles)
{
    InstalledState state(readFile(fixturePath(QStringLiteral("system/brew-info-installed.json"))),
                         readFile(fixturePath(QStringLiteral("system/brew-tap-info-installed.json"))),
                         readFile(fixturePath(QStringLiteral("system/mas-list.json"))));
    state.appBundles = std::move(appBundles);
    return state;
}

void addAppBundle(const ModelHome& home, const QString& name)
{
    QDir().mkpath(home.home.path(QStringLiteral("Applications/") + name));
}

TEST(AppModelInstalled, ReadsHomebrewAndTheApplicationFolders)
{
    ModelHome home;
    Prefix prefix(home.home);
    prefix.answer();
    home.locatedHomebrew = prefix.homebrew();
    addAppBundle(home, QStringLiteral("Firefox.app"));
    // Only names ending in lower-case ".app" count as bundles, and they are recorded in lower
    // case: "Firefox.app" becomes "firefox.app", while "Notes.APP" and "Readme.txt" are left out.
    addAppBundle(home, QStringLiteral("Notes.APP")); // not a bundle name
    home.home.writeFile(QStringLiteral("Applications/Readme.txt"), "");
    const auto model = home.build();
    // An error set beforehand, so the test can show that a successful read clears it; the spy is
    // attached after this setter so it counts only the refresh.
    model->setInstalledError(QStringLiteral("an earlier failure"));
    QSignalSpy changes(model.get(), &AppModel::installedChanged);

    QCoro::waitFor(model->refreshInstalled());
    EXPECT_EQ(model->installed(), recorded({QStringLiteral("firefox.app")}));
    EXPECT_EQ(model->installedError(), std::nullopt);
    EXPECT_EQ(changes.count(), 1);
    // Called once by `build`; a refresh that already has Homebrew does not locate it again.
    EXPECT_EQ(home.locatorCalls.size(), 1) << "Homebrew was found at construction and not looked for again";
    QStringList brewCalls = prefix.tools.commandLines(QStringLiteral("brew"));
    // Sorted because the test does not rely on the order in which the two reads run.
    brewCalls.sort();
    EXPECT_EQ(brewCalls, (QStringList{"info --json=v2 --installed", "tap-info --json --installed"}));
}

TEST(AppModelInstalled, AFailedReadKeepsWhatWasReadBefore)
{
    ModelHome home;
    Prefix prefix(home.home);
    prefix.answer();
    home.locatedHomebrew = prefix.homebrew();
    addAppBundle(home, QStringLiteral("Firefox.app"));
    const auto model = home.build();
    QCoro::waitFor(model->refreshInstalled());
    ASSERT_EQ(model->installedError(), std::nullopt);

    // Same folder as `prefix`, so brew is replaced by one whose info read fails.
    Prefix failing(home.home);
    failing.answer(true);
    addAppBundle(home, QStringLiteral("Zed.app"));
    QCoro::waitFor(model->refreshInstalled());
    EXPECT_EQ(model->installed(), recorded({QStringLiteral("firefox.app"), QStringLiteral("zed.app")}))
        << "the brew and mas fields stay, the app bundles are fresh";
    // The error is brew's stderr with the trailing newline removed.
    EXPECT_EQ(model->installedError(), QStringLiteral("Error: the formula index is broken"));

    Prefix mended(home.home);
    mended.answer();
    QCoro::waitFor(model->refreshInstalled());
    EXPECT_EQ(model->installedError(), std::nullopt);
}

TEST(AppModelInstalled, WithoutHomebrewOnlyTheAppBundlesChange)
{
    ModelHome home;
    // A configured path that does not exist; `locatedHomebrew` is unset, so the locator answers
    // that there is no Homebrew.
    home.defaults->setString(UserDefaults::homebrewPathKey, QStringLiteral("/nowhere/brew"));
    addAppBundle(home, QStringLiteral("Pages.app"));
    const auto model = home.build();
    InstalledState before;
    before.formulae = {QStringLiteral("wget")};
    before.appBundles = {QStringLiteral("gone.app")};
    model->setInstalled(before);
    model->setInstalledError(QStringLiteral("an earlier failure"));

    QCoro::waitFor(model->refreshInstalled());
    EXPECT_EQ(model->homebrew(), std::nullopt);
    InstalledState after = before;
    after.appBundles = {QStringLiteral("pages.app")};
    EXPECT_EQ(model->installed(), after);
    EXPECT_EQ(model->installedError(), QStringLiteral("an earlier failure"));
    // One locator call at build and one at refresh, both passing the configured path.
    EXPECT_EQ(home.locatorCalls.size(), 2);
    EXPECT_EQ(home.locatorCalls.last(), QStringLiteral("/nowhere/brew"));
}

TEST(AppModelInstalled, HomebrewInstalledMeanwhileIsFoundByTheNextRefresh)
{
    ModelHome home;
    const auto model = home.build();
    // Built while `locatedHomebrew` is still unset, so there is no Homebrew yet; the refresh below
    // locates it again.
    ASSERT_EQ(model->homebrew(), std::nullopt);
    Prefix prefix(home.home);
    prefix.answer();
    home.locatedHomebrew = prefix.homebrew();
    QSignalSpy found(model.get(), &AppModel::homebrewChanged);

    QCoro::waitFor(model->refreshInstalled());
    EXPECT_EQ(model->homebrew(), prefix.homebrew());
    EXPECT_EQ(found.count(), 1);
    EXPECT_EQ(model->installed(), recorded({}));
}

// A brew command the user picks: what its "--version" says decides.
TEST(AppModelInstalled, ChoosingTheBrewCommand)
{
    const struct {
        const char* row;
        QByteArray output;
        int status;
        bool executable;
        std::optional<QString> error; // with %1 for the chosen path
    } rows[] = {
        {"Homebrew", "Homebrew 4.3.1\nHomebrew/homebrew-core (git revision 1a2b)\n", 0, true, std::nullopt},
        {"Homebrew without a version", "Homebrew", 0, true, std::nullopt},
        {"in lower case", "homebrew 4.3.1\n", 0, true, QStringLiteral("%1 doesn't look like Homebrew's brew command.")},
        {"after a space", " Homebrew 4.3.1\n", 0, true, QStringLiteral("%1 doesn't look like Homebrew's brew command.")},
        {"nothing", "", 0, true, QStringLiteral("%1 doesn't look like Homebrew's brew command.")},
        {"exit 1", "Homebrew 4.3.1\n", 1, true, QStringLiteral("brew --version failed")},
        {"not executable", "", 0, false, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ModelHome home;
        Prefix standard(home.home);
        // The standard brew fails its info read, so `errorBefore` holds that error, and a rejected
        // choice must leave it in place.
        standard.answer(true);
        home.locatedHomebrew = standard.homebrew();
        const auto model = home.build();
        QCoro::waitFor(model->refreshInstalled());
        const InstalledState before = model->installed();
        const std::optional<QString> errorBefore = model->installedError();

        Prefix chosen(home.home, QStringLiteral("custom/bin"));
        chosen.tools.add(QStringLiteral("brew")).on(QStringLiteral("--version"), {row.output, "", row.status});
        chosen.answer();
        const QString path = chosen.tools.path(QStringLiteral("brew"));
        if (!row.executable)
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

        const auto outcome = awaitOutcome([](TestModel& m, QString p) -> QCoro::Task<bool> {
            co_await m.setHomebrewPath(p);
            co_return true;
        }(*model, path));
        // A row is accepted only when the file can run and no error is expected.
        const bool accepted = row.executable && !row.error;
        if (accepted) {
            ASSERT_FALSE(outcome.error) << userMessage(outcome.error).toStdString();
            EXPECT_EQ(home.defaults->string(UserDefaults::homebrewPathKey), path);
            EXPECT_EQ(model->homebrew(), Homebrew(path));
            EXPECT_EQ(model->installed(), recorded({})) << "read at once with the chosen command";
            EXPECT_EQ(model->installedError(), std::nullopt);
        } else {
            ASSERT_TRUE(outcome.error);
            if (row.error) {
                EXPECT_EQ(userMessage(outcome.error), QString(*row.error).replace(QStringLiteral("%1"), path));
            } else {
                // A file that cannot run ends in a ToolError from starting the process, not in a
                // message about the output.
                EXPECT_TRUE(outcome.errorAs<ToolError>()) << userMessage(outcome.error).toStdString();
            }
            EXPECT_FALSE(home.defaults->contains(UserDefaults::homebrewPathKey));
            EXPECT_EQ(model->homebrew(), standard.homebrew());
            EXPECT_EQ(model->installed(), before);
            EXPECT_EQ(model->installedError(), errorBefore);
        }
        if (row.executable) {
            const QList<StandInTools::Call> calls = chosen.tools.calls(QStringLiteral("brew"));
            ASSERT_FALSE(calls.isEmpty());
            EXPECT_EQ(calls.first().arguments, QStringList{"--version"});
            EXPECT_EQ(calls.first().environment.value(QStringLiteral("PATH")),
                      chosen.homebrew().environment().value(QStringLiteral("PATH")))
                << "the candidate's own environment";
            // An accepted brew runs `--version`, then info and tap-info to read the installed
            // state, which makes 3 calls; a rejected brew runs only `--version`.
            EXPECT_EQ(calls.size(), accepted ? 3 : 1);
        }
    }
}

// The user chose a brew that answers slowly, then something else: when the
// slow check ends, the later choice stays, whatever became of it.
TEST(AppModelInstalled, AnEarlierChoiceCheckedAfterALaterOneChangesNothing)
{
    enum class Later { anotherBrew, notHomebrew, standardPlaces };
    const struct {
        const char* row;
        Later later;
    } rows[] = {
        {"another brew", Later::anotherBrew},
        {"not Homebrew", Later::notHomebrew},
        {"the standard places", Later::standardPlaces},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ModelHome home;
        Prefix standard(home.home);
        standard.answer();
        home.locatedHomebrew = standard.homebrew();
        const auto model = home.build();
        QCoro::waitFor(model->refreshInstalled());

        Prefix slow(home.home, QStringLiteral("slow/bin"));
        StandInTools::Answer held{"Homebrew 4.4.0\n", {}, 0};
        // The slow brew answers `--version` only once the `gate` file exists, so its check stays
        // pending while the later choice runs.
        held.waitsFor = home.home.path(QStringLiteral("gate"));
        slow.tools.add(QStringLiteral("brew")).on(QStringLiteral("--version"), held);
        slow.answer();
        Prefix later(home.home, QStringLiteral("later/bin"));
        const QByteArray laterVersion
            = row.later == Later::notHomebrew ? QByteArray("git version 2.45.0\n") : QByteArray("Homebrew 4.4.1\n");
        later.tools.add(QStringLiteral("brew")).prints(QStringLiteral("--version"), laterVersion);
        later.answer();
        const QString slowPath = slow.tools.path(QStringLiteral("brew"));
        const QString laterPath = later.tools.path(QStringLiteral("brew"));

        QCoro::Task<void> earlier = model->setHomebrewPath(slowPath);
        // The slow check must have started before the later choice is made.
        ASSERT_TRUE(waitUntil([&] { return slow.tools.calls(QStringLiteral("brew")).size() == 1; }));
        const std::optional<QString> laterChoice
            = row.later == Later::standardPlaces ? std::nullopt : std::optional(laterPath);
        const std::exception_ptr laterError = awaitError(model->setHomebrewPath(laterChoice));
        // Only a later command that prints something other than "Homebrew" is rejected.
        EXPECT_EQ(laterError != nullptr, row.later == Later::notHomebrew);
        const std::optional<QString> storedPath
            = row.later == Later::anotherBrew ? std::optional(laterPath) : std::nullopt;
        const Homebrew used = row.later == Later::anotherBrew ? later.homebrew() : standard.homebrew();
        EXPECT_EQ(home.defaults->string(UserDefaults::homebrewPathKey), storedPath);
        EXPECT_EQ(model->homebrew(), used);

        // Opening the gate lets the slow check finish; it ends without an error and changes
        // nothing.
        home.home.writeFile(QStringLiteral("gate"), "");
        const std::exception_ptr earlierError = awaitError(std::move(earlier));
        EXPECT_FALSE(earlierError) << userMessage(earlierError).toStdString();
        EXPECT_EQ(home.defaults->string(UserDefaults::homebrewPathKey), storedPath);
        EXPECT_EQ(model->homebrew(), used);
        EXPECT_EQ(slow.tools.commandLines(QStringLiteral("brew")), QStringList{QStringLiteral("--version")})
            << "the slow brew never reads the installed state";
    }
}

TEST(AppModelInstalled, GoingBackToTheStandardPlaces)
{
    for (const bool standardExists : {true, false}) {
        SCOPED_TRACE(standardExists ? "Homebrew at a standard place" : "Homebrew only at the chosen path");
        ModelHome home;
        // A configured path the model starts with; the locator answers the chosen prefix at build.
        home.defaults->setString(UserDefaults::homebrewPathKey, QStringLiteral("/custom/brew"));
        Prefix chosen(home.home, QStringLiteral("custom/bin"));
        chosen.answer();
        home.locatedHomebrew = chosen.homebrew();
        addAppBundle(home, QStringLiteral("Pages.app"));
        const auto model = home.build();
        ASSERT_EQ(model->homebrew(), chosen.homebrew());

        Prefix standard(home.home);
        standard.answer();
        // What the locator answers once the path is cleared: the standard prefix, or nothing.
        home.locatedHomebrew = standardExists ? std::optional(standard.homebrew()) : std::nullopt;
        QCoro::waitFor(model->setHomebrewPath(std::nullopt));
        EXPECT_FALSE(home.defaults->contains(UserDefaults::homebrewPathKey));
        EXPECT_EQ(home.locatorCalls.last(), std::nullopt);
        EXPECT_EQ(model->homebrew(), home.locatedHomebrew);
        EXPECT_EQ(model->installed().appBundles, QSet<QString>{QStringLiteral("pages.app")});
        // With a standard Homebrew, its info and tap-info are read right away (2 calls, with no
        // `--version` check for the standard places); without one, none are made.
        EXPECT_EQ(standard.tools.calls(QStringLiteral("brew")).size(), standardExists ? 2 : 0);
    }
}

} // namespace
