#pragma once

#include "model/Ref.h"
#include "model/ServiceState.h"

#include <QJsonValue>

namespace tolva {

// One service rule of a setup: the formula that provides the service and
// the state it should be in.
struct ServicePolicy {
    Ref formula;
    ServiceState state = ServiceState::stopped;

    QJsonValue encode() const;
    static ServicePolicy decode(const QJsonValue& value);

    bool operator==(const ServicePolicy&) const = default;
};

size_t qHash(const ServicePolicy& policy, size_t seed = 0) noexcept;

} // namespace tolva
