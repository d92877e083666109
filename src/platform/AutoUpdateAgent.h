#pragma once

#include <QCoroTask>
#include <QList>

#include <exception>
#include <utility>

namespace tolva::platform {

// The agent that upgrades the Homebrew apps every day, also while the app is
// closed. Its registration lives in the system, not in the app's files: it
// outlasts the app, and the app changes it only when the user asks.
class AutoUpdateAgent {
public:
    enum class Status {
        notRegistered,
        enabled,
        // Registered, but something outside the app holds it back until the
        // user lets it run.
        requiresApproval,
        // The program that the agent would start isn't there.
        notFound,
    };

    virtual ~AutoUpdateAgent() = default;

    virtual QCoro::Task<Status> status() = 0;
    // Both throw the system's refusal unchanged. Registering an agent that
    // requires approval leaves it so, without an error.
    virtual QCoro::Task<void> registerAgent() = 0;
    virtual QCoro::Task<void> unregisterAgent() = 0;
};

// The agent for tests: a status the test sets, registration that moves it,
// and a refusal that the next change throws.
class FakeAutoUpdateAgent : public AutoUpdateAgent {
public:
    QCoro::Task<Status> status() override;
    QCoro::Task<void> registerAgent() override;
    QCoro::Task<void> unregisterAgent() override;

    Status current = Status::notRegistered;
    // What registering leaves: enabled, or requires approval.
    Status afterRegistering = Status::enabled;
    std::exception_ptr refusal;
    QList<bool> changes; // true for each registration, false for each removal
};

} // namespace tolva::platform
