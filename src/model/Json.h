#pragma once

#include "model/Error.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <concepts>
#include <optional>

namespace tolva {

// A document or value that did not read as the expected shape. Worded like
// the platform's JSON reader: the user sees a generic sentence, the path and
// detail are for tests and diagnostics.
class JsonError : public Error {
public:
    enum class Case { dataCorrupted, keyNotFound, typeMismatch, valueNotFound };

    JsonError(Case kind, QString detail, QString path = {});

    Case kind;
    QString detail;
    QString path; // coding path, e.g. "setups[2].items[0].formula"

    // The same error seen from one level up: `component` is a key or "[i]".
    JsonError nested(const QString& component) const;

    QString description() const override;
    bool operator==(const JsonError&) const = default;
};

// Reading and writing JSON with the conventions of every stored document:
// optional fields written only when present and read as absent when missing
// or null, required keys missing fail the read, one bad element fails the
// whole document.
namespace json {

// Parses a whole document (an object, array or scalar at the top).
QJsonValue parse(const QByteArray& bytes);

// Pretty-printed with sorted keys, as setup files are written.
QByteArray writeIndented(const QJsonValue& value);
// The same with every "/" in a string written as "\/", as the data files
// are written.
QByteArray writeDataDocument(const QJsonValue& value);
// Compact, as the catalogue cache is written.
QByteArray writeCompact(const QJsonValue& value);

QString toString(const QJsonValue& value);
bool toBool(const QJsonValue& value);
// A JSON number with a whole value in the signed 64-bit range.
qint64 toInteger(const QJsonValue& value);
double toDouble(const QJsonValue& value);
QJsonObject toObject(const QJsonValue& value);
QJsonArray toArray(const QJsonValue& value);
// A UUID in its 36-character text form, read in either letter case.
QUuid toUuid(const QJsonValue& value);
// Written in upper case, as stored documents hold it.
QJsonValue encodeUuid(const QUuid& uuid);

// Runs `read` with the coding path of a nested value: a JsonError thrown
// inside comes out with `component` in front of its path.
template <typename Read>
auto nested(const QString& component, Read&& read) -> decltype(read())
{
    try {
        return read();
    } catch (const JsonError& error) {
        throw error.nested(component);
    }
}

// Reads every element of an array with `decode`; the first failure fails all.
template <typename Decode>
auto decodeList(const QJsonValue& value, Decode&& decode)
{
    using T = std::decay_t<decltype(decode(QJsonValue()))>;
    const QJsonArray array = toArray(value);
    QList<T> result;
    result.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        result.append(nested(QStringLiteral("[%1]").arg(i), [&] { return decode(array.at(i)); }));
    return result;
}

template <typename T>
QJsonArray encodeList(const QList<T>& list)
{
    QJsonArray array;
    for (const T& element : list)
        array.append(element.encode());
    return array;
}

template <typename T, typename Encode>
QJsonArray encodeList(const QList<T>& list, Encode&& encode)
{
    QJsonArray array;
    for (const T& element : list)
        array.append(encode(element));
    return array;
}

// Strict reading of one JSON object, key by key.
class ObjectReader {
public:
    explicit ObjectReader(const QJsonValue& value);

    bool has(const QString& key) const; // present and not null
    const QJsonObject& object() const { return m_object; }

    QJsonValue required(const QString& key) const;
    std::optional<QJsonValue> optional(const QString& key) const;

    QString requiredString(const QString& key) const;
    bool requiredBool(const QString& key) const;
    qint64 requiredInteger(const QString& key) const;
    double requiredDouble(const QString& key) const;

    std::optional<QString> optionalString(const QString& key) const;
    std::optional<bool> optionalBool(const QString& key) const;
    std::optional<qint64> optionalInteger(const QString& key) const;
    std::optional<double> optionalDouble(const QString& key) const;

    template <typename Decode>
    auto required(const QString& key, Decode&& decode) const
    {
        const QJsonValue value = required(key);
        return nested(key, [&] { return decode(value); });
    }

    template <typename Decode>
    auto optional(const QString& key, Decode&& decode) const
        -> std::optional<std::decay_t<decltype(decode(QJsonValue()))>>
    {
        if (!has(key))
            return std::nullopt;
        const QJsonValue value = m_object.value(key);
        return nested(key, [&] { return decode(value); });
    }

    template <typename Decode>
    auto requiredList(const QString& key, Decode&& decode) const
    {
        const QJsonValue value = required(key);
        return nested(key, [&] { return decodeList(value, decode); });
    }

    template <typename Decode>
    auto optionalList(const QString& key, Decode&& decode) const
        -> std::optional<QList<std::decay_t<decltype(decode(QJsonValue()))>>>
    {
        if (!has(key))
            return std::nullopt;
        const QJsonValue value = m_object.value(key);
        return nested(key, [&] { return decodeList(value, decode); });
    }

private:
    QJsonObject m_object;
};

// Writing an object whose optional fields are left out when absent.
class ObjectWriter {
public:
    ObjectWriter& set(const QString& key, const QJsonValue& value);

    template <typename T>
    ObjectWriter& setOptional(const QString& key, const std::optional<T>& value)
    {
        if (value)
            m_object.insert(key, encodeValue(*value));
        return *this;
    }

    QJsonObject object() const { return m_object; }
    operator QJsonValue() const { return m_object; }

private:
    template <typename T>
    static QJsonValue encodeValue(const T& value)
    {
        if constexpr (requires { value.encode(); })
            return value.encode();
        else if constexpr (requires { typename T::value_type; value.first().encode(); })
            return encodeList(value);
        else
            return QJsonValue(value);
    }

    QJsonObject m_object;
};

} // namespace json
} // namespace tolva
