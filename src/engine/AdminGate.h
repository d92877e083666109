#pragma once

#include <QCoroTask>
#include <QList>
#include <QtGlobal>

#include <coroutine>

namespace tolva {

// Lets one step that needs administrator rights run at a time across all
// lanes, in the order the lanes asked. Main thread only. Free and with
// nobody waiting when made; it is never reset between runs.
class AdminGate final {
public:
    AdminGate() = default;
    Q_DISABLE_COPY_MOVE(AdminGate)

    // Returns once the caller holds the gate: at once when it is free, else
    // after every earlier caller has had its turn. Never fails.
    QCoro::Task<> acquire();

    // Called by the holder when its step has ended. Hands the gate straight
    // to the longest waiting caller, which resumes from the event loop, not
    // inside this call; so the releasing lane finishes its own work first,
    // and a lane that asks before the resumed one runs queues behind it.
    void release();

    bool isBusy() const { return m_isBusy; }
    qsizetype waitingCount() const { return m_waiting.size(); }

private:
    // Suspends the caller at the end of the queue.
    struct Turn {
        AdminGate& gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { gate.m_waiting.append(waiter); }
        void await_resume() const noexcept {}
    };

    bool m_isBusy = false;
    QList<std::coroutine_handle<>> m_waiting; // each resumed exactly once, in order
};

} // namespace tolva
