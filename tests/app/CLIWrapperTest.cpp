// The wrapper script that runs the program from a terminal, installed
// through the fake administrator shell into a private destination.
#include "app/CLI.h"

#include "AwaitOutcome.h"
#include "ChildScripts.h"
#include "TestHome.h"

#include "system/FileWriteError.h"
#include "system/ToolRunner.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Files of the private folder that the installer may have left.
QStringList leftovers()
{
    // Hidden entries count and the dot entries are dropped, so an empty list means nothing at all
    // was left in the folder named by XDG_RUNTIME_DIR.
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QStringList runWrapper(const QString& wrapper, const QStringList& arguments)
{
    // Blocks on the runner task until the wrapper exits; splitting with SkipEmptyParts drops the
    // piece after the final newline, so output maps one to one onto arguments that are neither
    // empty nor contain a newline.
    const QByteArray output = QCoro::waitFor(ToolRunner::run(wrapper, arguments, {}));
    return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(CLIWrapper, RunsTheProgramWithAllOfItsArguments)
{
    TestHome home;
    // The program stands in: it prints its arguments, one a line.
    const QString program = writeScript(home.path("It's \"here\" $HOME/tolva"),
                                        QStringLiteral("for a in \"$@\"; do printf '%s\\n' \"$a\"; done"));
    // The space in the folder name and the missing folders both have to survive the install.
    const QString destination = home.path("usr local/bin/tolva");
    FakeAdministratorShell shell;

    // A null exception pointer means success; otherwise the assertion prints the user-facing text
    // of the failure.
    const std::exception_ptr error = awaitError(CLI::installCommandLineTool(shell, program, destination));
    ASSERT_FALSE(error) << userMessage(error).toStdString();

    ASSERT_EQ(shell.commands.size(), 1);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(destination).constData(), &status), 0);
    // Masking with 07777 keeps the setuid, setgid and sticky bits, so the wrapper must be exactly
    // 0755 with none of them set.
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_EQ(readFile(destination), CLI::wrapperScript(program).toUtf8());
    // The program path follows exec in single quotes, so the quote, double quotes and $HOME in it
    // reach exec unexpanded.
    EXPECT_TRUE(readFile(destination).startsWith("#!/bin/sh\nexec '"));

    // Spaces, quotes, $HOME and a glob must all pass through the wrapper unchanged.
    const QStringList arguments{"apply", "My Setup", "it's", "\"quoted\"", "$HOME", "*", "--dry-run"};
    EXPECT_EQ(runWrapper(destination, arguments), arguments);
    EXPECT_EQ(leftovers(), QStringList());
}

TEST(CLIWrapper, AFailedInstallSaysWhyAndLeavesNothingBehind)
{
    TestHome home;
    const QString program = writeScript(home.path("tolva"), QStringLiteral("exit 0"));
    home.writeFile("blocked", "a file where a folder should be");
    FakeAdministratorShell shell;

    // The destination lies under "blocked", which is a file, so its folders cannot be made.
    const auto outcome = awaitError(CLI::installCommandLineTool(shell, program, home.path("blocked/bin/tolva")));
    try {
        // Rethrowing lets the catch clauses check the exact error type; any other type fails the
        // test.
        std::rethrow_exception(outcome);
    } catch (const CLI::CLIError& error) {
        EXPECT_EQ(error.kind, CLI::CLIError::Case::installFailed);
        EXPECT_TRUE(error.message.contains("blocked")) << error.message.toStdString();
        // For this error, the user message is the error's own message unchanged.
        EXPECT_EQ(userMessage(error), error.message);
    } catch (...) {
        FAIL() << "not an install failure: " << userMessage(std::current_exception()).toStdString();
    }
    EXPECT_EQ(leftovers(), QStringList());
}

TEST(CLIWrapper, NoPrivateFolderNoScript)
{
    TestHome home;
    // A runtime folder that others may enter is no private folder, and the
    // temporary folder offers none either: a file stands where it would go.
    QFile::setPermissions(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // The setup relies on there being no /run/user folder for this user, so the test skips when
    // one exists.
    if (QFileInfo(QStringLiteral("/run/user/%1").arg(::getuid())).isDir())
        GTEST_SKIP() << "this session has a runtime folder of its own";
    // The path is relative to the test home, one level up in its tmp folder.
    home.writeFile("../tmp/tolva-" + QString::number(::getuid()), "in the way");
    FakeAdministratorShell shell;

    const auto outcome = awaitError(CLI::installCommandLineTool(shell, home.path("tolva"), home.path("bin/tolva")));
    EXPECT_TRUE(outcome);
    // The install fails before any command is handed to the administrator shell.
    EXPECT_TRUE(shell.commands.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.path("bin/tolva")));
}
