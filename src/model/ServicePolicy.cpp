/*
 * Writes a service policy as a JSON object holding the formula's reference text and the state's
 * raw text. Reading goes back through Ref::decode, so the formula text is parsed and normalized
 * again.
 */
#include "model/ServicePolicy.h"

#include "model/Json.h"

namespace tolva {

QJsonValue ServicePolicy::encode() const
{
    return json::ObjectWriter()
        .set(QStringLiteral("formula"), formula.encode())
        .set(QStringLiteral("state"), tolva::encode(state));
}

ServicePolicy ServicePolicy::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    return {reader.required(QStringLiteral("formula"), Ref::decode),
            reader.required(QStringLiteral("state"), decodeServiceState)};
}

size_t qHash(const ServicePolicy& policy, size_t seed) noexcept
{
    return qHashMulti(seed, policy.formula, policy.state);
}

} // namespace tolva
