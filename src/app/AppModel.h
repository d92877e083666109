#pragma once

#include "app/Destination.h"
#include "app/PlatformLayers.h"
#include "app/UserDefaults.h"
#include "catalog/Catalog.h"
#include "catalog/CatalogEntry.h"
#include "catalog/CatalogFetch.h"
#include "engine/AdminGate.h"
#include "engine/InstallPlan.h"
#include "engine/RunRecord.h"
#include "engine/RunState.h"
#include "model/Brewfile.h"
#include "model/DeveloperState.h"
#include "model/DotfilesConfiguration.h"
#include "model/Editor.h"
#include "model/Error.h"
#include "model/Item.h"
#include "model/Kit.h"
#include "model/MacPreference.h"
#include "model/PackageManager.h"
#include "model/PackagePolicy.h"
#include "model/SavedSetup.h"
#include "model/SetupDrift.h"
#include "model/SetupDriftModel.h"
#include "model/Text.h"
#include "system/AvailableUpdate.h"
#include "system/Homebrew.h"
#include "system/InstallStep.h"
#include "system/InstalledState.h"
#include "system/JSONFile.h"
#include "system/TapFetch.h"
#include "system/TapListing.h"

#include <QCollator>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace tolva {

// The one application model of the process: all state the windows, the menu
// and the command line share, and the operations on it. Lives on the main
// thread from its construction to the end of the process.
//
// Every stored property has a getter and a `…Changed` signal. A property of
// a type with value equality notifies only when an assignment changes it;
// the others notify on every assignment. A change made in place (one entry
// of a table, one element of a list) always notifies, and every assignment
// of `catalogState` also advances `catalogVersion`. Views write only the
// requests to the window, the selection, the preview and the alert; every
// other property changes through the model's own operations.
class AppModel : public QObject, public SetupDriftModel {
    Q_OBJECT
public:
    // --- Nested types ---

    // The state of the Homebrew catalogue. Has no equality: every assignment
    // notifies.
    class CatalogState {
    public:
        struct Ready {
            Catalog catalog; // loaded and shown
        };
        struct Failed {
            QString message; // no catalogue could be loaded
        };
        struct Loading { };

        enum class Kind { ready, failed, loading };

        static CatalogState ready(Catalog catalog) { return CatalogState(Ready{std::move(catalog)}); }
        static CatalogState failed(QString message) { return CatalogState(Failed{std::move(message)}); }
        static CatalogState loading() { return CatalogState(Loading{}); }

        using Value = std::variant<Ready, Failed, Loading>;

        explicit CatalogState(Value value)
            : value(std::move(value))
        {
        }

        Kind kind() const { return static_cast<Kind>(value.index()); }
        // The catalogue while ready; null otherwise.
        const Catalog* catalog() const;
        // The message while failed; null otherwise.
        const QString* failureMessage() const;

        Value value;
    };

    // The name prompt the main window shows while `namePrompt` is set;
    // confirming it calls the matching operation with the typed name. Has
    // no equality.
    class NamePrompt {
    public:
        struct NewSetup {
            QList<Item> items;
            QString suggestedName; // what the prompt starts with
        };
        struct Rename {
            SavedSetup setup;
        };
        struct NewKit {
            QList<Item> items;
        };
        struct RenameKit {
            Kit kit;
        };
        struct AddTap { };

        enum class Kind { newSetup, rename, newKit, renameKit, addTap };

        static NamePrompt newSetup(QList<Item> items, QString suggestedName)
        {
            return NamePrompt(NewSetup{std::move(items), std::move(suggestedName)});
        }
        static NamePrompt rename(SavedSetup setup) { return NamePrompt(Rename{std::move(setup)}); }
        static NamePrompt newKit(QList<Item> items) { return NamePrompt(NewKit{std::move(items)}); }
        static NamePrompt renameKit(Kit kit) { return NamePrompt(RenameKit{std::move(kit)}); }
        static NamePrompt addTap() { return NamePrompt(AddTap{}); }

        using Value = std::variant<NewSetup, Rename, NewKit, RenameKit, AddTap>;

        explicit NamePrompt(Value value)
            : value(std::move(value))
        {
        }

        Kind kind() const { return static_cast<Kind>(value.index()); }

        Value value;
    };

    // Reachability of the network as last reported. `backOnline` lasts a
    // little while after the network came back, then becomes `online`.
    enum class Connection { online, offline, backOnline };

    // The error of the settings: a chosen program that does not answer as
    // Homebrew's brew command. Worded by userMessage.
    class SettingsError : public Error {
    public:
        enum class Case { notHomebrew };

        static SettingsError notHomebrew(QString path) { return SettingsError(Case::notHomebrew, std::move(path)); }

        Case kind;
        QString path; // of the chosen program

        QString description() const override { return genericDescription(); }
        QString userMessage() const override;
        bool operator==(const SettingsError&) const = default;

    private:
        SettingsError(Case kind, QString path)
            : kind(kind)
            , path(std::move(path))
        {
        }
    };

    // What a run does: the one request that views and the command line hand
    // to the run operation.
    class RunKind {
    public:
        struct Install {
            QList<Item> items;
            bool operator==(const Install&) const = default;
        };
        struct Update {
            QList<Item> items; // apply the pending updates of these
            bool operator==(const Update&) const = default;
        };
        struct Setup {
            QUuid id; // bring the Mac in line with this saved setup
            bool operator==(const Setup&) const = default;
        };
        struct Remove {
            QList<Item> items;
            bool operator==(const Remove&) const = default;
        };

