/*
 * Exercises ToolRunner's ways of running a child process and the ToolError values it reports.
 * emitLines is tested alone on byte buffers. stream runs shell scripts written into a TestHome,
 * passes each output line to a handler and returns the exit status; a std::stop_token can stop it.
 * terminateTree and childProcesses are driven through the pgrep path held in Settings. run returns
 * standard output and raises a failed ToolError on a non-zero exit, and lines runs a tool with an
 * empty environment.
 */
#include "system/ToolRunner.h"

#include "model/Error.h"

#include "AwaitOutcome.h"
#include "ChildScripts.h"
#include "TestHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <signal.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Children get only the environment passed in, so scripts that call head, tr or setsid by bare
// name need this PATH.
const ToolRunner::Environment searchPath{{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")}};

// Everything a stream delivered, with the thread it was delivered on.
struct Received {
    // The handler is called off the awaiting thread, so every access to lines and threads goes
    // through this mutex.
    std::mutex lock;
    QStringList lines;
    QList<QThread*> threads;

    // The returned handler captures this, so the Received must outlive the stream it is handed to.
    ToolRunner::LineHandler handler()
    {
        return [this](const QString& line) {
            std::lock_guard guard(lock);
            lines.append(line);
            threads.append(QThread::currentThread());
        };
    }
    bool contains(const QString& line)
    {
        std::lock_guard guard(lock);
        return lines.contains(line);
    }
};

} // namespace

TEST(ToolRunnerLines, SplitsAtCarriageReturnsAndLineFeedsAsBytes)
{
    struct Case {
        const char* name;
        QByteArray input;
        QStringList lines; // delivered while the buffer is fed
        QByteArray rest;   // left for the next read
    };
    // emitLines works on raw bytes and removes from the buffer each complete line it passes on,
    // keeping only what may still grow into a line. Trace for "one\ntw": the break after "one"
    // delivers "one", and "tw" stays as the rest. A 0xFF byte is never valid UTF-8, so it becomes
    // U+FFFD. A lone lead byte at the end is kept undecoded. "a\xe2\x80" could still become U+2028
    // or U+2029, so nothing is delivered yet. The last case shares lead bytes with U+0085 and
    // U+2028, but its characters do not end a line.
    const QList<Case> cases = {
        {"crlf is one break", "a\r\nb\n", {"a", "b"}, ""},
        {"lone carriage returns end lines", "10%\r20%\r", {"10%", "20%"}, ""},
        {"empty lines are dropped", "\n\n\nx", {}, "x"},
        {"no terminator waits for more", "partial", {}, "partial"},
        {"the tail after the last break stays", "one\ntw", {"one"}, "tw"},
        {"invalid bytes become the replacement character", "a\xff" "b\n", {QStringLiteral("a\uFFFDb")}, ""},
        {"a character split off stays whole", "\xc3\xa9\n\xc3", {QStringLiteral("\u00e9")}, "\xc3"},
        {"spaces are kept", "  indented \n", {"  indented "}, ""},
        {"next line, line and paragraph separators end lines", "a\xc2\x85" "b\xe2\x80\xa8" "c\xe2\x80\xa9" "d",
         {"a", "b", "c"}, "d"},
        {"vertical tab and form feed end lines", "a\vb\fc\n", {"a", "b", "c"}, ""},
        {"a separator split off waits for its last byte", "a\xe2\x80", {}, "a\xe2\x80"},
        {"other characters of those leading bytes stay", "\xc2\xa9\xe2\x80\x94\n",
         {QStringLiteral("\u00a9\u2014")}, ""},
    };
    for (const Case& c : cases) {
        QByteArray buffer = c.input;
        QStringList lines;
        // The handler sees lines during the call, and what is left in buffer is checked
        // afterwards.
        ToolRunner::emitLines(buffer, [&](const QString& line) { lines.append(line); });
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(buffer, c.rest) << c.name;
    }
}

TEST(ToolRunnerStream, DeliversLinesAsTheChildWritesThem)
{
    TestHome home;
    struct Case {
        const char* name;
        QString script;
        QStringList lines;
    };
    // The same rules as emitLines, but through a real pipe where writes can arrive in separate
    // reads. printf needs %% for a literal percent sign. The unfinished tail "two" is delivered
    // once the child ends. The sleep splits é across two reads, so the kept lead byte must join
    // the next one. Standard error reaches the same handler, in the order the child wrote it.
    const QList<Case> cases = {
        {"crlf and lone cr", "printf 'a\\r\\nb\\n10%%\\r20%%\\r'", {"a", "b", "10%", "20%"}},
        {"last line without a break", "printf 'one\\ntwo'", {"one", "two"}},
        {"only the last of many breaks", "printf '\\n\\n\\nx'", {"x"}},
        {"a character split across two writes",
         "printf '\\303'; sleep 0.3; printf '\\251t\\n'",
         {QStringLiteral("\u00e9t")}},
        {"invalid bytes", "printf 'a\\377b\\n'", {QStringLiteral("a\uFFFDb")}},
        {"standard error among the lines", "echo one; echo two >&2; echo three", {"one", "two", "three"}},
    };
    for (const Case& c : cases) {
        const QString script = writeScript(home.path(QStringLiteral("child")), c.script);
        Received received;
        // Runs with no arguments and only PATH in the environment.
        const auto outcome = awaitOutcome(ToolRunner::stream(script, {}, searchPath, received.handler()));
        ASSERT_FALSE(outcome.error) << c.name;
        EXPECT_EQ(*outcome.value, 0) << c.name;
        EXPECT_EQ(received.lines, c.lines) << c.name;
    }
}

// stream reports a non-zero exit as a value, unlike run, which raises a ToolError for it.
TEST(ToolRunnerStream, ReturnsTheExitStatusWithoutThrowing)
{
    TestHome home;
    const QString script = writeScript(home.path(QStringLiteral("child")), QStringLiteral("echo bad >&2; exit 7"));
    Received received;
    const auto outcome = awaitOutcome(ToolRunner::stream(script, {}, {}, received.handler()));
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(*outcome.value, 7);
    EXPECT_EQ(received.lines, QStringList{"bad"});
}

TEST(ToolRunnerStream, CallsBackOffTheAwaitingThreadAndResumesOnIt)
{
    TestHome home;
    const QString script = writeScript(home.path(QStringLiteral("child")), QStringLiteral("echo a; echo b"));
    Received received;
    QThread* resumedOn = nullptr;
    // The coroutine records which thread it resumes on after the child ends.
    auto body = [&]() -> QCoro::Task<qint32> {
        const qint32 status = co_await ToolRunner::stream(script, {}, {}, received.handler());
        resumedOn = QThread::currentThread();
        co_return status;
    };
    EXPECT_EQ(QCoro::waitFor(body()), 0);
    // The awaiting code resumes on the main thread, while the handler ran on another thread.
    EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
    // There is one thread entry per delivered line, a and b.
    ASSERT_EQ(received.threads.size(), 2);
    EXPECT_NE(received.threads.first(), QCoreApplication::instance()->thread());
}

TEST(ToolRunnerStream, LaunchFailureThrowsAndCallsNothing)
{
    TestHome home;
    const QString plainFile = home.writeFile(QStringLiteral("not-executable"), "echo hi\n");
    // Two launch failures: a path that does not exist, and a file without execute permission.
    for (const QString& path : {home.path(QStringLiteral("missing-tool")), plainFile}) {
        Received received;
        const auto outcome = awaitOutcome(
            ToolRunner::stream(path, {QStringLiteral("a"), QStringLiteral("b")}, {}, received.handler()));
        const auto error = outcome.errorAs<ToolError>();
        ASSERT_TRUE(error) << qPrintable(path);
        EXPECT_EQ(error->kind, ToolError::Case::launchFailed);
        // The command text keeps only the file name, followed by the arguments joined by spaces.
        EXPECT_EQ(error->command, QFileInfo(path).fileName() + QStringLiteral(" a b"));
        EXPECT_FALSE(error->reason.isEmpty());
        // The handler is never called when the launch fails.
        EXPECT_TRUE(received.lines.isEmpty());
    }
}

TEST(ToolRunnerStream, StopTerminatesTheWholeTree)
{
    TestHome home;
    const QString folder = home.path(QString());
    // Three scripts are chained: top starts middle, middle starts leaf, and leaf starts a sleep.
    // Each writes its PID to a file so the test can check all four. Top loops on wait forever, so
    // only a signal ends it.
    const QString leaf = writeScript(folder + QStringLiteral("/leaf"),
                                     QStringLiteral("echo $$ > '%1/leaf.pid'\n/bin/sleep 1000 &\n"
                                                    "echo $! > '%1/sleep.pid'\necho ready\nwait")
                                         .arg(folder));
    const QString middle = writeScript(folder + QStringLiteral("/middle"),
                                       QStringLiteral("echo $$ > '%1/middle.pid'\n'%2' &\nwait").arg(folder, leaf));
    const QString top = writeScript(folder + QStringLiteral("/top"),
                                    QStringLiteral("echo $$ > '%1/top.pid'\n'%2' &\nwhile :; do wait; done").arg(folder, middle));

    Received received;
    std::stop_source stop;
    QElapsedTimer timer;
    timer.start();
    QCoro::Task<qint32> task = ToolRunner::stream(top, {}, {}, received.handler(), stop.get_token());
    // Leaf prints "ready" after writing sleep.pid, and the other PID files were written earlier,
    // so all four exist once it arrives.
    ASSERT_TRUE(waitUntil([&] { return received.contains(QStringLiteral("ready")); }));
    const QList<qint64> pids = {readPid(folder + QStringLiteral("/top.pid")),
                                readPid(folder + QStringLiteral("/middle.pid")),
                                readPid(folder + QStringLiteral("/leaf.pid")),
                                readPid(folder + QStringLiteral("/sleep.pid"))};
    for (const qint64 pid : pids)
        ASSERT_TRUE(isRunning(pid)) << pid;

    // Requesting stop while the tree runs must signal every process in it.
    stop.request_stop();
    const qint32 status = QCoro::waitFor(task);
    // The status is the number of the signal that ended the top script.
    EXPECT_EQ(status, SIGTERM); // the top script ended by the signal
    // This limit is far below the 1000 seconds the sleep would otherwise last.
    EXPECT_LT(timer.elapsed(), 60000);
    // A process may take a moment to exit after the signal, so each one is polled for up to 5000
    // ms.
    for (const qint64 pid : pids)
        EXPECT_TRUE(waitUntil([&] { return !isRunning(pid); }, 5000)) << "still running: " << pid;
}

// A tool that ends at once but leaves a process holding its output: Stop
// Now must not wait for that process to let go of the pipe.
TEST(ToolRunnerStream, StopEndsWhatTheToolLeftRunningInTheBackground)
{
    const struct {
        const char* what;
        const char* start; // how the background process is started
        // True when setsid moves the background process out of the tool's group; then the test
        // does not expect the stop to end it and kills it itself.
        bool leavesTheGroup;
    } rows[] = {
        {"in the tool's group", "/bin/sleep 30", false},
        {"in a session of its own", "/usr/bin/setsid /bin/sleep 30", true},
    };
    for (const auto& row : rows) {
        TestHome home;
        const QString folder = home.path(QString());
        const QString script = writeScript(
            folder + QStringLiteral("/brew"),
            QStringLiteral("echo $$ > '%2/tool.pid'\n%1 &\necho $! > '%2/background.pid'\necho started\nexit 0")
                .arg(row.start, folder));
        Received received;
        std::stop_source stop;
        QElapsedTimer timer;
        timer.start();
        QCoro::Task<qint32> task = ToolRunner::stream(script, {}, searchPath, received.handler(), stop.get_token());
        ASSERT_TRUE(waitUntil([&] { return received.contains(QStringLiteral("started")); })) << row.what;
        const qint64 background = readPid(folder + QStringLiteral("/background.pid"));
        ASSERT_TRUE(isRunning(background)) << row.what;
        // The tool itself has ended (it waits unreaped) before the stop.
        const qint64 tool = readPid(folder + QStringLiteral("/tool.pid"));
        // Waits for the tool to exit, so the stop only meets the background process.
        ASSERT_TRUE(waitUntil([&] { return !isRunning(tool); })) << row.what;

        stop.request_stop();
        // The status is the tool's own exit 0, not a signal, because the tool ended before the
        // stop.
        EXPECT_EQ(QCoro::waitFor(task), 0) << row.what;
        // The stop must not wait out the 30-second sleep that still holds the pipe.
        EXPECT_LT(timer.elapsed(), 20000) << row.what;
        if (row.leavesTheGroup)
            ::kill(static_cast<pid_t>(background), SIGKILL);
        else
            EXPECT_TRUE(waitUntil([&] { return !isRunning(background); }, 5000)) << row.what;
    }
}

TEST(ToolRunnerStream, StopBeforeLaunchTerminatesRightAfterIt)
{
    TestHome home;
    // exec: the process stays the one that was launched, whenever the
    // signal comes.
    const QString script = writeScript(home.path(QStringLiteral("child")), QStringLiteral("exec /bin/sleep 30"));
    std::stop_source stop;
    // Stop is already requested before stream launches anything.
    stop.request_stop();
    QElapsedTimer timer;
    timer.start();
    // A default-constructed handler is allowed when no lines are wanted.
    const auto outcome = awaitOutcome(ToolRunner::stream(script, {}, {}, {}, stop.get_token()));
    ASSERT_FALSE(outcome.error);
    // The launched process still ends by SIGTERM, which shows as the status.
    EXPECT_EQ(*outcome.value, SIGTERM);
    EXPECT_LT(timer.elapsed(), 20000);
}

TEST(ToolRunnerStream, StopAfterTheEndDoesNothing)
{
    TestHome home;
    const QString script = writeScript(home.path(QStringLiteral("child")), QStringLiteral("echo fine"));
    std::stop_source stop;
    Received received;
    const auto outcome = awaitOutcome(ToolRunner::stream(script, {}, {}, received.handler(), stop.get_token()));
    // The stop comes after the outcome is in hand and must change nothing.
    stop.request_stop();
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(*outcome.value, 0);
    EXPECT_EQ(received.lines, QStringList{"fine"});
}

TEST(ToolRunnerTree, SignalsTheDeepestProcessesFirst)
{
    TestHome home;
    const QString folder = home.path(QString());
    // top has two children; the first has a child of its own.
    const QString grandchild = writeScript(folder + QStringLiteral("/grandchild"),
                                           QStringLiteral("echo $$ > '%1/grandchild.pid'\nexec /bin/sleep 1000").arg(folder));
    const QString first = writeScript(folder + QStringLiteral("/first"),
                                      QStringLiteral("echo $$ > '%1/first.pid'\n'%2' &\nwait").arg(folder, grandchild));
    const QString second = writeScript(folder + QStringLiteral("/second"),
                                       QStringLiteral("echo $$ > '%1/second.pid'\nexec /bin/sleep 1000").arg(folder));
    // Top waits until first.pid has content before starting second. This fixes the launch order of
    // the two children, and the expected signal order follows it.
    const QString top = writeScript(folder + QStringLiteral("/top"),
                                    QStringLiteral("echo $$ > '%3/top.pid'\n'%1' &\nwhile [ ! -s '%3/first.pid' ]; do /bin/sleep 0.05; done\n"
                                                   "'%2' &\necho ready\nwhile :; do wait; done")
                                        .arg(first, second, folder));

    Received received;
    std::stop_source never;
    QCoro::Task<qint32> task = ToolRunner::stream(top, {}, {}, received.handler(), never.get_token());
    // Polls until every PID file the test reads has been written.
    ASSERT_TRUE(waitUntil([&] {
        return received.contains(QStringLiteral("ready")) && !readFile(folder + QStringLiteral("/grandchild.pid")).isEmpty()
            && !readFile(folder + QStringLiteral("/second.pid")).isEmpty();
    }));
    const qint64 firstPid = readPid(folder + QStringLiteral("/first.pid"));
    const qint64 grandchildPid = readPid(folder + QStringLiteral("/grandchild.pid"));
    const qint64 secondPid = readPid(folder + QStringLiteral("/second.pid"));
    // childProcesses returns direct children only. first's one child is grandchild, whose script
    // replaced itself with sleep through exec.
    const QList<qint32> children = ToolRunner::childProcesses(static_cast<qint32>(firstPid));
    EXPECT_EQ(children, QList<qint32>{static_cast<qint32>(grandchildPid)});

    const qint32 parent = static_cast<qint32>(readPid(folder + QStringLiteral("/top.pid")));
    QList<qint32> order;
    // The callback records the order, and it also sends SIGTERM so the tree really ends.
    ToolRunner::terminateTree(parent, [&](qint32 pid) {
        order.append(pid);
        ::kill(pid, SIGTERM);
    });
    // Depth first: each child's descendants are signalled before the child, and the parent comes
    // last. Trace: grandchild, then its parent first, then second, then top.
    EXPECT_EQ(order, (QList<qint32>{static_cast<qint32>(grandchildPid), static_cast<qint32>(firstPid),
                                    static_cast<qint32>(secondPid), parent}));
    // SIGTERM to top ends stream with that signal's number.
    EXPECT_EQ(QCoro::waitFor(task), SIGTERM);
}

TEST(ToolRunnerTree, WithoutPgrepOnlyTheProcessItselfIsSignalled)
{
    TestHome home;
    // pgrep points to a file that does not exist, so the child lookup cannot run.
    TestHome::changeSettings([&](Settings& settings) { settings.pgrep = home.path(QStringLiteral("no-pgrep")); });
    QList<qint32> order;
    // 123456 need not be a live process; without pgrep it is passed on unchecked as the only PID.
    ToolRunner::terminateTree(123456, [&](qint32 pid) { order.append(pid); });
    EXPECT_EQ(order, QList<qint32>{123456});
    EXPECT_TRUE(ToolRunner::childProcesses(1).isEmpty());
}

TEST(ToolRunnerTree, ReadsOnlyWholeNumbersFromPgrep)
{
    TestHome home;
    // The fake pgrep prints a mix of valid and malformed lines.
    const QString pgrep = writeScript(home.path(QStringLiteral("pgrep")),
                                      QStringLiteral("printf '12\\n+13\\n\\n-14\\nabc\\n 15\\n99999999999\\n16\\r\\n'"));
    TestHome::changeSettings([&](Settings& settings) { settings.pgrep = pgrep; });
    // Trace: 12, +13 and -14 parse as whole numbers, and 16 survives its trailing carriage return.
    // The blank line, abc, " 15" with its leading space, and 99999999999, which is beyond qint32,
    // are dropped.
    EXPECT_EQ(ToolRunner::childProcesses(1), (QList<qint32>{12, 13, -14, 16}));
}

TEST(ToolRunnerRun, ReturnsStandardOutputOnSuccess)
{
    TestHome home;
    const QString script = writeScript(home.path(QStringLiteral("child")),
                                       QStringLiteral("printf 'out\\n'; printf 'noise\\n' >&2"));
    const auto outcome = awaitOutcome(ToolRunner::run(script, {}, {}));
    ASSERT_FALSE(outcome.error);
    // Standard error is read but not returned.
    EXPECT_EQ(*outcome.value, QByteArray("out\n"));
}

TEST(ToolRunnerRun, NonZeroExitThrowsFailedWithTrimmedStandardError)
{
    TestHome home;
    struct Case {
        const char* name;
        QString script;
        qint32 status;
        QString stderrText;
        QString userText;
    };
    // The "ignored" standard output shows that a failure reports only standard error. The spaces
    // and newline around oops are trimmed. When standard error is empty or only white space, the
    // message falls back to the command text plus "failed".
    const QList<Case> cases = {
        {"stderr text", "printf 'ignored'; printf '  oops \\n' >&2; exit 2", 2, "oops", "oops"},
        {"nothing on stderr", "exit 1", 1, "", "child --flag value failed"},
        {"only white space on stderr", "printf ' \\n\\t\\n' >&2; exit 4", 4, "", "child --flag value failed"},
    };
    for (const Case& c : cases) {
        const QString script = writeScript(home.path(QStringLiteral("child")), c.script);
        const auto outcome = awaitOutcome(
            ToolRunner::run(script, {QStringLiteral("--flag"), QStringLiteral("value")}, {}));
        const auto error = outcome.errorAs<ToolError>();
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->kind, ToolError::Case::failed) << c.name;
        EXPECT_EQ(error->status, c.status) << c.name;
        EXPECT_EQ(error->command, QStringLiteral("child --flag value")) << c.name;
        EXPECT_EQ(error->stderrText, c.stderrText) << c.name;
        EXPECT_EQ(userMessage(*error), c.userText) << c.name;
    }
}

