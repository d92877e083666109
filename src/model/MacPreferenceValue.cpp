/*
 * Implements the four-case typed value: accessors that return a payload only for their own case,
 * per-kind text parsing, a JSON form with one case key around a _0 payload, and a hash consistent
 * with equality. parse refuses bad text by throwing through refuse. parseDecimal does a strict
 * C-locale scan before handing the text to std::from_chars. decode demands exactly one case key
 * before reading its payload.
 */
#include "model/MacPreferenceValue.h"

#include "model/Json.h"
#include "model/MacPreferencesError.h"
#include "model/Text.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tolva {
namespace {

// The JSON keys of the four cases, in case order.
const QString caseKeys[] = {QStringLiteral("boolean"), QStringLiteral("integer"), QStringLiteral("decimal"),
                            QStringLiteral("string")};
const QString payloadKey = QStringLiteral("_0");

[[noreturn]] void refuse(MacPreferenceValue::Kind kind)
{
    // Builds e.g. "Enter a valid integer value." from the lowercased label of the refused kind.
    throw MacPreferencesError::invalid(QCoreApplication::translate("MacPreferenceValue", "Enter a valid ")
                                       + MacPreferenceValue::label(kind).toLower()
                                       + QCoreApplication::translate("MacPreferenceValue", " value."));
}

// A decimal number in the C locale: optional sign, digits with an optional
// "." (at least one digit), optional exponent; the whole text. Out of range
// rounds to infinity or zero, as the platform's number parser does.
std::optional<double> parseDecimal(const QString& text)
{
    // Any non-ASCII character fails first, so toLatin1 never meets an unrepresentable character
    // and full-width digits are never read.
    if (text.isEmpty() || std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x80; }))
        return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    const char* const end = bytes.constData() + bytes.size();
    const char* p = bytes.constData();
    // The text given to from_chars starts after the sign, because from_chars accepts no leading
    // '+'. The sign is put back on the result at the end.
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    const char* const number = p;

    // The position of the first non-zero digit tells overflow from underflow
    // when the number is out of range.
    qint64 integerDigits = 0;
    qint64 digits = 0;
    std::optional<qint64> firstNonZero;
    // Counts digits on both sides of the point in one counter and records where the first non-zero
    // digit falls. For example, "00.05" gives integerDigits 2 and firstNonZero 3.
    const auto scanDigits = [&] {
        for (; p != end && *p >= '0' && *p <= '9'; ++p, ++digits) {
            if (*p != '0' && !firstNonZero)
                firstNonZero = digits;
        }
    };
    scanDigits();
    integerDigits = digits;
    if (p != end && *p == '.') {
        ++p;
        scanDigits();
    }
    // A lone sign or "." has no digits and is refused, while "5." and ".5" pass.
    if (digits == 0)
        return std::nullopt;
    qint64 exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negativeExponent = p != end && *p == '-';
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || *p < '0' || *p > '9')
            return std::nullopt;
        // The exponent is capped at one billion so that a very long exponent cannot overflow
        // qint64; any exponent that large is out of range anyway.
        for (; p != end && *p >= '0' && *p <= '9'; ++p)
            exponent = std::min<qint64>(exponent * 10 + (*p - '0'), 1'000'000'000);
        if (negativeExponent)
            exponent = -exponent;
    }
    // Trailing text such as "1.5x" or a space is refused, so the whole text must be the number.
    if (p != end)
        return std::nullopt;

    double result = 0;
    const auto [last, error] = std::from_chars(number, end, result, std::chars_format::general);
    if (error == std::errc::result_out_of_range && firstNonZero) {
        // This is the decimal power of the first significant digit. For "1e400": 1 - 1 - 0 + 400 =
        // 400, so the result is infinity. For "0.001e-400": 1 - 1 - 3 - 400 = -403, so the result
        // is zero.
        const qint64 power = integerDigits - 1 - *firstNonZero + exponent;
        result = power > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || last != end) {
        return std::nullopt;
    }
    return negative ? -result : result;
}

template <typename Read>
auto readPayload(const QJsonValue& value, Read&& read)
{
    const json::ObjectReader reader(value);
    return reader.required(payloadKey, read);
}

} // namespace

QList<MacPreferenceValue::Kind> MacPreferenceValue::allKinds()
{
    return {Kind::systemDefault, Kind::boolean, Kind::integer, Kind::decimal, Kind::string};
}

