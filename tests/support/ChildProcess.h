#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tolva::testing {

// Work done in a child process made by fork, for what a test must not do to
// its own process: lower its limits, or die. The child has only the calling
// thread, so the work must not wait on any other (no event loop, no thread
// pool). What the work returns comes back as text; a child that threw, or
// ended without returning, comes back as words saying so.
inline std::string inChildProcess(const std::function<std::string()>& work)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return std::string("no pipe: ") + std::strerror(errno);
    const pid_t child = ::fork();
    if (child < 0)
        return std::string("no fork: ") + std::strerror(errno);
    if (child == 0) {
        ::close(ends[0]);
        std::string result;
        try {
            result = work();
        } catch (const std::exception& error) {
            result = std::string("threw ") + error.what();
        } catch (...) {
            result = "threw";
        }
        for (std::size_t written = 0; written < result.size();) {
            const ssize_t count = ::write(ends[1], result.data() + written, result.size() - written);
            if (count <= 0)
                break;
            written += std::size_t(count);
        }
        // Nothing of the test process's own ending runs here.
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string result;
    char buffer[4096];
    while (true) {
        const ssize_t count = ::read(ends[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        result.append(buffer, std::size_t(count));
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return "the child ended on signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status))
            + ")";
    return result;
}

// VmSize, the bytes this process has mapped.
inline quint64 mappedBytes()
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return quint64(pages) * quint64(::sysconf(_SC_PAGESIZE));
}

// Limits this process's address space to what it has mapped and `more`,
// or to the most it may set where that is less: for a child only.
inline bool limitAddressSpace(quint64 more)
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    const quint64 wanted = mappedBytes() + more;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(wanted) : std::min(rlim_t(wanted), limit.rlim_max);
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

} // namespace tolva::testing
