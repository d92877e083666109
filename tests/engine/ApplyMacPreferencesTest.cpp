#include "engine/SetupSteps.h"

#include "platform/PlistPreferencesStore.h"

#include "AwaitOutcome.h"
#include "CostlyPlists.h"
#include "MacPreferencesTestSupport.h"
#include "StandInTools.h"
#include "UnkeepablePlists.h"
#include "TestHome.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Domains used both in MacPreference lists and as the first half of StoreKey.
const QString dock = QStringLiteral("com.apple.dock");
const QString finder = QStringLiteral("com.apple.finder");

// A fake store, a stand-in killall and the lines of one apply.
class ApplyMacPreferences : public ::testing::Test {
protected:
    ApplyMacPreferences()
    {
        tools.add(QStringLiteral("killall"));
        tools.write();
        TestHome::changeSettings([this](Settings& settings) { settings.killall = tools.path(QStringLiteral("killall")); });
    }

    // Returns the step's error, or null on success. Each line the step reports lands in `lines`.
    // The `store` current at the call is the one used, so a test that replaces `store` must do it
    // first.
    std::exception_ptr apply(const QList<MacPreference>& preferences)
    {
        auto collect = [this](const QString& line) { lines.append(line); };
        return awaitError(SetupSteps::applyMacPreferences(preferences, backups, store, collect));
    }

    // A home of its own for one row of a table, inside the test's, with its
    // own preferences, managed preferences and backups: what one row leaves
    // behind shows on no other. The backups of what `apply` writes go there
    // from now on. Its path relative to the test's home.
    QString rowHome(qsizetype row)
    {
        // For row 2 this gives "rows/2", with backups under rows/2/backups in the test's home.
        const QString folder = QStringLiteral("rows/%1").arg(row);
        // From now on originalsLine and backupFiles look only here, so a backup from an earlier
        // row is never counted again.
        backups = home.path(folder + QStringLiteral("/backups"));
        return folder;
    }

    // The same over a store of files in a row's home, the Dock's holding
    // `dockFile`.
    std::exception_ptr applyOnDisk(const QString& rowHome, const QByteArray& dockFile,
                                   const QList<MacPreference>& preferences)
    {
        // Only the Dock's file is written; the Finder's stays absent, so a later check can show it
        // was never created.
        home.writeFile(rowHome + QStringLiteral("/Library/Preferences/com.apple.dock.plist"), dockFile);
        auto onDisk = std::make_shared<platform::PlistPreferencesStore>(
            home.path(rowHome + QStringLiteral("/Library/Preferences")),
            home.path(rowHome + QStringLiteral("/Managed")), QStringLiteral("tester"));
        // Same collection as `apply`; only the store differs.
        auto collect = [this](const QString& line) { lines.append(line); };
        return awaitError(SetupSteps::applyMacPreferences(preferences, backups, onDisk, collect));
    }

    // "Originals: " and the one backup file written.
    QString originalsLine() const
    {
        // One backup file is expected per apply that writes. Any other count returns text naming
        // it, such as "0 backup files", so the mismatch shows in the failure message.
        const QStringList files = backupFiles(backups);
        if (files.size() != 1)
            return QStringLiteral("%1 backup files").arg(files.size());
        return QStringLiteral("Originals: ") + backups + u'/' + files.first();
    }

    TestHome home;
    StandInTools tools{home.path(QStringLiteral("bin"))};
    // Replaced with a fresh store for each table row.
    std::shared_ptr<platform::FakePreferencesStore> store = std::make_shared<platform::FakePreferencesStore>();
    // Default backup folder; rowHome redirects it.
    QString backups = home.path(QStringLiteral("data/preference-backups/SETUP"));
    QStringList lines;
};

} // namespace

