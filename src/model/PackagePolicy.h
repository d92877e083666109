#pragma once

#include "model/EnumText.h"
#include "model/Item.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tolva {

// The rule a saved setup keeps for one of its items. An item without a
// policy is simply installed.
struct PackagePolicy {
    enum class Rule {
        keepUpdated, // install, and update whenever a newer version exists
        hold,        // keep at the installed version
        remove,      // remove from the Mac
    };

    static QList<Rule> allRules() { return {Rule::keepUpdated, Rule::hold, Rule::remove}; }

    Item item; // fixed once made
    Rule rule = Rule::keepUpdated;

    QJsonValue encode() const;
    // Any rule text other than the three fails the read.
    static PackagePolicy decode(const QJsonValue& value);

    bool operator==(const PackagePolicy&) const = default;
};

// The stored raw value.
QString toString(PackagePolicy::Rule rule);
template <>
std::optional<PackagePolicy::Rule> fromString<PackagePolicy::Rule>(const QString& text);

inline size_t qHash(PackagePolicy::Rule rule, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(rule), seed);
}

size_t qHash(const PackagePolicy& policy, size_t seed = 0) noexcept;

} // namespace tolva
