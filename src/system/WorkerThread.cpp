/*
 * Holds the shared state behind the worker templates: a side pool built on first use, and a
 * process-wide count of own threads. OwnThreadCount raises and lowers that count under one mutex,
 * and waitForOwnThreads waits on it.
 */
#include "system/WorkerThread.h"

#include <condition_variable>
#include <mutex>

namespace tolva::worker {

Q_GLOBAL_STATIC(QThreadPool, theSidePool)

namespace {

// Never destroyed: threads of their own may still count down while the
// process ends.
struct OwnThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

OwnThreads& ownThreads()
{
    static OwnThreads* const threads = new OwnThreads;
    return *threads;
}

} // namespace

detail::OwnThreadCount::OwnThreadCount()
{
    OwnThreads& threads = ownThreads();
    const std::lock_guard lock(threads.mutex);
    ++threads.running;
}

detail::OwnThreadCount::~OwnThreadCount()
{
    OwnThreads& threads = ownThreads();
    const std::lock_guard lock(threads.mutex);
    // Waiters only wait for zero, so only the drop to zero wakes them.
    if (--threads.running == 0)
        threads.ended.notify_all();
}

bool waitForOwnThreads(std::chrono::milliseconds limit)
{
    OwnThreads& threads = ownThreads();
    std::unique_lock lock(threads.mutex);
    // The predicate is checked under the lock, so a count already at zero returns at once. The
    // result is false when the limit passes with threads still running.
    return threads.ended.wait_for(lock, limit, [&threads] { return threads.running == 0; });
}

QThreadPool& sidePool()
{
    return *theSidePool();
}

} // namespace tolva::worker