        enum class Kind { install, update, setup, remove };

        static RunKind install(QList<Item> items) { return RunKind(Install{std::move(items)}); }
        static RunKind update(QList<Item> items) { return RunKind(Update{std::move(items)}); }
        static RunKind setup(QUuid id) { return RunKind(Setup{id}); }
        static RunKind remove(QList<Item> items) { return RunKind(Remove{std::move(items)}); }

        using Value = std::variant<Install, Update, Setup, Remove>;

        explicit RunKind(Value value)
            : value(std::move(value))
        {
        }

        Kind kind() const { return static_cast<Kind>(value.index()); }

        bool operator==(const RunKind&) const = default;

        Value value;
    };

    // The tool family a step of a run belongs to. A run's lanes go side by
    // side; the steps of one lane go one at a time, in plan order. Compared
    // and hashed by case and payload, so a run has one lane per editor and
    // one per package manager.
    class Lane {
    public:
        struct ForEditor {
            Editor editor;
            bool operator==(const ForEditor&) const = default;
        };
        struct ForPackages {
            PackageManager manager;
            bool operator==(const ForPackages&) const = default;
        };
        struct ForHomebrew {
            bool operator==(const ForHomebrew&) const = default;
        };
        struct ForAppStore {
            bool operator==(const ForAppStore&) const = default;
        };
        struct ForDotfiles {
            bool operator==(const ForDotfiles&) const = default;
        };
        struct ForPreferences {
            bool operator==(const ForPreferences&) const = default;
        };

        enum class Kind { editor, packages, homebrew, appStore, dotfiles, preferences };

        static Lane editor(Editor editor) { return Lane(ForEditor{editor}); }
        static Lane packages(PackageManager manager) { return Lane(ForPackages{manager}); }
        static Lane homebrew() { return Lane(ForHomebrew{}); }
        static Lane appStore() { return Lane(ForAppStore{}); }
        static Lane dotfiles() { return Lane(ForDotfiles{}); }
        static Lane preferences() { return Lane(ForPreferences{}); }

        using Value = std::variant<ForEditor, ForPackages, ForHomebrew, ForAppStore, ForDotfiles, ForPreferences>;

        explicit Lane(Value value)
            : value(std::move(value))
        {
        }

        Kind kind() const { return static_cast<Kind>(value.index()); }

        // The one lane of a step in a run of this kind: a removal runs
        // everything through Homebrew's lane; otherwise App Store items go
        // to the App Store's, other items, taps and services to Homebrew's,
        // and each editor, package manager, dotfiles and preferences step to
        // its own.
        static Lane of(const InstallStep& step, const RunKind& kind);
        // Whether the step belongs to this lane.
        bool includes(const InstallStep& step, const RunKind& kind) const { return of(step, kind) == *this; }

        bool operator==(const Lane&) const = default;

        Value value;
    };

    // Finds the brew command, trying a configured path first.
    using HomebrewLocator = std::function<std::optional<Homebrew>(const std::optional<QString>& configuredPath)>;
    // Receives one line of a run's log.
    using RunLog = std::function<void(const QString& line)>;

    // --- Construction ---

    // Reads the data files at once and starts nothing else; never fails. A
    // data file that does not load leaves its collection empty and sets its
    // load error. `defaults` must outlive the model.
    AppModel(CatalogFetch fetch, TapFetch tapFetch, QString localDataDirectory, UserDefaults& defaults,
             HomebrewLocator locateHomebrew, QStringList applicationFolders, QList<Kit> kits,
             PlatformLayers layers = {}, QObject* parent = nullptr);

    // The folder "tolva" in the user's data folder.
    static QString defaultLocalDataDirectory();

    // --- Data files and where they live ---

    // The iCloud Drive folder in the home folder, when it exists.
    static std::optional<QString> iCloudDriveFolder();
    // Where setups and kits live while sync is on: the folder "Tolva" in
    // iCloud Drive, when the default says so and iCloud Drive exists.
    static std::optional<QString> syncFolder(const UserDefaults& defaults);

    // Reads setups and kits again from the files the model points to now.
    // Each read that succeeds replaces its list and clears its load error;
    // one that fails sets the error and keeps the list.
    void reloadSetupsAndKits();

    // Write the whole collection, except while its load error is set (a
    // file that failed to load is never overwritten). A failed write becomes
    // the alert message; the collection stays as it is in memory.
    void saveSetups();
    void saveKits();
    void saveTaps();
    // The history file is read again under its lock file and merged with
    // the history in memory before it is written, so that two processes
    // (the window and the command line) each keep their runs. A file that
    // no longer reads is not replaced: the failure becomes the alert.
    void saveHistory();

    // Changes the first saved setup with `id` in place and notifies; false
    // when there is none. The caller saves with saveSetups.
    bool editSetup(const QUuid& id, const std::function<void(SavedSetup&)>& change);

