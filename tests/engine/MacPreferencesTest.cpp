/*
 * Tests the MacPreferences engine against a FakePreferencesStore. The store keeps values by domain
 * and key and records each write and each managed-key check. It can be told to fail a domain,
 * force a key, ignore writes to a key or run a hook after each set. Expected results follow from a
 * plan made before applying: apply checks the changes against the store, writes a backup file,
 * then writes only pending changes, checking again before each one. restorePlan turns an applied
 * plan into one that undoes it, and errorText turns a thrown error into its message or "no error".
 */
#include "engine/MacPreferences.h"

#include "model/MacPreferencesError.h"

#include "MacPreferencesTestSupport.h"
#include "TestHome.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tolva;
using namespace tolva::testing;

namespace {

const QString dock = QStringLiteral("com.apple.dock");
const QString finder = QStringLiteral("com.apple.finder");
const QString global = QStringLiteral("NSGlobalDomain");

// Message expected when a key's stored value no longer matches the plan's before value.
QString changedText(const QString& key)
{
    return key + QStringLiteral(" changed since the preview. Close this preview and check again.");
}

// Message expected when the store reports the key as forced.
QString managedText(const QString& key)
{
    return key + QStringLiteral(" is managed by your organization and can't be changed here.");
}

// Message expected when a write fails or does not stick; unlike the other two, it names the domain
// as well as the key.
QString saveText(const QString& domain, const QString& key)
{
    return QStringLiteral("Couldn't save ") + domain + QStringLiteral(" / ") + key
        + QStringLiteral(". Earlier changes may already have been applied; the backup keeps their original values.");
}

// A Mac with the Dock hidden off, 48-point icons, the Finder's path bar not
// set and file extensions hidden.
struct MacPreferencesFixture : ::testing::Test {
    MacPreferencesFixture()
    {
        store.values = initial;
    }

    QString backups() const { return home.path(QStringLiteral("Data/preference-backups/setup")); }

    // Finder's ShowPathbar is absent here, which the unset-key cases rely on.
    const QHash<StoreKey, Stored> initial{
        {{dock, "autohide"}, stored(Value::boolean(false))},
        {{dock, "tilesize"}, stored(Value::integer(48))},
        {{global, "AppleShowAllExtensions"}, stored(Value::boolean(false))},
    };
    TestHome home;
    platform::FakePreferencesStore store;
};

// The values the store should hold: the initial ones with some replaced or
// (for none) removed.
QHash<StoreKey, Stored> with(QHash<StoreKey, Stored> values, const QList<std::pair<StoreKey, std::optional<Value>>>& changes)
{
    // Entries apply in order, so a later one for the same key wins. An empty value removes the
    // key, which is how the store looks after a preference goes back to its default.
    for (const auto& [key, value] : changes) {
        if (value)
            values.insert(key, stored(*value));
        else
            values.remove(key);
    }
    return values;
}

// One fixture, named for what each test is about.
using MacPreferencesPlan = MacPreferencesFixture;
using MacPreferencesApply = MacPreferencesFixture;
using MacPreferencesRestore = MacPreferencesFixture;

} // namespace