TEST(ToolRunnerRun, MissingExecutableThrowsLaunchFailed)
{
    TestHome home;
    // The folder under the home does not exist, so the launch fails before any process runs.
    const QString path = home.path(QStringLiteral("nowhere/brew"));
    const auto outcome = awaitOutcome(ToolRunner::run(path, {QStringLiteral("info")}, {}));
    const auto error = outcome.errorAs<ToolError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, ToolError::Case::launchFailed);
    EXPECT_EQ(error->command, QStringLiteral("brew info"));
    // The message is the command text, a colon, then a reason whose wording comes from the
    // platform.
    EXPECT_TRUE(userMessage(*error).startsWith(QStringLiteral("brew info: "))) << qPrintable(userMessage(*error));
}

TEST(ToolRunnerRun, ChildGetsExactlyTheGivenEnvironmentAndNoInput)
{
    TestHome home;
    // Set in this process's environment to show that the child does not inherit it.
    qputenv("TOLVA_TEST_LEAK", "visible");
    const auto environment = awaitOutcome(ToolRunner::run(
        QStringLiteral("/usr/bin/env"), {},
        {{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("B"), QStringLiteral("x y=z")}}));
    // Removed right after the run so it does not reach later tests.
    qunsetenv("TOLVA_TEST_LEAK");
    ASSERT_FALSE(environment.error);
    // The value with a space and an equals sign passes through whole, and nothing else is in the
    // environment.
    EXPECT_EQ(*environment.value, QByteArray("A=1\nB=x y=z\n"));

    // Standard input is the null device: cat ends at once.
    const auto input = awaitOutcome(ToolRunner::run(QStringLiteral("/bin/cat"), {}, {}));
    ASSERT_FALSE(input.error);
    EXPECT_TRUE(input.value->isEmpty());
}

