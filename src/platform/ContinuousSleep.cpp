#include "platform/ContinuousSleep.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QFuture>
#include <QPromise>
#include <QSocketNotifier>

#include <atomic>
#include <memory>

#include <sys/timerfd.h>
#include <unistd.h>

namespace tolva::platform {

namespace {

// A timer file descriptor, closed when it goes.
class TimerFile {
public:
    TimerFile()
        : m_fd(::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC))
    {
    }
    ~TimerFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TimerFile(const TimerFile&) = delete;
    TimerFile& operator=(const TimerFile&) = delete;

    int fd() const { return m_fd; }

    // Arms it to expire once, `duration` from now.
    bool arm(std::chrono::milliseconds duration) const
    {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
        itimerspec expiry{};
        expiry.it_value.tv_sec = static_cast<time_t>(seconds.count());
        expiry.it_value.tv_nsec = static_cast<long>(nanoseconds.count());
        return ::timerfd_settime(m_fd, 0, &expiry, nullptr) == 0;
    }

private:
    int m_fd;
};

// Whichever comes first, the timer or the stop, completes the wait once.
struct Wake {
    QPromise<void> promise;
    std::atomic<bool> done = false;

    void fire()
    {
        if (!done.exchange(true))
            promise.finish();
    }
};

} // namespace

QCoro::Task<void> continuousSleep(std::chrono::milliseconds duration, std::stop_token stop)
{
    if (duration <= std::chrono::milliseconds::zero() || stop.stop_requested())
        co_return;
    const TimerFile timer;
    if (timer.fd() < 0 || !timer.arm(duration)) {
        // No boot-time timer here: the monotonic clock is the best there is.
        co_await QCoro::sleepFor(duration);
        co_return;
    }
    const auto wake = std::make_shared<Wake>();
    wake->promise.start();
    const QFuture<void> woken = wake->promise.future();
    QSocketNotifier notifier(timer.fd(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [wake, &timer] {
        quint64 expirations = 0;
        if (::read(timer.fd(), &expirations, sizeof expirations) == sizeof expirations)
            wake->fire();
    });
    // The stop may come from any thread; the promise resumes this one.
    const std::stop_callback onStop(stop, [wake] { wake->fire(); });
    co_await woken;
}

} // namespace tolva::platform
