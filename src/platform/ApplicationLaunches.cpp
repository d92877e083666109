/*
 * Supplies a launch source whose observe drops its handler, so no launch is reported.
 */
#include "platform/ApplicationLaunches.h"

namespace tolva::platform {

namespace {

class NoApplicationLaunches : public ApplicationLaunches {
public:
    void observe(Handler) override { }
};

} // namespace

std::shared_ptr<ApplicationLaunches> makeSystemApplicationLaunches()
{
    return std::make_shared<NoApplicationLaunches>();
}

} // namespace tolva::platform
