// Running a command as the administrator: pkexec played by a stand-in that
// logs its arguments, and the fake that runs the command itself.
#include "system/AdministratorShell.h"

#include "StandInTools.h"
#include "TestHome.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

TEST(AdministratorShell, PkexecRunsTheCommandWithTheShell)
{
    // Exit 0 gives no message. A non-zero exit gives stderr without its trailing line feed. Exit
    // 126 with an empty stderr falls back to "Unknown error".
    const struct {
        const char* name;
        StandInTools::Answer answer;
        std::optional<QString> message;
    } cases[] = {
        {"done", {"", "", 0}, std::nullopt},
        {"refused", {"", "Error executing command as another user: Not authorized\n", 127},
         "Error executing command as another user: Not authorized"},
        {"dismissed without a word", {"", "", 126}, "Unknown error"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        TestHome home;
        StandInTools tools(home.path("bin"));
        tools.add("pkexec").otherwise(example.answer);
        tools.write();
        // Settings point pkexec at the logging tool, so the shell runs it instead of the system's.
        TestHome::changeSettings([&tools](Settings& settings) { settings.pkexec = tools.path("pkexec"); });

        PkexecAdministratorShell shell;
        const QString command = QStringLiteral("mkdir -p '/usr/local/bin' && install -m 755 'a b' '/usr/local/bin/tolva'");
        EXPECT_EQ(QCoro::waitFor(shell.run(command)), example.message);
        const QList<StandInTools::Call> calls = tools.calls("pkexec");
        ASSERT_EQ(calls.size(), 1);
        // The whole command is a single argument to /bin/sh -c, so its quotes and && reach the
        // shell unchanged. No askpass item variable is passed.
        EXPECT_EQ(calls[0].arguments, (QStringList{"/bin/sh", "-c", command}));
        EXPECT_FALSE(calls[0].environment.contains("TOLVA_ASKPASS_ITEM"));
    }
}

TEST(AdministratorShell, WithoutPkexecTheMessageSaysSo)
{
    TestHome home;
    // A pkexec path that does not exist must yield a message that says more than the generic
    // fallback.
    TestHome::changeSettings([&home](Settings& settings) { settings.pkexec = home.path("missing/pkexec"); });
    PkexecAdministratorShell shell;
    const std::optional<QString> message = QCoro::waitFor(shell.run(QStringLiteral("true")));
    ASSERT_TRUE(message);
    EXPECT_NE(*message, "Unknown error");
}

TEST(AdministratorShell, TheFakeRunsTheCommandAsThisUser)
{
    TestHome home;
    FakeAdministratorShell shell;
    const QString marker = home.path("ran");
    // The fake runs the command under a shell as this user, so the file really appears.
    EXPECT_EQ(QCoro::waitFor(shell.run("echo yes > '" + marker + "'")), std::nullopt);
    EXPECT_EQ(readFile(marker), "yes\n");
    // Output on stderr, trimmed, becomes the message for a non-zero exit. Both commands are
    // recorded.
    EXPECT_EQ(QCoro::waitFor(shell.run("echo 'no such folder' >&2; exit 3")), "no such folder");
    EXPECT_EQ(shell.commands.size(), 2);
}