    // Moves setups and kits into iCloud Drive (on) or back to the local data
    // folder (off), merged with what the target folder holds already. Throws
    // when iCloud Drive is off, when the setups failed to load, or when a
    // target file can't be read or written; the model and the default are
    // then unchanged. The files left behind stay as they are.
    void setSyncsWithICloudDrive(bool on);

    // The held items in the order of their file: ascending by item key ("id "
    // and the App Store id, or the reference's full name), compared as text.
    static QList<Item> heldFileOrder(const QSet<Item>& items);

    // --- Catalogue ---

    const CatalogState& catalogState() const { return m_catalogState; }
    qint64 catalogVersion() const { return m_catalogVersion; }
    bool isRefreshingCatalog() const { return m_isRefreshingCatalog; }
    const std::optional<QString>& catalogRefreshError() const { return m_catalogRefreshError; }

    // Downloads the catalogue and shows it. A failure keeps a catalogue that
    // is shown (and says why in catalogRefreshError) or else fails the
    // state. While a download runs, a second call returns at once.
    QCoro::Task<void> refreshCatalog();

    // --- This Mac and its environment ---

    const InstalledState& installed() const { return m_installed; }
    const std::optional<QString>& installedError() const { return m_installedError; }
    const std::optional<Homebrew>& homebrew() const { return m_homebrew; }
    const HomebrewLocator& locateHomebrew() const { return m_locateHomebrew; }
    const QStringList& applicationFolders() const { return m_applicationFolders; }
    UserDefaults& defaults() const { return m_defaults; }

    // --- The user's library ---

    const QList<Kit>& kits() const { return m_kits; } // built in
    const QList<Kit>& customKits() const { return m_customKits; }
    const JSONFile<QList<Kit>>& customKitsFile() const { return m_customKitsFile; }
    const std::optional<QString>& kitsLoadError() const { return m_kitsLoadError; }
    const QList<SavedSetup>& setups() const { return m_setups; }
    const std::optional<QString>& setupsLoadError() const { return m_setupsLoadError; }
    const QList<TapListing>& taps() const { return m_taps; }
    const std::optional<QString>& tapsLoadError() const { return m_tapsLoadError; }
    const QList<RunRecord>& history() const { return m_history; } // newest first
    const std::optional<QString>& historyLoadError() const { return m_historyLoadError; }

    // --- Requests to the main window ---

    const std::optional<NamePrompt>& namePrompt() const { return m_namePrompt; }
    const std::optional<QString>& kitIconToChoose() const { return m_kitIconToChoose; }
    bool isCleaningUp() const { return m_isCleaningUp; }
    const std::optional<Brewfile::Import>& lastImport() const { return m_lastImport; }
    const QString& lastImportName() const { return m_lastImportName; }
    const std::optional<QString>& alertMessage() const { return m_alertMessage; }
    const std::optional<QString>& alertTitle() const { return m_alertTitle; }

    void setNamePrompt(std::optional<NamePrompt> prompt);
    void setKitIconToChoose(std::optional<QString> slug);
    void setIsCleaningUp(bool cleaningUp);
    void setLastImport(std::optional<Brewfile::Import> import);
    void setLastImportName(QString name);
    void setAlertMessage(std::optional<QString> message);
    void setAlertTitle(std::optional<QString> title);

    // --- Connectivity ---

    Connection connection() const { return m_connection; }
    bool lostConnectionDuringRun() const { return m_lostConnectionDuringRun; }
    // The connection monitor and the launch observer once started; null before.
    const std::shared_ptr<platform::NetworkPathMonitor>& pathMonitor() const { return m_pathMonitor; }
    const std::shared_ptr<platform::ApplicationLaunches>& launchObserver() const { return m_launchObserver; }

    // Starts the connection monitor, once: every report of the network path
    // reaches applyConnectionStatus on the main thread while the model lives.
    void startConnectionMonitor();
    // One report of the network path: going offline marks an active run;
    // coming back starts refreshAfterReconnect.
    void applyConnectionStatus(bool satisfied);
    // After the network came back: the catalogue when none is shown or the
    // last download failed, the installed state, the updates; then, after
    // backOnlineWait, `online` unless the connection dropped meanwhile.
    QCoro::Task<void> refreshAfterReconnect();

    // Starts the observer of application launches, once.
    void observeAppLaunches();
    // The installer of the Command Line Tools is brought to the front when it
    // starts (soon after, on the main thread); other launches do nothing.
    static void handleAppLaunch(const QString& bundleIdentifier,
                                std::shared_ptr<platform::RunningApplications> applications,
                                std::shared_ptr<platform::ApplicationState> application);
    // Brings the running installer of the Command Line Tools to the front.
    // False when it isn't running, the activation was refused, or the
    // process has no windowed application.
    static bool activateCommandLineToolsInstaller(platform::RunningApplications& applications,
                                                  const platform::ApplicationState& application);

    // --- The run ---

    // The current or last run; the run sheet shows while it is set.
    const std::optional<RunState>& run() const { return m_run; }
    bool isInstalling() const { return m_isInstalling; }
    bool isPreparing() const { return m_isPreparing; }
    const QHash<InstallStep::Action, QStringList>& stepOutput() const { return m_stepOutput; }
    const QHash<InstallStep::Action, QDateTime>& stepStarted() const { return m_stepStarted; }
    // Stopping one ends its step's command (Stop Now).
    const QHash<InstallStep::Action, std::stop_source>& stepTasks() const { return m_stepTasks; }
    bool stoppedNow() const { return m_stoppedNow; }
    int downloadingCount() const { return m_downloadingCount; }
    AdminGate& adminGate() { return m_adminGate; }
    const std::optional<QString>& runNote() const { return m_runNote; }
    const std::optional<RunKind>& lastRun() const { return m_lastRun; }
    const std::optional<RunLog>& runLog() const { return m_runLog; }

