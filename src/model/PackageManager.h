#pragma once

#include "model/EnumText.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tolva {

// The package managers whose globally installed command-line packages a
// setup can carry. The raw value is also the name of the executable.
enum class PackageManager { npm, pipx, uv, cargo };

QList<PackageManager> allPackageManagers();

// The stored raw value.
QString toString(PackageManager manager);
template <>
std::optional<PackageManager> fromString<PackageManager>(const QString& text);

// What the user sees, and what a missing tool is called.
QString displayName(PackageManager manager);
// A real package of this manager, named in the message about a bad name.
QString exampleName(PackageManager manager);

inline QJsonValue encode(PackageManager manager)
{
    return toString(manager);
}
PackageManager decodePackageManager(const QJsonValue& value);

inline size_t qHash(PackageManager manager, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(manager), seed);
}

} // namespace tolva
