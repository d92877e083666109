/*
 * Checks the state side of AppModel: which property setters send their change signal, how catalog
 * state assignments advance a version counter, how the selection list and its set stay in step,
 * and what a freshly built model holds and reads from disk. Each test builds its model through a
 * ModelHome. Defaults, the iCloud Drive folder and data files are set on that home before build(),
 * and the test then inspects the model through its getters and QSignalSpy counters. Spies are
 * attached after build() or after a first assignment, so signals sent before that are not counted.
 */
#include "AppModelHarness.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Model = TestModel;
using Signal = void (AppModel::*)();

// Builds a CatalogEntry with only its item and title filled in, for rows that need an entry value.
// Every other field keeps its default, so two entries built from the same item and title compare
// equal.
CatalogEntry entryOf(const Item& item, const QString& title)
{
    CatalogEntry entry{item, title};
    return entry;
}

// Which assignments notify: a property of a type with value equality only
// when the value changes, the others on every assignment.
TEST(AppModelNotifications, EachPropertyNotifiesByItsRule)
{
    // One model serves every row below, so each row starts from whatever the earlier rows left in
    // the other properties. Only the row's own signal is spied, which keeps the rows independent
    // of one another.
    ModelHome home;
    const auto model = home.build();

    // These locals are captured by reference in several row lambdas, so they are declared at test
    // scope to outlive every call made in the loop.
    const Item wget = formula(QStringLiteral("wget"));
    const auto action = InstallStep::Action::install(wget);
    // One stop source is shared by the stepTasks and periodicCheck rows. A stop source compares by
    // identity (see the next test), so handing the same one again counts as an equal value.
    const std::stop_source stepTask;
    // A fixed instant makes the stepStarted value repeatable, so assigning it a second time
    // compares equal.
    const QDateTime started = QDateTime::fromSecsSinceEpoch(1700000000);
    const SavedSetup work = setupNamed(QStringLiteral("Work"));
    const RunRecord record = runRecord(QStringLiteral("Git"));

    // An onChange property sends nothing when the new value equals the held one. An always
    // property sends its signal on every assignment, equal or not, such as the catalog state,
    // whose assignments also count versions.
    enum Rule { onChange, always };
    // Each row gives the property name for the failure trace, the signal to spy, the rule, and two
    // setters. The first reassigns the value a fresh model already holds; the second assigns a
    // different value.
    const struct {
        const char* property;
        Signal signal;
        Rule rule;
        std::function<void(Model&)> assignCurrent; // a value equal to the initial one
        // assignOther runs twice in a row, so the value it builds must compare equal to itself
        // each time. Otherwise an onChange property would notify on the repeat.
        std::function<void(Model&)> assignOther;
    } rows[] = {
        {"catalogState", &AppModel::catalogStateChanged, always,
         [](Model& m) { m.setCatalogState(AppModel::CatalogState::loading()); },
         [](Model& m) { m.setCatalogState(AppModel::CatalogState::failed(QStringLiteral("offline"))); }},
        {"isRefreshingCatalog", &AppModel::isRefreshingCatalogChanged, onChange,
         [](Model& m) { m.setIsRefreshingCatalog(false); }, [](Model& m) { m.setIsRefreshingCatalog(true); }},
        {"catalogRefreshError", &AppModel::catalogRefreshErrorChanged, onChange,
         [](Model& m) { m.setCatalogRefreshError(std::nullopt); },
         [](Model& m) { m.setCatalogRefreshError(QStringLiteral("formulae.brew.sh returned 500")); }},
        {"installed", &AppModel::installedChanged, always, [](Model& m) { m.setInstalled(InstalledState()); },
         [](Model& m) {
             // Differs from a default InstalledState by a single formula, which is enough to count
             // as a new value.
             InstalledState state;
             state.formulae = {QStringLiteral("wget")};
             m.setInstalled(state);
         }},
        {"installedError", &AppModel::installedErrorChanged, onChange,
         [](Model& m) { m.setInstalledError(std::nullopt); },
         [](Model& m) { m.setInstalledError(QStringLiteral("brew failed")); }},
        {"homebrew", &AppModel::homebrewChanged, always, [](Model& m) { m.setHomebrew(std::nullopt); },
         [](Model& m) { m.setHomebrew(Homebrew(QStringLiteral("/opt/homebrew/bin/brew"))); }},
        {"customKits", &AppModel::customKitsChanged, onChange, [](Model& m) { m.setCustomKits({}); },
         [](Model& m) { m.setCustomKits({kitNamed(QStringLiteral("my-1"), QStringLiteral("Mine"))}); }},
        {"customKitsFile", &AppModel::customKitsFileChanged, always,
         [](Model& m) { m.setCustomKitsFile(m.customKitsFile()); },
         [](Model& m) { m.setCustomKitsFile(JSONFile<QList<Kit>>(QStringLiteral("/elsewhere/kits.json"))); }},
        {"kitsLoadError", &AppModel::kitsLoadErrorChanged, onChange, [](Model& m) { m.setKitsLoadError(std::nullopt); },
         [](Model& m) { m.setKitsLoadError(QStringLiteral("broken")); }},
        {"setups", &AppModel::setupsChanged, onChange, [](Model& m) { m.setSetups({}); },
         [&](Model& m) { m.setSetups({work}); }},
        {"setupsLoadError", &AppModel::setupsLoadErrorChanged, onChange,
         [](Model& m) { m.setSetupsLoadError(std::nullopt); },
         [](Model& m) { m.setSetupsLoadError(QStringLiteral("broken")); }},
        {"history", &AppModel::historyChanged, onChange, [](Model& m) { m.setHistory({}); },
         [&](Model& m) { m.setHistory({record}); }},
        {"historyLoadError", &AppModel::historyLoadErrorChanged, onChange,
         [](Model& m) { m.setHistoryLoadError(std::nullopt); },
         [](Model& m) { m.setHistoryLoadError(QStringLiteral("broken")); }},
        {"taps", &AppModel::tapsChanged, onChange, [](Model& m) { m.setTaps({}); },
         [](Model& m) { m.setTaps({tapNamed(QStringLiteral("owner/repo"))}); }},
        {"tapsLoadError", &AppModel::tapsLoadErrorChanged, onChange, [](Model& m) { m.setTapsLoadError(std::nullopt); },
         [](Model& m) { m.setTapsLoadError(QStringLiteral("broken")); }},
        {"namePrompt", &AppModel::namePromptChanged, always, [](Model& m) { m.setNamePrompt(std::nullopt); },
         [](Model& m) { m.setNamePrompt(AppModel::NamePrompt::addTap()); }},
        {"kitIconToChoose", &AppModel::kitIconToChooseChanged, onChange,
         [](Model& m) { m.setKitIconToChoose(std::nullopt); },
         [](Model& m) { m.setKitIconToChoose(QStringLiteral("my-1")); }},
        {"isCleaningUp", &AppModel::isCleaningUpChanged, onChange, [](Model& m) { m.setIsCleaningUp(false); },
         [](Model& m) { m.setIsCleaningUp(true); }},
        {"lastImport", &AppModel::lastImportChanged, onChange, [](Model& m) { m.setLastImport(std::nullopt); },
         [](Model& m) { m.setLastImport(Brewfile::Import{{formula(QStringLiteral("git"))}, {}, 0}); }},
        {"lastImportName", &AppModel::lastImportNameChanged, onChange, [](Model& m) { m.setLastImportName({}); },
         [](Model& m) { m.setLastImportName(QStringLiteral("Brewfile")); }},
        {"alertMessage", &AppModel::alertMessageChanged, onChange, [](Model& m) { m.setAlertMessage(std::nullopt); },
         [](Model& m) { m.setAlertMessage(QStringLiteral("Couldn't save your taps: disk full")); }},
        {"alertTitle", &AppModel::alertTitleChanged, onChange, [](Model& m) { m.setAlertTitle(std::nullopt); },
         [](Model& m) { m.setAlertTitle(QStringLiteral("You're offline")); }},
        {"connection", &AppModel::connectionChanged, onChange,
         [](Model& m) { m.setConnection(AppModel::Connection::online); },
         [](Model& m) { m.setConnection(AppModel::Connection::offline); }},
        {"lostConnectionDuringRun", &AppModel::lostConnectionDuringRunChanged, onChange,
         [](Model& m) { m.setLostConnectionDuringRun(false); }, [](Model& m) { m.setLostConnectionDuringRun(true); }},
        {"run", &AppModel::runChanged, always, [](Model& m) { m.setRun(std::nullopt); },
         [](Model& m) { m.setRun(RunState()); }},
        {"isInstalling", &AppModel::isInstallingChanged, onChange, [](Model& m) { m.setIsInstalling(false); },
         [](Model& m) { m.setIsInstalling(true); }},
        {"isPreparing", &AppModel::isPreparingChanged, onChange, [](Model& m) { m.setIsPreparing(false); },
         [](Model& m) { m.setIsPreparing(true); }},
        {"stepOutput", &AppModel::stepOutputChanged, onChange, [](Model& m) { m.setStepOutput({}); },
         [&](Model& m) { m.setStepOutput({{action, {QStringLiteral("==> Pouring wget")}}}); }},
        {"stepStarted", &AppModel::stepStartedChanged, onChange, [](Model& m) { m.setStepStarted({}); },
         [&](Model& m) { m.setStepStarted({{action, started}}); }},
        {"stepTasks", &AppModel::stepTasksChanged, onChange, [](Model& m) { m.setStepTasks({}); },
         [&](Model& m) { m.setStepTasks({{action, stepTask}}); }},
        {"stoppedNow", &AppModel::stoppedNowChanged, onChange, [](Model& m) { m.setStoppedNow(false); },
         [](Model& m) { m.setStoppedNow(true); }},
        {"downloadingCount", &AppModel::downloadingCountChanged, onChange, [](Model& m) { m.setDownloadingCount(0); },
         [](Model& m) { m.setDownloadingCount(3); }},
        {"runNote", &AppModel::runNoteChanged, onChange, [](Model& m) { m.setRunNote(std::nullopt); },
         [](Model& m) { m.setRunNote(QStringLiteral("Offline")); }},
        {"lastRun", &AppModel::lastRunChanged, always, [](Model& m) { m.setLastRun(std::nullopt); },
         [&](Model& m) { m.setLastRun(AppModel::RunKind::install({wget})); }},
        {"runLog", &AppModel::runLogChanged, always, [](Model& m) { m.setRunLog(std::nullopt); },
         [](Model& m) { m.setRunLog([](const QString&) {}); }},
        {"updates", &AppModel::updatesChanged, onChange, [](Model& m) { m.setUpdates({}); },
         [&](Model& m) { m.setUpdates({{wget, AvailableUpdate{wget, "1.0", "1.1"}}}); }},
        {"periodicCheck", &AppModel::periodicCheckChanged, onChange, [](Model& m) { m.setPeriodicCheck(std::nullopt); },
         [&](Model& m) { m.setPeriodicCheck(stepTask); }},
        {"hasCheckedUpdates", &AppModel::hasCheckedUpdatesChanged, onChange,
         [](Model& m) { m.setHasCheckedUpdates(false); }, [](Model& m) { m.setHasCheckedUpdates(true); }},
        {"hasStarted", &AppModel::hasStartedChanged, onChange, [](Model& m) { m.setHasStarted(false); },
         [](Model& m) { m.setHasStarted(true); }},
        {"isCheckingUpdates", &AppModel::isCheckingUpdatesChanged, onChange,
         [](Model& m) { m.setIsCheckingUpdates(false); }, [](Model& m) { m.setIsCheckingUpdates(true); }},
        {"updatesError", &AppModel::updatesErrorChanged, onChange, [](Model& m) { m.setUpdatesError(std::nullopt); },
         [](Model& m) { m.setUpdatesError(QStringLiteral("mas failed")); }},
        {"previewEntry", &AppModel::previewEntryChanged, onChange, [](Model& m) { m.setPreviewEntry(std::nullopt); },
         [&](Model& m) { m.setPreviewEntry(entryOf(wget, QStringLiteral("wget"))); }},
        {"itemsToRemove", &AppModel::itemsToRemoveChanged, onChange,
         [](Model& m) { m.setItemsToRemove(std::nullopt); }, [&](Model& m) { m.setItemsToRemove(QList<Item>{wget}); }},
        {"selectedSet", &AppModel::selectedSetChanged, onChange, [](Model& m) { m.setSelectedSet({}); },
         [&](Model& m) { m.setSelectedSet({wget}); }},
        {"selection", &AppModel::selectionChanged, onChange, [](Model& m) { m.setSelection({}); },
         [&](Model& m) { m.setSelection({wget}); }},
        {"setupsFile", &AppModel::setupsFileChanged, always, [](Model& m) { m.setSetupsFile(m.setupsFile()); },
         [](Model& m) { m.setSetupsFile(JSONFile<QList<SavedSetup>>(QStringLiteral("/elsewhere/setups.json"))); }},
        {"heldItems", &AppModel::heldItemsChanged, onChange, [](Model& m) { m.setHeldItems({}); },
         [&](Model& m) { m.setHeldItems({wget}); }},
        {"developerState", &AppModel::developerStateChanged, always,
         [](Model& m) { m.setDeveloperState(DeveloperState()); },
         [](Model& m) {
             // One running service is enough to make this state differ from a default
             // DeveloperState.
             DeveloperState state;
             state.services.insert(QStringLiteral("postgresql"), ServiceState::running);
             m.setDeveloperState(state);
         }},
        {"isReadingDeveloperState", &AppModel::isReadingDeveloperStateChanged, onChange,
         [](Model& m) { m.setIsReadingDeveloperState(false); }, [](Model& m) { m.setIsReadingDeveloperState(true); }},
        {"reveal", &AppModel::revealChanged, onChange, [](Model& m) { m.setReveal(std::nullopt); },
         [](Model& m) { m.setReveal(Destination::kit(QStringLiteral("my-1"))); }},
        {"appStoreEntries", &AppModel::appStoreEntriesChanged, onChange, [](Model& m) { m.setAppStoreEntries({}); },
         [](Model& m) {
             // The same Item serves as the map key and as the entry's item, so key and value
             // agree.
             const Item xcode = app(497799835, QStringLiteral("Xcode"));
             m.setAppStoreEntries({{xcode, entryOf(xcode, QStringLiteral("Xcode"))}});
         }},
        {"appStoreQueries", &AppModel::appStoreQueriesChanged, onChange, [](Model& m) { m.setAppStoreQueries({}); },
         [](Model& m) { m.setAppStoreQueries({{QStringLiteral("xcode"), {}}}); }},
        {"topAppStoreApps", &AppModel::topAppStoreAppsChanged, onChange,
         [](Model& m) { m.setTopAppStoreApps(std::nullopt); },
         [](Model& m) { m.setTopAppStoreApps(QList<CatalogEntry>{}); }},
    };
    // A fresh spy for each row counts only that row's signal, starting from zero.
    for (const auto& row : rows) {
        // All rows share one test, so the trace names the property in any failure message.
        SCOPED_TRACE(row.property);
        QSignalSpy spy(model.get(), row.signal);
        // perRepeat is how many signals one equal assignment sends. For an always row the counts
        // after the three assignments run 1, 2, 3; for an onChange row they run 0, 1, 1, because
        // only the switch to the other value notifies.
        const int perRepeat = row.rule == always ? 1 : 0;
        // The customKitsFile and setupsFile rows read the held value back through the getter, so
        // their value is equal by construction even though it isn't known here.
        row.assignCurrent(*model);
        EXPECT_EQ(spy.count(), perRepeat) << "assigning the value it holds";
        row.assignOther(*model);
        EXPECT_EQ(spy.count(), perRepeat + 1) << "assigning a new value";
        // The same value a second time: an onChange setter must compare the values and stay
        // silent.
        row.assignOther(*model);
        EXPECT_EQ(spy.count(), 2 * perRepeat + 1) << "assigning that value again";
    }
}

