#pragma once

#include "model/PackageManager.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace tolva {

// One command-line package installed globally through a package manager.
// The name is always in the form validateName gives it.
struct GlobalPackage {
    PackageManager manager = PackageManager::npm;
    QString name; // trimmed, letter case as given

    // Accepts a typed, listed or stored name by the manager's own naming
    // rule, or throws DeveloperError.
    static GlobalPackage validateName(PackageManager manager, const QString& text);

    // The package names in a manager's listing of its global packages, as
    // found and unchecked. Throws JsonError when an npm or pipx listing is
    // not JSON; any other shape gives no names.
    static QStringList parseInstalled(const QByteArray& listing, PackageManager manager);

    QJsonValue encode() const;
    // Trims the name; one that fails its check fails the read with its
    // DeveloperError.
    static GlobalPackage decode(const QJsonValue& value);

    bool operator==(const GlobalPackage&) const = default;
};

size_t qHash(const GlobalPackage& package, size_t seed = 0) noexcept;

} // namespace tolva
