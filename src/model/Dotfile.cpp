/*
 * Converts a dotfile entry to and from JSON, writing its mode as "link" or "copy". It hashes the
 * same four fields that equality compares.
 */
#include "model/Dotfile.h"

#include "model/Json.h"

namespace tolva {

QString Dotfile::toString(Mode mode)
{
    switch (mode) {
    case Mode::copy:
        return QStringLiteral("copy");
    case Mode::link:
        break;
    }
    // Link, and any value outside the enum, gives "link".
    return QStringLiteral("link");
}

Dotfile::Mode Dotfile::modeFromString(const QString& text)
{
    // Matching each mode's own text keeps reading and writing in step; the comparison is
    // case-sensitive, so "Link" throws.
    for (const Mode mode : allModes()) {
        if (toString(mode) == text)
            return mode;
    }
    throw JsonError(JsonError::Case::dataCorrupted,
                    QStringLiteral("Cannot initialize Mode from invalid String value %1").arg(text));
}

QJsonValue Dotfile::encode() const
{
    return json::ObjectWriter()
        .set(QStringLiteral("id"), json::encodeUuid(id))
        .set(QStringLiteral("source"), source.encode())
        .set(QStringLiteral("destination"), destination.encode())
        .set(QStringLiteral("mode"), toString(mode));
}

Dotfile Dotfile::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    return {
        reader.required(QStringLiteral("id"), json::toUuid),
        reader.required(QStringLiteral("source"), DotfilePath::decode),
        reader.required(QStringLiteral("destination"), DotfilePath::decode),
        reader.required(QStringLiteral("mode"), [](const QJsonValue& mode) { return modeFromString(json::toString(mode)); }),
    };
}

size_t qHash(const Dotfile& dotfile, size_t seed) noexcept
{
    // The mode goes into the hash as its integer value.
    return qHashMulti(seed, dotfile.id, dotfile.source, dotfile.destination, static_cast<int>(dotfile.mode));
}

} // namespace tolva
