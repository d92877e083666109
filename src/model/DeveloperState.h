#pragma once

#include "model/Editor.h"
#include "model/PackageManager.h"
#include "model/ServiceState.h"

#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace tolva {

// What this Mac has of the developer items a setup can carry. An editor or
// a package manager has an entry only when its listing was read; an empty
// set means the listing was read and held nothing.
struct DeveloperState {
    QMap<Editor, QSet<QString>> extensions;       // installed identifiers
    QMap<QString, ServiceState> services;         // lower-case service name
    QMap<PackageManager, QSet<QString>> packages; // installed names

    // Homebrew's JSON listing of every service, by lower-case name; the
    // first of two services whose names differ only in case wins. Throws
    // JsonError when the bytes are not an array of service objects.
    static QMap<QString, ServiceState> parseServices(const QByteArray& listing);

    bool operator==(const DeveloperState&) const = default;

private:
    // One object of the service listing.
    struct Service {
        QString name;
        std::optional<bool> running;
        std::optional<bool> registered;

        static Service decode(const QJsonValue& value);
    };
};

} // namespace tolva
