#pragma once

#include "model/Item.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace tolva {

// One page of the first-run assistant: a topic with a few items to pick.
struct OnboardingStep {
    QString id;
    QString symbol; // SF Symbols image name
    QString title;
    QString subtitle;
    QList<Item> options; // offered in this order

    QJsonValue encode() const;
    static OnboardingStep decode(const QJsonValue& value);
    static QList<OnboardingStep> decodeList(const QJsonValue& value);

    // The steps that ship with the application. Throws JsonError or RefError
    // when the resource does not decode.
    static QList<OnboardingStep> bundled();

    bool operator==(const OnboardingStep&) const = default;
};

size_t qHash(const OnboardingStep& step, size_t seed = 0) noexcept;

} // namespace tolva
