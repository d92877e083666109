/*
 * Reads and writes typed preference values through a PreferencesStore, and plans, applies and
 * reverses batches of them. plan records each validated preference's current value as `before`
 * next to its wanted `after`. apply re-runs checkNotForced, writes the whole plan as a JSON
 * backup, and only then writes each pending change, re-reading it first. restorePlan turns an
 * applied plan into the reverse one by using current values. Several functions pair the i-th
 * validated preference with the i-th change, so they depend on validateAll returning the list with
 * the same length and order.
 */
#include "engine/MacPreferences.h"

#include "model/Json.h"
#include "model/MacPreferencesError.h"
#include "model/Settings.h"
#include "platform/PlistPreferencesStore.h"
#include "platform/UserAccount.h"
#include "system/DataFile.h"
#include "system/FileReadError.h"
#include "system/JSONFile.h"
#include "system/ToolError.h"
#include "system/ToolRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QUuid>

#include <cmath>

namespace tolva::MacPreferences {
namespace {

// Translations are looked up under the "MacPreferences" context.
QString tr(const char* text)
{
    return QCoreApplication::translate("MacPreferences", text);
}

const QString globalDomain = QStringLiteral("NSGlobalDomain");

MacPreferencesError managed(const QString& key)
{
    return MacPreferencesError::invalid(tr("%1 is managed by your organization and can't be changed here.").arg(key));
}

MacPreferencesError managedUnreadable(const QString& domain, const QString& key)
{
    return MacPreferencesError::invalid(
        tr("The managed preferences of %1 couldn't be read, so %2 can't be changed here.").arg(domain, key));
}

// The store writes a domain only where every value it doesn't change comes
// back exactly as it was.
QString wouldChangeOtherValues(const QString& domain, const QString& key)
{
    return tr("Couldn't save %1 / %2: the file holds values that can't be written back exactly as they are, so it "
              "was left unchanged.")
        .arg(domain, key);
}

// The forced-value test, as an error where the key can't be changed.
void checkNotManaged(platform::PreferencesStore& store, const QString& domain, const QString& key)
{
    // An unreadable managed state blocks the change just as a forced value does.
    switch (store.isForced(domain, key)) {
    case platform::PreferencesStore::Forced::no:
        return;
    case platform::PreferencesStore::Forced::yes:
        throw managed(key);
    case platform::PreferencesStore::Forced::unknown:
        throw managedUnreadable(domain, key);
    }
}

// An optional sign, then digits only, in the signed 64-bit range.
std::optional<qint64> parseInteger(const QString& text)
{
    // At most one leading sign is skipped before the digit test. For example, "+7" gives "7" and
    // "-12" gives "12", while "", "+" and "1.5" give none.
    const QStringView digits = text.startsWith(u'+') || text.startsWith(u'-') ? QStringView(text).mid(1) : text;
    if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool fits = false;
    // A leading '+' is dropped before conversion, but '-' is kept so the result is negative. A
    // 19-digit value beyond 9223372036854775807 sets fits to false and gives none.
    const qint64 number = (text.startsWith(u'+') ? digits.toString() : text).toLongLong(&fits, 10);
    if (!fits)
        return std::nullopt;
    return number;
}

MacPreferenceValue toValue(const platform::PreferenceValue& stored, const QString& key)
{
    using Stored = platform::PreferenceValue;
    // Types are tried in order: Boolean, text, finite double, then integer text. Anything else,
    // such as a list, throws.
    if (const bool* boolean = std::get_if<bool>(&stored.value))
        return MacPreferenceValue::boolean(*boolean);
    if (const QString* text = std::get_if<QString>(&stored.value))
        return MacPreferenceValue::string(*text);
    if (const double* number = std::get_if<double>(&stored.value)) {
        if (!std::isfinite(*number))
            throw MacPreferencesError::invalid(tr("%1 contains a nonfinite number.").arg(key));
        return MacPreferenceValue::decimal(*number);
    }
    if (const auto* integer = std::get_if<Stored::Integer>(&stored.value)) {
        const std::optional<qint64> number = parseInteger(integer->text);
        if (!number)
            throw MacPreferencesError::invalid(tr("%1 is outside the supported integer range.").arg(key));
        return MacPreferenceValue::integer(*number);
    }
    throw MacPreferencesError::invalid(
        tr("%1 contains a complex value. Only Boolean, integer, decimal and text values are supported.").arg(key));
}

QList<MacPreference> preferencesOf(const Plan& plan)
{
    QList<MacPreference> preferences;
    preferences.reserve(plan.changes.size());
    for (const Change& change : plan.changes)
        preferences.append(change.preference);
    return preferences;
}

} // namespace

QJsonValue Change::encode() const
{
    return json::ObjectWriter()
        .set(QStringLiteral("preference"), preference.encode())
        .setOptional(QStringLiteral("before"), before)
        .setOptional(QStringLiteral("after"), after);
}

Change Change::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    return {
        reader.required(QStringLiteral("preference"), MacPreference::decode),
        reader.optional(QStringLiteral("before"), MacPreferenceValue::decode),
        reader.optional(QStringLiteral("after"), MacPreferenceValue::decode),
    };
}