    // The command line prints the run's lines through this.
    void setRunLog(std::optional<RunLog> log);

    // --- Planning and running one step ---

    // The plan that installs `items`, or the selection when none are given,
    // with what the model knows of this Mac and of the items' entries. While
    // the catalogue is not loaded no item counts as needing administrator
    // rights.
    InstallPlan planForItems(const std::optional<QList<Item>>& items = std::nullopt) const;
    // The plan that brings this Mac in line with the setup, as far as the
    // model's installed state, updates, held items and developer state go.
    InstallPlan planForSetup(const SavedSetup& setup) const;
    // The one-line title of a step wherever a step is shown or logged.
    QString stepTitle(const InstallStep::Action& action) const;

    // Reads the editor extensions, brew services and global packages again
    // and replaces `developerState` with what was found. Never fails; calls
    // are not serialized, and each stores its own result when it ends.
    QCoro::Task<void> refreshDeveloperState();

    // Runs one step of the current run and answers how it ended; never
    // throws. Each output line is logged (indented) and kept in
    // `stepOutput`, the newest 500 per step; a failure carries the last 50
    // lines, or the error's sentence when the work threw (status -1). While
    // the work runs its stop source is in `stepTasks`. Holding a cask or an
    // App Store app runs nothing: the item joins the held items.
    QCoro::Task<RunState::Outcome> runStep(InstallStep step, std::optional<Homebrew> homebrew);

    // Downloads the run's formulae and casks ahead, in two brew calls at
    // once, when there are at least two; failures are left to the installs.
    QCoro::Task<void> prefetchDownloads();

    // --- Starting and finishing runs (AppModelRuns.cpp) ---

    // How long a lane waits before it asks again for a step that waits for
    // another lane.
    static constexpr std::chrono::milliseconds laneWaitPause{200};

    // The one way into the install engine; returns when the run is over and
    // the Mac's state has been read again. Refused while a run is active,
    // without Homebrew unless it is a setup, and for installs and updates
    // while offline (with the "You're offline" alert); a refused run changes
    // nothing else. Otherwise: Homebrew's package list is updated (not for a
    // removal), the installed state read, the plan made for the kind, its
    // lanes run, the run recorded in the history, attention asked for while
    // the app is in the background, and the installed state and the updates
    // read again. After a removal, what is gone leaves the selection and
    // the held items.
    QCoro::Task<void> startRun(RunKind kind);
    // Stop Now: stops every running step's command and skips the steps not
    // started. Does nothing while no step runs a command or while a package
    // installer runs, which must not be cut off partway.
    void stop();
    // Whether a running step has announced macOS's installer running a
    // package ("==> Running installer for"); true until that step ends.
    bool isRunningInstaller() const { return !m_installerSteps.isEmpty(); }
    // Stop After: the running steps finish and no further step starts. Marks
    // the held run; nothing without one.
    void stopAfterCurrent();
    // Downloads Homebrew's latest installer package and hands it to the
    // desktop to open; a failure becomes the alert. Never throws.
    QCoro::Task<void> installHomebrew();
    // Starts Apple's installer of the Command Line Tools and brings its
    // window to the front. Never throws and reports nothing: whether the
    // tools arrived is learned by looking for them again.
    QCoro::Task<void> startCommandLineToolsInstaller();
    // The run view's Done: forgets the finished run and its output. Does
    // nothing while a run is active.
    void dismissRun();

    // Whether a step passes the administrator gate: every App Store item
    // step, and a formula or cask item step whose entry in the loaded
    // catalogue says it needs administrator rights.
    bool needsAdmin(const InstallStep::Action& action) const;
    // Runs the lanes side by side; returns when every one has ended.
    QCoro::Task<void> runLanes(QSet<Lane> lanes, RunKind kind);
    // Runs the steps of one lane of the current run until none is left:
    // waits for other lanes' prerequisites, passes the gate where needed,
    // logs a title and a closing line per step, and records each outcome.
    QCoro::Task<void> runLane(Lane lane, RunKind kind);
    // Puts the record of a run that has ended at the head of the history
    // (at most RunRecord::historyLimit records) and writes the history; a
    // run without steps is not recorded.
    void recordHistory(const RunState& run);

    // --- Updates and start-up ---

    const QHash<Item, AvailableUpdate>& updates() const { return m_updates; }
    // Stopping it ends the periodic loop; nothing does in the program.
    const std::optional<std::stop_source>& periodicCheck() const { return m_periodicCheck; }
    bool hasCheckedUpdates() const { return m_hasCheckedUpdates; }
    bool hasStarted() const { return m_hasStarted; }
    bool isCheckingUpdates() const { return m_isCheckingUpdates; }
    const std::optional<QString>& updatesError() const { return m_updatesError; }

