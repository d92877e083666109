/*
 * Measures this process's room under its soft RLIMIT_AS from the limit and the page count in
 * /proc/self/statm, and judges whether a malloc request fits with a thread heap's overhead.
 * shareHeapsUnderLimit reads the same limit and, only when one is set, caps malloc at one arena.
 */
#include "platform/AddressSpace.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tolva::platform {
namespace {

// The first number of /proc/self/statm: the pages mapped, VmSize. Read
// into the stack, as the reason to ask is that memory may be short.
std::optional<quint64> mappedPages()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[128];
    ssize_t count;
    do
        count = ::read(fd, text, sizeof text - 1);
    while (count < 0 && errno == EINTR);
    ::close(fd);
    if (count <= 0)
        return std::nullopt;
    // count is at most 127, so the terminator stays inside the buffer and strtoull stops there.
    text[count] = '\0';
    char* end = nullptr;
    const unsigned long long pages = std::strtoull(text, &end, 10);
    if (end == text)
        return std::nullopt;
    return quint64(pages);
}

} // namespace

std::optional<AddressSpace> AddressSpace::ofThisProcess()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    const std::optional<quint64> pages = mappedPages();
    if (!pages)
        return std::nullopt;
    const quint64 pageSize = quint64(::sysconf(_SC_PAGESIZE));
    return AddressSpace{quint64(limit.rlim_cur), *pages * pageSize};
}

bool AddressSpace::hasRoomFor(quint64 bytes) const
{
    const quint64 room = left();
    if (bytes > room)
        return false;
    // Above 1 MiB (128 MiB / 128) the overhead is the whole heap opening, otherwise 128 times the
    // request: 4 KiB needs 512 KiB more.
    const quint64 overhead = bytes > heapOpening / pagePerAllocation ? heapOpening : bytes * pagePerAllocation;
    // bytes <= room was checked above, so this subtraction can't wrap.
    return overhead <= room - bytes;
}

void AddressSpace::shareHeapsUnderLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        ::mallopt(M_ARENA_MAX, 1);
}

} // namespace tolva::platform
