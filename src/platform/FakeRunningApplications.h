#pragma once

#include "platform/RunningApplications.h"

#include <QStringList>

namespace tolva::platform {

// Running applications for tests: the application with `bundleIdentifier`
// shows up from the `appearsOnQuery`-th query on (counting from 1; 0 never)
// with process `processIdentifier`, and activating it answers `activates`.
class FakeRunningApplications : public RunningApplications {
public:
    QString bundleIdentifier;
    qint64 processIdentifier = 4242;
    int appearsOnQuery = 0;
    bool activates = true;

    QList<qint64> withBundleIdentifier(const QString& bundleIdentifier) override;
    bool activate(qint64 processIdentifier) override;

    int queries = 0;
    QList<qint64> activated; // every process activation was asked for, in order
};

} // namespace tolva::platform
