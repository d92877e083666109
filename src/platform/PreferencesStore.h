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
    // What synchronizing a domain came to. Whatever fails leaves the
    // domain's file as it was and drops the staged values.
    enum class Sync {
        done,
        // The file is there but can't be read as preferences.
        unreadable,
        // The file holds values that writing it would change: staged
        // values are written only where every other value stays as it is.
        wouldChangeOtherValues,
        // The file couldn't be written.
        notWritten,
    };

    // The forced-value test: whether the organization managing this
    // computer fixes the key's value, or can't be told because its managed
    // preferences can't be read.
    enum class Forced { no, yes, unknown };

    virtual ~PreferencesStore() = default;

    // The value of the key, or none when the key is not set.
    virtual std::optional<PreferenceValue> copyValue(const QString& domain, const QString& key) = 0;
    // Stages a new value for the key, or its removal for none. Staged values
    // read back at once; they reach the disk when the domain is synchronized.
    virtual void setValue(const QString& domain, const QString& key, const std::optional<PreferenceValue>& value) = 0;
    // Writes the domain's staged values and reads it again from the disk
    // where it changed.
    virtual Sync synchronize(const QString& domain) = 0;
    virtual Forced isForced(const QString& domain, const QString& key) = 0;
    // Whether staged values can be written to the domain without changing
    // any other value it holds; false only for a domain that holds a value
    // that can't be written back as it is.
    virtual bool canRewrite(const QString& domain) = 0;
};

} // namespace tolva::platform
