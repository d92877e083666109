#pragma once

#include "model/EnumText.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tolva {

// The state of a brew service, as a setup wants it or as this Mac has it.
enum class ServiceState {
    atLogin, // registered to start at login
    running, // running now, without that registration
    stopped, // neither running nor registered
};

QList<ServiceState> allServiceStates();

// The stored raw value.
QString toString(ServiceState state);
// The label a person reads: "Run at Login", "Run Now Only", "Stopped".
QString displayName(ServiceState state);
template <>
std::optional<ServiceState> fromString<ServiceState>(const QString& text);

inline QJsonValue encode(ServiceState state)
{
    return toString(state);
}
ServiceState decodeServiceState(const QJsonValue& value);

inline size_t qHash(ServiceState state, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(state), seed);
}

} // namespace tolva
