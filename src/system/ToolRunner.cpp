#include "system/ToolRunner.h"

#include "model/Settings.h"
#include "model/Text.h"
#include "system/WorkerThread.h"

#include <QFile>

#include <atomic>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tolva::ToolRunner {
namespace {

constexpr qsizetype readSize = 64 * 1024;

// The process groups of the running children, readable from a signal
// handler: a terminal's Ctrl-C reaches only this process now that every
// child has a group of its own, so the handler passes it on.
namespace childGroups {

constexpr int slotCount = 256;
std::atomic<pid_t> runningGroups[slotCount];

void add(pid_t pid)
{
    for (std::atomic<pid_t>& slot : runningGroups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pid))
            return;
    }
}

void remove(pid_t pid)
{
    for (std::atomic<pid_t>& slot : runningGroups) {
        pid_t expected = pid;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

void forwardSignal(int number)
{
    for (const std::atomic<pid_t>& slot : runningGroups) {
        const pid_t pid = slot.load();
        if (pid > 0)
            ::kill(-pid, number);
    }
    // Then end as the signal would have ended this process.
    ::signal(number, SIG_DFL);
    ::raise(number);
}

} // namespace childGroups

// A file descriptor closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    Descriptor(Descriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

struct Pipe {
    Descriptor read;
    Descriptor write;
};

// Both ends close on exec, so that children started at the same time by other
// threads never hold a write end open (which would keep a reader waiting).
Pipe makePipe(int flags = 0)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | flags) != 0)
        throw std::system_error(errno, std::generic_category());
    return {Descriptor(fds[0]), Descriptor(fds[1])};
}

QString reasonText(int error)
{
    return qt_error_string(error);
}

