/*
 * Times continuousSleep, a coroutine sleep that a std::stop_token can end early, by running it to
 * the end with QCoro::waitFor against a QElapsedTimer. Each upper bound is loose so that slow
 * machines pass. The lower bounds check that a sleep does not end before its duration.
 */
#include "platform/ContinuousSleep.h"

#include "JoinedThread.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace tolva::platform;
using namespace tolva::testing;
using namespace std::chrono_literals;

namespace {

// How long the sleep took, in milliseconds.
qint64 timedSleep(std::chrono::milliseconds duration, std::stop_token stop = {})
{
    QElapsedTimer clock;
    clock.start();
    // waitFor spins an event loop until the task finishes, so a QTimer can fire while the sleep is
    // pending.
    QCoro::waitFor(continuousSleep(duration, std::move(stop)));
    return clock.elapsed();
}

} // namespace

TEST(ContinuousSleep, AShortSleepEndsOnTime)
{
    const qint64 elapsed = timedSleep(300ms);
    EXPECT_GE(elapsed, 300);
    EXPECT_LT(elapsed, 3000);
}

TEST(ContinuousSleep, AStopEndsItEarly)
{
    {
        SCOPED_TRACE("stopped from the sleeping thread");
        std::stop_source source;
        // The timer fires on this thread from the loop that waitFor spins, so the stop arrives
        // while the sleep is suspended.
        QTimer::singleShot(50ms, [&source] { source.request_stop(); });
        EXPECT_LT(timedSleep(60s, source.get_token()), 5000);
    }
    {
        SCOPED_TRACE("stopped from another thread");
        std::stop_source source;
        // Here the stop comes from another thread. The join before the check keeps source alive
        // until that thread is done with it.
        JoinedThread stopper([&source] {
            std::this_thread::sleep_for(50ms);
            source.request_stop();
        });
        const qint64 elapsed = timedSleep(60s, source.get_token());
        stopper.join();
        EXPECT_LT(elapsed, 5000);
    }
    {
        SCOPED_TRACE("stopped before it began");
        std::stop_source source;
        // A token that is already stopped must end the sleep without any wait.
        source.request_stop();
        EXPECT_LT(timedSleep(60s, source.get_token()), 1000);
    }
}

TEST(ContinuousSleep, NothingToWaitForReturnsAtOnce)
{
    EXPECT_LT(timedSleep(0ms), 1000);
    // A negative duration counts as nothing to wait for, just like zero.
    EXPECT_LT(timedSleep(-5s), 1000);
}

TEST(ContinuousSleep, SleepsSideBySideEachEndAtTheirOwnTime)
{
    QElapsedTimer clock;
    clock.start();
    qint64 shortEnded = -1;
    qint64 longEnded = -1;
    auto timed = [&clock](std::chrono::milliseconds duration, qint64& ended) -> QCoro::Task<void> {
        co_await continuousSleep(duration);
        ended = clock.elapsed();
    };
    // Both tasks start before either is awaited, so the two sleeps run side by side. Awaiting the
    // longer one first shows that the shorter one still ends on its own time, between 100 and 400
    // ms.
    QCoro::Task<void> longer = timed(400ms, longEnded);
    QCoro::Task<void> shorter = timed(100ms, shortEnded);
    QCoro::waitFor(std::move(longer));
    QCoro::waitFor(std::move(shorter));
    EXPECT_GE(shortEnded, 100);
    EXPECT_LT(shortEnded, 400);
    EXPECT_GE(longEnded, 400);
}
