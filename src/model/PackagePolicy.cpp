/*
 * Converts a package policy's rule to and from its stored text, and reads and writes a policy as a
 * JSON object with "item" and "rule" keys. fromString matches the text against toString of each
 * rule in allRules, so both must list the same three rules.
 */
#include "model/PackagePolicy.h"

#include "model/Json.h"

namespace tolva {

QString toString(PackagePolicy::Rule rule)
{
    switch (rule) {
    case PackagePolicy::Rule::keepUpdated:
        return QStringLiteral("keepUpdated");
    case PackagePolicy::Rule::hold:
        return QStringLiteral("hold");
    case PackagePolicy::Rule::remove:
        return QStringLiteral("remove");
    }
    Q_UNREACHABLE();
    return {};
}

template <>
std::optional<PackagePolicy::Rule> fromString<PackagePolicy::Rule>(const QString& text)
{
    for (PackagePolicy::Rule rule : PackagePolicy::allRules()) {
        if (toString(rule) == text)
            return rule;
    }
    return std::nullopt;
}

QJsonValue PackagePolicy::encode() const
{
    return json::ObjectWriter()
        .set(QStringLiteral("item"), item.encode())
        .set(QStringLiteral("rule"), toString(rule));
}

PackagePolicy PackagePolicy::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    return {reader.required(QStringLiteral("item"), Item::decode),
            reader.required(QStringLiteral("rule"), [](const QJsonValue& rule) {
                return decodeRawValue<Rule>(rule, "Rule");
            })};
}

size_t qHash(const PackagePolicy& policy, size_t seed) noexcept
{
    // Hashes the same two fields that the defaulted equality compares, so equal policies hash
    // alike.
    return qHashMulti(seed, policy.item, policy.rule);
}

} // namespace tolva