// Starts `executable` with exactly the given arguments and environment;
// standard input is the null device and no other descriptor is inherited.
// Returns the process id, or throws std::system_error.
pid_t spawn(const QString& executable, const QStringList& arguments, const Environment& environment, int outputFd,
            int errorFd)
{
    const QByteArray path = QFile::encodeName(executable);
    std::vector<QByteArray> storage;
    storage.reserve(arguments.size() + environment.size() + 1);
    storage.push_back(path);
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    const size_t argumentCount = storage.size();
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        if (it.key().isEmpty() || it.key().contains(u'='))
            throw std::system_error(EINVAL, std::generic_category());
        storage.push_back(it.key().toUtf8() + '=' + it.value().toUtf8());
    }
    // A NUL inside a text would silently cut it short.
    for (const QByteArray& text : storage) {
        if (text.contains('\0'))
            throw std::system_error(EINVAL, std::generic_category());
    }

    std::vector<char*> argv;
    for (size_t i = 0; i < argumentCount; ++i)
        argv.push_back(const_cast<char*>(storage[i].constData()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (size_t i = argumentCount; i < storage.size(); ++i)
        envp.push_back(const_cast<char*>(storage[i].constData()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif

    // Children start with default signal handling and nothing blocked,
    // whatever this process has set up for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    // A group of its own, so that a stop reaches what the tool left running
    // in the background too, even once the tool itself has ended.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0)
        throw std::system_error(result, std::generic_category());
    childGroups::add(pid);
    return pid;
}

qint32 statusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return WTERMSIG(waitStatus);
    return waitStatus;
}

// Waits for the child to end and returns its status.
qint32 reap(pid_t pid)
{
    int waitStatus = 0;
    while (::waitpid(pid, &waitStatus, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    childGroups::remove(pid);
    return statusOf(waitStatus);
}

// Reads what is there, or nothing at the end; an error counts as the end.
bool readChunk(int fd, QByteArray& into)
{
    char chunk[readSize];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count > 0) {
            into.append(chunk, count);
            return true;
        }
        if (count < 0 && errno == EINTR)
            continue;
        return false;
    }
}

int pollRetrying(pollfd* fds, nfds_t count, int timeout)
{
    for (;;) {
        const int ready = ::poll(fds, count, timeout);
        if (ready >= 0 || errno != EINTR)
            return ready;
    }
}

// Shared between a stream's stop callback and its reading thread. A stop
// request leaves a byte in the wake pipe, so a request that comes before the
// launch is seen right after it, and one that comes later wakes the reader.
class RunningProcess {
public:
    RunningProcess()
        : m_wake(makePipe(O_NONBLOCK))
    {
    }

    // Runs on whatever thread requests the stop; never blocks.
    void cancel()
    {
        if (m_isCancelled.exchange(true))
            return;
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake.write.get(), &byte, 1);
    }

    int wakeFd() const { return m_wake.read.get(); }

    // On the reading thread: true once, for the first stop request seen.
    bool takeStopRequest()
    {
        char bytes[16];
        while (::read(m_wake.read.get(), bytes, sizeof bytes) > 0) {
        }
        if (!m_isCancelled.load() || m_handled)
            return false;
        m_handled = true;
        return true;
    }

private:
    Pipe m_wake;
    std::atomic<bool> m_isCancelled{false};
    bool m_handled = false; // reading thread only
};

class LineCollector {
public:
    void append(const QString& line)
    {
        std::lock_guard lock(m_lock);
        m_collected.append(line);
    }
    QStringList collected()
    {
        std::lock_guard lock(m_lock);
        return m_collected;
    }

private:
    std::mutex m_lock;
    QStringList m_collected;
};

QByteArray runSynchronously(const QString& executable, const QStringList& arguments, const Environment& environment)
{
    const QString command = ToolError::commandText(executable, arguments);
    Pipe output;
    Pipe error;
    pid_t pid = -1;
    try {
        output = makePipe();
        error = makePipe();
        pid = spawn(executable, arguments, environment, output.write.get(), error.write.get());
    } catch (const std::system_error& failure) {
        throw ToolError::launchFailed(command, reasonText(failure.code().value()));
    }
    output.write.reset();
    error.write.reset();

    // Both pipes are read at the same time, so a child that fills one of
    // them never blocks while the other is being waited on.
    QByteArray standardOutput;
    QByteArray standardError;
    bool outputOpen = true;
    bool errorOpen = true;
    while (outputOpen || errorOpen) {
        pollfd fds[2] = {{outputOpen ? output.read.get() : -1, POLLIN, 0},
                         {errorOpen ? error.read.get() : -1, POLLIN, 0}};
        if (pollRetrying(fds, 2, -1) < 0)
            break;
        if (outputOpen && fds[0].revents)
            outputOpen = readChunk(output.read.get(), standardOutput);
        if (errorOpen && fds[1].revents)
            errorOpen = readChunk(error.read.get(), standardError);
    }
    const qint32 status = reap(pid);
    if (status == 0)
        return standardOutput;
    throw ToolError::failed(command, status, text::trimmedWhitespace(QString::fromUtf8(standardError)));
}

// Ends the child's tree and then its process group, which also holds what
// the tree started in the background and no longer lists as its own. Only
// called before the child is reaped, so the group is still the child's.
void stopProcess(pid_t pid)
{
    terminateTree(pid);
    ::kill(-pid, SIGTERM);
}

// Whether the child has ended; it is left to be reaped.
bool hasExited(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Reads whatever is waiting in the pipe without waiting for more.
void readWaiting(int fd, QByteArray& into)
{
    for (;;) {
        pollfd ready = {fd, POLLIN, 0};
        if (pollRetrying(&ready, 1, 0) <= 0 || !readChunk(fd, into))
            return;
    }
}

// Waits for the child to end while still answering a stop request.
qint32 waitForExit(pid_t pid, RunningProcess& running)
{
    const Descriptor processFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    for (;;) {
        int waitStatus = 0;
        const pid_t done = ::waitpid(pid, &waitStatus, WNOHANG);
        if (done == pid) {
            childGroups::remove(pid);
            return statusOf(waitStatus);
        }
        if (done < 0 && errno != EINTR)
            return -1;
        pollfd fds[2] = {{running.wakeFd(), POLLIN, 0}, {processFd.get(), POLLIN, 0}};
        // Without a process descriptor (older kernels) the exit is polled.
        pollRetrying(fds, 2, processFd.isOpen() ? -1 : 50);
        if (fds[0].revents && running.takeStopRequest())
            stopProcess(pid);
    }
}

qint32 streamProcess(const QString& executable, const QStringList& arguments, const Environment& environment,
                     const LineHandler& onLine, RunningProcess& running)
{
    Pipe output;
    pid_t pid = -1;
    try {
        output = makePipe();
        pid = spawn(executable, arguments, environment, output.write.get(), output.write.get());
    } catch (const std::system_error& failure) {
        throw ToolError::launchFailed(ToolError::commandText(executable, arguments),
                                      reasonText(failure.code().value()));
    }
    output.write.reset();

    // A throwing callback must not leave the child unreaped: reading goes on
    // without it and the exception is rethrown at the end.
    std::exception_ptr callbackError;
    const LineHandler deliver = [&](const QString& line) {
        if (callbackError || !onLine)
            return;
        try {
            onLine(line);
        } catch (...) {
            callbackError = std::current_exception();
        }
    };

    // After a stop, a process that left the group may still hold the pipe
    // open: reading ends with the child then, not with the pipe.
    const Descriptor processFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    bool stopped = false;
    QByteArray buffer;
    for (bool open = true; open;) {
        pollfd fds[3] = {{output.read.get(), POLLIN, 0},
                         {running.wakeFd(), POLLIN, 0},
                         {stopped ? processFd.get() : -1, POLLIN, 0}};
        // Without a process descriptor (older kernels) the exit is polled.
        if (pollRetrying(fds, 3, stopped && !processFd.isOpen() ? 50 : -1) < 0)
            break;
        if (fds[1].revents && running.takeStopRequest()) {
            stopProcess(pid);
            stopped = true;
        }
        if (fds[0].revents) {
            open = readChunk(output.read.get(), buffer);
            emitLines(buffer, deliver);
        }
        if (open && stopped && hasExited(pid)) {
            readWaiting(output.read.get(), buffer);
            emitLines(buffer, deliver);
            open = false;
        }
    }
    if (!buffer.isEmpty()) {
        deliver(QString::fromUtf8(buffer));
        buffer.clear();
    }
    const qint32 status = waitForExit(pid, running);
    if (callbackError)
        std::rethrow_exception(callbackError);
    return status;
}

// The number of bytes of the line-break character (as the text rules know
// them) that starts at `index` of UTF-8 output; 0 when none starts there or
// its bytes have not all come yet.
qsizetype lineBreakLength(QByteArrayView utf8, qsizetype index)
{
    const auto lead = static_cast<unsigned char>(utf8.at(index));
    if (lead < 0x80)
        return text::isLineBreak(lead) ? 1 : 0;
    // Only two- and three-byte sequences encode line breaks.
    const qsizetype length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : 0;
    if (length == 0 || index + length > utf8.size())
        return 0;
    char32_t scalar = lead & (length == 2 ? 0x1F : 0x0F);
    for (qsizetype i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(utf8.at(index + i));
        if ((next & 0xC0) != 0x80)
            return 0;
        scalar = (scalar << 6) | (next & 0x3F);
    }
    return text::isLineBreak(scalar) ? length : 0;
}

} // namespace

void emitLines(QByteArray& buffer, const LineHandler& onLine)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < buffer.size();) {
        const qsizetype length = lineBreakLength(buffer, i);
        if (length == 0) {
            ++i;
            continue;
        }
        const QString line = QString::fromUtf8(buffer.constData() + start, i - start);
        i += length;
        start = i;
        if (!line.isEmpty())
            onLine(line);
    }
    buffer.remove(0, start);
}

