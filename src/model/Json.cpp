/*
 * Implements the JSON error type and the strict reading and writing helpers. Each converter checks
 * the value's type and throws a JsonError worded like the platform reader. ObjectReader adds key
 * lookup on top of the converters. The header's templates wrap nested reads, so a failure's path
 * gains one component per level as it unwinds. The writers wrap a scalar in a one-element array so
 * that QJsonDocument can write it, then cut the brackets off.
 */
#include "model/Json.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace tolva {

JsonError::JsonError(Case kind, QString detail, QString path)
    : kind(kind)
    , detail(std::move(detail))
    , path(std::move(path))
{
}

JsonError JsonError::nested(const QString& component) const
{
    // A path that starts with "[" joins without a dot. Component "items" and path "[0].formula"
    // give "items[0].formula". Component "[0]" and path "formula" give "[0].formula". An empty
    // path gives the component alone.
    QString joined = component;
    if (!path.isEmpty())
        joined += path.startsWith(u'[') ? path : u'.' + path;
    return JsonError(kind, detail, joined);
}

QString JsonError::description() const
{
    // The user sees one of two sentences: a missing key or value reads as missing data, and any
    // other case as wrong format.
    switch (kind) {
    case Case::keyNotFound:
    case Case::valueNotFound:
        return QCoreApplication::translate("JsonError", "The data couldn’t be read because it is missing.");
    case Case::dataCorrupted:
    case Case::typeMismatch:
        break;
    }
    return QCoreApplication::translate("JsonError", "The data couldn’t be read because it isn’t in the correct format.");
}

namespace json {
namespace {

[[noreturn]] void mismatch(const char* expected, const QJsonValue& value)
{
    // A null value, or an undefined one such as a missing object key, counts as absent rather than
    // as the wrong type.
    if (value.isNull() || value.isUndefined())
        throw JsonError(JsonError::Case::valueNotFound,
                        QStringLiteral("Expected %1 value but found null instead.").arg(QLatin1String(expected)));
    throw JsonError(JsonError::Case::typeMismatch,
                    QStringLiteral("Expected to decode %1 but found another type instead.").arg(QLatin1String(expected)));
}

} // namespace

QJsonValue parse(const QByteArray& bytes)
{
    QJsonParseError error;
    // QJsonDocument accepts only an object or an array at the top; wrap the
    // bytes so that a scalar document reads too.
    const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "\n]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        throw JsonError(JsonError::Case::dataCorrupted, QStringLiteral("The given data was not valid JSON."));
    return document.array().first();
}

QByteArray writeIndented(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    // For the string "a" the compact output is ["a"]. mid(1, size - 2) removes both brackets and
    // leaves "a".
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray writeDataDocument(const QJsonValue& value)
{
    // Outside strings the writer puts no "/", and no byte of a longer UTF-8
    // sequence is one, so every "/" in the output is inside a string.
    QByteArray bytes = writeIndented(value);
    // "a/b" is written as "a\/b", which any JSON reader reads back as "a/b".
    bytes.replace('/', "\\/");
    return bytes;
}

QByteArray writeCompact(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QString toString(const QJsonValue& value)
{
    // Every non-string, null included, throws before any conversion.
    if (!value.isString())
        mismatch("String", value);
    return value.toString();
}

bool toBool(const QJsonValue& value)
{
    if (!value.isBool())
        mismatch("Bool", value);
    return value.toBool();
}

qint64 toInteger(const QJsonValue& value)
{
    // QJsonValue holds every JSON number as Double, so this check only rejects values that are not
    // numbers.
    if (!value.isDouble())
        mismatch("Int64", value);
    // Whole numbers keep their exact 64-bit value when the parser saw an
    // integer; other numbers must be whole and in range.
    const QVariant variant = value.toVariant();
    // A LongLong variant means the parser kept the exact integer. Going through the double below
    // would round values above 2^53.
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    // 2^63 itself is rejected because it does not fit, while -2^63 is accepted. 1.5 fails the
    // whole-number test, and 1e19 fails the range test.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0
        || number >= 9223372036854775808.0)
        throw JsonError(JsonError::Case::dataCorrupted,
                        QStringLiteral("Parsed JSON number <%1> does not fit in Int64.").arg(number));
    return static_cast<qint64>(number);
}

double toDouble(const QJsonValue& value)
{
    if (!value.isDouble())
        mismatch("Double", value);
    return value.toDouble();
}

QJsonObject toObject(const QJsonValue& value)
{
    if (!value.isObject())
        mismatch("Dictionary<String, Any>", value);
    return value.toObject();
}

QJsonArray toArray(const QJsonValue& value)
{
    if (!value.isArray())
        mismatch("Array<Any>", value);
    return value.toArray();
}

QUuid toUuid(const QJsonValue& value)
{
    const QString text = toString(value);
    // Only the 36-character form without braces is passed to QUuid::fromString. Any other length,
    // including the braced 38-character form, gives a null uuid.
    const QUuid uuid = text.size() == 36 ? QUuid::fromString(text) : QUuid();
    if (uuid.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        throw JsonError(JsonError::Case::dataCorrupted,
                        QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    return uuid;
}

QJsonValue encodeUuid(const QUuid& uuid)
{
    // Written without braces and in upper case, the same form toUuid reads back.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

ObjectReader::ObjectReader(const QJsonValue& value)
    : m_object(toObject(value))
{
}

bool ObjectReader::has(const QString& key) const
{
    const auto it = m_object.constFind(key);
    // A key whose value is null counts as absent, which is how optional fields treat null.
    return it != m_object.constEnd() && !it->isNull();
}

QJsonValue ObjectReader::required(const QString& key) const
{
    const auto it = m_object.constFind(key);
    // A missing key throws keyNotFound with an empty path, and the caller's nesting adds the
    // context. A null value puts the key in the path itself.
    if (it == m_object.constEnd())
        throw JsonError(JsonError::Case::keyNotFound,
                        QStringLiteral("No value associated with key \"%1\".").arg(key));
    if (it->isNull())
        throw JsonError(JsonError::Case::valueNotFound,
                        QStringLiteral("Expected a value for key \"%1\" but found null instead.").arg(key), key);
    return *it;
}

std::optional<QJsonValue> ObjectReader::optional(const QString& key) const
{
    if (!has(key))
        return std::nullopt;
    // Returns the raw value. The caller converts it, with no key added to a failure's path.
    return m_object.value(key);
}

QString ObjectReader::requiredString(const QString& key) const
{
    // Goes through the template form, so a type error comes out with the key in front of its path.
    return required(key, toString);
}

bool ObjectReader::requiredBool(const QString& key) const
{
    return required(key, toBool);
}

qint64 ObjectReader::requiredInteger(const QString& key) const
{
    return required(key, toInteger);
}

double ObjectReader::requiredDouble(const QString& key) const
{
    return required(key, toDouble);
}

std::optional<QString> ObjectReader::optionalString(const QString& key) const
{
    return optional(key, toString);
}

std::optional<bool> ObjectReader::optionalBool(const QString& key) const
{
    return optional(key, toBool);
}

std::optional<qint64> ObjectReader::optionalInteger(const QString& key) const
{
    return optional(key, toInteger);
}

std::optional<double> ObjectReader::optionalDouble(const QString& key) const
{
    return optional(key, toDouble);
}

ObjectWriter& ObjectWriter::set(const QString& key, const QJsonValue& value)
{
    // insert replaces an existing key, so the last set of a key wins.
    m_object.insert(key, value);
    return *this;
}

} // namespace json
} // namespace tolva
