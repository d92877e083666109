/*
 * A test agent that logs each change, throws a stored refusal once, and otherwise moves the status
 * the test reads.
 */
#include "platform/AutoUpdateAgent.h"

namespace tolva::platform {

QCoro::Task<AutoUpdateAgent::Status> FakeAutoUpdateAgent::status()
{
    co_return current;
}

QCoro::Task<void> FakeAutoUpdateAgent::registerAgent()
{
    changes.append(true);
    // The change is logged even when refused; exchange empties refusal, so the change after it
    // goes through.
    if (refusal)
        std::rethrow_exception(std::exchange(refusal, nullptr));
    if (current != Status::requiresApproval)
        current = afterRegistering;
    co_return;
}

QCoro::Task<void> FakeAutoUpdateAgent::unregisterAgent()
{
    changes.append(false);
    if (refusal)
        std::rethrow_exception(std::exchange(refusal, nullptr));
    current = Status::notRegistered;
    co_return;
}

} // namespace tolva::platform