QList<qint32> childProcesses(qint32 pid)
{
    QByteArray output;
    try {
        Pipe pipe = makePipe();
        const Descriptor nullDevice(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        if (!nullDevice.isOpen())
            return {};
        const pid_t pgrep = spawn(Settings::current().pgrep, {QStringLiteral("-P"), QString::number(pid)}, {},
                                  pipe.write.get(), nullDevice.get());
        pipe.write.reset();
        while (readChunk(pipe.read.get(), output)) {
        }
        reap(pgrep);
    } catch (const std::system_error&) {
        return {};
    }

    QList<qint32> children;
    for (const QString& piece : text::splitLines(QString::fromUtf8(output))) {
        const std::optional<qint64> value = text::parseInteger(piece);
        if (value && *value >= std::numeric_limits<qint32>::min() && *value <= std::numeric_limits<qint32>::max())
            children.append(static_cast<qint32>(*value));
    }
    return children;
}

namespace {

// Lists the tree deepest first. With `freeze`, each process is stopped before
// its children are listed: a shell waiting on a child would otherwise go on
// the moment that child ends (and report success), and a running process
// could start another that no list holds.
void listTree(qint32 pid, bool freeze, QList<qint32>& deepestFirst)
{
    if (freeze)
        ::kill(pid, SIGSTOP);
    for (const qint32 child : childProcesses(pid)) {
        if (child != pid)
            listTree(child, freeze, deepestFirst);
    }
    deepestFirst.append(pid);
}

} // namespace

void terminateTree(qint32 pid, const std::function<void(qint32 pid)>& signal)
{
    // Never signal "every process" or a process group by accident.
    if (pid <= 0)
        return;
    const bool freeze = !signal;
    QList<qint32> deepestFirst;
    listTree(pid, freeze, deepestFirst);
    for (const qint32 process : deepestFirst) {
        if (signal)
            signal(process);
        else
            ::kill(process, SIGTERM);
    }
    // The stopped processes take their SIGTERM as they go on.
    if (freeze) {
        for (const qint32 process : deepestFirst)
            ::kill(process, SIGCONT);
    }
}

void forwardTerminalSignals()
{
    struct sigaction action {};
    action.sa_handler = childGroups::forwardSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        ::sigaction(number, &action, nullptr);
}

QCoro::Task<QByteArray> run(QString executable, QStringList arguments, Environment environment)
{
    // (A capturing lambda must not be a temporary of a co_await expression:
    // GCC 12 then copies its captures wrongly.)
    QCoro::Task<QByteArray> work;
    try {
        work = worker::onOwnThread(
            [executable, arguments, environment] { return runSynchronously(executable, arguments, environment); });
    } catch (const std::system_error& failure) {
        throw ToolError::launchFailed(ToolError::commandText(executable, arguments),
                                      reasonText(failure.code().value()));
    }
    co_return co_await std::move(work);
}

QCoro::Task<qint32> stream(QString executable, QStringList arguments, Environment environment, LineHandler onLine,
                           std::stop_token stop)
{
    std::shared_ptr<RunningProcess> running;
    try {
        running = std::make_shared<RunningProcess>();
    } catch (const std::system_error& failure) {
        throw ToolError::launchFailed(ToolError::commandText(executable, arguments),
                                      reasonText(failure.code().value()));
    }
    // If the stop was requested already, the callback runs here and then.
    std::stop_callback onStop(stop, [running] { running->cancel(); });
    QCoro::Task<qint32> work;
    try {
        work = worker::onOwnThread([executable, arguments, environment, onLine, running] {
            return streamProcess(executable, arguments, environment, onLine, *running);
        });
    } catch (const std::system_error& failure) {
        throw ToolError::launchFailed(ToolError::commandText(executable, arguments),
                                      reasonText(failure.code().value()));
    }
    co_return co_await std::move(work);
}

QCoro::Task<QStringList> lines(QString executable, QStringList arguments, std::stop_token stop)
{
    auto collector = std::make_shared<LineCollector>();
    LineHandler append = [collector](const QString& line) { collector->append(line); };
    co_await stream(std::move(executable), std::move(arguments), {}, std::move(append), std::move(stop));
    co_return collector->collected();
}

} // namespace tolva::ToolRunner