QString MacPreferenceValue::label(Kind kind)
{
    switch (kind) {
    case Kind::systemDefault:
        return QStringLiteral("System Default");
    case Kind::boolean:
        return QStringLiteral("Boolean");
    case Kind::integer:
        return QStringLiteral("Integer");
    case Kind::decimal:
        return QStringLiteral("Decimal");
    case Kind::string:
        break;
    }
    return QStringLiteral("Text");
}

std::optional<bool> MacPreferenceValue::booleanValue() const
{
    if (auto payload = std::get_if<Boolean>(&value))
        return payload->value;
    return std::nullopt;
}

std::optional<qint64> MacPreferenceValue::integerValue() const
{
    if (auto payload = std::get_if<Integer>(&value))
        return payload->value;
    return std::nullopt;
}

std::optional<double> MacPreferenceValue::decimalValue() const
{
    if (auto payload = std::get_if<Decimal>(&value))
        return payload->value;
    return std::nullopt;
}

std::optional<QString> MacPreferenceValue::stringValue() const
{
    if (auto payload = std::get_if<String>(&value))
        return payload->value;
    return std::nullopt;
}

std::optional<MacPreferenceValue> MacPreferenceValue::parse(const QString& text, Kind kind)
{
    switch (kind) {
    case Kind::systemDefault:
        return std::nullopt;
    case Kind::boolean:
        // Only the exact lowercase words are accepted; "True", "1" or " true" fall through to
        // refuse.
        if (text == QLatin1String("true") || text == QLatin1String("false"))
            return boolean(text == QLatin1String("true"));
        break;
    case Kind::integer:
        if (const auto number = text::parseInteger(text))
            return integer(*number);
        break;
    case Kind::decimal:
        // Infinity from out-of-range text such as "1e400" is refused here, even though
        // parseDecimal returns it.
        if (const auto number = parseDecimal(text); number && std::isfinite(*number))
            return decimal(*number);
        break;
    case Kind::string:
        return string(text);
    }
    // Each refused case breaks out of the switch to reach this call. refuse never returns, so no
    // return statement follows.
    refuse(kind);
}

QJsonValue MacPreferenceValue::encode() const
{
    const QJsonValue payload = std::visit([](const auto& c) { return QJsonValue(c.value); }, value);
    // value.index() picks the case key, which relies on caseKeys following the variant's order:
    // Boolean, Integer, Decimal, String.
    return QJsonObject{{caseKeys[value.index()], QJsonObject{{payloadKey, payload}}}};
}

MacPreferenceValue MacPreferenceValue::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    int present = 0;
    for (const QString& key : caseKeys)
        present += reader.object().contains(key) ? 1 : 0;
    // No case key, or more than one, is a type mismatch. Keys outside the four are not counted.
    if (present != 1)
        throw JsonError(JsonError::Case::typeMismatch, QStringLiteral("Invalid number of keys found, expected one."));

    if (reader.object().contains(caseKeys[0]))
        return boolean(reader.required(caseKeys[0], [](const QJsonValue& v) { return readPayload(v, json::toBool); }));
    if (reader.object().contains(caseKeys[1]))
        return integer(reader.required(caseKeys[1], [](const QJsonValue& v) { return readPayload(v, json::toInteger); }));
    if (reader.object().contains(caseKeys[2]))
        return decimal(reader.required(caseKeys[2], [](const QJsonValue& v) { return readPayload(v, json::toDouble); }));
    return string(reader.required(caseKeys[3], [](const QJsonValue& v) { return readPayload(v, json::toString); }));
}

size_t qHash(const MacPreferenceValue& value, size_t seed) noexcept
{
    // The case index is mixed into every hash, so an Integer 1 and a Decimal 1.0, which are
    // unequal, are hashed from different inputs.
    return std::visit(
        [&](const auto& payload) -> size_t {
            using Case = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Case, MacPreferenceValue::Decimal>) {
                // Equal numbers hash alike: -0.0 as 0.0.
                const double number = payload.value == 0.0 ? 0.0 : payload.value;
                return qHashMulti(seed, value.value.index(), number);
            } else {
                return qHashMulti(seed, value.value.index(), payload.value);
            }
        },
        value.value);
}

} // namespace tolva