// Stored integers arrive as text and must parse exactly as a signed 64-bit number. A leading plus
// is accepted. Spaces, empty text or anything past the qint64 range, such as 9223372036854775808,
// fail with the range message.
TEST(MacPreferencesRead, ConvertsEachStoredKindOrNamesWhatItCannotRead)
{
    const QString nonfinite = QStringLiteral("tilesize contains a nonfinite number.");
    const QString range = QStringLiteral("tilesize is outside the supported integer range.");
    const QString complex = QStringLiteral(
        "tilesize contains a complex value. Only Boolean, integer, decimal and text values are supported.");
    struct Case {
        const char* name;
        Stored stored;
        std::optional<Value> value;
        QString error;
    };
    const QList<Case> cases{
        {"Boolean", {true}, Value::boolean(true), {}},
        {"integer", {Stored::Integer{"1"}}, Value::integer(1), {}},
        {"negative integer", {Stored::Integer{"-1"}}, Value::integer(-1), {}},
        {"integer with a plus", {Stored::Integer{"+7"}}, Value::integer(7), {}},
        {"smallest integer", {Stored::Integer{"-9223372036854775808"}}, Value::integer(std::numeric_limits<qint64>::min()), {}},
        {"largest integer", {Stored::Integer{"9223372036854775807"}}, Value::integer(std::numeric_limits<qint64>::max()), {}},
        {"one past the largest", {Stored::Integer{"9223372036854775808"}}, {}, range},
        {"unsigned 2^64-1", {Stored::Integer{"18446744073709551615"}}, {}, range},
        {"integer text with spaces", {Stored::Integer{" 5"}}, {}, range},
        {"empty integer text", {Stored::Integer{""}}, {}, range},
        {"decimal", {2.0}, Value::decimal(2.0), {}},
        {"not a number", {std::nan("")}, {}, nonfinite},
        {"infinity", {-std::numeric_limits<double>::infinity()}, {}, nonfinite},
        {"text", {QStringLiteral("~/Desktop")}, Value::string("~/Desktop"), {}},
        {"date", {Stored::Other{"date"}}, {}, complex},
        {"array", {Stored::Other{"array"}}, {}, complex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakePreferencesStore store;
        // Every case stores under the same key, so each expected message starts with tilesize.
        store.values.insert({dock, "tilesize"}, c.stored);
        std::optional<Value> value;
        // The value is assigned only when read returns, so failing cases leave it empty.
        EXPECT_EQ(errorText([&] { value = MacPreferences::read(store, dock, "tilesize"); }),
                  c.error.isEmpty() ? QStringLiteral("no error") : c.error);
        EXPECT_EQ(value, c.value);
    }
}

TEST(MacPreferencesRead, UnsetKeyIsAbsentAndAnUnreadableDomainIsAnError)
{
    platform::FakePreferencesStore store;
    // An unset key reads as no value, not as an error.
    EXPECT_EQ(MacPreferences::read(store, dock, "autohide"), std::nullopt);

    // Once the domain fails to synchronize, even an absent key turns into a read error naming the
    // domain.
    store.failingDomains.insert(dock);
    try {
        MacPreferences::read(store, dock, "autohide");
        FAIL() << "read a domain that does not synchronize";
    } catch (const MacPreferencesError& error) {
        EXPECT_EQ(error.kind, MacPreferencesError::Case::write);
        EXPECT_EQ(error.description(), "Couldn't read com.apple.dock.");
    }
}

TEST(MacPreferencesWrite, ChecksTheValueTookAndRefusesManagedKeys)
{
    struct Case {
        const char* name;
        std::optional<Value> value;
        std::function<void(platform::FakePreferencesStore&)> prepare;
        QString error;
        std::optional<Stored> after; // in the store afterwards
        bool written;                // the store was asked to set it
    };
    // A forced key is refused before the store is asked to set it. A value the store does not keep
    // fails as a save error after the set. A domain that does not synchronize also fails as a save
    // error, although the value is already in the store. Removing a key that was never set still
    // goes to the store.
    const QList<Case> cases{
        {"a decimal", Value::decimal(2.0), {}, {}, Stored{2.0}, true},
        {"an integer", Value::integer(-3), {}, {}, Stored{Stored::Integer{"-3"}}, true},
        {"removing an unset key", std::nullopt, {}, {}, std::nullopt, true},
        {"a managed key",
         Value::integer(64),
         [](auto& store) { store.forced.insert({dock, "tilesize"}); },
         managedText("tilesize"),
         std::nullopt,
         false},
        {"a value that does not stick",
         Value::integer(64),
         [](auto& store) { store.ignoringWrites.insert({dock, "tilesize"}); },
         saveText(dock, "tilesize"),
         std::nullopt,
         true},
        {"a domain that does not synchronize",
         Value::integer(64),
         [](auto& store) { store.failingDomains.insert(dock); },
         saveText(dock, "tilesize"),
         Stored{Stored::Integer{"64"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakePreferencesStore store;
        if (c.prepare)
            c.prepare(store);
        EXPECT_EQ(errorText([&] { MacPreferences::write(store, c.value, dock, "tilesize"); }),
                  c.error.isEmpty() ? QStringLiteral("no error") : c.error);
        // Compares the stored entry, or its absence, with the expected one.
        EXPECT_EQ(store.values.contains({dock, "tilesize"}) ? std::optional(store.values.value({dock, "tilesize"}))
                                                            : std::nullopt,
                  c.after);
        // writes holds the domain and key, joined by a space, of each set the store was asked to
        // make.
        EXPECT_EQ(store.writes.contains("com.apple.dock tilesize"), c.written);
    }
}

TEST_F(MacPreferencesPlan, PairsEachPreferenceWithItsCurrentValue)
{
    struct Case {
        const char* name;
        MacPreference wanted;
        std::optional<Value> before;
        bool pending;
    };
    // A change is pending when after differs from before, and kinds count: integer 48 against
    // decimal 48.0, or Boolean false against integer 0, are different. No value means the default,
    // so it is pending only when the key is set. Domain and key are trimmed before lookup.
    const QList<Case> cases{
        {"same value", preference(dock, "tilesize", Value::integer(48)), Value::integer(48), false},
        {"other value", preference(dock, "tilesize", Value::integer(64)), Value::integer(48), true},
        {"integer 1 against decimal 1.0", preference(dock, "tilesize", Value::decimal(48.0)), Value::integer(48), true},
        {"Boolean against integer", preference(dock, "autohide", Value::integer(0)), Value::boolean(false), true},
        {"default for an unset key", preference(finder, "ShowPathbar"), std::nullopt, false},
        {"default for a set key", preference(dock, "autohide"), Value::boolean(false), true},
        {"a value for an unset key", preference(finder, "ShowPathbar", Value::boolean(false)), std::nullopt, true},
        {"domain and key are trimmed", preference(" com.apple.dock ", " tilesize\t", Value::integer(48)),
         Value::integer(48), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MacPreferences::Plan plan = MacPreferences::plan(store, {c.wanted});
        ASSERT_EQ(plan.changes.size(), 1);
        const MacPreferences::Change& change = plan.changes.first();
        // The plan keeps the validated, trimmed preference, not the one passed in.
        EXPECT_EQ(change.preference, c.wanted.validated());
        EXPECT_EQ(change.before, c.before);
        EXPECT_EQ(change.after, c.wanted.value);
        EXPECT_EQ(plan.pendingCount(), c.pending ? 1 : 0);
    }

    // An empty list still yields a plan, dated when it was made.
    const MacPreferences::Plan empty = MacPreferences::plan(store, {});
    EXPECT_TRUE(empty.changes.isEmpty());
    EXPECT_EQ(empty.pendingCount(), 0);
    // A date within a minute of now shows it comes from the clock at plan time.
    EXPECT_LE(std::abs(empty.date.secondsSinceReference - Timestamp::now().secondsSinceReference), 60);

    // After trimming, the two preferences share domain and key, so the plan is refused.
    EXPECT_EQ(errorText([&] {
                  MacPreferences::plan(store, {preference(dock, "tilesize"), preference(" com.apple.dock", "tilesize")});
              }),
              "Each domain and key can appear only once in a setup.");
}

TEST_F(MacPreferencesPlan, CurrentValuesReplaceTheWantedOnes)
{
    const QList<MacPreference> wanted{preference(dock, "tilesize", Value::integer(64)),
                                      preference(" com.apple.finder", "ShowPathbar", Value::boolean(true)),
                                      preference(global, "AppleShowAllExtensions")};
    const QList<MacPreference> expected{preference(dock, "tilesize", Value::integer(48)),
                                        preference(finder, "ShowPathbar"),
                                        preference(global, "AppleShowAllExtensions", Value::boolean(false))};
    // Each wanted value is replaced by the stored one, or dropped when the key is unset. The
    // Finder domain comes back trimmed, and nothing is written.
    EXPECT_EQ(MacPreferences::currentValues(store, wanted), expected);
    EXPECT_TRUE(store.writes.isEmpty());
}

TEST_F(MacPreferencesApply, ChecksThenBacksUpThenWritesPendingChanges)
{
    // A key that gets written is tested for management twice: in the checks
    // before the backup and again just before its write.
    struct Case {
        const char* name;
        QList<MacPreference> wanted;
        // Runs between plan and apply, standing for another program editing the store.
        std::function<void(platform::FakePreferencesStore&)> afterPlan;
        QString error;
        // Domain and key of each management check, in the order they happen.
        QStringList forcedChecks;
        QStringList writes;
        // Number of files in the case's backup folder afterwards.
        int backups;
        // Edits to the initial values that the store should show at the end.
        QList<std::pair<StoreKey, std::optional<Value>>> changed;
    };
    // tilesize 48 equals its stored value, so only autohide is pending where this list is used.
    const QList<MacPreference> hideAndKeepSize{preference(dock, "autohide", Value::boolean(true)),
                                               preference(dock, "tilesize", Value::integer(48))};
    // The expected checks show the order. Before the backup, each change in plan order is checked
    // for management if pending, then compared with its stored value; a mismatch or failure there
    // leaves no backup. Writing then goes change by change: compare again, check management again,
    // set. A failure part way keeps the earlier writes and the backup.
    const QList<Case> cases{
        {"a change that is not pending is neither checked nor written",
         hideAndKeepSize,
         {},
         {},
         {"com.apple.dock autohide", "com.apple.dock autohide"},
         {"com.apple.dock autohide"},
         1,
         {{{dock, "autohide"}, Value::boolean(true)}}},
        {"integer against decimal is written",
         {preference(dock, "tilesize", Value::decimal(48.0))},
         {},
         {},
         {"com.apple.dock tilesize", "com.apple.dock tilesize"},
         {"com.apple.dock tilesize"},
         1,
         {{{dock, "tilesize"}, Value::decimal(48.0)}}},
        {"back to the default removes the key; an unset key gets its value",
         {preference(dock, "autohide"), preference(finder, "ShowPathbar", Value::boolean(true))},
         {},
         {},
         {"com.apple.dock autohide", "com.apple.finder ShowPathbar", "com.apple.dock autohide",
          "com.apple.finder ShowPathbar"},
         {"com.apple.dock autohide", "com.apple.finder ShowPathbar"},
         1,
         {{{dock, "autohide"}, std::nullopt}, {{finder, "ShowPathbar"}, Value::boolean(true)}}},
        {"a managed key whose change is not pending does not stop the apply",
         hideAndKeepSize,
         [](auto& store) { store.forced.insert({dock, "tilesize"}); },
         {},
         {"com.apple.dock autohide", "com.apple.dock autohide"},
         {"com.apple.dock autohide"},
         1,
         {{{dock, "autohide"}, Value::boolean(true)}}},
        {"a managed key whose change is pending stops it before the backup",
         hideAndKeepSize,
         [](auto& store) { store.forced.insert({dock, "autohide"}); },
         managedText("autohide"),
         {"com.apple.dock autohide"},
         {},
         0,
         {}},
        {"a value changed since the plan, even one not to change, stops it before the backup",
         hideAndKeepSize,
         [](auto& store) { store.values.insert({dock, "tilesize"}, stored(Value::integer(64))); },
         changedText("tilesize"),
         {"com.apple.dock autohide"},
         {},
         0,
         {{{dock, "tilesize"}, Value::integer(64)}}},
        {"a domain that can't be read stops it before the backup",
         {preference(finder, "ShowPathbar", Value::boolean(true))},
         [](auto& store) { store.failingDomains.insert(finder); },
         QStringLiteral("Couldn't read com.apple.finder."),
         {"com.apple.finder ShowPathbar"},
         {},
         0,
         {}},
        {"a value changed by another program during the apply ends it there, with the backup kept",
         {preference(dock, "autohide", Value::boolean(true)), preference(dock, "tilesize", Value::integer(64))},
         [](auto& store) {
             // Setting autohide changes tilesize in the store, so the comparison made before
             // writing tilesize fails.
             store.afterSet = [&store](const StoreKey& written) {
                 if (written == StoreKey{dock, "autohide"})
                     store.values.insert({dock, "tilesize"}, stored(Value::integer(32)));
             };
         },
         changedText("tilesize"),
         {"com.apple.dock autohide", "com.apple.dock tilesize", "com.apple.dock autohide"},
         {"com.apple.dock autohide"},
         1,
         {{{dock, "autohide"}, Value::boolean(true)}, {{dock, "tilesize"}, Value::integer(32)}}},
        {"a value that does not stick ends it after the earlier changes, with the backup kept",
         {preference(dock, "autohide", Value::boolean(true)), preference(finder, "ShowPathbar", Value::boolean(true)),
          preference(dock, "tilesize", Value::integer(64))},
         [](auto& store) { store.ignoringWrites.insert({finder, "ShowPathbar"}); },
         saveText(finder, "ShowPathbar"),
         {"com.apple.dock autohide", "com.apple.finder ShowPathbar", "com.apple.dock tilesize",
          "com.apple.dock autohide", "com.apple.finder ShowPathbar"},
         {"com.apple.dock autohide", "com.apple.finder ShowPathbar"},
         1,
         {{{dock, "autohide"}, Value::boolean(true)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's store is shared across cases, so it is reset to the initial values each
        // time.
        store = {};
        store.values = initial;
        // A folder per case keeps each case's backup count separate.
        const QString folder = backups() + u'/' + QString::fromLatin1(c.name);
        const MacPreferences::Plan plan = MacPreferences::plan(store, c.wanted);
        if (c.afterPlan)
            c.afterPlan(store);

        std::optional<MacPreferences::Applied> applied;
        // applied is set only when apply returns.
        EXPECT_EQ(errorText([&] { applied = MacPreferences::apply(store, plan, folder); }),
                  c.error.isEmpty() ? QStringLiteral("no error") : c.error);
        EXPECT_EQ(store.forcedChecks, c.forcedChecks);
        EXPECT_EQ(store.writes, c.writes);
        // with builds the whole expected store, so an unexpected key or leftover value also fails.
        EXPECT_EQ(store.values, with(initial, c.changed));
        const QStringList files = backupFiles(folder);
        ASSERT_EQ(files.size(), c.backups);
        if (applied) {
            EXPECT_EQ(applied->plan, plan);
            // The returned backup path is the single file in the case's folder.
            EXPECT_EQ(applied->backup, folder + u'/' + files.first());
        }
        if (!files.isEmpty()) {
            // Even when apply fails after the backup, the file holds the plan as it was made.
            EXPECT_EQ(MacPreferences::readBackup(folder + u'/' + files.first()), plan);
        }
    }
}

TEST_F(MacPreferencesApply, BackupFilesAreNamedByNewUpperCaseIdentifiers)
{
    // A plan without pending changes is still backed up: two applies in a
    // row leave two files.
    const MacPreferences::Plan plan = MacPreferences::plan(store, {preference(dock, "tilesize", Value::integer(48))});
    // No change is pending, yet each apply writes its own backup file under a new name.
    const MacPreferences::Applied first = MacPreferences::apply(store, plan, backups());
    const MacPreferences::Applied second = MacPreferences::apply(store, plan, backups());
    EXPECT_NE(first.backup, second.backup);
    const QStringList files = backupFiles(backups());
    ASSERT_EQ(files.size(), 2);
    // Names are five groups of upper-case hex digits, 8-4-4-4-12 long, followed by .json.
    const QRegularExpression name(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.json$"));
    for (const QString& file : files)
        EXPECT_TRUE(name.match(file).hasMatch()) << file.toStdString();
    EXPECT_TRUE(store.writes.isEmpty());
}

TEST_F(MacPreferencesApply, ApplyingTwiceFailsAsChangedAndWritesNothingMore)
{
    const MacPreferences::Plan plan = MacPreferences::plan(
        store, {preference(dock, "tilesize", Value::integer(48)), preference(dock, "autohide", Value::boolean(true)),
                preference(finder, "ShowPathbar", Value::boolean(true))});
    // The first apply sets autohide and ShowPathbar; tilesize stays at 48.
    MacPreferences::apply(store, plan, backups());
    const auto afterFirst = store.values;
    store.writes.clear();

    // autohide now differs from the plan's before. tilesize, first in the plan, still matches, so
    // autohide is the key named.
    EXPECT_EQ(errorText([&] { MacPreferences::apply(store, plan, backups()); }), changedText("autohide"));
    EXPECT_TRUE(store.writes.isEmpty());
    EXPECT_EQ(store.values, afterFirst);
    // The second apply stopped before its backup, leaving only the first file.
    EXPECT_EQ(backupFiles(backups()).size(), 1);
}

TEST_F(MacPreferencesRestore, UndoPutsEveryAppliedValueBack)
{
    const MacPreferences::Plan plan = MacPreferences::plan(
        store, {preference(dock, "autohide", Value::boolean(true)), preference(dock, "tilesize", Value::decimal(64.5)),
                preference(finder, "ShowPathbar", Value::string("yes")),
                preference(global, "AppleShowAllExtensions", Value::boolean(false))});
    const MacPreferences::Applied applied = MacPreferences::apply(store, plan, backups());

    // restorePlan keeps each applied change that was pending and swaps its sides: the applied
    // after becomes before, and the old before becomes the new value. AppleShowAllExtensions,
    // false both before and after, is dropped.
    const MacPreferences::Plan undo = MacPreferences::restorePlan(store, applied.plan);
    // Each change keeps the preference as it was applied, even though its value is no longer the
    // one being set.
    const QList<MacPreferences::Change> expected{
        {preference(dock, "autohide", Value::boolean(true)), Value::boolean(true), Value::boolean(false)},
        {preference(dock, "tilesize", Value::decimal(64.5)), Value::decimal(64.5), Value::integer(48)},
        {preference(finder, "ShowPathbar", Value::string("yes")), Value::string("yes"), std::nullopt},
    };
    EXPECT_EQ(undo.changes, expected);
    EXPECT_EQ(undo.pendingCount(), 3);

    MacPreferences::apply(store, undo, backups());
    EXPECT_EQ(store.values, initial); // the Finder key that was not set is removed again
    // The undo is an ordinary apply and writes its own backup.
    EXPECT_EQ(backupFiles(backups()).size(), 2);
}

TEST_F(MacPreferencesRestore, RestoringABackupFileTakesHandEditsIntoAccount)
{
    struct Case {
        const char* name;
        QList<std::pair<StoreKey, std::optional<Value>>> byHand; // after the apply
        QString error;
        int pending;
        QStringList writes; // of the restore
    };
    // The restore compares each pending change's current value with both sides. At its after it is
    // pending again, back at its before it is skipped, and at neither it is refused as changed.
    // The plan applied decimal 64, so an integer 64 counts as neither.
    const QList<Case> cases{
        {"nothing changed since", {}, {}, 3, {"com.apple.dock autohide", "com.apple.dock tilesize", "com.apple.finder ShowPathbar"}},
        {"partly changed back by hand",
         {{{dock, "autohide"}, Value::boolean(false)}, {{finder, "ShowPathbar"}, std::nullopt}},
         {},
         1,
         {"com.apple.dock tilesize"}},
        {"all changed back by hand",
         {{{dock, "autohide"}, Value::boolean(false)},
          {{dock, "tilesize"}, Value::integer(48)},
          {{finder, "ShowPathbar"}, std::nullopt}},
         {},
         0,
         {}},
        {"a value that matches neither side",
         {{{dock, "autohide"}, Value::boolean(false)}, {{dock, "tilesize"}, Value::integer(32)}},
         changedText("tilesize"),
         0,
         {}},
        {"an integer where the decimal was applied",
         {{{dock, "tilesize"}, Value::integer(64)}},
         changedText("tilesize"),
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = {};
        store.values = initial;
        const QString folder = backups() + u'/' + QString::fromLatin1(c.name);
        const MacPreferences::Plan plan = MacPreferences::plan(
            store, {preference(dock, "autohide", Value::boolean(true)), preference(dock, "tilesize", Value::decimal(64)),
                    preference(finder, "ShowPathbar", Value::boolean(true)),
                    preference(global, "AppleShowAllExtensions", Value::boolean(false))});
        const QString backup = MacPreferences::apply(store, plan, folder).backup;
        // The hand edits are made after the apply, on top of what it wrote.
        store.values = with(store.values, c.byHand);
        const auto edited = store.values;
        store.writes.clear();

        // As the editor restores a chosen file: only a plan with something
        // to do is applied.
        std::optional<MacPreferences::Plan> restore;
        // The plan is read from the backup file rather than taken from apply's result.
        EXPECT_EQ(errorText([&] { restore = MacPreferences::restorePlan(store, MacPreferences::readBackup(backup)); }),
                  c.error.isEmpty() ? QStringLiteral("no error") : c.error);
        // A refused restore leaves the store as edited and writes nothing.
        if (!restore) {
            EXPECT_EQ(store.values, edited);
            EXPECT_TRUE(store.writes.isEmpty());
            continue;
        }
        EXPECT_EQ(restore->pendingCount(), c.pending);
        if (restore->pendingCount() > 0)
            MacPreferences::apply(store, *restore, folder);
        EXPECT_EQ(store.writes, c.writes);
        // Every case that gets this far ends at the initial values.
        EXPECT_EQ(store.values, initial);
    }
}

TEST_F(MacPreferencesRestore, PlanWithoutPendingChangesRestoresToNothing)
{
    // tilesize now differs, but the applied change was not pending, so it is not compared and
    // raises no error.
    store.values.insert({dock, "tilesize"}, stored(Value::integer(32)));
    const MacPreferences::Plan applied{
        {{preference(dock, "tilesize", Value::integer(48)), Value::integer(48), Value::integer(48)}}, Timestamp{1}};
    const MacPreferences::Plan restore = MacPreferences::restorePlan(store, applied);
    EXPECT_TRUE(restore.changes.isEmpty());
    // The restore plan gets a new date, later than the applied plan's.
    EXPECT_GT(restore.date, applied.date);

    // An empty domain fails validation when the restore is planned.
    const MacPreferences::Plan invalid{{{preference("", "tilesize"), std::nullopt, Value::integer(1)}}, Timestamp{1}};
    EXPECT_EQ(errorText([&] { MacPreferences::restorePlan(store, invalid); }),
              "Enter a preference domain, such as com.apple.finder, and a nonempty key.");
}

TEST(MacPreferencesRestart, AppsFollowThePendingChangesOnly)
{
    struct Case {
        const char* name;
        QList<MacPreferences::Change> changes;
        QStringList apps;
    };
    // before is the opposite of pending, so pending changes go from false to true.
    const auto change = [](const QString& domain, const QString& key, bool pending) {
        return MacPreferences::Change{preference(domain, key, Value::boolean(true)), Value::boolean(!pending),
                                      Value::boolean(true)};
    };
    // Only pending changes count. The Dock domain means Dock and the Finder domain means Finder.
    // In NSGlobalDomain, only AppleShowAllExtensions maps to Finder. The list puts Dock before
    // Finder whatever the plan's order, and names each app once.
    const QList<Case> cases{
        {"nothing pending", {change(dock, "autohide", false), change(finder, "ShowPathbar", false)}, {}},
        {"global file extensions", {change(global, "AppleShowAllExtensions", true)}, {"Finder"}},
        {"another global key", {change(global, "AppleKeyboardUIMode", true)}, {}},
        {"Finder then Dock", {change(finder, "ShowPathbar", true), change(dock, "autohide", true)}, {"Dock", "Finder"}},
        {"Dock only", {change(dock, "autohide", true), change(dock, "tilesize", true)}, {"Dock"}},
        {"another app's domain", {change("com.apple.screencapture", "type", true)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MacPreferences::appsToRestart({c.changes, Timestamp{}}), c.apps);
    }
}
