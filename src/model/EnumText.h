#pragma once

#include "model/Json.h"

#include <QJsonValue>
#include <QString>

#include <optional>

// Enumerations stored as text: each one gives `toString(E)` (its raw value)
// and its own `fromString<E>`.
namespace tolva {

// The case whose raw value is `text`; nothing for any other text.
template <typename E>
std::optional<E> fromString(const QString& text);

// Reads a stored raw value; a string that names no case is corrupted data,
// as the platform's reader treats an unknown raw value.
template <typename E>
E decodeRawValue(const QJsonValue& value, const char* typeName)
{
    const QString text = json::toString(value);
    if (const std::optional<E> found = fromString<E>(text))
        return *found;
    throw JsonError(JsonError::Case::dataCorrupted,
                    QStringLiteral("Cannot initialize %1 from invalid String value %2")
                        .arg(QLatin1String(typeName), text));
}

} // namespace tolva
