#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace tolva {

// A typed user-defaults value. Equal values have the same case and equal
// payloads: decimals compare as numbers (0.0 equals -0.0, NaN equals
// nothing) and an integer never equals a decimal.
class MacPreferenceValue {
public:
    struct Boolean {
        bool value = false;
        bool operator==(const Boolean&) const = default;
    };
    struct Integer {
        qint64 value = 0;
        bool operator==(const Integer&) const = default;
    };
    struct Decimal {
        double value = 0;
        bool operator==(const Decimal&) const = default;
    };
    struct String {
        QString value;
        bool operator==(const String&) const = default;
    };

    // What the custom-setting editor offers; systemDefault means no value.
    enum class Kind { systemDefault, boolean, integer, decimal, string };
    static QList<Kind> allKinds();
    // "System Default", "Boolean", "Integer", "Decimal" or "Text".
    static QString label(Kind kind);

    static MacPreferenceValue boolean(bool value) { return MacPreferenceValue(Boolean{value}); }
    static MacPreferenceValue integer(qint64 value) { return MacPreferenceValue(Integer{value}); }
    static MacPreferenceValue decimal(double value) { return MacPreferenceValue(Decimal{value}); }
    static MacPreferenceValue string(QString value) { return MacPreferenceValue(String{std::move(value)}); }

    MacPreferenceValue(Boolean value)
        : value(value)
    {
    }
    MacPreferenceValue(Integer value)
        : value(value)
    {
    }
    MacPreferenceValue(Decimal value)
        : value(value)
    {
    }
    MacPreferenceValue(String value)
        : value(std::move(value))
    {
    }

    // The kind of this value; never systemDefault.
    Kind kind() const { return static_cast<Kind>(value.index() + 1); }

    std::optional<bool> booleanValue() const;
    std::optional<qint64> integerValue() const;
    std::optional<double> decimalValue() const;
    std::optional<QString> stringValue() const;

    // Reads the text exactly as typed as a value of `kind`: no value for
    // systemDefault; throws MacPreferencesError (invalid) for text the kind
    // refuses.
    static std::optional<MacPreferenceValue> parse(const QString& text, Kind kind);

    // {"integer":{"_0":48}}: one key naming the case, holding the payload.
    QJsonValue encode() const;
    static MacPreferenceValue decode(const QJsonValue& value);

    bool operator==(const MacPreferenceValue&) const = default;

    std::variant<Boolean, Integer, Decimal, String> value;
};

size_t qHash(const MacPreferenceValue& value, size_t seed = 0) noexcept;

} // namespace tolva