    static constexpr std::chrono::milliseconds periodicCheckInterval = std::chrono::hours(4);
    static constexpr std::chrono::milliseconds backOnlineWait = std::chrono::seconds(5);

    // Brings a new model in step with this Mac and the network, once: the
    // connection monitor and the launch observer, the installed state while
    // the saved catalogue loads, a download when there is none or it is
    // stale, an update check, then the periodic loop (the installed state
    // and the updates every periodicCheckInterval). A second call returns at
    // once.
    QCoro::Task<void> start();

    // Finds the pending updates: Homebrew's, then the App Store's, then apps
    // installed by other means that the catalogue knows, the first record of
    // an item winning; items the user holds are marked held. A later check
    // in the background may post a notification naming the new ones. Does
    // nothing without Homebrew; returns at once while a check runs.
    QCoro::Task<void> checkForUpdates();
    // The items of the updates that are not held, by display title.
    QList<Item> pendingUpdates() const;
    // Posts the "updates" notification naming these, when the user allows
    // notifications; nothing for an empty list. Throws when the desktop
    // refuses it.
    QCoro::Task<void> postUpdateNotification(QStringList names) const;
    // The notification that names these (at least one).
    static platform::UserNotifications::Request updateNotification(const QStringList& names);
    // Updates of apps installed by other means than Homebrew or the App
    // Store, from the catalogue's live entries. Blocking: reads bundles.
    static QList<AvailableUpdate> findUpdatesOutsideHomebrew(const Catalog& catalog, const InstalledState& installed);

    // --- Preview and selection ---

    const std::optional<CatalogEntry>& previewEntry() const { return m_previewEntry; }
    const std::optional<QList<Item>>& itemsToRemove() const { return m_itemsToRemove; }
    const QList<Item>& selection() const { return m_selection; }
    const QSet<Item>& selectedSet() const { return m_selectedSet; }

    void setPreviewEntry(std::optional<CatalogEntry> entry);
    void setItemsToRemove(std::optional<QList<Item>> items);
    // Replaces the selection (the selection bar's Clear); repeats are dropped,
    // so `selection` and `selectedSet` always hold the same items.
    void setSelection(const QList<Item>& items);

    // --- Services, data files, held items, developer state, navigation ---

    const CatalogFetch& fetch() const { return m_fetch; }
    const TapFetch& tapFetch() const { return m_tapFetch; }
    const JSONFile<QList<SavedSetup>>& setupsFile() const { return m_setupsFile; }
    const QString& localDataDirectory() const { return m_localDataDirectory; }
    const JSONFile<QList<TapListing>>& tapsFile() const { return m_tapsFile; }
    const JSONFile<QList<RunRecord>>& historyFile() const { return m_historyFile; }
    const JSONFile<QList<Item>>& heldFile() const { return m_heldFile; }
    const QSet<Item>& heldItems() const { return m_heldItems; }
    const DeveloperState& developerState() const { return m_developerState; }
    bool isReadingDeveloperState() const { return m_isReadingDeveloperState; }
    const std::optional<Destination>& reveal() const { return m_reveal; }

    // The window shows the place and clears the request.
    void setReveal(std::optional<Destination> destination);

    // The user's macOS preferences, which setups read, apply and restore.
    std::shared_ptr<platform::PreferencesStore> preferencesStore() const { return m_layers.preferencesStore; }

    // --- Folders for dotfiles and preferences ---

    const QString& dotfilesDirectory() const { return m_dotfilesDirectory; }
    const QString& dotfilesBackupsDirectory() const { return m_dotfilesBackupsDirectory; }
    const QString& preferencesBackupsDirectory() const { return m_preferencesBackupsDirectory; }

    // --- App Store cache ---

    const QHash<Item, CatalogEntry>& appStoreEntries() const { return m_appStoreEntries; }
    const QHash<QString, QList<CatalogEntry>>& appStoreQueries() const { return m_appStoreQueries; }
    const std::optional<QList<CatalogEntry>>& topAppStoreApps() const { return m_topAppStoreApps; }

    // === Setups, kits, taps and held items (AppModelCollections.cpp) ===
    //
    // Edits change the collection in memory, then save it (skipped while its
    // load error is set; a failed write becomes the alert). An id or slug
    // that nothing has changes nothing, unless said otherwise.

    // A new setup at the top: the trimmed name ("My setup" when blank) and
    // the items as given. Returns its id.
    QUuid createSetup(const QString& name, const QList<Item>& items);
    // At the top, unchanged (an imported setup).
    void addSetup(const SavedSetup& setup);
    // At the end, and not saved: a setup file run from the command line.
    void appendSetup(const SavedSetup& setup);
    // A blank name keeps the current one (and still saves).
    void renameSetup(const QUuid& id, const QString& name);
    // Removes every setup with the id; saves even when none had it.
    void deleteSetup(const QUuid& id);
    void setRule(std::optional<PackagePolicy::Rule> rule, const Item& item, const QUuid& setupId);
    // Saves even when the setup did not change.
    void replaceItem(const Item& old, const Item& replacement, const QUuid& setupId);
    // The list editors' one way to change a stored setup: changes the first
    // setup with `id` in place (one setupsChanged) and saves, even when the
    // change altered nothing. A setup deleted meanwhile: nothing at all.
    void updateSetup(const QUuid& id, const std::function<void(SavedSetup&)>& change);
    // These two validate, write the changed setups and only then keep them.
    // Everything that fails is thrown (DotfilesError or MacPreferencesError,
    // their validators' errors, FileWriteError) and the model stays as it
    // was; they refuse while the setups failed to load.
    void setDotfiles(const std::optional<DotfilesConfiguration>& dotfiles, const QUuid& setupId);
    void setMacPreferences(const QList<MacPreference>& preferences, const QUuid& setupId);
    // Opens the name prompt for a new setup of what is installed, named
    // after the computer; the alert instead without Homebrew or when the
    // installed state can't be read.
    QCoro::Task<void> saveThisMacAsSetup();
    // How the setup differs from this Mac; none while that is unknown (no
    // Homebrew, a failed read, or no formula and no cask read yet).
    std::optional<SetupDrift> setupStatus(const SavedSetup& setup) const;

