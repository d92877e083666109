#pragma once

#include "model/MacPreferenceValue.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tolva {

// One user-defaults setting of a saved setup.
struct MacPreference {
    // A row of the built-in table of common settings with named choices.
    struct Preset {
        struct Option {
            QString title;
            MacPreferenceValue value;
            bool operator==(const Option&) const = default;
        };
        // Inclusive bounds for a custom integer value.
        struct Range {
            qint64 lowerBound = 0;
            qint64 upperBound = 0;
            bool contains(qint64 number) const { return number >= lowerBound && number <= upperBound; }
            bool operator==(const Range&) const = default;
        };

        QString group; // "Dock", "Finder", "Keyboard" or "Screenshots"
        QString title;
        QString domain;
        QString key;
        QList<Option> options; // in display order
        std::optional<Range> range;

        QString id() const { return MacPreference::makeId(domain, key); }

        // The preset of exactly this domain and key (no trimming, case
        // sensitive), or null.
        static const Preset* find(const QString& domain, const QString& key);

        bool operator==(const Preset&) const = default;
    };

    QString domain; // e.g. "com.apple.dock"; "NSGlobalDomain" is the global domain
    QString key;
    // Absent: back to the system default, i.e. the key is removed.
    std::optional<MacPreferenceValue> value;

    // The domain, U+0000 and the key: one setting, compared exactly.
    static QString makeId(const QString& domain, const QString& key);
    QString id() const { return makeId(domain, key); }

    // The fifteen built-in presets, in editor order.
    static const QList<Preset>& presets();

    // A copy with the domain and key trimmed, or throws MacPreferencesError
    // (invalid).
    MacPreference validated() const;
    // Validates each record in order and refuses two for the same setting.
    static QList<MacPreference> validateAll(const QList<MacPreference>& preferences);

    // The text that shows `value` for the setting: a preset's option title
    // where one matches, otherwise the value itself.
    static QString displayText(const std::optional<MacPreferenceValue>& value, const QString& domain,
                               const QString& key);

    QJsonValue encode() const;
    // Does not validate; callers that take records from outside do.
    static MacPreference decode(const QJsonValue& value);

    bool operator==(const MacPreference&) const = default;
};

size_t qHash(const MacPreference& preference, size_t seed = 0) noexcept;
size_t qHash(const MacPreference::Preset::Option& option, size_t seed = 0) noexcept;

} // namespace tolva
