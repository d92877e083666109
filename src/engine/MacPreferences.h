#pragma once

#include "model/MacPreference.h"
#include "model/MacPreferenceValue.h"
#include "model/Timestamp.h"
#include "platform/PreferencesStore.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Bringing the user's preferences in line with a setup's list and taking the
// change back. Plan reads what is there, apply writes a backup of the plan
// and then each changed value, restore turns an applied plan into one that
// puts the old values back.
//
// Every operation takes the store to work on and throws MacPreferencesError
// (or the errors named). They block on the store's files: the run calls
// them off the main thread.
namespace tolva::MacPreferences {

// One preference with the value this computer had when the plan was made
// (`before`, none: not set) and the value to give it (`after`, none: remove
// the key so that the system default applies).
struct Change {
    MacPreference preference;
    std::optional<MacPreferenceValue> before;
    std::optional<MacPreferenceValue> after;

    // Before and after differ. An integer never equals a decimal.
    bool isPending() const { return before != after; }
    QString id() const { return preference.id(); }

    QJsonValue encode() const;
    static Change decode(const QJsonValue& value);

    bool operator==(const Change&) const = default;
};

struct Plan {
    QList<Change> changes; // in the order of the preference list
    Timestamp date;        // when the plan was made

    int pendingCount() const;

    // The backup file's document: {"changes": [...], "date": seconds}.
    QJsonValue encode() const;
    static Plan decode(const QJsonValue& value);

    bool operator==(const Plan&) const = default;
};

struct Applied {
    Plan plan;
    QString backup; // the backup file written for it
    bool operator==(const Applied&) const = default;
};

// The value as the store keeps it.
platform::PreferenceValue storedValue(const MacPreferenceValue& value);

// The store of this system, at the folders the settings name.
std::unique_ptr<platform::PreferencesStore> systemStore();

// The value of the key, or none when it is not set. Only Booleans, integers
// in the signed 64-bit range, finite decimals and text are read.
std::optional<MacPreferenceValue> read(platform::PreferencesStore& store, const QString& domain, const QString& key);
// Sets the value, or removes the key for none, and checks that it reads
// back the same.
void write(platform::PreferencesStore& store, const std::optional<MacPreferenceValue>& value, const QString& domain,
           const QString& key);

// Validates the list and pairs each preference with its current value.
Plan plan(platform::PreferencesStore& store, const QList<MacPreference>& preferences);
// The checks an apply makes before writing anything: no pending change to a
// managed key, and every value still as the plan found it.
void checkNotForced(platform::PreferencesStore& store, const Plan& plan);
// Checks the plan, writes it as a new backup file "<UUID>.json" in
// `backupsFolder` (FileWriteError when that fails), then writes each pending
// change after reading its value once more. No rollback: after a failure
// midway the backup holds the values from before.
Applied apply(platform::PreferencesStore& store, const Plan& plan, const QString& backupsFolder);
// The plan that puts back the values an applied plan replaced. A value that
// is neither the applied one nor the old one stops it.
Plan restorePlan(platform::PreferencesStore& store, const Plan& applied);
// The list with this computer's values in place of the wanted ones.
QList<MacPreference> currentValues(platform::PreferencesStore& store, const QList<MacPreference>& preferences);

// A backup file read back. A missing file is a FileReadError; a file that is
// not a plan is a JsonError.
Plan readBackup(const QString& file);

// "Dock" and "Finder", each when a pending change of the plan needs it.
QStringList appsToRestart(const Plan& plan);
// Ends each app of `appsToRestart` with killall, one after another, so that
// it reads its settings when it starts again. An app that is not running is
// no error; any other failure is thrown and ends the restarts.
QCoro::Task<void> restartApps(Plan plan);

} // namespace tolva::MacPreferences
