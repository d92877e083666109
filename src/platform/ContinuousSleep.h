#pragma once

#include <QCoroTask>

#include <chrono>
#include <stop_token>

namespace tolva::platform {

// Waits `duration` on the clock that keeps counting while the computer is
// suspended (CLOCK_BOOTTIME), so that a wait that spans a suspension ends
// soon after the computer wakes if its time has passed meanwhile. Qt's
// timers count on the monotonic clock, which stops during a suspension.
// A stop request ends the wait early; nothing is thrown either way. Needs
// the calling thread's event loop.
QCoro::Task<void> continuousSleep(std::chrono::milliseconds duration, std::stop_token stop = {});

} // namespace tolva::platform