// A stop source is equal only to itself, as a task is.
TEST(AppModelNotifications, StepTasksCompareTheirStopSourcesByIdentity)
{
    ModelHome home;
    const auto model = home.build();
    const auto action = InstallStep::Action::install(formula(QStringLiteral("wget")));
    // A std::stop_source compares equal only to stop sources that share its stop state. Passing
    // this same source again therefore makes the next assignment equal.
    const std::stop_source first;
    model->setStepTasks({{action, first}});
    // The spy starts after the first assignment, so only the two assignments below are counted.
    QSignalSpy spy(model.get(), &AppModel::stepTasksChanged);

    model->setStepTasks({{action, first}});
    EXPECT_EQ(spy.count(), 0);
    // A default-constructed stop_source gets a new stop state, so it differs from first even under
    // the same action key, and the setter notifies.
    model->setStepTasks({{action, std::stop_source()}});
    EXPECT_EQ(spy.count(), 1);
}

TEST(AppModelNotifications, EveryCatalogStateAssignmentAdvancesTheVersion)
{
    ModelHome home;
    const auto model = home.build();
    // Both signals are spied to show that the version ticks once with each state assignment.
    QSignalSpy versions(model.get(), &AppModel::catalogVersionChanged);
    QSignalSpy states(model.get(), &AppModel::catalogStateChanged);

    model->setCatalogState(AppModel::CatalogState::ready(Catalog()));
    // Two equal ready states in a row: catalogState notifies always, so the version goes from 0 to
    // 1 to 2 and each signal fires twice.
    model->setCatalogState(AppModel::CatalogState::ready(Catalog()));
    EXPECT_EQ(model->catalogVersion(), 2);
    EXPECT_EQ(versions.count(), 2);
    EXPECT_EQ(states.count(), 2);
    // A ready state holds a catalog and no failure message. ASSERT ends the test here if the
    // catalog is missing.
    ASSERT_NE(model->catalogState().catalog(), nullptr);
    EXPECT_EQ(model->catalogState().failureMessage(), nullptr);
}

