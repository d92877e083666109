/*
 * Maps each service state to its stored raw text and to its display label, and reads raw text
 * back. fromString tries the text of each state from allServiceStates, so a new state needs a case
 * in toString and displayName and an entry in allServiceStates. decodeServiceState hands the JSON
 * value and the type name to decodeRawValue.
 */
#include "model/ServiceState.h"

namespace tolva {

QList<ServiceState> allServiceStates()
{
    return {ServiceState::atLogin, ServiceState::running, ServiceState::stopped};
}

QString toString(ServiceState state)
{
    switch (state) {
    case ServiceState::atLogin:
        return QStringLiteral("atLogin");
    case ServiceState::running:
        return QStringLiteral("running");
    case ServiceState::stopped:
        return QStringLiteral("stopped");
    }
    Q_UNREACHABLE();
    return {};
}

QString displayName(ServiceState state)
{
    switch (state) {
    case ServiceState::atLogin:
        return QStringLiteral("Run at Login");
    case ServiceState::running:
        return QStringLiteral("Run Now Only");
    case ServiceState::stopped:
        return QStringLiteral("Stopped");
    }
    Q_UNREACHABLE();
    return {};
}

template <>
std::optional<ServiceState> fromString<ServiceState>(const QString& text)
{
    for (ServiceState state : allServiceStates()) {
        if (toString(state) == text)
            return state;
    }
    return std::nullopt;
}

ServiceState decodeServiceState(const QJsonValue& value)
{
    return decodeRawValue<ServiceState>(value, "ServiceState");
}

} // namespace tolva
