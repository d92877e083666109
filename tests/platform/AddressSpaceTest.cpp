#include "platform/AddressSpace.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <sys/mman.h>
#include <sys/resource.h>

using namespace tolva::platform;
using namespace tolva::testing;

namespace {

constexpr quint64 kib = quint64(1) << 10;
constexpr quint64 mib = quint64(1) << 20;
constexpr quint64 gib = quint64(1) << 30;

// Whether the kernel lets this process map `bytes` more, reserving nothing.
bool canMap(quint64 bytes)
{
    void* mapping = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED)
        return false;
    ::munmap(mapping, bytes);
    return true;
}

} // namespace

// A request needs malloc's own overhead beyond itself: a page for each
// allocation at worst for a small one, a new heap's mapping of 128 MiB for
// a large one. Nothing fits past the limit, however it was reached.
TEST(AddressSpace, RoomIsWhatIsLeftLessMallocsOverhead)
{
    struct Case {
        const char* name;
        quint64 limit;
        quint64 mapped;
        quint64 need;
        bool fits;
    };
    const quint64 most = std::numeric_limits<quint64>::max();
    const Case cases[] = {
        {"a small read, plenty left", 4 * gib, gib, 64 * kib, true},
        {"a small read and its pages, exactly", gib + 129 * 64 * kib, gib, 64 * kib, true},
        {"a small read and its pages, a byte short", gib + 129 * 64 * kib - 1, gib, 64 * kib, false},
        {"a read of 1 MiB takes pages up to a heap's opening", gib + 129 * mib, gib, mib, true},
        {"the same, a byte short", gib + 129 * mib - 1, gib, mib, false},
        {"a large read and a heap's opening, exactly", gib + 328 * mib, gib, 200 * mib, true},
        {"a large read and a heap's opening, a byte short", gib + 328 * mib - 1, gib, 200 * mib, false},
        {"a large read with only itself left", gib + 200 * mib, gib, 200 * mib, false},
        {"more mapped than the limit, as after lowering it", gib, gib + mib, 1, false},
        {"everything mapped", gib, gib, 1, false},
        {"the whole of 64 bits", most, 0, 64 * gib, true},
        {"a need beyond anything", most, 0, most, false},
        {"a need just below the limit", most, 0, most - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((AddressSpace{c.limit, c.mapped}.hasRoomFor(c.need)), c.fits);
    }
}

// Measured in a child under a limit of its own: the soft limit, and what is
// left is exactly what the kernel still lets it map.
TEST(AddressSpace, WhatIsLeftIsWhatTheKernelStillMaps)
{
    const std::string outcome = inChildProcess([] {
        if (!limitAddressSpace(64 * mib))
            return std::string("no limit set");
        struct rlimit limit {};
        ::getrlimit(RLIMIT_AS, &limit);
        const std::optional<AddressSpace> space = AddressSpace::ofThisProcess();
        if (!space)
            return std::string("no address space told");
        if (space->limit != quint64(limit.rlim_cur))
            return "limit " + std::to_string(space->limit) + " for " + std::to_string(limit.rlim_cur);
        const quint64 left = space->left();
        if (left < 32 * mib || left > 64 * mib)
            return "left " + std::to_string(left);
        if (!canMap(left))
            return std::string("what is left can't be mapped");
        if (canMap(left + quint64(::sysconf(_SC_PAGESIZE))))
            return std::string("more than what is left can be mapped");
        return std::string("as the kernel has it");
    });
    EXPECT_EQ(outcome, "as the kernel has it");
}

// Without a limit nothing is told, and the reader goes ahead as it always
// has. A hard limit (`ulimit -v` sets one) can't be lifted, even by a child.
TEST(AddressSpace, NoLimitTellsNothing)
{
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY)
        GTEST_SKIP() << "this process has a hard address-space limit";
    const std::string outcome = inChildProcess([] {
        const struct rlimit none {RLIM_INFINITY, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_AS, &none) != 0)
            return std::string("the limit stayed");
        return std::string(AddressSpace::ofThisProcess() ? "told" : "nothing told");
    });
    EXPECT_EQ(outcome, "nothing told");
}