// Selection and its set always hold the same items, each once.
TEST(AppModelNotifications, ReplacingTheSelectionKeepsItsSetInStep)
{
    ModelHome home;
    const auto model = home.build();
    const Item wget = formula(QStringLiteral("wget"));
    const Item firefox = cask(QStringLiteral("firefox"));
    QSignalSpy selection(model.get(), &AppModel::selectionChanged);
    QSignalSpy set(model.get(), &AppModel::selectedSetChanged);

    // Duplicates are dropped and the first occurrence keeps its place, so {firefox, wget, firefox}
    // becomes {firefox, wget}. The set holds the same two items.
    model->setSelection({firefox, wget, firefox});
    EXPECT_EQ(model->selection(), (QList<Item>{firefox, wget}));
    EXPECT_EQ(model->selectedSet(), (QSet<Item>{firefox, wget}));

    model->setSelection({wget, firefox}); // another order of the same items
    // The list changed order, so selectionChanged fires a second time. The set is equal, so
    // selectedSetChanged stays at its single signal from the first assignment.
    EXPECT_EQ(selection.count(), 2);
    EXPECT_EQ(set.count(), 1);

    // Clearing the selection empties both the list and the set.
    model->setSelection({});
    EXPECT_TRUE(model->selection().isEmpty());
    EXPECT_TRUE(model->selectedSet().isEmpty());
}