TEST(ToolRunnerRun, ReadsLargeOutputOnBothPipesWithoutStalling)
{
    TestHome home;
    // 300000 bytes go to standard error before any standard output. Unless both pipes are drained
    // as they fill, the child would block on a full pipe and never finish.
    const QString script = writeScript(
        home.path(QStringLiteral("child")),
        QStringLiteral("head -c 300000 /dev/zero | tr '\\0' e >&2\nhead -c 500000 /dev/zero | tr '\\0' o"));
    const auto outcome = awaitOutcome(ToolRunner::run(script, {}, searchPath));
    ASSERT_FALSE(outcome.error);
    // Only standard output comes back: all 500000 'o' bytes and none of the 'e' bytes.
    EXPECT_EQ(outcome.value->size(), 500000);
    EXPECT_EQ(outcome.value->count('o'), 500000);
}

TEST(ToolRunnerRun, RefusesTextsWithNulCharacters)
{
    // A NUL inside an argument cannot be carried in a C argument string, so the call fails as a
    // launch failure.
    const auto outcome = awaitOutcome(ToolRunner::run(QStringLiteral("/bin/echo"), {QString::fromUtf8("a\0b", 3)}, {}));
    const auto error = outcome.errorAs<ToolError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, ToolError::Case::launchFailed);
}