// Each row stages `before` in a fresh store, applies `wanted`, and expects the plan lines, the
// originals line, an optional last line, the killall calls and the stored values.
TEST_F(ApplyMacPreferences, LinesTellEachSettingThenTheBackupAndTheRestarts)
{
    struct Case {
        const char* name;
        QList<std::pair<StoreKey, Stored>> before;
        QList<MacPreference> wanted;
        QStringList planLines;
        QStringList restarted; // killall's calls
        QString lastLine;      // after "Originals: "; none when nothing was restarted
    };
    // In the global-domain row autohide is already On, so its line says "already On" and the Dock
    // is not restarted; the NSGlobalDomain change restarts only the Finder. A key of no preset is
    // reported by its raw name and values, "12 → 14", and restarts nothing, but still writes a
    // backup and its originals line.
    const QList<Case> cases{
        {"a preset from its default to an option",
         {},
         {preference(dock, "autohide", Value::boolean(true))},
         {"Automatically hide and show the Dock: System Default \u2192 On"},
         {"Dock"},
         "Restarted Dock."},
        {"a preset back to its default",
         {{{dock, "tilesize"}, stored(Value::integer(64))}},
         {preference(dock, "tilesize")},
         {"Size: Large \u2192 System Default"},
         {"Dock"},
         "Restarted Dock."},
        {"the Dock and the Finder",
         {{{finder, "ShowPathbar"}, stored(Value::boolean(false))}},
         {preference(dock, "magnification", Value::boolean(true)),
          preference(finder, "ShowPathbar", Value::boolean(true))},
         {"Magnification: System Default \u2192 On", "Show path bar: Off \u2192 On"},
         {"Dock", "Finder"},
         "Restarted Dock and Finder."},
        {"the Finder through the global domain, beside a setting already in place",
         {{{dock, "autohide"}, stored(Value::boolean(true))}},
         {preference(dock, "autohide", Value::boolean(true)),
          preference("NSGlobalDomain", "AppleShowAllExtensions", Value::boolean(true))},
         {"Automatically hide and show the Dock: already On", "Show all filename extensions: System Default \u2192 On"},
         {"Finder"},
         "Restarted Finder."},
        {"a key of no preset, which restarts nothing",
         {{{"com.example.editor", "FontSize"}, stored(Value::integer(12))}},
         {preference("com.example.editor", "FontSize", Value::integer(14))},
         {"FontSize: 12 \u2192 14"},
         {},
         {}},
    };
    // Each row gets its own home, a fresh store, an empty killall record and no lines, so nothing
    // from one row shows in the next.
    for (qsizetype row = 0; row < cases.size(); ++row) {
        const Case& c = cases.at(row);
        SCOPED_TRACE(c.name);
        rowHome(row);
        store = std::make_shared<platform::FakePreferencesStore>();
        for (const auto& [key, value] : c.before)
            store->values.insert(key, value);
        QFile::remove(tools.folder() + QStringLiteral("/.calls/killall.args"));
        lines.clear();

        const std::exception_ptr error = apply(c.wanted);
        EXPECT_FALSE(error) << userMessage(error).toStdString();

        // The expected output is the plan lines, then the originals line, then the restart line
        // when there is one.
        QStringList expected = c.planLines;
        expected.append(originalsLine());
        if (!c.lastLine.isEmpty())
            expected.append(c.lastLine);
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(tools.commandLines(QStringLiteral("killall")), c.restarted);
        // A preference with a value must be stored as exactly that value. One without a value, set
        // back to its default, must be gone from the store, as tilesize is in the second row.
        for (const MacPreference& preference : c.wanted) {
            const StoreKey key{preference.domain, preference.key};
            const std::optional<Stored> now
                = store->values.contains(key) ? std::optional(store->values.value(key)) : std::nullopt;
            EXPECT_EQ(now, preference.value ? std::optional(stored(*preference.value)) : std::nullopt)
                << preference.key.toStdString();
        }
    }
}

// When every value is already in place, each line says "already", and there is no originals line,
// backup, write or restart.
TEST_F(ApplyMacPreferences, NothingToChangeWritesNoBackupAndRestartsNothing)
{
    store->values.insert({dock, "autohide"}, stored(Value::boolean(true)));
    store->values.insert({dock, "tilesize"}, stored(Value::integer(48)));

    const std::exception_ptr error = apply({preference(dock, "autohide", Value::boolean(true)),
                                            preference(dock, "tilesize", Value::integer(48)),
                                            preference(dock, "show-recents")});

    EXPECT_FALSE(error);
    EXPECT_EQ(lines, (QStringList{"Automatically hide and show the Dock: already On", "Size: already Medium",
                                  "Show suggested and recent apps: already System Default"}));
    EXPECT_EQ(backupFiles(backups), QStringList());
    EXPECT_EQ(store->writes, QStringList());
    EXPECT_EQ(tools.commandLines(QStringLiteral("killall")), QStringList());
}

// Both plan lines appear before the failure, yet autohide, listed first, is not written either.
// The managed check covers the whole list before any write.
TEST_F(ApplyMacPreferences, ManagedKeyFailsAfterThePlanLinesWithoutWritingAnything)
{
    store->forced.insert({dock, "tilesize"});

    const std::exception_ptr error = apply({preference(dock, "autohide", Value::boolean(true)),
                                            preference(dock, "tilesize", Value::integer(64))});

    EXPECT_EQ(userMessage(error), "tilesize is managed by your organization and can't be changed here.");
    EXPECT_EQ(lines, (QStringList{"Automatically hide and show the Dock: System Default \u2192 On",
                                  "Size: System Default \u2192 Large"}));
    EXPECT_EQ(store->writes, QStringList());
    EXPECT_EQ(backupFiles(backups), QStringList());
    EXPECT_EQ(tools.commandLines(QStringLiteral("killall")), QStringList());
}

