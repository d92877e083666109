// The built program as a new user meets it in a terminal: a fresh home, no
// display, only the first argument choosing the mode.
#include "ChildScripts.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace tolva::testing;

namespace {

const QString program = QStringLiteral(TOLVA_EXECUTABLE);

const QByteArray usage = "Usage: tolva apply <file.tolva.json | saved setup name> [--dry-run]\n"
                         "\n"
                         "Applies a setup: installs its apps and tools, sets its services, editor\n"
                         "extensions and packages, restores its dotfiles and applies its Mac\n"
                         "settings. --dry-run lists the steps without running them.\n";

struct Finished {
    int status = -1;
    bool crashed = false;
    QByteArray output;
    QByteArray errors;
};

// The environment of a login over SSH: a home and a language, no display,
// no session bus, nothing of Qt's own.
QProcessEnvironment terminalEnvironment(const TestHome& home)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home.home());
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("TMPDIR"), home.temporaryFolder());
    return environment;
}

Finished runProgram(const TestHome& home, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(terminalEnvironment(home));
    process.setWorkingDirectory(home.home());
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted(-1));
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(-1));
    return {process.exitCode(), process.exitStatus() == QProcess::CrashExit, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// The program with arguments given as bytes, which need not be valid text.
Finished runProgramWithBytes(const TestHome& home, const QList<QByteArray>& arguments)
{
    const QByteArray path = QFile::encodeName(program);
    const QByteArray output = QFile::encodeName(home.temporaryFolder() + QStringLiteral("/program-output"));
    const QByteArray errors = QFile::encodeName(home.temporaryFolder() + QStringLiteral("/program-errors"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QList<QByteArray> variables;
    const QProcessEnvironment environment = terminalEnvironment(home);
    for (const QString& name : environment.keys())
        variables.append(QFile::encodeName(name + u'=' + environment.value(name)));
    std::vector<char*> argv{const_cast<char*>(path.constData())};
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const QByteArray& variable : std::as_const(variables))
        envp.push_back(const_cast<char*>(variable.constData()));
    envp.push_back(nullptr);

    Finished finished;
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    if (spawned != 0)
        return finished;
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    finished.crashed = WIFSIGNALED(status);
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    finished.output = readFile(QFile::decodeName(output));
    finished.errors = readFile(QFile::decodeName(errors));
    return finished;
}

} // namespace

TEST(ProgramEntry, TheVerbsRunTheCommandLineWithoutADisplay)
{
    const struct {
        QStringList arguments;
        int status;
        QByteArray output;
        QByteArray errors;
    } cases[] = {
        {{"help"}, 0, usage, ""},
        {{"--help"}, 0, usage, ""},
        {{"apply"}, 2, usage, ""},
        {{"apply", "--dry-run"}, 2, usage, ""},
        {{"apply", "nothing-here"}, 1, "", "No setup file or saved setup named \"nothing-here\".\n"},
        {{"apply", "nothing-here", "--dry-run"}, 1, "", "No setup file or saved setup named \"nothing-here\".\n"},
        {{"apply", "Ordner"}, 1, "", "Couldn't read Ordner: “Ordner” is a folder, not a file.\n"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.arguments.join(u' ').toStdString());
        TestHome home;
        QDir(home.home()).mkpath(QStringLiteral("Ordner"));
        const Finished finished = runProgram(home, example.arguments);
        EXPECT_FALSE(finished.crashed);
        EXPECT_EQ(finished.status, example.status);
        EXPECT_EQ(finished.output, example.output);
        EXPECT_EQ(finished.errors, example.errors);
    }
}

// A target whose name isn't valid UTF-8 is still the file it names; the
// message shows the name as well as it decodes.
TEST(ProgramEntry, ATargetNameThatIsNotValidTextIsStillAFile)
{
    TestHome home;
    const QByteArray path = QFile::encodeName(home.home()) + "/setup-\xff.tolva.json";
    // Qt can't name the file, so its clean-up of the home can't remove it.
    struct RemovedAtEnd {
        QByteArray path;
        ~RemovedAtEnd() { ::unlink(path.constData()); }
    } const removed{path};
    const QByteArray contents = R"({"format": "brewfile", "version": 1, "name": "x", "items": []})";
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, contents.constData(), size_t(contents.size())), contents.size());
    ::close(fd);

    const Finished finished = runProgramWithBytes(home, {"apply", path});
    EXPECT_FALSE(finished.crashed);
    EXPECT_EQ(finished.status, 1);
    EXPECT_EQ(finished.output, QByteArray());
    const QString shown = home.home() + QStringLiteral("/setup-\uFFFD.tolva.json");
    EXPECT_EQ(QString::fromUtf8(finished.errors),
              "Couldn't read " + shown + ": This isn't a Tolva setup file, or it's damaged.\n");
}

