#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace tolva::testing {

// The result of a coroutine run to its end: its value, or what it threw.
// QCoro::waitFor alone never returns when the awaited task throws.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    // The thrown error as `E`, or null when it is something else or nothing.
    template <typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

template <typename T>
Outcome<T> awaitOutcome(QCoro::Task<T> task)
{
    auto capture = [](QCoro::Task<T> running) -> QCoro::Task<Outcome<T>> {
        Outcome<T> outcome;
        try {
            outcome.value = co_await std::move(running);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        co_return outcome;
    };
    return QCoro::waitFor(capture(std::move(task)));
}

// For tasks without a value: the error, or null.
inline std::exception_ptr awaitError(QCoro::Task<void> task)
{
    // QCoro cannot carry an exception_ptr as a task's value; wrap it.
    struct Caught {
        std::exception_ptr error;
    };
    auto capture = [](QCoro::Task<void> running) -> QCoro::Task<Caught> {
        Caught caught;
        try {
            co_await std::move(running);
        } catch (...) {
            caught.error = std::current_exception();
        }
        co_return caught;
    };
    return QCoro::waitFor(capture(std::move(task))).error;
}

} // namespace tolva::testing