// Managed preferences that can't be read stop the step as a managed key
// does, saying what happened; so does a file that a rewrite would change,
// before anything is written: the finder's value is not set either.
TEST_F(ApplyMacPreferences, ADomainThatCantBeChangedSafelyFailsBeforeAnyWrite)
{
    // The Finder setting comes first, yet the Dock's failure still leaves the Finder unwritten.
    const QList<MacPreference> preferences{preference(finder, "ShowPathbar", Value::boolean(true)),
                                           preference(dock, "autohide", Value::boolean(true))};
    store->unreadableManaged.insert(dock);
    EXPECT_EQ(userMessage(apply(preferences)),
              "The managed preferences of com.apple.dock couldn't be read, so autohide can't be changed here.");
    // Clears the first cause, so the second message comes from unrewritable alone.
    store->unreadableManaged.clear();
    store->unrewritable.insert(dock);
    EXPECT_EQ(userMessage(apply(preferences)),
              "Couldn't save com.apple.dock / autohide: the file holds values that can't be written back exactly as "
              "they are, so it was left unchanged.");
    EXPECT_EQ(store->writes, QStringList());
    EXPECT_EQ(backupFiles(backups), QStringList());
    EXPECT_EQ(tools.commandLines(QStringLiteral("killall")), QStringList());

    // Runs the same check on disk for each UnkeepablePlist document. The Dock file must stay byte
    // for byte as written, and no Finder file may appear.
    const QList<UnkeepablePlist> unkeepable = UnkeepablePlist::all();
    for (qsizetype index = 0; index < unkeepable.size(); ++index) {
        const UnkeepablePlist& row = unkeepable.at(index);
        SCOPED_TRACE(row.what);
        lines.clear();
        const QString place = rowHome(index);
        const std::exception_ptr error = applyOnDisk(place, row.document, preferences);

        EXPECT_EQ(userMessage(error), "Couldn't save com.apple.dock / autohide: the file holds values that can't be "
                                      "written back exactly as they are, so it was left unchanged.");
        EXPECT_EQ(backupFiles(backups), QStringList());
        const QString preferences = home.path(place + QStringLiteral("/Library/Preferences"));
        EXPECT_TRUE(readFile(preferences + QStringLiteral("/com.apple.dock.plist")) == row.document);
        EXPECT_FALSE(QFileInfo::exists(preferences + QStringLiteral("/com.apple.finder.plist")));
    }
}

TEST_F(ApplyMacPreferences, FailedRestartComesAfterTheValuesAndTheOriginalsLine)
{
    tools.add(QStringLiteral("killall")).otherwise({{}, "killall: permission denied\n", 2});
    tools.write();

    const std::exception_ptr error = apply({preference(dock, "autohide", Value::boolean(true))});

    ASSERT_TRUE(error);
    EXPECT_EQ(userMessage(error), "killall: permission denied");
    // The originals line comes before the failure: the backup and the values are written before
    // the restart runs, and autohide stays On.
    EXPECT_EQ(lines, (QStringList{"Automatically hide and show the Dock: System Default \u2192 On", originalsLine()}));
    EXPECT_EQ(store->values.value({dock, "autohide"}), stored(Value::boolean(true)));
}

// The same key twice with different values is rejected before any plan line or write.
TEST_F(ApplyMacPreferences, InvalidListFailsBeforeAnyLine)
{
    const std::exception_ptr error = apply({preference(dock, "autohide", Value::boolean(true)),
                                            preference(dock, "autohide", Value::boolean(false))});
    EXPECT_TRUE(error);
    EXPECT_EQ(lines, QStringList());
    EXPECT_EQ(store->writes, QStringList());
}

// A preferences file too costly to read (a few bytes that would expand to
// hundreds of thousands of objects, a megabyte that would take minutes, XML
// nested deeper than the stack allows, a text that would stop the program)
// ends the step before its first line, and stays as it was.
TEST_F(ApplyMacPreferences, FilesTooCostlyToReadFailAtOnce)
{
    // Each CostlyPlist row must fail with a message naming the domain. There must be no lines, no
    // backup and no restart, and the file must stay unchanged.
    const QList<CostlyPlist> costly = CostlyPlist::all();
    for (qsizetype index = 0; index < costly.size(); ++index) {
        const CostlyPlist& row = costly.at(index);
        SCOPED_TRACE(row.what);
        lines.clear();
        const QString place = rowHome(index);
        const std::exception_ptr error
            = applyOnDisk(place, row.document, {preference(dock, "autohide", Value::boolean(true))});

        EXPECT_EQ(userMessage(error), "Couldn't read com.apple.dock.");
        EXPECT_EQ(lines, QStringList());
        EXPECT_EQ(backupFiles(backups), QStringList());
        const QString dockFile = home.path(place + QStringLiteral("/Library/Preferences/com.apple.dock.plist"));
        EXPECT_TRUE(readFile(dockFile) == row.document);
        EXPECT_EQ(tools.commandLines(QStringLiteral("killall")), QStringList());
    }
}
