#pragma once

#include <QtGlobal>

#include <optional>

namespace tolva::platform {

// The address space this process may still map under its limit (the soft
// RLIMIT_AS, which the kernel enforces on every mapping), for work whose
// allocations nobody checks: libplist dereferences what malloc returns, so
// a read it can't finish stops the program instead of failing.
struct AddressSpace {
    // In bytes. What is mapped counts reservations too (malloc's heaps for
    // other threads, stacks): they are what the limit counts.
    quint64 limit = 0;
    quint64 mapped = 0;

    // This process's, or nothing when it has no limit, and then nothing is
    // read from /proc. Nothing too when what is mapped can't be told
    // (/proc isn't there): the work goes ahead as it would without a limit.
    static std::optional<AddressSpace> ofThisProcess();

    // What may still be mapped; nothing once the limit is reached.
    quint64 left() const { return mapped < limit ? limit - mapped : 0; }

    // Whether malloc can hand out `bytes` more. A thread other than the
    // first takes memory in heaps of 64 MiB, and opens each through a
    // mapping of twice that; when that mapping fails it maps a page of its
    // own for every allocation, 4,096 bytes for the smallest of 32, until
    // nothing is left. So a large request needs 128 MiB beyond itself, and
    // a small one at most 128 times itself.
    bool hasRoomFor(quint64 bytes) const;
    static constexpr quint64 heapOpening = quint64(128) << 20;
    static constexpr quint64 pagePerAllocation = 128;

    // Under a limit, makes every thread take memory from malloc's one main
    // heap: heaps of their own cost 64 MiB of address space each, which a
    // limit of a few hundred MiB can't spare, and a thread that can't open
    // one maps a page for every allocation, slowly, until nothing is left.
    // Without a limit nothing changes. Called first thing, before any other
    // thread exists.
    static void shareHeapsUnderLimit();
};

} // namespace tolva::platform
