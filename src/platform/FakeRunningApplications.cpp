/*
 * Answers the test's queries from its settings, counting every query and recording every
 * activation.
 */
#include "platform/FakeRunningApplications.h"

namespace tolva::platform {

QList<qint64> FakeRunningApplications::withBundleIdentifier(const QString& identifier)
{
    ++queries;
    if (identifier != bundleIdentifier || appearsOnQuery == 0 || queries < appearsOnQuery)
        return {};
    // Two processes: 4242 and 4243 by default.
    return {processIdentifier, processIdentifier + 1};
}

bool FakeRunningApplications::activate(qint64 process)
{
    activated.append(process);
    return activates;
}

} // namespace tolva::platform
