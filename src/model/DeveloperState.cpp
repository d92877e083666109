/*
 * Decodes Homebrew's JSON service listing into a map from lower-case name to state, reading each
 * object's fields through a JSON object reader.
 */
#include "model/DeveloperState.h"

#include "model/Json.h"

namespace tolva {

DeveloperState::Service DeveloperState::Service::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    return {reader.requiredString(QStringLiteral("name")), reader.optionalBool(QStringLiteral("running")),
            reader.optionalBool(QStringLiteral("registered"))};
}

QMap<QString, ServiceState> DeveloperState::parseServices(const QByteArray& listing)
{
    const QList<Service> listed = json::decodeList(json::parse(listing), Service::decode);
    QMap<QString, ServiceState> services;
    for (const Service& service : listed) {
        const QString name = service.name.toLower();
        // Skipping, not overwriting, keeps the first of two names that are equal after
        // lower-casing.
        if (services.contains(name))
            continue;
        // Registered outranks running: a service that is both counts as atLogin, and a missing
        // flag counts as false.
        if (service.registered.value_or(false))
            services.insert(name, ServiceState::atLogin);
        else if (service.running.value_or(false))
            services.insert(name, ServiceState::running);
        else
            services.insert(name, ServiceState::stopped);
    }
    return services;
}

} // namespace tolva
