#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace tolva::testing {

// Runs the event loop until `condition` holds or `milliseconds` have
// passed; whether it holds.
template <typename Condition>
bool waitUntil(Condition condition, int milliseconds = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the events that are waiting now, and those they post in turn.
inline void settle()
{
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
}

} // namespace tolva::testing
