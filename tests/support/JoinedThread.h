#pragma once

#include <functional>
#include <thread>
#include <utility>

namespace tolva::testing {

// A thread a test runs beside its own work, joined on every path out of
// the test. A joinable std::thread destroyed ends the whole test program
// (std::terminate): should the test's work throw, this one first calls
// `finish`, which brings the thread to its end (tells it to stop, drains
// what it writes to), then joins it, and only that test fails.
class JoinedThread {
public:
    explicit JoinedThread(std::function<void()> work, std::function<void()> finish = {})
        : m_finish(std::move(finish))
        , m_thread(std::move(work))
    {
    }
    ~JoinedThread() { join(); }
    JoinedThread(const JoinedThread&) = delete;
    JoinedThread& operator=(const JoinedThread&) = delete;

    // Finishes the thread and waits for it; once only.
    void join()
    {
        if (m_finish)
            std::exchange(m_finish, {})();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::function<void()> m_finish;
    std::thread m_thread;
};

} // namespace tolva::testing
