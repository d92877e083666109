#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace tolva::platform {

// One value as the preferences system holds it. Integers are kept as their
// decimal text, so that a value outside the signed 64-bit range reaches the
// caller as it is stored rather than wrapped or clipped.
struct PreferenceValue {
    struct Integer {
        QString text; // an optional "-" and digits
        bool operator==(const Integer&) const = default;
    };
    // Anything else the system can store: dates, data, arrays, dictionaries.
    struct Other {
        QString type; // "date", "data", "array", "dictionary", ...
        bool operator==(const Other&) const = default;
    };

    std::variant<bool, Integer, double, QString, Other> value;

    bool operator==(const PreferenceValue&) const = default;
};

// The user's preferences: the user-defaults domains of the current user on
// any host. "NSGlobalDomain" names the domain shared by every application.
// Calls block on the files behind the domains.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    // The value of the key, or none when the key is not set.
    virtual std::optional<PreferenceValue> copyValue(const QString& domain, const QString& key) = 0;
    // Stages a new value for the key, or its removal for none. Staged values
    // read back at once; they reach the disk when the domain is synchronized.
    virtual void setValue(const QString& domain, const QString& key, const std::optional<PreferenceValue>& value) = 0;
    // Writes the domain's staged values and reads it again from the disk.
    // Whether that worked.
    virtual bool synchronize(const QString& domain) = 0;
    // Whether the organization managing this computer fixes the key's value.
    virtual bool isForced(const QString& domain, const QString& key) = 0;
};

} // namespace tolva::platform