int Plan::pendingCount() const
{
    // A change whose before equals its after is not counted.
    return int(std::count_if(changes.cbegin(), changes.cend(), [](const Change& change) { return change.isPending(); }));
}

QJsonValue Plan::encode() const
{
    return json::ObjectWriter()
        .set(QStringLiteral("changes"), json::encodeList(changes))
        .set(QStringLiteral("date"), date.encode());
}

Plan Plan::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    return {
        reader.requiredList(QStringLiteral("changes"), Change::decode),
        reader.required(QStringLiteral("date"), Timestamp::decode),
    };
}

platform::PreferenceValue storedValue(const MacPreferenceValue& value)
{
    using Stored = platform::PreferenceValue;
    // An integer is stored as its decimal text, the same form that toValue parses back.
    if (const auto boolean = value.booleanValue())
        return {*boolean};
    if (const auto integer = value.integerValue())
        return {Stored::Integer{QString::number(*integer)}};
    if (const auto decimal = value.decimalValue())
        return {*decimal};
    // A value that is not Boolean, integer or decimal is treated as text.
    return {*value.stringValue()};
}

std::unique_ptr<platform::PreferencesStore> systemStore()
{
    const Settings& settings = Settings::current();
    return std::make_unique<platform::PlistPreferencesStore>(Settings::expandHome(settings.preferencesFolder),
                                                             Settings::expandHome(settings.managedPreferencesFolder),
                                                             platform::UserAccount::loginName());
}

std::optional<MacPreferenceValue> read(platform::PreferencesStore& store, const QString& domain, const QString& key)
{
    // Every read first synchronizes the domain. Any result other than done, including
    // wouldChangeOtherValues, is a read error.
    if (store.synchronize(domain) != platform::PreferencesStore::Sync::done)
        throw MacPreferencesError::write(tr("Couldn't read %1.").arg(domain));
    const std::optional<platform::PreferenceValue> stored = store.copyValue(domain, key);
    if (!stored)
        return std::nullopt;
    return toValue(*stored, key);
}

void write(platform::PreferencesStore& store, const std::optional<MacPreferenceValue>& value, const QString& domain,
           const QString& key)
{
    // The managed check comes before setValue, so nothing is written for a forced key.
    checkNotManaged(store, domain, key);
    const std::optional<platform::PreferenceValue> stored = value ? std::optional(storedValue(*value)) : std::nullopt;
    store.setValue(domain, key, stored);
    const platform::PreferencesStore::Sync synchronized = store.synchronize(domain);
    // The write succeeds only when the sync completes and the value reads back equal. A none value
    // must read back as unset.
    if (synchronized == platform::PreferencesStore::Sync::done && read(store, domain, key) == value)
        return;
    const QString earlier = tr("Earlier changes may already have been applied; the backup keeps their original values.");
    if (synchronized == platform::PreferencesStore::Sync::wouldChangeOtherValues)
        throw MacPreferencesError::write(wouldChangeOtherValues(domain, key) + u' ' + earlier);
    throw MacPreferencesError::write(tr("Couldn't save %1 / %2.").arg(domain, key) + u' ' + earlier);
}

Plan plan(platform::PreferencesStore& store, const QList<MacPreference>& preferences)
{
    Plan result;
    // validateAll runs before any read, so an invalid list fails without touching the store.
    for (const MacPreference& preference : MacPreference::validateAll(preferences))
        result.changes.append({preference, read(store, preference.domain, preference.key), preference.value});
    result.date = Timestamp::now();
    return result;
}

