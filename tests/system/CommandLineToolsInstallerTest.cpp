/*
 * Tests runCommandLineToolsInstaller. It asks xcode-select to install, then polls the running
 * applications for the installer's bundle identifier, sleeping between looks, and activates the
 * installer once it appears. The Installer helper writes a scripted xcode-select into a test home
 * and points the settings at it. It also records each sleep instead of waiting, so the number of
 * queries and sleeps can be checked without delay. Further tests check
 * mentionsMissingCommandLineTools on captured output lines and hasCommandLineTools on a probe
 * file.
 */
#include "system/CommandLineToolsInstaller.h"

#include "platform/FakeRunningApplications.h"

#include "AwaitOutcome.h"
#include "StandInTools.h"
#include "TestHome.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// The applications object answers with this identifier, and the real system is queried for it as
// well.
const QString installerIdentifier = QStringLiteral("com.apple.dt.CommandLineTools.installondemand");

// xcode-select as a stand-in, and sleeps that are only counted.
struct Installer {
    TestHome home;
    StandInTools tools{home.path(QStringLiteral("bin"))};
    platform::FakeRunningApplications applications;
    // Durations handed to the injected sleep, in call order. Nothing actually waits.
    QList<std::chrono::milliseconds> sleeps;

    // Every command line gets the same note on stderr and exits with xcodeSelectStatus, which is 0
    // unless a case asks for a failure.
    explicit Installer(int xcodeSelectStatus = 0)
    {
        tools.add(QStringLiteral("xcode-select"))
            .otherwise({"", "xcode-select: note: install requested for command line developer tools\n",
                        xcodeSelectStatus});
        tools.write();
        // The settings must name the written tool before run, since the installer finds
        // xcode-select through them.
        TestHome::changeSettings([&](Settings& s) { s.xcodeSelect = tools.path(QStringLiteral("xcode-select")); });
        applications.bundleIdentifier = installerIdentifier;
    }

    void run()
    {
        // The sleep completes at once, so even twenty looks finish immediately.
        InstallerSleep sleep = [this](std::chrono::milliseconds duration) -> QCoro::Task<void> {
            sleeps.append(duration);
            co_return;
        };
        // The outcome carries no error even when the installer never shows up or xcode-select
        // fails; any error ends the test here.
        ASSERT_FALSE(awaitError(runCommandLineToolsInstaller(applications, sleep)));
    }
};

} // namespace

// With appearsOnQuery 3, the first two queries find nothing and are each followed by a 250 ms
// sleep. The third query finds the installer, so there are two sleeps, three queries and a single
// activation.
TEST(CommandLineToolsInstaller, ActivatesTheInstallerOnceItRuns)
{
    Installer installer;
    installer.applications.appearsOnQuery = 3;
    installer.run();
    EXPECT_EQ(installer.tools.commandLines(QStringLiteral("xcode-select")), QStringList{"--install"});
    // xcode-select gets an environment of at most one variable, not the test process's own.
    EXPECT_TRUE(installer.tools.calls(QStringLiteral("xcode-select")).first().environment.size() <= 1);
    EXPECT_EQ(installer.applications.queries, 3);
    EXPECT_EQ(installer.applications.activated, QList<qint64>{4242});
    EXPECT_EQ(installer.sleeps, (QList<std::chrono::milliseconds>(2, std::chrono::milliseconds(250))));
}

// When the installer never appears, the loop stops after twenty queries, with a sleep after each
// look, including the last. It stops the same way when it is found but activation fails every
// time. A failing xcode-select does not end the polling early.
TEST(CommandLineToolsInstaller, GivesUpQuietlyAfterTwentyLooks)
{
    struct Case {
        QString what;
        int xcodeSelectStatus;
        int appearsOnQuery;
        bool activates;
    };
    const QList<Case> cases = {
        {"the installer never runs", 0, 0, true},
        {"xcode-select fails", 1, 0, true},
        {"activation is refused every time", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Installer installer(c.xcodeSelectStatus);
        installer.applications.appearsOnQuery = c.appearsOnQuery;
        installer.applications.activates = c.activates;
        installer.run();
        EXPECT_EQ(installer.applications.queries, 20);
        EXPECT_EQ(installer.sleeps.size(), 20);
    }
}

// A path that holds no file still leads to polling and activation once the installer is seen.
TEST(CommandLineToolsInstaller, AMissingXcodeSelectEndsQuietlyToo)
{
    Installer installer;
    // The setting is replaced after the Installer constructor has written the tool, so the written
    // xcode-select is never run.
    TestHome::changeSettings([&](Settings& s) { s.xcodeSelect = installer.home.path(QStringLiteral("bin/none")); });
    installer.applications.appearsOnQuery = 1;
    installer.run();
    EXPECT_EQ(installer.applications.activated.size(), 1);
}

// On the machine running the tests, the system applications object finds no installer and refuses
// to activate.
TEST(CommandLineToolsInstaller, OnThisSystemNothingEverRuns)
{
    const auto applications = platform::makeSystemRunningApplications();
    EXPECT_TRUE(applications->withBundleIdentifier(installerIdentifier).isEmpty());
    EXPECT_FALSE(applications->activate(1));
}

// Matching is exact and case-sensitive. The text "xcode-select --install" or "No developer tools
// installed." in any line counts. Upper case, lower case or a doubled space do not count, and no
// lines means no mention.
TEST(CommandLineToolsInstaller, RecognizesTheMissingToolsMessages)
{
    struct Case {
        QStringList lines;
        bool mentions;
    };
    const QList<Case> cases = {
        {{"==> Installing foo", "Error: run `xcode-select --install` first"}, true},
        {{"xcrun: error: invalid active developer path", "No developer tools installed."}, true},
        {{"Run XCODE-SELECT --INSTALL"}, false},
        {{"no developer tools installed"}, false},
        {{"xcode-select  --install"}, false},
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mentionsMissingCommandLineTools(c.lines), c.mentions) << c.lines.join(u'|').toStdString();
}

// The probe counts only as an existing file that is executable. A missing file and a file without
// execute permission both fail.
TEST(CommandLineToolsInstaller, ToolsCountAsInstalledOnlyWhenTheirGitRuns)
{
    TestHome home;
    const QString probe = home.path(QStringLiteral("CommandLineTools/usr/bin/git"));
    TestHome::changeSettings([&](Settings& s) { s.commandLineToolsProbe = probe; });
    EXPECT_FALSE(hasCommandLineTools());

    home.writeFile(QStringLiteral("CommandLineTools/usr/bin/git"), "#!/bin/sh\n");
    EXPECT_FALSE(hasCommandLineTools()) << "not executable";

    // If the permission change failed, the last expectation would prove nothing, so the test stops
    // here.
    ASSERT_TRUE(QFile::setPermissions(probe, QFile::permissions(probe) | QFile::ExeOwner | QFile::ExeUser));
    EXPECT_TRUE(hasCommandLineTools());
}