TEST(AppModelConstruction, AFreshModelStartsEmptyAndLocatesHomebrewWithTheConfiguredPath)
{
    ModelHome home;
    // The path is stored as text in the defaults before build(), because construction reads it to
    // locate Homebrew.
    home.defaults->setString(UserDefaults::homebrewPathKey, QStringLiteral("/custom/bin/brew"));
    // locatedHomebrew is what the home's locator answers. The model keeps that answer as
    // homebrew().
    home.locatedHomebrew = Homebrew(QStringLiteral("/custom/bin/brew"));
    const QList<Kit> builtIn{kitNamed(QStringLiteral("essentials"), QStringLiteral("Essentials"))};
    // No custom kits file exists here, so the kit list is exactly the built-in kits passed to
    // build().
    const auto model = home.build(builtIn);

    // A fresh model starts with the catalog loading at version 0, online, with nothing selected,
    // no run, no import name, a default installed state and an idle admin gate.
    EXPECT_EQ(model->catalogState().kind(), AppModel::CatalogState::Kind::loading);
    EXPECT_EQ(model->catalogVersion(), 0);
    EXPECT_EQ(model->connection(), AppModel::Connection::online);
    EXPECT_TRUE(model->selection().isEmpty());
    EXPECT_EQ(model->run(), std::nullopt);
    EXPECT_EQ(model->lastImportName(), QString());
    EXPECT_EQ(model->installed(), InstalledState());
    EXPECT_FALSE(model->adminGate().isBusy());
    EXPECT_EQ(model->kits(), builtIn);

    // The locator was called exactly once, with the path taken from the defaults.
    EXPECT_EQ(home.locatorCalls, (QList<std::optional<QString>>{QStringLiteral("/custom/bin/brew")}));
    EXPECT_EQ(model->homebrew(), home.locatedHomebrew);

    // Folders are named but nothing is made on disk.
    const QString local = home.local();
    // The local data folder is dataFolder()/tolva. The dotfiles, dotfile backups and preference
    // backups folders sit directly beneath it.
    EXPECT_EQ(local, home.home.dataFolder() + "/tolva");
    EXPECT_EQ(model->dotfilesDirectory(), local + "/dotfiles");
    EXPECT_EQ(model->dotfilesBackupsDirectory(), local + "/dotfile-backups");
    EXPECT_EQ(model->preferencesBackupsDirectory(), local + "/preference-backups");
    // build() only names these folders, so the local folder still does not exist.
    EXPECT_FALSE(QFileInfo::exists(local));

    // No data files were written. A missing file leaves its list empty without setting a load
    // error for any of the four lists.
    for (const auto& error : {model->setupsLoadError(), model->kitsLoadError(), model->tapsLoadError(),
                              model->historyLoadError()})
        EXPECT_EQ(error, std::nullopt);
}

