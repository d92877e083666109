/*
 * Tests how the app model reads and writes its data files (setups, kits, taps, install history and
 * held items) and how it moves setups and kits between the local folder and iCloud Drive. Each
 * test makes a fresh ModelHome and lays out files, some of them damaged on purpose. It then builds
 * a model and checks its collections, load errors and alert, along with byte-for-byte snapshots of
 * the folders taken before and after. The Collection table lets one loop run the same checks over
 * four collections, each with its own file, messages and accessors. snapshot and describe turn
 * folders and paths into maps, so any change to a file, a folder or a link shows up as an
 * inequality.
 */
#include "AppModelHarness.h"

#include "system/FileReadError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Everything under a folder: each file's bytes, each folder and each link
// with its target. Two equal snapshots mean nothing there changed.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> found;
    // Hidden and System widen the walk so dot files, such as iCloud placeholders, and special
    // entries are recorded too; NoDotAndDotDot keeps the folder and its parent out of the list.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Keys are relative to the folder, with the leading slash kept: for folder "/h/local", the
        // file "/h/local/setups.json" becomes "/setups.json", so snapshots of one folder taken at
        // different times line up.
        const QString name = info.filePath().mid(folder.size());
        // Links are checked first because isDir and readFile follow them; a link loop or a link to
        // a folder is recorded by its target and not by what it reaches.
        if (info.isSymLink())
            found.insert(name, "link to " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            found.insert(name, "folder");
        else
            found.insert(name, readFile(info.filePath()));
    }
    return found;
}

// What is at a path: a file's bytes, a link's target, or a folder with all
// it holds.
QMap<QString, QByteArray> describe(const QString& path)
{
    const QFileInfo info(path);
    // As in snapshot, a link is described by its target before anything follows it.
    if (info.isSymLink())
        return {{QString(), "link to " + QFile::encodeName(info.symLinkTarget())}};
    if (info.isDir()) {
        // A folder's entries keep their relative keys, and the empty key marks the folder itself.
        QMap<QString, QByteArray> found = snapshot(path);
        found.insert(QString(), "folder");
        return found;
    }
    // A missing path gives an empty map, while an empty file gives one entry with empty bytes, so
    // a removed file never compares equal to an emptied one.
    if (!info.exists())
        return {};
    return {{QString(), readFile(path)}};
}

// The ways a data file can be there and still not read.
enum class Damage { corrupt, folder, linkLoop };

void damage(const QString& file, Damage kind)
{
    // The parent folder is made first, because the model has not yet created its data folder when
    // most tests damage a file.
    QDir().mkpath(QFileInfo(file).path());
    switch (kind) {
    case Damage::corrupt: {
        QFile out(file);
        // ASSERT_TRUE inside a void helper ends only this function, not the calling test.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // A JSON array cut off after its first key, which no reader can parse; tests later compare
        // against these exact bytes.
        out.write("[{\"name\": ");
        break;
    }
    case Damage::folder:
        // A folder at the file's own path: it exists, but it cannot be opened as a file.
        QDir().mkpath(file);
        break;
    case Damage::linkLoop:
        // The file becomes a link to file.loop, which does not exist yet; the next line makes
        // file.loop point back, so resolving either one never ends.
        QFile::link(file + ".loop", file);
        QFile::link(file, file + ".loop");
        break;
    }
}

