/*
 * Checks the JSON backup of a preferences plan. A fixture file must read back to a known plan, and
 * writing that plan must reproduce the file byte for byte. Malformed files must raise JsonError
 * and a missing one FileReadError. Apply must stop with FileWriteError, before the store is
 * touched, when its backup folder cannot be made. Each test builds its own TestHome for the files
 * it writes.
 */
#include "engine/MacPreferences.h"

#include "model/Json.h"
#include "system/FileReadError.h"
#include "system/FileWriteError.h"
#include "system/JSONFile.h"

#include "MacPreferencesTestSupport.h"
#include "TestHome.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// The plan that tests/fixtures/preferences/backup.json holds: every kind of
// value, a key set back to its default and a key that was not set before.
MacPreferences::Plan goldenPlan()
{
    // Each change holds the wanted preference, the value before and the value after. The text
    // holds a quote and a non-ASCII letter and the date has a fraction, so the byte comparison
    // also covers how these are written.
    return {{
                {preference("com.apple.dock", "autohide", Value::boolean(true)), Value::boolean(false),
                 Value::boolean(true)},
                {preference("com.apple.dock", "tilesize", Value::integer(-64)), Value::integer(48), Value::integer(-64)},
                {preference("com.apple.finder", "ShowPathbar"), Value::boolean(true), std::nullopt},
                {preference("NSGlobalDomain", "KeyRepeat", Value::decimal(1.5)), std::nullopt, Value::decimal(1.5)},
                {preference("com.apple.screencapture", "location", Value::string("~/Desktop/Screens \"ü\"")),
                 Value::string(""), Value::string("~/Desktop/Screens \"ü\"")},
            },
            Timestamp{757382400.5}};
}

} // namespace

TEST(MacPreferencesBackup, GoldenFileReadsBackEqualAndIsWrittenTheSame)
{
    TestHome home;
    const QString golden = fixturePath("preferences/backup.json");
    // Equality covers every change and the date, not just how many changes there are.
    EXPECT_EQ(MacPreferences::readBackup(golden), goldenPlan());

    const QString written = home.path("backup.json");
    JSONFile<MacPreferences::Plan>(written).write(goldenPlan());
    // Comparing raw bytes means key order, number format and escaping must all match the fixture.
    EXPECT_EQ(readFile(written), readFile(golden));
}

TEST(MacPreferencesBackup, ReadingRequiresEverythingButTheValues)
{
    TestHome home;
    struct Case {
        const char* name;
        QByteArray contents;
        bool readable;
    };
    // Only the before and after values may be left out. The date, the changes list, each change's
    // preference and its key are required, and a value naming two kinds is refused.
    const QList<Case> cases{
        {"no values at all",
         R"({"changes": [{"preference": {"domain": "com.apple.dock", "key": "autohide"}}], "date": 0})", true},
        {"no changes", R"({"changes": [], "date": 12.5})", true},
        {"no date", R"({"changes": []})", false},
        {"no changes key", R"({"date": 0})", false},
        {"a change without its preference", R"({"changes": [{"after": {"boolean": {"_0": true}}}], "date": 0})", false},
        {"a preference without its key",
         R"({"changes": [{"preference": {"domain": "com.apple.dock"}}], "date": 0})", false},
        {"a value of two kinds",
         R"({"changes": [{"preference": {"domain": "d", "key": "k"}, "before": {"boolean": {"_0": true}, "string": {"_0": "x"}}}], "date": 0})",
         false},
        {"not JSON", "{\"changes\": [", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file under backups, named after the case.
        const QString file = home.writeFile(QStringLiteral("backups/%1.json").arg(QString::fromLatin1(c.name)), c.contents);
        if (c.readable)
            EXPECT_NO_THROW(MacPreferences::readBackup(file));
        else
            EXPECT_THROW(MacPreferences::readBackup(file), JsonError);
    }
    // A file that does not exist is a read error, not a JSON error.
    EXPECT_THROW(MacPreferences::readBackup(home.path("backups/missing.json")), FileReadError);
}

TEST(MacPreferencesBackup, UnwritableFolderStopsTheApplyBeforeAnyWrite)
{
    TestHome home;
    platform::FakePreferencesStore store;
    store.values.insert({"com.apple.dock", "autohide"}, stored(Value::boolean(false)));
    // An ordinary file sits where a folder is needed, so the backup folder below it cannot be
    // created.
    const QString blocked = home.writeFile("blocked", "a file where the folder should be");
    const MacPreferences::Plan plan
        = MacPreferences::plan(store, {preference("com.apple.dock", "autohide", Value::boolean(true))});
    EXPECT_THROW(MacPreferences::apply(store, plan, blocked + QStringLiteral("/backups")), FileWriteError);
    // No write reached the store and the stored value is unchanged, so the backup is attempted
    // before any change is made.
    EXPECT_TRUE(store.writes.isEmpty());
    EXPECT_EQ(store.values.value({"com.apple.dock", "autohide"}), stored(Value::boolean(false)));
}
