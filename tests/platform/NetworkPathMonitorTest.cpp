/*
 * Checks which reachability states count as usable, and that the system monitor reports the
 * network path after it is started.
 */
#include "platform/NetworkPathMonitor.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tolva::platform;
using namespace tolva::testing;
using Reachability = QNetworkInformation::Reachability;

TEST(NetworkPathMonitor, UsableUnlessTheSystemKnowsOtherwise)
{
    const QList<std::pair<Reachability, bool>> cases = {
        {Reachability::Unknown, true},       {Reachability::Online, true}, {Reachability::Site, true},
        {Reachability::Disconnected, false}, {Reachability::Local, false},
    };
    // Unknown counts as usable, so only Disconnected and Local rule the network out.
    for (const auto& [reachability, usable] : cases)
        EXPECT_EQ(isUsable(reachability), usable) << int(reachability);
}

TEST(NetworkPathMonitor, TheSystemMonitorReportsThePathAfterStarting)
{
    const std::shared_ptr<NetworkPathMonitor> monitor = makeSystemNetworkPathMonitor();
    QList<bool> reports;
    monitor->start([&reports](bool usable) { reports.append(usable); });
    // start must not call back at once; the first report comes later, and waitUntil waits for it.
    EXPECT_TRUE(reports.isEmpty()); // never from inside start

    ASSERT_TRUE(waitUntil([&reports] { return !reports.isEmpty(); }));
    // What this machine reports is its own affair; without a backend it is usable.
    if (!QNetworkInformation::instance()) {
        EXPECT_TRUE(reports.first());
    }
}