void checkNotForced(platform::PreferencesStore& store, const Plan& plan)
{
    // Only pending changes need an unmanaged, rewritable key. Every change, pending or not, must
    // still read as it did at planning time.
    const QList<MacPreference> preferences = MacPreference::validateAll(preferencesOf(plan));
    for (qsizetype i = 0; i < preferences.size(); ++i) {
        const MacPreference& preference = preferences.at(i);
        const Change& change = plan.changes.at(i);
        if (change.isPending()) {
            checkNotManaged(store, preference.domain, preference.key);
            if (!store.canRewrite(preference.domain))
                throw MacPreferencesError::write(wouldChangeOtherValues(preference.domain, preference.key));
        }
        if (read(store, preference.domain, preference.key) != change.before)
            throw MacPreferencesError::changed(preference.key);
    }
}

Applied apply(platform::PreferencesStore& store, const Plan& plan, const QString& backupsFolder)
{
    checkNotForced(store, plan);

    // The name is an uppercase UUID without braces plus ".json", so each apply gets its own backup
    // file.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
    const QString backup = QDir(backupsFolder).filePath(name);
    // The backup is written before any value, so a failure midway still leaves the values from
    // before on disk.
    JSONFile<Plan>(backup).write(plan);

    const QList<MacPreference> preferences = MacPreference::validateAll(preferencesOf(plan));
    for (qsizetype i = 0; i < preferences.size(); ++i) {
        const MacPreference& preference = preferences.at(i);
        const Change& change = plan.changes.at(i);
        if (!change.isPending())
            continue;
        // Reading again just before writing catches a value that changed after checkNotForced ran.
        if (read(store, preference.domain, preference.key) != change.before)
            throw MacPreferencesError::changed(preference.key);
        write(store, change.after, preference.domain, preference.key);
    }
    return {plan, backup};
}

Plan restorePlan(platform::PreferencesStore& store, const Plan& applied)
{
    // Only pending changes are reversed. For example, an applied false→true that now reads true
    // becomes true→false. If it already reads false, the new change is false→false and is not
    // pending.
    const QList<MacPreference> preferences = MacPreference::validateAll(preferencesOf(applied));
    Plan result;
    for (qsizetype i = 0; i < preferences.size(); ++i) {
        const Change& change = applied.changes.at(i);
        if (!change.isPending())
            continue;
        const MacPreference& preference = preferences.at(i);
        const std::optional<MacPreferenceValue> current = read(store, preference.domain, preference.key);
        // The value can still be at its old state if a failed apply stopped before reaching this
        // key.
        if (current != change.before && current != change.after)
            throw MacPreferencesError::changed(preference.key);
        result.changes.append({preference, current, change.before});
    }
    result.date = Timestamp::now();
    return result;
}

QList<MacPreference> currentValues(platform::PreferencesStore& store, const QList<MacPreference>& preferences)
{
    QList<MacPreference> result;
    for (const MacPreference& preference : MacPreference::validateAll(preferences))
        result.append({preference.domain, preference.key, read(store, preference.domain, preference.key)});
    return result;
}

Plan readBackup(const QString& file)
{
    // An empty result from dataFile::read is reported as a missing file; decoding errors pass
    // through unchanged.
    const std::optional<QByteArray> bytes = dataFile::read(file, platform::CloudDownloads::system());
    if (!bytes)
        throw FileReadError(FileReadError::Case::noSuchFile, file);
    return Plan::decode(json::parse(*bytes));
}

QStringList appsToRestart(const Plan& plan)
{
    bool dock = false;
    bool finder = false;
    for (const Change& change : plan.changes) {
        if (!change.isPending())
            continue;
        const QString& domain = change.preference.domain;
        // Each app is listed at most once, Dock before Finder. AppleShowAllExtensions in the
        // global domain also restarts Finder.
        dock = dock || domain == QLatin1String("com.apple.dock");
        finder = finder || domain == QLatin1String("com.apple.finder")
            || (domain == globalDomain && change.preference.key == QLatin1String("AppleShowAllExtensions"));
    }
    QStringList apps;
    if (dock)
        apps.append(QStringLiteral("Dock"));
    if (finder)
        apps.append(QStringLiteral("Finder"));
    return apps;
}

// The plan is taken by value, so the coroutine keeps its own copy across its awaits.
QCoro::Task<void> restartApps(Plan plan)
{
    const QString killall = Settings::current().killall;
    ToolRunner::Environment environment;
    // killall is run with a fixed PATH of /usr/bin:/bin.
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    for (const QString& app : appsToRestart(plan)) {
        const QStringList arguments{app};
        try {
            co_await ToolRunner::run(killall, arguments, environment);
        } catch (const ToolError& error) {
            // killall's answer when no process of that name runs.
            if (error.kind == ToolError::Case::failed && error.status == 1)
                continue;
            throw;
        }
    }
}

} // namespace tolva::MacPreferences
