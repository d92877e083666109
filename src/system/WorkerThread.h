#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <variant>

// Blocking work handed to another thread; the awaiting coroutine resumes on
// its own thread (which must run an event loop) with the result, or with the
// exception the work threw, rethrown unchanged.
namespace tolva::worker {

namespace detail {

template <typename T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
};

template <typename Work, typename T = std::invoke_result_t<Work&>>
void complete(QPromise<Outcome<T>>& promise, Work& work)
{
    Outcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            work();
            outcome.value.emplace();
        } else {
            outcome.value.emplace(work());
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    promise.addResult(std::move(outcome));
    promise.finish();
}

template <typename T>
QCoro::Task<T> awaitOutcome(QFuture<Outcome<T>> future)
{
    Outcome<T> outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*outcome.value);
}

// Counts the threads of their own that are running, from before each starts
// until it has handed its outcome over (`waitForOwnThreads`).
class OwnThreadCount {
public:
    OwnThreadCount();
    ~OwnThreadCount();
    OwnThreadCount(const OwnThreadCount&) = delete;
    OwnThreadCount& operator=(const OwnThreadCount&) = delete;
};

} // namespace detail

// For work that may take as long as a child process lives: a thread of its
// own, so that hour-long children never starve the shared pool.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work&>> onOwnThread(Work work)
{
    using T = std::invoke_result_t<Work&>;
    QPromise<detail::Outcome<T>> promise;
    QFuture<detail::Outcome<T>> future = promise.future();
    promise.start();
    auto counted = std::make_unique<detail::OwnThreadCount>();
    std::thread([promise = std::move(promise), work = std::move(work), counted = std::move(counted)]() mutable {
        {
            // Gone, with all they hold, before the thread stops counting.
            QPromise<detail::Outcome<T>> handedOver = std::move(promise);
            Work done = std::move(work);
            detail::complete(handedOver, done);
        }
        counted.reset();
    }).detach();
    return detail::awaitOutcome<T>(std::move(future));
}

// Waits until no thread of its own runs, or for `limit`; whether none runs.
// What ends the process must not end it under such a thread, which would
// go on through the program's own ending (its statics, the application
// object) with whatever it still had to do.
bool waitForOwnThreads(std::chrono::milliseconds limit);

// A pool of its own for the pieces that pooled work splits off and waits
// for. A thread of the shared pool that waited on the shared pool would wait
// for ever when that pool has one thread (a one-CPU machine).
QThreadPool& sidePool();

// For short computations such as parsing: the shared thread pool.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work&>> inPool(Work work)
{
    using T = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<detail::Outcome<T>>>();
    QFuture<detail::Outcome<T>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        detail::complete(*promise, work);
    });
    return detail::awaitOutcome<T>(std::move(future));
}

} // namespace tolva::worker