TEST(ToolRunnerLinesCall, GivesTheChildAnEmptyEnvironment)
{
    TestHome home;
    // env prints nothing when its environment is empty.
    const auto outcome = awaitOutcome(ToolRunner::lines(QStringLiteral("/usr/bin/env"), {}));
    ASSERT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.value->isEmpty()) << qPrintable(outcome.value->join(u','));

    // HOME is printed empty to standard output and the PATH check goes to standard error; exit 3
    // does not make lines fail.
    const QString script = writeScript(home.path(QStringLiteral("child")),
                                       QStringLiteral("echo \"home=$HOME\"; echo path=${PATH:-none} >&2; exit 3"));
    const auto lines = awaitOutcome(ToolRunner::lines(script, {}));
    ASSERT_FALSE(lines.error);
    EXPECT_EQ(lines.value->first(), QStringLiteral("home="));
    // Two lines come back because standard error is collected along with standard output.
    EXPECT_EQ(lines.value->size(), 2);
}

TEST(ToolErrorMessage, WordsEachCase)
{
    EXPECT_EQ(userMessage(ToolError::missing(QStringLiteral("mas"))), QStringLiteral("mas is not installed"));
    EXPECT_EQ(userMessage(ToolError::launchFailed(QStringLiteral("brew info"), QStringLiteral("No such file"))),
              QStringLiteral("brew info: No such file"));
    EXPECT_EQ(userMessage(ToolError::failed(QStringLiteral("brew info"), 1, QStringLiteral("Error: nope"))),
              QStringLiteral("Error: nope"));
    EXPECT_EQ(userMessage(ToolError::failed(QStringLiteral("brew info"), 1, QString())),
              QStringLiteral("brew info failed"));
    // commandText keeps only the executable's file name.
    EXPECT_EQ(ToolError::commandText(QStringLiteral("/opt/homebrew/bin/brew"),
                                     {QStringLiteral("install"), QStringLiteral("--cask"), QStringLiteral("firefox")}),
              QStringLiteral("brew install --cask firefox"));
    EXPECT_EQ(ToolError::missing(QStringLiteral("mas")), ToolError::missing(QStringLiteral("mas")));
    // Failed errors that differ only in status are unequal.
    EXPECT_FALSE(ToolError::failed(QStringLiteral("a"), 1, {}) == ToolError::failed(QStringLiteral("a"), 2, {}));
}