    // Custom kits only; a built-in kit's slug finds nothing. A new or
    // duplicated kit goes to the top and is revealed; their slugs are
    // returned.
    QString createKit(const QString& name, const QList<Item>& items);
    QString duplicateKit(const Kit& kit);
    void renameKit(const QString& slug, const QString& name);
    void setKitSymbol(const QString& slug, const QString& symbol);
    // Removes every custom kit with the slug; saves even when none had it.
    void deleteKit(const QString& slug);
    // New items follow the kit's own, which keep their places.
    void addToKit(const QString& slug, const QList<Item>& items);
    void removeFromKit(const QString& slug, const QList<Item>& items);

    // Lists the tap the user typed (owner/repo), or lists a listed tap again
    // in its place. A bad name or a failed listing becomes the alert.
    QCoro::Task<void> addTap(QString text);
    // Forgets the listing; the tap stays tapped in Homebrew.
    void removeTap(const QString& name);
    // Holds the item out of Update All, or releases it; writes "held.json".
    void setHeld(const Item& item, bool held);

    // === Installed state and Homebrew location (AppModelInstalled.cpp) ===

    // Scans the application folders, finds Homebrew when none is known yet
    // and reads what it has installed. A failed read keeps the last good
    // state (with fresh app bundles) and sets `installedError`.
    QCoro::Task<void> refreshInstalled();
    // Uses the brew command at `path` once it answers "--version" as
    // Homebrew, and remembers it; none goes back to the standard places.
    // Throws ToolError when it can't run and SettingsError when it is not
    // Homebrew; nothing changes then. The newest call wins: one whose check
    // ends after a later call began changes nothing either.
    QCoro::Task<void> setHomebrewPath(std::optional<QString> path);

    // === App Store lookups (AppModelAppStore.cpp) ===
    //
    // Both remember what they found for the rest of the process. A failed,
    // undecodable or stopped lookup throws and stores nothing.

    // The Mac apps matching the query, answered from memory for a query
    // seen before (trimmed of spaces and tabs, lower-cased).
    QCoro::Task<QList<CatalogEntry>> searchAppStore(QString query, std::stop_token stop = {});
    // The top free Mac apps in chart order, loaded once.
    QCoro::Task<QList<CatalogEntry>> loadTopAppStoreApps(std::stop_token stop = {});

    // === Selection and entry resolution (AppModelSelection.cpp) ===

    // Adds the item at the end of the selection, or removes it.
    void toggleSelection(const Item& item);
    // Selects every listed item (new ones appended in list order), or, when
    // all are selected already, deselects them all.
    void toggleAll(const QList<Item>& items);
    // Removes the listed items from the selection; the rest keep their order.
    void deselect(const QList<Item>& items);

    // The entry shown, planned and recorded for an item: the App Store
    // entry met last (or a placeholder), the catalogue's entry while it is
    // ready, or a placeholder for an item of an added tap; none otherwise.
    std::optional<CatalogEntry> entry(const Item& item) const;
    // The entry, or a bare placeholder titled with the item's name.
    CatalogEntry displayEntry(const Item& item) const;
    // The item, one of its entry's conflicts, or an app bundle of its
    // entry's name is on this Mac. A formula named by an alias or old name
    // counts as the formula Homebrew installs under it.
    bool isInstalled(const Item& item) const;
    // The name Homebrew installs and lists a formula under ("rg" is
    // ripgrep), by the catalogue while it is ready; the item itself
    // otherwise. For comparing with what is installed or planned; stored
    // items and steps keep the name as written.
    Item canonicalItem(const Item& item) const override;
    // Formulae among `items` named by an alias or old name, to the formula
    // each stands for.
    QHash<Item, Item> aliasedItems(const QList<Item>& items) const;
    int installedSelectionCount() const;
    // A custom kit lists every item; a built-in kit only those that resolve.
    QList<CatalogEntry> kitEntries(const Kit& kit) const;
    // The display titles as one list sentence: "A, B, and C" in US English.
    QString formattedTitles(const QList<Item>& items) const;
    // Whether `a` sorts before `b` by display title: the user's language,
    // case-insensitive, digits compared by value.
    bool titleOrder(const Item& a, const Item& b) const;

signals:
    void catalogStateChanged();
    void catalogVersionChanged();
    void isRefreshingCatalogChanged();
    void catalogRefreshErrorChanged();

    void installedChanged();
    void installedErrorChanged();
    void homebrewChanged();

