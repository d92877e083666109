#include "engine/MacPreferences.h"

#include "system/ToolError.h"

#include "AwaitOutcome.h"
#include "MacPreferencesTestSupport.h"
#include "StandInTools.h"
#include "TestHome.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Pending changes for both the Dock and the Finder.
MacPreferences::Plan dockAndFinder()
{
    // Both changes are pending because each before differs from its after, so both the Dock and
    // the Finder are due a restart.
    return {{{preference("com.apple.dock", "autohide", Value::boolean(true)), Value::boolean(false),
              Value::boolean(true)},
             {preference("com.apple.finder", "ShowPathbar", Value::boolean(true)), std::nullopt, Value::boolean(true)}},
            Timestamp::now()};
}

} // namespace

TEST(MacPreferencesRestart, KillallEndsEachAppInTurnWithOnlyASearchPath)
{
    struct Case {
        const char* name;
        int dockStatus;
        QStringList calls;
        std::optional<qint32> failedStatus; // the ToolError thrown
    };
    // An exit status of 1 still lets the Finder be ended. Status 2 stops after the Dock with a
    // ToolError carrying that status.
    const QList<Case> cases{
        {"both running", 0, {"Dock", "Finder"}, std::nullopt},
        {"the Dock not running", 1, {"Dock", "Finder"}, std::nullopt},
        {"killall failing otherwise", 2, {"Dock"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        StandInTools tools(home.path("bin"));
        // Only the Dock call's exit status varies between cases; the Finder call succeeds in every
        // case.
        tools.add("killall")
            .on("Dock", {{}, "Dock: no process found\n", c.dockStatus})
            .on("Finder", {{}, {}, 0});
        tools.write();
        TestHome::changeSettings([&](Settings& settings) { settings.killall = tools.path("killall"); });

        const std::exception_ptr error = awaitError(MacPreferences::restartApps(dockAndFinder()));
        EXPECT_EQ(tools.commandLines("killall"), c.calls);
        if (c.failedStatus) {
            try {
                std::rethrow_exception(error);
            } catch (const ToolError& thrown) {
                EXPECT_EQ(thrown.kind, ToolError::Case::failed);
                EXPECT_EQ(thrown.status, *c.failedStatus);
                EXPECT_EQ(thrown.command, "killall Dock");
            } catch (...) {
                ADD_FAILURE() << "not a ToolError";
            }
        } else {
            EXPECT_FALSE(error);
        }
        for (StandInTools::Call call : tools.calls("killall")) {
            call.environment.remove(QStringLiteral("PWD")); // the shell's own
            EXPECT_EQ(call.environment, (QMap<QString, QString>{{"PATH", "/usr/bin:/bin"}}));
        }
    }
}

TEST(MacPreferencesRestart, MissingKillallIsAnError)
{
    TestHome home;
    TestHome::changeSettings([&](Settings& settings) { settings.killall = home.path("bin/killall"); });
    // Nothing was written at bin/killall, so starting it fails to launch rather than exiting with
    // a status.
    const std::exception_ptr error = awaitError(MacPreferences::restartApps(dockAndFinder()));
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const ToolError& thrown) {
        EXPECT_EQ(thrown.kind, ToolError::Case::launchFailed);
    } catch (...) {
        ADD_FAILURE() << "not a ToolError";
    }
}

TEST(MacPreferencesRestart, NothingToRestartRunsNothing)
{
    TestHome home;
    StandInTools tools(home.path("bin"));
    tools.add("killall");
    tools.write();
    TestHome::changeSettings([&](Settings& settings) { settings.killall = tools.path("killall"); });
    // Before equals after, so this change is not pending and no app needs a restart.
    const MacPreferences::Plan unchanged{
        {{preference("com.apple.dock", "autohide", Value::boolean(true)), Value::boolean(true), Value::boolean(true)}},
        Timestamp::now()};
    EXPECT_FALSE(awaitError(MacPreferences::restartApps(unchanged)));
    EXPECT_TRUE(tools.calls("killall").isEmpty());
}
