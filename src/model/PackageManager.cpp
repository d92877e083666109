/*
 * Maps each package manager to its stored name, its display name and an example package, and maps
 * a stored name back through fromString. fromString searches allPackageManagers using toString, so
 * a new manager must be added to the list and to each switch for these to agree.
 */
#include "model/PackageManager.h"

namespace tolva {

QList<PackageManager> allPackageManagers()
{
    return {PackageManager::npm, PackageManager::pipx, PackageManager::uv, PackageManager::cargo};
}

QString toString(PackageManager manager)
{
    switch (manager) {
    case PackageManager::npm:
        return QStringLiteral("npm");
    case PackageManager::pipx:
        return QStringLiteral("pipx");
    case PackageManager::uv:
        return QStringLiteral("uv");
    case PackageManager::cargo:
        return QStringLiteral("cargo");
    }
    // Each enumerator returns above. The return after Q_UNREACHABLE only satisfies compilers that
    // still expect a value.
    Q_UNREACHABLE();
    return {};
}

template <>
std::optional<PackageManager> fromString<PackageManager>(const QString& text)
{
    // The comparison is exact and case-sensitive: "Cargo", the display name, does not parse; only
    // "cargo" does. Unknown text gives no value rather than throwing.
    for (PackageManager manager : allPackageManagers()) {
        if (toString(manager) == text)
            return manager;
    }
    return std::nullopt;
}

QString displayName(PackageManager manager)
{
    switch (manager) {
    case PackageManager::npm:
        return QStringLiteral("npm");
    case PackageManager::pipx:
        return QStringLiteral("pipx");
    case PackageManager::uv:
        return QStringLiteral("uv");
    case PackageManager::cargo:
        return QStringLiteral("Cargo");
    }
    Q_UNREACHABLE();
    return {};
}

QString exampleName(PackageManager manager)
{
    switch (manager) {
    case PackageManager::npm:
        return QStringLiteral("typescript");
    case PackageManager::pipx:
    case PackageManager::uv:
        // pipx and uv share one example package name.
        return QStringLiteral("ruff");
    case PackageManager::cargo:
        return QStringLiteral("ripgrep");
    }
    Q_UNREACHABLE();
    return {};
}

PackageManager decodePackageManager(const QJsonValue& value)
{
    return decodeRawValue<PackageManager>(value, "PackageManager");
}

} // namespace tolva