// Only labels the SCOPED_TRACE output of the damage loops.
const char* damageName(Damage kind)
{
    switch (kind) {
    case Damage::corrupt:
        return "corrupt";
    case Damage::folder:
        return "folder in its place";
    case Damage::linkLoop:
        return "link loop";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

// One collection of the model with its file and its ways in and out.
struct Collection {
    // Label for SCOPED_TRACE.
    const char* name;
    QString fileName;
    // The load error is expected to be this prefix, then the full file path, then "): " and a
    // reason.
    QString loadErrorPrefix;
    // A failed write sets the alert message to this prefix followed by a reason.
    QString saveFailurePrefix;
    // nullopt when the collection loaded, or when there was no file.
    std::function<std::optional<QString>(const AppModel&)> loadError;
    std::function<qsizetype(const AppModel&)> size;
    std::function<void(TestModel&)> addOne; // changes the collection in memory
    // Writes the collection to its file; a failure shows up in the model's alert and is not
    // returned.
    std::function<void(TestModel&)> save;
};

QList<Collection> collections()
{
    // Held items are left out: an unreadable held file gives no load error, so they have their own
    // tests below. History's addOne puts the new record first, while the others append.
    return {
        {"setups", "setups.json", "Couldn't read your saved setups (", "Couldn't save your setups: ",
         [](const AppModel& m) { return m.setupsLoadError(); }, [](const AppModel& m) { return m.setups().size(); },
         [](TestModel& m) { m.setSetups(m.setups() + QList<SavedSetup>{setupNamed("New")}); },
         [](TestModel& m) { m.saveSetups(); }},
        {"kits", "kits.json", "Couldn't read your kits (", "Couldn't save your kits: ",
         [](const AppModel& m) { return m.kitsLoadError(); }, [](const AppModel& m) { return m.customKits().size(); },
         [](TestModel& m) { m.setCustomKits(m.customKits() + QList<Kit>{kitNamed("my-new", "New")}); },
         [](TestModel& m) { m.saveKits(); }},
        {"taps", "taps.json", "Couldn't read your taps (", "Couldn't save your taps: ",
         [](const AppModel& m) { return m.tapsLoadError(); }, [](const AppModel& m) { return m.taps().size(); },
         [](TestModel& m) { m.setTaps(m.taps() + QList<TapListing>{tapNamed("owner/new")}); },
         [](TestModel& m) { m.saveTaps(); }},
        {"history", "history.json", "Couldn't read your install history (", "Couldn't save the install history: ",
         [](const AppModel& m) { return m.historyLoadError(); }, [](const AppModel& m) { return m.history().size(); },
         [](TestModel& m) { m.setHistory(QList<RunRecord>{runRecord("New")} + m.history()); },
         [](TestModel& m) { m.saveHistory(); }},
    };
}

// Saves all four collections and the held items, so a test can check that no save of any kind
// touches a damaged file.
void saveEverything(TestModel& model)
{
    for (const Collection& collection : collections())
        collection.save(model);
    model.saveHeldItems();
}

TEST(AppModelDataFiles, NoDataFolderMeansEmptyCollectionsAndTheFirstSaveMakesIt)
{
    // Each ModelHome is a separate, empty home, so nothing carries over between tests.
    ModelHome home;
    const auto model = home.build();
    for (const Collection& collection : collections()) {
        SCOPED_TRACE(collection.name);
        EXPECT_EQ(collection.size(*model), 0);
        EXPECT_EQ(collection.loadError(*model), std::nullopt);
    }
    EXPECT_TRUE(model->heldItems().isEmpty());
    // Building the model and reading must not create the local data folder.
    EXPECT_FALSE(QFileInfo::exists(home.local()));

    for (const Collection& collection : collections()) {
        collection.addOne(*model);
        collection.save(*model);
    }
    // The first save creates the missing folder without raising an alert.
    EXPECT_EQ(model->alertMessage(), std::nullopt);
    // read({}) reads the file back, so these checks compare what was written with what is in
    // memory.
    EXPECT_EQ(model->setupsFile().read({}), model->setups());
    EXPECT_EQ(model->customKitsFile().read({}), model->customKits());
    EXPECT_EQ(model->tapsFile().read({}), model->taps());
    EXPECT_EQ(model->historyFile().read({}), model->history());

    // A new model reads back what was saved.
    const auto again = home.build();
    EXPECT_EQ(again->setups(), model->setups());
    EXPECT_EQ(again->customKits(), model->customKits());
    EXPECT_EQ(again->taps(), model->taps());
    EXPECT_EQ(again->history(), model->history());
}

// A file that failed to load keeps its bytes (or stays the folder or link it
// was) through every save and through the iCloud Drive switch, whatever
// the collection holds in memory meanwhile.
TEST(AppModelDataFiles, AFileThatFailedToLoadIsNeverOverwritten)
{
    for (const Collection& collection : collections()) {
        for (const Damage kind : {Damage::corrupt, Damage::folder, Damage::linkLoop}) {
            SCOPED_TRACE(std::string(collection.name) + ", " + damageName(kind));
            // A new home for each collection and damage kind, so one damaged file cannot affect
            // another row.
            ModelHome home;
            // iCloud Drive is made available so the switch below can be attempted.
            home.turnOnICloudDrive();
            const QString file = home.local() + "/" + collection.fileName;
            damage(file, kind);
            // Taken before the model exists, so it records the damage exactly as made.
            const QMap<QString, QByteArray> before = describe(file);

            const auto model = home.build();
            const std::optional<QString> error = collection.loadError(*model);
            ASSERT_TRUE(error);
            EXPECT_TRUE(error->startsWith(collection.loadErrorPrefix + file + "): ")) << error->toStdString();
            // A collection that failed to load starts empty and does not fall back to partial
            // contents.
            EXPECT_EQ(collection.size(*model), 0);

            collection.addOne(*model);
            saveEverything(*model);
            EXPECT_EQ(collection.size(*model), 1) << "the change stays in memory";
            EXPECT_EQ(model->alertMessage(), std::nullopt) << "a skipped save reports nothing";
            EXPECT_EQ(describe(file), before);

            // The switch throws when the setups failed to load; for the other collections it goes
            // through. In either case the damaged file must still match before after the saves
            // that follow.
            try {
                model->setSyncsWithICloudDrive(true);
            } catch (const std::exception&) {
                // Refused for unreadable setups; the other collections go on.
            }
            saveEverything(*model);
            EXPECT_EQ(describe(file), before);
        }
    }
}

TEST(AppModelDataFiles, APlaceholderWinsOverTheFileUntilTheDownloadArrives)
{
    ModelHome home;
    home.turnOnICloudDrive();
    // With the default on, the model starts out reading from the iCloud Drive folder.
    home.defaults->setBoolean(UserDefaults::syncsWithICloudDriveKey, true);
    const SavedSetup setup = setupNamed("From my other Mac");
    const QString file = home.driveProduct() + "/setups.json";
    // A readable setups file and a placeholder named ".setups.json.icloud" sit side by side; the
    // placeholder decides.
    writeDocument(file, QList<SavedSetup>{setup});
    home.home.writeFile("Library/Mobile Documents/com~apple~CloudDocs/Tolva/.setups.json.icloud", "placeholder");
    const QByteArray bytes = readFile(file);

    const auto model = home.build();
    // Even though setups.json itself parses, the placeholder turns the load into an error naming
    // the download.
    EXPECT_EQ(model->setupsLoadError(),
              "Couldn't read your saved setups (" + file + "): setups.json is still downloading from iCloud Drive");
    // The model asks for exactly one download, for the file's own path.
    EXPECT_EQ(home.downloads->requested, QStringList{file});
    EXPECT_TRUE(model->setups().isEmpty());
    // Only setups have a placeholder, so kits load normally.
    EXPECT_EQ(model->kitsLoadError(), std::nullopt);

    model->setSetups({setupNamed("Made meanwhile")});
    model->saveSetups();
    // A save while the file is still downloading is skipped, so the version from the other Mac
    // survives.
    EXPECT_EQ(readFile(file), bytes);

    // Removing the placeholder stands for the download finishing; the reload then reads the file.
    QFile::remove(home.driveProduct() + "/.setups.json.icloud");
    model->reloadSetupsAndKits();
    EXPECT_EQ(model->setups(), QList<SavedSetup>{setup});
    EXPECT_EQ(model->setupsLoadError(), std::nullopt);
}

TEST(AppModelDataFiles, AFailedReloadKeepsWhatWasReadLast)
{
    ModelHome home;
    const QList<SavedSetup> first{setupNamed("Work")};
    const QList<Kit> kits{kitNamed("my-1", "Mine")};
    writeDocument(home.local() + "/setups.json", first);
    writeDocument(home.local() + "/kits.json", kits);
    const auto model = home.build();

    // The file is damaged after the first load, so only the reload sees it.
    damage(home.local() + "/setups.json", Damage::corrupt);
    const QList<Kit> moreKits{kitNamed("my-2", "Also mine")};
    writeDocument(home.local() + "/kits.json", moreKits);
    model->reloadSetupsAndKits();
    // The failed reload keeps the setups from the earlier read, not an empty list.
    EXPECT_EQ(model->setups(), first);
    EXPECT_TRUE(model->setupsLoadError());
    EXPECT_EQ(model->customKits(), moreKits) << "kits are read whatever the setups gave";

    const QList<SavedSetup> second{setupNamed("Home")};
    // Once the file is readable again, the next reload replaces the setups and clears the error.
    writeDocument(home.local() + "/setups.json", second);
    model->reloadSetupsAndKits();
    EXPECT_EQ(model->setups(), second);
    EXPECT_EQ(model->setupsLoadError(), std::nullopt);
}

TEST(AppModelDataFiles, AFailedWriteBecomesTheAlertAndTheChangeStays)
{
    for (const Collection& collection : collections()) {
        SCOPED_TRACE(collection.name);
        ModelHome home;
        const auto model = home.build();
        // A title set beforehand checks that a failed write replaces only the message and keeps
        // the title.
        model->setAlertTitle(QStringLiteral("Earlier title"));
        // The file's place is taken after loading, so only the write fails.
        QDir().mkpath(home.local() + "/" + collection.fileName);

        collection.addOne(*model);
        collection.save(*model);
        ASSERT_TRUE(model->alertMessage());
        EXPECT_TRUE(model->alertMessage()->startsWith(collection.saveFailurePrefix)) << model->alertMessage()->toStdString();
        // Longer than the prefix, so a reason follows it.
        EXPECT_GT(model->alertMessage()->size(), collection.saveFailurePrefix.size());
        EXPECT_EQ(model->alertTitle(), QStringLiteral("Earlier title"));
        EXPECT_EQ(collection.size(*model), 1);
        // The folder blocking the write is left where it was.
        EXPECT_TRUE(QFileInfo(home.local() + "/" + collection.fileName).isDir());
    }
}

TEST(AppModelDataFiles, EditingASetupChangesTheFirstWithItsIdAndNotifies)
{
    ModelHome home;
    const SavedSetup work = setupNamed("Work");
    SavedSetup copy = work;
    copy.name = QStringLiteral("A copy with the same id");
    // Both setups share one id, so an edit must pick between them.
    writeDocument(home.local() + "/setups.json", QList<SavedSetup>{work, copy});
    const QByteArray written = readFile(home.local() + "/setups.json");
    const auto model = home.build();
    QSignalSpy spy(model.get(), &AppModel::setupsChanged);

    // Only the first setup with the id is changed; the copy at index 1 stays as it was.
    EXPECT_TRUE(model->editSetup(work.id, [](SavedSetup& setup) { setup.name = QStringLiteral("Office"); }));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(model->setups().at(0).name, QStringLiteral("Office"));
    EXPECT_EQ(model->setups().at(1), copy);

    EXPECT_TRUE(model->editSetup(work.id, [](SavedSetup&) {}));
    EXPECT_EQ(spy.count(), 2) << "a change in place notifies even when it changes nothing";

    // An unknown id returns false and emits no signal.
    EXPECT_FALSE(model->editSetup(QUuid::createUuid(), [](SavedSetup& setup) { setup.name.clear(); }));
    EXPECT_EQ(spy.count(), 2);

    // Editing changes only memory; the file changes only at saveSetups.
    EXPECT_EQ(readFile(home.local() + "/setups.json"), written) << "the edit alone writes nothing";
    model->saveSetups();
    EXPECT_EQ(model->setupsFile().read({}), model->setups());
}

// Turning sync on merges this Mac's setups and kits with those already in
// iCloud Drive; turning it off merges them back into the local folder. The
// folder left behind is never touched.
TEST(AppModelICloudSwitch, MergesIntoTheTargetFolderBothWays)
{
    ModelHome home;
    home.turnOnICloudDrive();
    const SavedSetup a = setupNamed("A");
    const SavedSetup b = setupNamed("B");
    SavedSetup otherB = b;
    otherB.name = QStringLiteral("B as the other Mac has it");
    const SavedSetup c = setupNamed("C");
    const Kit mine = kitNamed("my-1", "Mine");
    const Kit otherMine = kitNamed("my-1", "The other Mac's");
    const Kit theirs = kitNamed("my-2", "Theirs");
    // B exists in both places under different names, and kit id my-1 does too. The merge keeps
    // this Mac's version of a shared id and appends entries found only in the target: setups a, b,
    // c and kits mine, theirs.
    writeDocument(home.local() + "/setups.json", QList<SavedSetup>{a, b});
    writeDocument(home.local() + "/kits.json", QList<Kit>{mine});
    writeDocument(home.driveProduct() + "/setups.json", QList<SavedSetup>{otherB, c});
    writeDocument(home.driveProduct() + "/kits.json", QList<Kit>{otherMine, theirs});

    const auto model = home.build();
    // Taken after loading, so it shows that switching never rewrites the folder being left.
    const QMap<QString, QByteArray> localBefore = snapshot(home.local());
    // Counts notices that the setups file moved to another folder.
    QSignalSpy fileMoves(model.get(), &AppModel::setupsFileChanged);
    QSignalSpy defaultChanges(home.defaults.get(), &UserDefaults::changed);

    model->setSyncsWithICloudDrive(true);
    const QList<SavedSetup> merged{a, b, c};
    const QList<Kit> mergedKits{mine, theirs};
    EXPECT_EQ(model->setups(), merged);
    EXPECT_EQ(model->customKits(), mergedKits);
    EXPECT_EQ(model->setupsFile().file, home.driveProduct() + "/setups.json");
    EXPECT_EQ(model->customKitsFile().file, home.driveProduct() + "/kits.json");
    EXPECT_EQ(model->setupsFile().read({}), merged);
    EXPECT_EQ(model->customKitsFile().read({}), mergedKits);
    EXPECT_EQ(snapshot(home.local()), localBefore);
    EXPECT_EQ(home.defaults->boolean(UserDefaults::syncsWithICloudDriveKey), true);
    // One switch gives one file move and one change to the default.
    EXPECT_EQ(fileMoves.count(), 1);
    EXPECT_EQ(defaultChanges.count(), 1);

    // A setup made while syncing goes back with the others.
    const SavedSetup d = setupNamed("D");
    // d goes first, so its place is kept through the switch back.
    model->setSetups(QList<SavedSetup>{d} + model->setups());
    model->saveSetups();
    const QMap<QString, QByteArray> driveBefore = snapshot(home.driveProduct());

    model->setSyncsWithICloudDrive(false);
    // The local folder still holds a and b, whose ids are already in memory, so the result is
    // memory's order: d, a, b, c.
    const QList<SavedSetup> back{d, a, b, c};
    EXPECT_EQ(model->setups(), back);
    EXPECT_EQ(model->setupsFile().file, home.local() + "/setups.json");
    EXPECT_EQ(model->setupsFile().read({}), back);
    EXPECT_EQ(model->customKitsFile().read({}), mergedKits);
    // The iCloud Drive folder, now left behind, matches its state before the switch back.
    EXPECT_EQ(snapshot(home.driveProduct()), driveBefore);
    EXPECT_EQ(home.defaults->boolean(UserDefaults::syncsWithICloudDriveKey), false);
}

TEST(AppModelICloudSwitch, TurningItToWhatItIsDoesNothing)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        ModelHome home;
        home.turnOnICloudDrive();
        home.defaults->setBoolean(UserDefaults::syncsWithICloudDriveKey, on);
        const auto model = home.build();
        // An unsaved setup would be written if the switch did anything, so files appearing would
        // show it ran.
        model->setSetups({setupNamed("Unsaved")});
        QSignalSpy defaultChanges(home.defaults.get(), &UserDefaults::changed);

        model->setSyncsWithICloudDrive(on);
        // Neither folder exists afterwards, so no merge or save took place.
        EXPECT_FALSE(QFileInfo::exists(home.local()));
        EXPECT_FALSE(QFileInfo::exists(home.driveProduct()));
        EXPECT_EQ(defaultChanges.count(), 0);
    }
}

