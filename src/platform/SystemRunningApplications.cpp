/*
 * Gives this system a running-applications layer that finds none: every bundle lookup comes back
 * empty and every activation is refused.
 */
#include "platform/RunningApplications.h"

namespace tolva::platform {
namespace {

class NoRunningApplications : public RunningApplications {
public:
    QList<qint64> withBundleIdentifier(const QString&) override { return {}; }
    bool activate(qint64) override { return false; }
};

} // namespace

std::unique_ptr<RunningApplications> makeSystemRunningApplications()
{
    return std::make_unique<NoRunningApplications>();
}

} // namespace tolva::platform
