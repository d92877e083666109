#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace tolva::platform {

// The running applications of the user's session, as far as this system
// can tell, and bringing one of them to the front.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    // Process identifiers of the running applications with this bundle
    // identifier, in the system's order.
    virtual QList<qint64> withBundleIdentifier(const QString& bundleIdentifier) = 0;
    // Hands this application's activation to the process and activates it.
    // Whether the system agreed.
    virtual bool activate(qint64 processIdentifier) = 0;
};

// The layer of this system: application bundles and their activation do
// not exist here, so nothing is ever running.
std::unique_ptr<RunningApplications> makeSystemRunningApplications();

} // namespace tolva::platform