TEST(AppModelConstruction, WithoutAConfiguredPathTheLocatorGetsNone)
{
    ModelHome home;
    home.defaults->setBoolean(UserDefaults::homebrewPathKey, true); // not text: no path either
    const auto model = home.build();
    // The locator still runs once but is given nullopt, and homebrew() stays nullopt.
    EXPECT_EQ(home.locatorCalls, (QList<std::optional<QString>>{std::nullopt}));
    EXPECT_EQ(model->homebrew(), std::nullopt);
}

// Setups and kits follow the sync setting to iCloud Drive when it exists;
// taps, history and held items always stay in the local data folder.
TEST(AppModelConstruction, ReadsEachFileFromItsFolder)
{
    // Each row holds the sync setting as stored (nullopt when never set), whether the iCloud Drive
    // folder exists, and whether setups and kits are expected from it. Only the row with sync on
    // and the drive present reads from the drive.
    const struct {
        const char* row;
        std::optional<bool> sync;
        bool driveExists;
        bool fromDrive;
    } rows[] = {
        {"sync never set", std::nullopt, true, false},
        {"sync off", false, true, false},
        {"sync on with iCloud Drive", true, true, true},
        {"sync on without iCloud Drive", true, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ModelHome home;
        // The key is written only when the row has a value, so the first row tests a key that was
        // never set.
        if (row.sync)
            home.defaults->setBoolean(UserDefaults::syncsWithICloudDriveKey, *row.sync);
        if (row.driveExists)
            home.turnOnICloudDrive();

        // Each folder gets a setup and a kit of its own, so the test shows which folder the model
        // read, not just that it read one.
        const SavedSetup localSetup = setupNamed("Local");
        const SavedSetup driveSetup = setupNamed("Drive");
        const Kit localKit = kitNamed("my-local", "Local");
        const Kit driveKit = kitNamed("my-drive", "Drive");
        writeDocument(home.local() + "/setups.json", QList<SavedSetup>{localSetup});
        writeDocument(home.local() + "/kits.json", QList<Kit>{localKit});
        // Drive copies are written only for rows where the drive exists.
        if (row.driveExists) {
            writeDocument(home.driveProduct() + "/setups.json", QList<SavedSetup>{driveSetup});
            writeDocument(home.driveProduct() + "/kits.json", QList<Kit>{driveKit});
        }
        const TapListing tap = tapNamed("owner/repo");
        const RunRecord record = runRecord("Git");
        writeDocument(home.local() + "/taps.json", QList<TapListing>{tap});
        writeDocument(home.local() + "/history.json", QList<RunRecord>{record});
        writeDocument(home.local() + "/held.json", QList<Item>{cask("firefox")});

        const auto model = home.build();
        // storage is the folder this row expects setups and kits to come from. Taps, history and
        // held items are checked against the local folder in every row.
        const QString storage = row.fromDrive ? home.driveProduct() : home.local();
        EXPECT_EQ(model->setupsFile().file, storage + "/setups.json");
        EXPECT_EQ(model->customKitsFile().file, storage + "/kits.json");
        EXPECT_EQ(model->setups(), QList<SavedSetup>{row.fromDrive ? driveSetup : localSetup});
        EXPECT_EQ(model->customKits(), QList<Kit>{row.fromDrive ? driveKit : localKit});

        EXPECT_EQ(model->tapsFile().file, home.local() + "/taps.json");
        EXPECT_EQ(model->historyFile().file, home.local() + "/history.json");
        EXPECT_EQ(model->heldFile().file, home.local() + "/held.json");
        EXPECT_EQ(model->taps(), QList<TapListing>{tap});
        EXPECT_EQ(model->history(), QList<RunRecord>{record});
        // The held list is read from JSON as a list and exposed as a set.
        EXPECT_EQ(model->heldItems(), QSet<Item>{cask("firefox")});
        // Nothing is reported for a sync setting without iCloud Drive.
        EXPECT_EQ(model->alertMessage(), std::nullopt);
        // The setting is read, not rewritten: it stays nullopt, false or true as the row stored
        // it, even when sync is on but the drive is missing.
        EXPECT_EQ(home.defaults->boolean(UserDefaults::syncsWithICloudDriveKey), row.sync);
    }
}

TEST(AppModelConstruction, ACorruptHistoryLeavesTheOtherFilesLoaded)
{
    ModelHome home;
    const SavedSetup setup = setupNamed("Work");
    writeDocument(home.local() + "/setups.json", QList<SavedSetup>{setup});
    writeDocument(home.local() + "/kits.json", QList<Kit>{kitNamed("my-1", "Mine")});
    writeDocument(home.local() + "/taps.json", QList<TapListing>{tapNamed("owner/repo")});
    writeDocument(home.local() + "/held.json", QList<Item>{cask("firefox")});
    // Truncated JSON is written through the home's relative path, the same file as
    // home.local()/history.json, so reading history fails.
    home.home.writeFile(".local/share/tolva/history.json", "[{\"id\": ");

    const auto model = home.build();
    // The failed read leaves history empty and sets historyLoadError. The error text names the
    // full file path and ends with the platform's reading error.
    EXPECT_TRUE(model->history().isEmpty());
    EXPECT_EQ(model->historyLoadError(),
              "Couldn't read your install history (" + home.local()
                  + "/history.json): The data couldn’t be read because it isn’t in the correct format.");
    // Each file is loaded on its own, so the four good files load and none of their errors is set.
    EXPECT_EQ(model->setups(), QList<SavedSetup>{setup});
    EXPECT_EQ(model->customKits().size(), 1);
    EXPECT_EQ(model->taps().size(), 1);
    EXPECT_EQ(model->heldItems().size(), 1);
    for (const auto& error : {model->setupsLoadError(), model->kitsLoadError(), model->tapsLoadError()})
        EXPECT_EQ(error, std::nullopt);
}

TEST(AppModelConstruction, TheDefaultsAndDataLiveInTheUsersFolders)
{
    ModelHome home;
    // The defaults file and the local data folder both sit under the home, in its config and share
    // folders, each named tolva.
    EXPECT_EQ(home.defaults->file(), home.home.path(".config/tolva/tolva.conf"));
    EXPECT_EQ(AppModel::defaultLocalDataDirectory(), home.home.path(".local/share/tolva"));
    // There is no iCloud Drive folder until the home turns it on; after that it is the home's
    // drive().
    EXPECT_EQ(AppModel::iCloudDriveFolder(), std::nullopt);
    home.turnOnICloudDrive();
    EXPECT_EQ(AppModel::iCloudDriveFolder(), home.drive());
}

} // namespace