// Each refusal leaves the model, the default and every file as they were.
TEST(AppModelICloudSwitch, AFailedSwitchChangesNothing)
{
    const struct {
        const char* row;
        bool startOn;
        bool driveExists;
        // Runs after the base files are written, so a row can damage one of them or add a
        // placeholder.
        std::function<void(ModelHome&)> arrange;
        // The expected error text; null rows check only that the switch is refused.
        std::function<QString(ModelHome&, const AppModel&)> message;
    } rows[] = {
        {"turning on without iCloud Drive", false, false, [](ModelHome&) {},
         [](ModelHome&, const AppModel&) {
             return QStringLiteral("iCloud Drive is off. Turn it on in System Settings > Apple Account > iCloud.");
         }},
        {"turning off without iCloud Drive", true, false, [](ModelHome&) {},
         [](ModelHome&, const AppModel&) {
             return QStringLiteral("iCloud Drive is off. Turn it on in System Settings > Apple Account > iCloud.");
         }},
        {"setups that failed to load", false, true,
         [](ModelHome& home) { damage(home.local() + "/setups.json", Damage::corrupt); },
         [](ModelHome&, const AppModel& model) { return *model.setupsLoadError(); }},
        {"target setups unreadable", false, true,
         [](ModelHome& home) { damage(home.driveProduct() + "/setups.json", Damage::corrupt); },
         [](ModelHome&, const AppModel&) {
             return QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
         }},
        {"target setups still downloading", false, true,
         [](ModelHome& home) {
             home.home.writeFile("Library/Mobile Documents/com~apple~CloudDocs/Tolva/.setups.json.icloud", "");
         },
         [](ModelHome&, const AppModel&) {
             return QStringLiteral("setups.json is still downloading from iCloud Drive");
         }},
        {"target kits unreadable", false, true,
         [](ModelHome& home) { damage(home.driveProduct() + "/kits.json", Damage::linkLoop); }, nullptr},
        {"turning off onto unreadable local setups", true, true,
         [](ModelHome& home) { damage(home.local() + "/setups.json", Damage::folder); }, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ModelHome home;
        if (row.driveExists)
            home.turnOnICloudDrive();
        home.defaults->setBoolean(UserDefaults::syncsWithICloudDriveKey, row.startOn);
        // The starting folder is iCloud Drive only when it is on and available; without iCloud
        // Drive, even a row that starts on reads from the local folder.
        const QString from = row.startOn && row.driveExists ? home.driveProduct() : home.local();
        writeDocument(from + "/setups.json", QList<SavedSetup>{setupNamed("Here")});
        writeDocument(from + "/kits.json", QList<Kit>{kitNamed("my-1", "Here")});
        row.arrange(home);
        const auto model = home.build();
        const QList<SavedSetup> setups = model->setups();
        const QList<Kit> kits = model->customKits();
        const QString setupsFile = model->setupsFile().file;
        const QString kitsFile = model->customKitsFile().file;
        const std::optional<QString> setupsError = model->setupsLoadError();
        // The whole home is snapshotted, so a change in any folder counts.
        const QMap<QString, QByteArray> files = snapshot(home.home.home());

        try {
            model->setSyncsWithICloudDrive(!row.startOn);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << "the switch went through";
        } catch (const std::exception& error) {
            if (row.message) {
                // Compares the error's localized description, the text a user would see.
                EXPECT_EQ(localizedDescription(error), row.message(home, *model));
            }
        }
        // Each value captured before the attempt must come back unchanged, including the default
        // and every file.
        EXPECT_EQ(model->setups(), setups);
        EXPECT_EQ(model->customKits(), kits);
        EXPECT_EQ(model->setupsFile().file, setupsFile);
        EXPECT_EQ(model->customKitsFile().file, kitsFile);
        EXPECT_EQ(model->setupsLoadError(), setupsError);
        EXPECT_EQ(home.defaults->boolean(UserDefaults::syncsWithICloudDriveKey), row.startOn);
        EXPECT_EQ(snapshot(home.home.home()), files);
    }
}

// Only the setups' load error stops the switch: kits that failed to load
// are replaced by what the target holds, and their old file stays as it is.
TEST(AppModelICloudSwitch, UnreadableKitsDoNotStopIt)
{
    ModelHome home;
    home.turnOnICloudDrive();
    damage(home.local() + "/kits.json", Damage::corrupt);
    const Kit theirs = kitNamed("my-2", "Theirs");
    writeDocument(home.driveProduct() + "/kits.json", QList<Kit>{theirs});
    const auto model = home.build();
    // The kits failed to load, but the switch below still goes through.
    ASSERT_TRUE(model->kitsLoadError());

    model->setSyncsWithICloudDrive(true);
    // The merge takes the target's kits and clears the old load error.
    EXPECT_EQ(model->kitsLoadError(), std::nullopt);
    EXPECT_EQ(model->customKits(), QList<Kit>{theirs});
    EXPECT_EQ(model->customKitsFile().read({}), QList<Kit>{theirs});
    // The same truncated bytes damage wrote, so the old file was never rewritten.
    EXPECT_EQ(readFile(home.local() + "/kits.json"), "[{\"name\": ");
}

// Parses the held file as an array and writes each element back compactly, so the file's order and
// shape can be compared as text.
QStringList heldFileKeys(const QString& file)
{
    QStringList keys;
    for (const QJsonValue& element : json::parse(readFile(file)).toArray())
        keys.append(QString::fromUtf8(json::writeCompact(element)));
    return keys;
}

// Held items are written sorted by their keys as text: "id " and the App
// Store id, "owner/repo/name", or the name alone.
TEST(AppModelHeldItems, AreWrittenInTheOrderOfTheirKeys)
{
    ModelHome home;
    const auto model = home.build();
    // Given out of order, so the saved order must come from sorting.
    model->setHeldItems({formula("wget"), app(45, "Pages"), formula("owner/repo/tool"), app(100, "Numbers"),
                         cask("firefox")});
    model->saveHeldItems();
    // As text, "firefox" < "id 100" < "id 45" < "owner/repo/tool" < "wget"; "id 100" sorts before
    // "id 45" because '1' comes before '4', so Numbers is written before Pages.
    EXPECT_EQ(heldFileKeys(home.local() + "/held.json"),
              (QStringList{R"({"cask":"firefox"})", R"({"mas":{"id":100,"name":"Numbers"}})",
                           R"({"mas":{"id":45,"name":"Pages"}})", R"({"formula":"owner/repo/tool"})",
                           R"({"formula":"wget"})"}));
    EXPECT_EQ(model->alertMessage(), std::nullopt);
    // With nothing unreadable, no aside file is made.
    EXPECT_FALSE(QFileInfo::exists(home.local() + "/held.json.unreadable"));
}

// An unreadable held file counts as no held items, without a message; the
// next write keeps it beside the new file, in place of an older one.
TEST(AppModelHeldItems, AnUnreadableFileIsMovedAsideByTheNextWrite)
{
    for (const Damage kind : {Damage::corrupt, Damage::folder, Damage::linkLoop}) {
        SCOPED_TRACE(damageName(kind));
        ModelHome home;
        const QString file = home.local() + "/held.json";
        const QString aside = file + ".unreadable";
        damage(file, kind);
        // A file from an earlier time already sits at the aside place; the check below shows the
        // new aside replaces it.
        home.home.writeFile(".local/share/tolva/held.json.unreadable", "from an earlier time");

        const auto model = home.build();
        // Unreadable held items load as an empty list and raise no alert.
        EXPECT_TRUE(model->heldItems().isEmpty());
        EXPECT_EQ(model->alertMessage(), std::nullopt);

        model->setHeldItems({cask("firefox")});
        model->saveHeldItems();
        EXPECT_EQ(model->alertMessage(), std::nullopt);
        // The new file holds just what was saved.
        EXPECT_EQ(JSONFile<QList<Item>>(file).read({}), QList<Item>{cask("firefox")});
        // The aside is the damaged entry itself, moved and not followed: the same bytes, a folder,
        // or a link that still points to file.loop.
        switch (kind) {
        case Damage::corrupt:
            EXPECT_EQ(readFile(aside), "[{\"name\": ");
            break;
        case Damage::folder:
            EXPECT_TRUE(QFileInfo(aside).isDir());
            break;
        case Damage::linkLoop:
            // symLinkTarget gives an absolute path, so the expected target is made absolute as
            // well.
            EXPECT_EQ(QFileInfo(aside).symLinkTarget(), QFileInfo(file + ".loop").absoluteFilePath());
            break;
        }
        const QMap<QString, QByteArray> asideNow = describe(aside);

        // Later writes leave the moved file alone.
        model->setHeldItems({});
        model->saveHeldItems();
        EXPECT_EQ(JSONFile<QList<Item>>(file).read({}), QList<Item>{});
        EXPECT_EQ(describe(aside), asideNow);
    }
}

} // namespace
