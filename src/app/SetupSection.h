#pragma once

#include "model/EnumText.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace tolva {

// One section of a saved setup's screen. Kept in memory only.
enum class SetupSection {
    packages,       // "Apps & Tools"
    services,       // "Services"
    extensions,     // "Extensions"
    globalPackages, // "Packages"
    dotfiles,       // "Dotfiles"
    preferences,    // "Preferences"
};

// The six sections in the order a setup's sidebar rows show them.
QList<SetupSection> allSetupSections();

// The raw value, which is also the English title: "Apps & Tools" for packages.
QString toString(SetupSection section);
// Exactly one of the six titles, letter case included; nothing for any other text.
template <>
std::optional<SetupSection> fromString<SetupSection>(const QString& text);

// The title shown to the user.
QString title(SetupSection section);
// The symbol name of the section's sidebar row.
QString symbolName(SetupSection section);

inline size_t qHash(SetupSection section, size_t seed = 0) noexcept
{
    return ::qHash(toString(section), seed);
}

} // namespace tolva
