// The daily upgrade as a systemd user timer: systemctl played by a stand-in
// that logs its arguments, and the real job script run with a stand-in brew.
#include "system/SystemdAutoUpdateAgent.h"

#include "AwaitOutcome.h"
#include "StandInTools.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Status = platform::AutoUpdateAgent::Status;

// The timer unit is this name plus .timer, as timerPath and the systemctl argument lists below
// expect.
const QString agentName = QStringLiteral("app.example.Tolva.updater");
// The exact systemctl argument lists expected: the user-scope query, enabling and starting the
// timer, disabling and stopping it, and reloading the unit files.
const QStringList isEnabled{"--user", "is-enabled", "app.example.Tolva.updater.timer"};
const QStringList enable{"--user", "enable", "--now", "app.example.Tolva.updater.timer"};
const QStringList disable{"--user", "disable", "--now", "app.example.Tolva.updater.timer"};
const QStringList reload{"--user", "daemon-reload"};

// The words of a unit's command line as systemd reads them: double-quoted
// words with C escapes and "%%" for "%"; in the arguments after the
// program's path, "$$" for "$" and a lone "$" taken for a variable.
QStringList commandLineWords(const QString& line)
{
    QStringList words;
    qsizetype at = 0;
    while (at < line.size()) {
        if (line[at] == u' ') {
            ++at;
            continue;
        }
        // Every word must be quoted, since commandLine quotes each one; an unquoted word means the
        // line came apart.
        if (line[at] != u'"')
            throw std::runtime_error("an unquoted word");
        ++at;
        QString word;
        while (at < line.size() && line[at] != u'"') {
            const QChar c = line[at];
            const QChar next = at + 1 < line.size() ? line[at + 1] : QChar();
            // Backslash escapes: \n, \t, \x with two hex digits, and any other character taken as
            // itself, which covers \" and \\.
            if (c == u'\\') {
                if (next == u'n')
                    word += u'\n';
                else if (next == u't')
                    word += u'\t';
                else if (next == u'x') {
                    // For \x01, mid reads 01 in base 16 and gives the character with code 1. The
                    // two digits are skipped here, and the backslash and x below.
                    word += QChar(line.mid(at + 2, 2).toUShort(nullptr, 16));
                    at += 2;
                } else
                    word += next;
                at += 2;
            } else if (c == u'$' && words.isEmpty()) {
                word += c;
                ++at;
            } else if ((c == u'%' || c == u'$') && next == c) {
                word += c;
                at += 2;
            } else if (c == u'%' || c == u'$') {
                // systemd would expand a lone % or $, so the job would get other words than the
                // ones written.
                throw std::runtime_error("a specifier or variable systemd would expand");
            } else {
                word += c;
                ++at;
            }
        }
        if (at == line.size())
            throw std::runtime_error("an unterminated quote");
        ++at;
        words.append(word);
    }
    return words;
}

// The ExecStart line of a service file.
QString execStart(const QByteArray& service)
{
    for (const QByteArray& line : service.split('\n')) {
        if (line.startsWith("ExecStart="))
            return QString::fromUtf8(line.mid(qsizetype(sizeof "ExecStart=") - 1));
    }
    return {};
}

// The job script, copied where the test says.
QString copyJob(const QString& folder)
{
    QDir().mkpath(folder);
    const QString job = folder + QStringLiteral("/auto-update");
    // TOLVA_AUTO_UPDATE_JOB holds the path of the job script. QFile::copy doesn't overwrite, so
    // each call needs a folder without a job in it.
    QFile::copy(QStringLiteral(TOLVA_AUTO_UPDATE_JOB), job);
    return job;
}