// Verbs match exactly and only in first place; anything else is the
// windowed app, which without a display can't start at all.
TEST(ProgramEntry, AnythingElseStartsTheWindowedApp)
{
    for (const QStringList& arguments : QList<QStringList>{{"Apply", "x"}, {"HELP"}, {"-h"}, {"--verbose", "help"}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        TestHome home;
        const Finished finished = runProgram(home, arguments);
        EXPECT_NE(finished.output, usage);
        EXPECT_TRUE(finished.crashed || finished.status != 0);
        EXPECT_TRUE(finished.errors.contains("platform plugin")) << finished.errors.toStdString();
    }
}

// A reader that has gone (`tolva … | head`) does not kill the command.
TEST(ProgramEntry, AClosedOutputPipeDoesNotEndTheCommand)
{
    TestHome home;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // It starts with the default action for SIGPIPE, which ends a process.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const QByteArray path = QFile::encodeName(program);
    const QByteArray homeVariable = "HOME=" + QFile::encodeName(home.home());
    char* const argv[] = {const_cast<char*>(path.constData()), const_cast<char*>("help"), nullptr};
    char* const envp[] = {const_cast<char*>(homeVariable.constData()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, path.constData(), &actions, &attributes, argv, envp), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[1]);

    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Every tool runs in a process group of its own, so a terminal's Ctrl-C
// reaches only the program: it passes the signal on to the running tools
// before it ends.
TEST(ProgramEntry, AnInterruptFromTheTerminalEndsTheRunningToolToo)
{
    TestHome home;
    const QString pidFile = home.path(QStringLiteral("npm.pid"));
    // The pause gives the program the moment it needs, after the start,
    // to note the tool's group before the test interrupts it.
    home.writeFile(QStringLiteral(".local/bin/npm"),
                   QStringLiteral("#!/bin/sh\ncase \"$*\" in *install*) /bin/sleep 0.5; echo $$ > '%1'; "
                                  "exec /bin/sleep 30;; esac\n"
                                  "echo '{}'\n")
                       .arg(pidFile)
                       .toUtf8());
    ASSERT_TRUE(QFile::setPermissions(home.path(QStringLiteral(".local/bin/npm")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString setup = home.writeFile(
        QStringLiteral("packages.tolva.json"),
        R"({"format": "tolva-setup", "version": 1, "name": "Packages", "items": [],
            "packages": [{"manager": "npm", "name": "typescript"}]})");

    QProcess process;
    process.setProcessEnvironment(terminalEnvironment(home));
    process.setWorkingDirectory(home.home());
    process.start(program, {QStringLiteral("apply"), setup});
    ASSERT_TRUE(process.waitForStarted(-1));
    ASSERT_TRUE(waitUntil([&] { return readPid(pidFile) > 0; }, 60000))
        << process.readAllStandardOutput().toStdString() << process.readAllStandardError().toStdString();
    const qint64 npm = readPid(pidFile);
    ASSERT_TRUE(isRunning(npm));

    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(waitUntil([&] { return !isRunning(npm); }, 10000)) << "npm still runs";
}