    void customKitsChanged();
    void customKitsFileChanged();
    void kitsLoadErrorChanged();
    void setupsChanged();
    void setupsLoadErrorChanged();
    void historyChanged();
    void historyLoadErrorChanged();
    void tapsChanged();
    void tapsLoadErrorChanged();

    void namePromptChanged();
    void kitIconToChooseChanged();
    void isCleaningUpChanged();
    void lastImportChanged();
    void lastImportNameChanged();
    void alertMessageChanged();
    void alertTitleChanged();

    void connectionChanged();
    void lostConnectionDuringRunChanged();
    void pathMonitorChanged();
    void launchObserverChanged();

    void runChanged();
    void isInstallingChanged();
    void isPreparingChanged();
    void stepOutputChanged();
    void stepStartedChanged();
    void stepTasksChanged();
    void stoppedNowChanged();
    void downloadingCountChanged();
    void runNoteChanged();
    void lastRunChanged();
    void runLogChanged();
    void isRunningInstallerChanged();

    void updatesChanged();
    void periodicCheckChanged();
    void hasCheckedUpdatesChanged();
    void hasStartedChanged();
    void isCheckingUpdatesChanged();
    void updatesErrorChanged();

    void previewEntryChanged();
    void itemsToRemoveChanged();
    void selectionChanged();
    void selectedSetChanged();

    void setupsFileChanged();
    void heldItemsChanged();
    void developerStateChanged();
    void isReadingDeveloperStateChanged();
    void revealChanged();

    void appStoreEntriesChanged();
    void appStoreQueriesChanged();
    void topAppStoreAppsChanged();

protected:
    // The setters of the model's own operations, by the same two rules.
    void setCatalogState(CatalogState state); // also advances catalogVersion
    void setIsRefreshingCatalog(bool refreshing);
    void setCatalogRefreshError(std::optional<QString> error);

    void setInstalled(InstalledState installed);
    void setInstalledError(std::optional<QString> error);
    void setHomebrew(std::optional<Homebrew> homebrew);

    void setCustomKits(QList<Kit> kits);
    void setCustomKitsFile(JSONFile<QList<Kit>> file);
    void setKitsLoadError(std::optional<QString> error);
    void setSetups(QList<SavedSetup> setups);
    void setSetupsLoadError(std::optional<QString> error);
    void setHistory(QList<RunRecord> history);
    void setHistoryLoadError(std::optional<QString> error);
    void setTaps(QList<TapListing> taps);
    void setTapsLoadError(std::optional<QString> error);

    void setConnection(Connection connection);
    void setLostConnectionDuringRun(bool lost);

    void setRun(std::optional<RunState> run);
    // Marks a running step as running a package installer, or no longer.
    void setRunsInstaller(const InstallStep::Action& action, bool runs);
    void setIsInstalling(bool installing);
    void setIsPreparing(bool preparing);
    void setStepOutput(QHash<InstallStep::Action, QStringList> output);
    void setStepStarted(QHash<InstallStep::Action, QDateTime> started);
    void setStepTasks(QHash<InstallStep::Action, std::stop_source> tasks);
    void setStoppedNow(bool stopped);
    void setDownloadingCount(int count);
    void setRunNote(std::optional<QString> note);
    void setLastRun(std::optional<RunKind> kind);

    void setUpdates(QHash<Item, AvailableUpdate> updates);
    void setPeriodicCheck(std::optional<std::stop_source> check);
    void setHasCheckedUpdates(bool checked);
    void setHasStarted(bool started);
    void setIsCheckingUpdates(bool checking);
    void setUpdatesError(std::optional<QString> error);

    void setSelectedSet(QSet<Item> items);
    void setSetupsFile(JSONFile<QList<SavedSetup>> file);
    void setHeldItems(QSet<Item> items);
    void setDeveloperState(DeveloperState state);
    void setIsReadingDeveloperState(bool reading);

    void setAppStoreEntries(QHash<Item, CatalogEntry> entries);
    void setAppStoreQueries(QHash<QString, QList<CatalogEntry>> queries);
    void setTopAppStoreApps(std::optional<QList<CatalogEntry>> apps);

    // Writes the held items in file order. The first write after a failed
    // read moves the unreadable file aside as "held.json.unreadable" rather
    // than writing over it. A failure becomes the alert message.
    void saveHeldItems();

    // A change made in place: `change` edits the field, then the property's
    // signal is emitted, whether or not anything changed.
    template <typename T, typename Change>
    void changeInPlace(T& field, void (AppModel::*changed)(), Change&& change)
    {
        std::forward<Change>(change)(field);
        (this->*changed)();
    }

private:
    template <typename T>
    void assignOnChange(T& field, T value, void (AppModel::*changed)())
    {
        const bool same = field == value;
        field = std::move(value);
        if (!same)
            (this->*changed)();
    }

    template <typename T>
    void assignAlways(T& field, T value, void (AppModel::*changed)())
    {
        field = std::move(value);
        (this->*changed)();
    }

    void loadDataFiles();
    // Writes a collection unless its load error is set; a failure becomes the
    // alert message, after `failurePrefix`.
    template <typename T>
    void save(const JSONFile<QList<T>>& file, const QList<T>& collection, const std::optional<QString>& loadError,
              const QString& failurePrefix);