// Runs a command line with something waiting on its standard input and a
// few variables of a user's session that the job must not pass on.
int runWithInput(const QStringList& words)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables are set so that the brew checks can show the job drops them.
    environment.insert(QStringLiteral("SUDO_ASKPASS"), QStringLiteral("/usr/bin/ssh-askpass"));
    environment.insert(QStringLiteral("HOMEBREW_UPGRADE_GREEDY"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(words.first(), words.mid(1));
    process.waitForStarted(-1);
    // A line waits on standard input, so the scripted brew can show whether the job passed it on.
    process.write("my password\n");
    process.closeWriteChannel();
    process.waitForFinished(-1);
    // A crash returns -1, so it can't pass for an exit code.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// An agent over a private home with stand-in systemctl and brew.
struct AgentFixture {
    // tools, unitFolder and logPath are built from home. home is ready first because members
    // initialize in declaration order and home is declared first.
    AgentFixture()
        : tools(home.path(QStringLiteral("bin")))
        , unitFolder(home.path(QStringLiteral(".config/systemd/user")))
        , logPath(home.path(QStringLiteral(".local/state/tolva/update.log")))
    {
        // Points the systemctl setting at the scripted one in this home.
        TestHome::changeSettings([this](Settings& settings) { settings.systemctl = tools.path("systemctl"); });
        // A folder name that systemd would read as a specifier and a variable.
        job = copyJob(home.path(QStringLiteral("Tolva 100% $HOME")));
        // The scripted brew logs whether it could read a line, then its arguments, so the job's
        // log shows both.
        tools.addScript(QStringLiteral("brew"),
                        QStringLiteral("if read -r line; then echo \"read: $line\"; else echo 'no input'; fi\n"
                                       "echo \"brew $*\"\n"));
    }

    // Answers is-enabled with `state`; everything else succeeds.
    void systemctlSays(const QByteArray& state, int status = 1)
    {
        // The answer comes with the given exit code; tools.write puts the changed script on disk.
        tools.add(QStringLiteral("systemctl")).prints(QStringLiteral("--user is-enabled *"), state, status);
        tools.write();
    }

    SystemdAutoUpdateAgent agent()
    {
        // Each call makes a new agent. Its job lists a brew path that doesn't exist before the
        // scripted one, so the job run below reaches brew only by passing over the missing path.
        return SystemdAutoUpdateAgent(agentName, unitFolder, [this] {
            return SystemdAutoUpdateAgent::Job{job, logPath,
                                               {home.path(QStringLiteral("missing/brew")), tools.path("brew")}};
        });
    }

    QList<QStringList> systemctlCalls() const
    {
        QList<QStringList> calls;
        for (const StandInTools::Call& call : tools.calls(QStringLiteral("systemctl")))
            calls.append(call.arguments);
        return calls;
    }

    TestHome home;
    StandInTools tools;
    QString unitFolder;
    QString logPath;
    QString job;
};

TEST(SystemdAutoUpdateAgent, TheUnitsRunTheJobEveryDayAtNineWithItsCommandLineQuotedForSystemd)
{
    // The job path and the second brew path hold % and $. The % doubles in every word, and the $
    // doubles only after the program's path.
    const SystemdAutoUpdateAgent::Job job{QStringLiteral("/opt/Tolva 100%/auto-update"),
                                          QStringLiteral("/home/ann/.local/state/tolva/update.log"),
                                          {QStringLiteral("/opt/homebrew/bin/brew"), QStringLiteral("$HOME/brew")}};
    EXPECT_EQ(SystemdAutoUpdateAgent::serviceText(job),
              QStringLiteral("[Unit]\n"
                             "Description=Tolva: upgrade the Homebrew apps\n"
                             "\n"
                             "[Service]\n"
                             "Type=oneshot\n"
                             "StandardInput=null\n"
                             "ExecStart=\"/opt/Tolva 100%%/auto-update\" \"/home/ann/.local/state/tolva/update.log\" "
                             "\"/opt/homebrew/bin/brew\" \"$$HOME/brew\"\n"));
    // The timer runs daily at nine, and Persistent makes systemd catch up on a run missed while
    // the machine was off.
    const QString timer = SystemdAutoUpdateAgent::timerText();
    EXPECT_TRUE(timer.contains(QStringLiteral("\n[Timer]\nOnCalendar=*-*-* 09:00:00\nPersistent=true\n")));
    EXPECT_TRUE(timer.contains(QStringLiteral("\n[Install]\nWantedBy=timers.target\n")));

    // Each word after the program; the program's own path keeps its "$".
    const struct {
        QString argument;
        QString quoted;
    } cases[] = {
        {"/usr/bin/brew", "\"/usr/bin/brew\""},
        {"a \"b\" c\\d", "\"a \\\"b\\\" c\\\\d\""},
        {"100% ${HOME}", "\"100%% $${HOME}\""},
        {"two\nlines\tand\x01", "\"two\\nlines\\tand\\x01\""},
        {QString::fromUtf8("Été"), QString::fromUtf8("\"Été\"")},
    };
    // The program's path holds both $ and %, and only its % doubles. Each argument also doubles
    // its $, escapes quotes and backslashes, writes newline, tab and control bytes as escapes, and
    // leaves non-ASCII letters as they are.
    const QString program = QStringLiteral("/opt/$HOME 50%/job");
    for (const auto& example : cases) {
        const QString line = SystemdAutoUpdateAgent::commandLine({program, example.argument});
        EXPECT_EQ(line, QStringLiteral("\"/opt/$HOME 50%%/job\" ") + example.quoted);
        // Reading the line back as systemd would gives the original words.
        EXPECT_EQ(commandLineWords(line), (QStringList{program, example.argument}));
    }
}

// The units go to the user's unit folder and the timer is enabled; the
// service's command line, read as systemd reads it, runs the job, which
// finds brew, updates and upgrades without --greedy, never gets input and
// offers no askpass, and appends to the log.
TEST(SystemdAutoUpdateAgent, RegisteringEnablesTheTimerWhoseJobUpgradesIntoTheLog)
{
    AgentFixture test;
    // A disabled timer gets registered with one query, then enable.
    test.systemctlSays("disabled\n");
    SystemdAutoUpdateAgent agent = test.agent();

    ASSERT_EQ(awaitError(agent.registerAgent()), nullptr);

    EXPECT_EQ(test.systemctlCalls(), (QList<QStringList>{isEnabled, enable}));
    EXPECT_EQ(agent.timerPath(), test.unitFolder + QStringLiteral("/app.example.Tolva.updater.timer"));
    EXPECT_EQ(QString::fromUtf8(readFile(agent.timerPath())), SystemdAutoUpdateAgent::timerText());
    const QByteArray service = readFile(agent.servicePath());
    // The ExecStart line, read as systemd reads it, gives the words the job runs with.
    const QStringList words = commandLineWords(execStart(service));
    EXPECT_EQ(words, (QStringList{test.job, test.logPath, test.home.path(QStringLiteral("missing/brew")),
                                  test.tools.path("brew")}));

    test.home.writeFile(QStringLiteral(".local/state/tolva/update.log"), "an earlier run\n");
    EXPECT_EQ(runWithInput(words), 0);

    QList<QStringList> brewCalls;
    for (const StandInTools::Call& call : test.tools.calls(QStringLiteral("brew"))) {
        brewCalls.append(call.arguments);
        EXPECT_FALSE(call.environment.contains(QStringLiteral("SUDO_ASKPASS")));
        EXPECT_FALSE(call.environment.contains(QStringLiteral("HOMEBREW_UPGRADE_GREEDY")));
        EXPECT_EQ(call.environment.value(QStringLiteral("HOMEBREW_NO_AUTO_UPDATE")), QStringLiteral("1"));
    }
    EXPECT_EQ(brewCalls, (QList<QStringList>{{"update"}, {"upgrade"}}));
    const QString log = QString::fromUtf8(readFile(test.logPath));
    EXPECT_TRUE(log.startsWith(QStringLiteral("an earlier run\n==> "))) << log.toStdString();
    // "no input" before each call shows that brew's standard input was empty, despite the line
    // runWithInput writes.
    EXPECT_TRUE(log.endsWith(QStringLiteral("no input\nbrew update\nno input\nbrew upgrade\n"
                                            "==> Finished with exit status 0\n")))
        << log.toStdString();
}

TEST(SystemdAutoUpdateAgent, TheStatusIsTheSystemsAnswer)
{
    // enabled and enabled-runtime count as enabled, and masked and masked-runtime as waiting for
    // approval. disabled, or an error text, counts as not registered.
    const struct {
        const char* name;
        QByteArray output;
        int exitStatus;
        Status status;
    } cases[] = {
        {"enabled", "enabled\n", 0, Status::enabled},
        {"enabled for this boot", "enabled-runtime\n", 0, Status::enabled},
        {"disabled", "disabled\n", 1, Status::notRegistered},
        {"no such unit", "Failed to get unit file state for app.example.Tolva.updater.timer: No such file\n", 1,
         Status::notRegistered},
        {"masked", "masked\n", 1, Status::requiresApproval},
        {"masked for this boot", "masked-runtime\n", 1, Status::requiresApproval},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // A fresh fixture for each case, so each agent sees only its own answer.
        AgentFixture test;
        test.systemctlSays(example.output, example.exitStatus);
        SystemdAutoUpdateAgent agent = test.agent();
        EXPECT_EQ(QCoro::waitFor(agent.status()), example.status);
        // status asks only once, with is-enabled, and changes nothing.
        EXPECT_EQ(test.systemctlCalls(), QList<QStringList>{isEnabled});
    }
}

// Without the job there is nothing to run: not found, asking nobody; the
// same when systemctl can't run.
TEST(SystemdAutoUpdateAgent, WithoutTheJobOrSystemctlTheAgentIsNotFound)
{
    AgentFixture test;
    test.systemctlSays("enabled\n", 0);
    QFile::remove(test.job);
    SystemdAutoUpdateAgent agent = test.agent();
    EXPECT_EQ(QCoro::waitFor(agent.status()), Status::notFound);
    // registerAgent gives no value, so the lambda wraps it in a task of bool for awaitOutcome to
    // hold either its value or its error.
    const Outcome<bool> registered = awaitOutcome([&agent]() -> QCoro::Task<bool> {
        co_await agent.registerAgent();
        co_return true;
    }());
    ASSERT_TRUE(registered.errorAs<ToolError>());
    EXPECT_EQ(registered.errorAs<ToolError>()->kind, ToolError::Case::missing);
    // Nothing was asked of systemctl, and no unit was written.
    EXPECT_TRUE(test.systemctlCalls().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(agent.servicePath()));

    AgentFixture noSystemctl;
    // Set after this fixture's own setting, which it replaces, to a path with no systemctl at it.
    TestHome::changeSettings([&](Settings& settings) { settings.systemctl = noSystemctl.home.path("no/systemctl"); });
    EXPECT_EQ(QCoro::waitFor(noSystemctl.agent().status()), Status::notFound);
}

// A unit the user masked waits for them to unmask it: turning the agent on
// leaves it so, without an error and without writing over the mask.
TEST(SystemdAutoUpdateAgent, AMaskedAgentStaysWaitingForApproval)
{
    AgentFixture test;
    test.systemctlSays("masked\n");
    QDir().mkpath(test.unitFolder);
    SystemdAutoUpdateAgent agent = test.agent();
    // A unit linked to /dev/null is how systemd marks it masked.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), agent.timerPath()));

    EXPECT_EQ(awaitError(agent.registerAgent()), nullptr);
    EXPECT_EQ(QCoro::waitFor(agent.status()), Status::requiresApproval);
    EXPECT_EQ(QFileInfo(agent.timerPath()).symLinkTarget(), QStringLiteral("/dev/null"));
    EXPECT_FALSE(QFileInfo::exists(agent.servicePath()));

    EXPECT_EQ(awaitError(agent.unregisterAgent()), nullptr);
    EXPECT_EQ(QFileInfo(agent.timerPath()).symLinkTarget(), QStringLiteral("/dev/null"));
    // Only the two queries reach systemctl: the masked timer is neither enabled nor disabled.
    EXPECT_EQ(test.systemctlCalls(), (QList<QStringList>{isEnabled, isEnabled}));
}

TEST(SystemdAutoUpdateAgent, UnregisteringDisablesTheTimerAndRemovesTheUnits)
{
    AgentFixture test;
    test.systemctlSays("disabled\n");
    SystemdAutoUpdateAgent agent = test.agent();
    ASSERT_EQ(awaitError(agent.registerAgent()), nullptr);

    ASSERT_EQ(awaitError(agent.unregisterAgent()), nullptr);
    // The timer is disabled and stopped, then a reload follows.
    EXPECT_EQ(test.systemctlCalls(), (QList<QStringList>{isEnabled, enable, disable, reload}));
    EXPECT_FALSE(QFileInfo::exists(agent.timerPath()));
    EXPECT_FALSE(QFileInfo::exists(agent.servicePath()));

    // Nothing left to switch off.
    ASSERT_EQ(awaitError(agent.unregisterAgent()), nullptr);
    // The second call asks systemctl nothing, not even is-enabled, since the count stays at four.
    EXPECT_EQ(test.systemctlCalls().size(), 4);
}

TEST(SystemdAutoUpdateAgent, ARefusalIsThrownAsTheSystemWordsIt)
{
    AgentFixture test;
    // is-enabled answers disabled, while every other call prints the bus failure and exits with 1.
    test.tools.add(QStringLiteral("systemctl"))
        .prints(QStringLiteral("--user is-enabled *"), "disabled\n", 1)
        .otherwise({"", "Failed to connect to bus: No medium found\n", 1});
    test.tools.write();
    SystemdAutoUpdateAgent agent = test.agent();

    const std::exception_ptr error = awaitError(agent.registerAgent());
    ASSERT_NE(error, nullptr);
    try {
        std::rethrow_exception(error);
    } catch (const ToolError& refusal) {
        EXPECT_EQ(refusal.kind, ToolError::Case::failed);
        // The message is the system's text without its trailing newline.
        EXPECT_EQ(refusal.userMessage(), QStringLiteral("Failed to connect to bus: No medium found"));
    }
}

// The job on its own: a log that grew large is kept once beside the new
// one, and without brew it says so.
TEST(SystemdAutoUpdateAgent, TheJobKeepsOneEarlierLogAndSaysWhenHomebrewIsMissing)
{
    TestHome home;
    const QString job = copyJob(home.path(QStringLiteral("bin")));
    const QString log = home.path(QStringLiteral("state/tolva/update.log"));
    // A 1100 KiB log counts as large: the job moves it whole to update.log.old and starts a new
    // one.
    const QByteArray large(1100 * 1024, 'x');
    home.writeFile(QStringLiteral("state/tolva/update.log"), large);

    // The only brew path given doesn't exist, so the job ends with 1.
    EXPECT_EQ(runWithInput({job, log, home.path(QStringLiteral("no/brew"))}), 1);

    EXPECT_EQ(readFile(log + QStringLiteral(".old")), large);
    const QString written = QString::fromUtf8(readFile(log));
    EXPECT_TRUE(written.startsWith(QStringLiteral("==> "))) << written.toStdString();
    EXPECT_TRUE(written.endsWith(QStringLiteral("\nHomebrew isn't installed.\n"))) << written.toStdString();
}

} // namespace
