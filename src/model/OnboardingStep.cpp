/*
 * Converts onboarding steps to and from JSON objects keyed id, symbol, title, subtitle and
 * options, and loads the bundled list. The hash covers every field so it agrees with the defaulted
 * equality.
 */
#include "model/OnboardingStep.h"

#include "model/BundledResource.h"
#include "model/Json.h"

namespace tolva {

QJsonValue OnboardingStep::encode() const
{
    return json::ObjectWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("symbol"), symbol)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("subtitle"), subtitle)
        .set(QStringLiteral("options"), json::encodeList(options));
}

OnboardingStep OnboardingStep::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    // The braces fill fields by position in declaration order, and options decode through
    // Item::decode. Reordering the struct's string fields would swap values here without a compile
    // error.
    return {
        reader.requiredString(QStringLiteral("id")),
        reader.requiredString(QStringLiteral("symbol")),
        reader.requiredString(QStringLiteral("title")),
        reader.requiredString(QStringLiteral("subtitle")),
        reader.requiredList(QStringLiteral("options"), Item::decode),
    };
}

QList<OnboardingStep> OnboardingStep::decodeList(const QJsonValue& value)
{
    return json::decodeList(value, OnboardingStep::decode);
}

QList<OnboardingStep> OnboardingStep::bundled()
{
    return decodeList(readBundledJson(QStringLiteral(":/tolva/onboarding.json")));
}

size_t qHash(const OnboardingStep& step, size_t seed) noexcept
{
    // Options are hashed as one ordered range, so the same options in another order hash
    // differently, matching list equality.
    return qHashMulti(seed, step.id, step.symbol, step.title, step.subtitle,
                      qHashRange(step.options.cbegin(), step.options.cend()));
}

} // namespace tolva