    PlatformLayers m_layers; // first: the data files use it

    // Catalogue
    CatalogState m_catalogState = CatalogState::loading();
    qint64 m_catalogVersion = 0;
    bool m_isRefreshingCatalog = false;
    std::optional<QString> m_catalogRefreshError;

    // This Mac and its environment
    InstalledState m_installed;
    std::optional<QString> m_installedError;
    std::optional<Homebrew> m_homebrew;
    quint64 m_homebrewPathCalls = 0; // names each call of setHomebrewPath
    const HomebrewLocator m_locateHomebrew;
    const QStringList m_applicationFolders;
    UserDefaults& m_defaults;

    // The user's library
    const QList<Kit> m_kits;
    QList<Kit> m_customKits;
    JSONFile<QList<Kit>> m_customKitsFile;
    std::optional<QString> m_kitsLoadError;
    QList<SavedSetup> m_setups;
    std::optional<QString> m_setupsLoadError;
    QList<RunRecord> m_history;
    std::optional<QString> m_historyLoadError;
    QList<TapListing> m_taps;
    std::optional<QString> m_tapsLoadError;

    // Requests to the main window
    std::optional<NamePrompt> m_namePrompt;
    std::optional<QString> m_kitIconToChoose;
    bool m_isCleaningUp = false;
    std::optional<Brewfile::Import> m_lastImport;
    QString m_lastImportName;
    std::optional<QString> m_alertMessage;
    std::optional<QString> m_alertTitle;

    // Connectivity
    Connection m_connection = Connection::online;
    bool m_lostConnectionDuringRun = false;
    std::shared_ptr<platform::NetworkPathMonitor> m_pathMonitor;
    std::shared_ptr<platform::ApplicationLaunches> m_launchObserver;

    // The run
    std::optional<RunState> m_run;
    bool m_isInstalling = false;
    bool m_isPreparing = false;
    QHash<InstallStep::Action, QStringList> m_stepOutput;
    QHash<InstallStep::Action, QDateTime> m_stepStarted;
    QHash<InstallStep::Action, std::stop_source> m_stepTasks;
    bool m_stoppedNow = false;
    int m_downloadingCount = 0;
    AdminGate m_adminGate;
    std::optional<QString> m_runNote;
    std::optional<RunKind> m_lastRun;
    std::optional<RunLog> m_runLog;
    // The running steps that have started a package installer.
    QSet<InstallStep::Action> m_installerSteps;

    // Updates and start-up
    QHash<Item, AvailableUpdate> m_updates;
    std::optional<std::stop_source> m_periodicCheck;
    bool m_hasCheckedUpdates = false;
    bool m_hasStarted = false;
    bool m_isCheckingUpdates = false;
    std::optional<QString> m_updatesError;

    // Preview and selection
    std::optional<CatalogEntry> m_previewEntry;
    std::optional<QList<Item>> m_itemsToRemove;
    QList<Item> m_selection;
    QSet<Item> m_selectedSet;

    // Services, data files, held items, developer state, navigation
    const CatalogFetch m_fetch;
    const TapFetch m_tapFetch;
    JSONFile<QList<SavedSetup>> m_setupsFile;
    const QString m_localDataDirectory;
    const JSONFile<QList<TapListing>> m_tapsFile;
    const JSONFile<QList<RunRecord>> m_historyFile;
    const JSONFile<QList<Item>> m_heldFile;
    QSet<Item> m_heldItems;
    bool m_heldFileUnreadable = false; // its last read failed; move it aside before writing
    DeveloperState m_developerState;
    bool m_isReadingDeveloperState = false;
    std::optional<Destination> m_reveal;

    // Folders for dotfiles and preferences
    const QString m_dotfilesDirectory;
    const QString m_dotfilesBackupsDirectory;
    const QString m_preferencesBackupsDirectory;

    // App Store cache
    QHash<Item, CatalogEntry> m_appStoreEntries;
    QHash<QString, QList<CatalogEntry>> m_appStoreQueries;
    std::optional<QList<CatalogEntry>> m_topAppStoreApps;

    // === Setups, kits, taps and held items (AppModelCollections.cpp) ===

    // Changes the first custom kit with the slug in place and notifies;
    // false when there is none.
    bool editCustomKit(const QString& slug, const std::function<void(Kit&)>& change);
    // Changes a copy of the setups, writes it, then keeps it. A refusal
    // throws what `invalid` makes of its text.
    void changeSetupWritingFirst(const QUuid& id, const std::function<void(SavedSetup&)>& change,
                                 const std::function<std::exception_ptr(const QString&)>& invalid);
    // A kit made here: a new "my-" slug, no summary, the items once each.
    QString insertNewKit(const QString& symbol, const QString& title, const QList<Item>& items);

    // === Selection and entry resolution (AppModelSelection.cpp) ===

    // Setup drift reads the model through these.
    std::optional<EntryFacts> entryFacts(const Item& item) const override;
    bool isInstalled(const Item& item, const std::optional<QString>& appBundleName,
                     const QList<Item>& conflicts) const override;

    // Sorts whole lists of titles: made once.
    QCollator m_titleCollator = text::standardCollator();
};

size_t qHash(const AppModel::Lane& lane, size_t seed = 0) noexcept;

} // namespace tolva
