/*
 * Tests the auto-update helpers: where the update log lives under the XDG state rules, when the
 * last run happened, how the scheduled job is built, and how switching auto-update on or off
 * reaches an agent. Each test works in a TestHome private home. The switching test drives a
 * FakeAutoUpdateAgent, whose afterRegistering status and refusal script what the system would
 * answer. QCoro::waitFor blocks on each coroutine, so every check sees the state the previous
 * switch left.
 */
#include "app/AutoUpdate.h"

#include "app/UserDefaults.h"
#include "system/ToolError.h"

#include "AwaitOutcome.h"
#include "ScopedVariable.h"
#include "TestHome.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Status = platform::AutoUpdateAgent::Status;

// The state folder of the base directory rules: only an absolute path
// counts, else ~/.local/state.
TEST(AutoUpdate, TheLogIsInTheUsersStateFolder)
{
    TestHome home;
    const struct {
        const char* name;
        std::optional<QByteArray> stateHome;
        QString log;
    } cases[] = {
        {"set", QFile::encodeName(home.path("state")), home.path("state/tolva/update.log")},
        {"relative", QByteArray("state"), home.path(".local/state/tolva/update.log")},
        {"empty", QByteArray(), home.path(".local/state/tolva/update.log")},
        {"unset", std::nullopt, home.path(".local/state/tolva/update.log")},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // Each case runs with XDG_STATE_HOME as the row gives it. A relative value, an empty one
        // and an unset one all fall back to .local/state under the test home.
        const ScopedVariable stateHome("XDG_STATE_HOME", example.stateHome);
        EXPECT_EQ(AutoUpdate::autoUpdateLogPath(), example.log);
    }
}

TEST(AutoUpdate, TheLastRunIsWhenTheLogWasLastWritten)
{
    TestHome home;
    // Before any log file exists there is no last run, not an error.
    EXPECT_EQ(AutoUpdate::lastAutoUpdateRun(), std::nullopt);

    const QString log = home.writeFile(".local/state/tolva/update.log", "==> a run\n");
    const QDateTime written = QDateTime(QDate(2026, 3, 4), QTime(9, 0, 12), Qt::UTC);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The modification time is set to a fixed UTC instant, so the comparison doesn't depend on
    // when the test ran.
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(AutoUpdate::lastAutoUpdateRun(), written);
}

// The job beside the program, the log, and brew where Settings chose it,
// before the usual places, each once.
TEST(AutoUpdate, TheJobLooksForBrewWhereTheUserChoseItFirst)
{
    TestHome home;
    const QStringList usual = Settings::current().homebrewLocations;
    SystemdAutoUpdateAgent::Job job = AutoUpdate::job();
    EXPECT_EQ(job.script, QCoreApplication::applicationDirPath() + QStringLiteral("/auto-update"));
    EXPECT_EQ(job.logPath, AutoUpdate::autoUpdateLogPath());
    // With no saved choice, the locations are exactly Settings' usual list, in its order.
    EXPECT_EQ(job.brewLocations, usual);

    UserDefaults defaults;
    defaults.setString(UserDefaults::homebrewPathKey, QStringLiteral("/home/linuxbrew/.linuxbrew/bin/brew"));
    EXPECT_EQ(AutoUpdate::job().brewLocations, QStringList{"/home/linuxbrew/.linuxbrew/bin/brew"} + usual);
    // Choosing one of the usual places moves it to the front without listing it twice. For usual =
    // {a, b, c} and a choice of c, the result is {c, a, b}.
    defaults.setString(UserDefaults::homebrewPathKey, usual.last());
    job = AutoUpdate::job();
    EXPECT_EQ(job.brewLocations, (QStringList{usual.last()} + usual.mid(0, usual.size() - 1)));

    // The agent is one shared instance: two calls return the same address.
    EXPECT_EQ(&AutoUpdate::autoUpdateAgent(), &AutoUpdate::autoUpdateAgent());
}

TEST(AutoUpdate, SwitchingRegistersOrUnregistersAndPassesTheRefusalOn)
{
    platform::FakeAutoUpdateAgent agent;
    EXPECT_EQ(awaitError(AutoUpdate::setAutoUpdate(true, agent)), nullptr);
    EXPECT_EQ(QCoro::waitFor(agent.status()), Status::enabled);
    EXPECT_EQ(awaitError(AutoUpdate::setAutoUpdate(false, agent)), nullptr);
    EXPECT_EQ(QCoro::waitFor(agent.status()), Status::notRegistered);

    // Waiting for approval is where turning on ends, not an error.
    agent.afterRegistering = Status::requiresApproval;
    EXPECT_EQ(awaitError(AutoUpdate::setAutoUpdate(true, agent)), nullptr);
    EXPECT_EQ(QCoro::waitFor(agent.status()), Status::requiresApproval);

    // The refusal scripted on the fake makes turning off fail. The ToolError comes back through
    // the returned exception_ptr with its stderr text intact.
    agent.refusal = std::make_exception_ptr(ToolError::failed("systemctl --user disable", 1, "Access denied"));
    const std::exception_ptr error = awaitError(AutoUpdate::setAutoUpdate(false, agent));
    ASSERT_NE(error, nullptr);
    try {
        std::rethrow_exception(error);
    } catch (const ToolError& refusal) {
        EXPECT_EQ(refusal.stderrText, QStringLiteral("Access denied"));
    }
    // The refused switch leaves the status where the last successful turn-on put it.
    EXPECT_EQ(QCoro::waitFor(agent.status()), Status::requiresApproval);
    // changes records every request the fake received, in call order, the refused one included.
    EXPECT_EQ(agent.changes, (QList<bool>{true, false, true, false}));
}

} // namespace
