/*
 * Builds the application model and holds its stored-property setters. The constructor derives
 * every data-file path from two folders: setups and kits go to the sync folder when there is one,
 * while taps, history, held items and the dotfile and preference folders always use the local data
 * folder. It then locates Homebrew and loads the data files. Each setter goes through
 * assignOnChange or assignAlways, and that choice decides whether assigning an equal value still
 * reaches views as a signal.
 */
#include "app/AppModel.h"

#include "model/Uniqued.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace tolva {

namespace {

// The storage folder of setups and kits: iCloud Drive's while sync is on
// and iCloud Drive is there, else the local data folder.
QString storageFolder(const UserDefaults& defaults, const QString& localDataDirectory)
{
    // With sync off, or no sync folder, setups land in "<local data>/setups.json".
    return AppModel::syncFolder(defaults).value_or(localDataDirectory);
}

QString inFolder(const QString& folder, const QString& name)
{
    // The folder is used as given and joined with one slash: ".../tolva" and "taps.json" give
    // ".../tolva/taps.json".
    return folder + u'/' + name;
}

} // namespace

// --- Nested types ---

const Catalog* AppModel::CatalogState::catalog() const
{
    // The pointer points into `value`, so it stays valid only until the state is assigned again.
    const auto* ready = std::get_if<Ready>(&value);
    return ready ? &ready->catalog : nullptr;
}

const QString* AppModel::CatalogState::failureMessage() const
{
    // Like catalog(): the pointer lives only as long as this state's current value.
    const auto* failed = std::get_if<Failed>(&value);
    return failed ? &failed->message : nullptr;
}

QString AppModel::SettingsError::userMessage() const
{
    // The chosen program's path fills %1 after translation, so translators keep the placeholder.
    return QCoreApplication::translate("AppModel", "%1 doesn't look like Homebrew's brew command.").arg(path);
}

// --- Construction ---

AppModel::AppModel(CatalogFetch fetch, TapFetch tapFetch, QString localDataDirectory, UserDefaults& defaults,
                   HomebrewLocator locateHomebrew, QStringList applicationFolders, QList<Kit> kits,
                   PlatformLayers layers, QObject* parent)
    : QObject(parent)
    , m_layers(std::move(layers))
    , m_locateHomebrew(std::move(locateHomebrew))
    , m_applicationFolders(std::move(applicationFolders))
    , m_defaults(defaults)
    , m_kits(std::move(kits))
    , m_customKitsFile(inFolder(storageFolder(defaults, localDataDirectory), QStringLiteral("kits.json")),
                       *m_layers.cloudDownloads)
    , m_fetch(std::move(fetch))
    , m_tapFetch(std::move(tapFetch))
    , m_setupsFile(inFolder(storageFolder(defaults, localDataDirectory), QStringLiteral("setups.json")),
                   *m_layers.cloudDownloads)
    , m_localDataDirectory(localDataDirectory)
    , m_tapsFile(inFolder(localDataDirectory, QStringLiteral("taps.json")), *m_layers.cloudDownloads)
    , m_historyFile(inFolder(localDataDirectory, QStringLiteral("history.json")), *m_layers.cloudDownloads,
                    RunRecord::historyFileLimit)
    , m_heldFile(inFolder(localDataDirectory, QStringLiteral("held.json")), *m_layers.cloudDownloads)
    , m_dotfilesDirectory(inFolder(localDataDirectory, QStringLiteral("dotfiles")))
    , m_dotfilesBackupsDirectory(inFolder(localDataDirectory, QStringLiteral("dotfile-backups")))
    , m_preferencesBackupsDirectory(inFolder(localDataDirectory, QStringLiteral("preference-backups")))
{
    // The member initializers above read *m_layers.cloudDownloads, which works because m_layers is
    // declared first. m_homebrew is set directly, so no signal fires during construction. The
    // saved path, which may be unset, is tried first by the locator.
    m_homebrew = m_locateHomebrew(m_defaults.string(UserDefaults::homebrewPathKey));
    loadDataFiles();
}

QString AppModel::defaultLocalDataDirectory()
{
    // With XDG_DATA_HOME set to "/b/.local/share" on Linux, this is "/b/.local/share/tolva".
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tolva");
}

// --- Requests to the main window ---

void AppModel::setNamePrompt(std::optional<NamePrompt> prompt)
{
    // Assigned always, so opening the same prompt again still notifies and the window shows it
    // anew.
    assignAlways(m_namePrompt, std::move(prompt), &AppModel::namePromptChanged);
}

void AppModel::setKitIconToChoose(std::optional<QString> slug)
{
    // Compared by value, so choosing the icon of the same kit twice sends one signal.
    assignOnChange(m_kitIconToChoose, std::move(slug), &AppModel::kitIconToChooseChanged);
}

void AppModel::setIsCleaningUp(bool cleaningUp)
{
    assignOnChange(m_isCleaningUp, cleaningUp, &AppModel::isCleaningUpChanged);
}

void AppModel::setLastImport(std::optional<Brewfile::Import> import)
{
    assignOnChange(m_lastImport, std::move(import), &AppModel::lastImportChanged);
}

void AppModel::setLastImportName(QString name)
{
    assignOnChange(m_lastImportName, std::move(name), &AppModel::lastImportNameChanged);
}

void AppModel::setAlertMessage(std::optional<QString> message)
{
    // Setting the same message twice notifies once, so a view can't re-show an identical alert
    // that is still set.
    assignOnChange(m_alertMessage, std::move(message), &AppModel::alertMessageChanged);
}

void AppModel::setAlertTitle(std::optional<QString> title)
{
    assignOnChange(m_alertTitle, std::move(title), &AppModel::alertTitleChanged);
}

// --- Preview, selection and navigation ---

void AppModel::setPreviewEntry(std::optional<CatalogEntry> entry)
{
    assignOnChange(m_previewEntry, std::move(entry), &AppModel::previewEntryChanged);
}

void AppModel::setItemsToRemove(std::optional<QList<Item>> items)
{
    assignOnChange(m_itemsToRemove, std::move(items), &AppModel::itemsToRemoveChanged);
}

void AppModel::setSelection(const QList<Item>& items)
{
    // Repeats are dropped before storing: [a, b, a] keeps two items, and the set below becomes {a,
    // b}.
    const QList<Item> selection = uniqued(items);
    // The list is stored and announced before the set, so a selectionChanged handler still sees
    // the previous selectedSet.
    assignOnChange(m_selection, selection, &AppModel::selectionChanged);
    setSelectedSet(QSet<Item>(selection.cbegin(), selection.cend()));
}

void AppModel::setReveal(std::optional<Destination> destination)
{
    assignOnChange(m_reveal, std::move(destination), &AppModel::revealChanged);
}

void AppModel::setRunLog(std::optional<RunLog> log)
{
    // A std::function has no equality, so every assignment notifies.
    assignAlways(m_runLog, std::move(log), &AppModel::runLogChanged);
}

// --- The model's own setters ---

void AppModel::setCatalogState(CatalogState state)
{
    // The catalogue state notifies on every assignment, so reloading an equal catalogue still
    // refreshes views.
    assignAlways(m_catalogState, std::move(state), &AppModel::catalogStateChanged);
    // m_catalogVersion + 1 always differs from the stored value, so the version rises on every
    // call, 0 to 1 to 2, and always notifies.
    assignOnChange(m_catalogVersion, m_catalogVersion + 1, &AppModel::catalogVersionChanged);
}

void AppModel::setIsRefreshingCatalog(bool refreshing)
{
    assignOnChange(m_isRefreshingCatalog, refreshing, &AppModel::isRefreshingCatalogChanged);
}

void AppModel::setCatalogRefreshError(std::optional<QString> error)
{
    assignOnChange(m_catalogRefreshError, std::move(error), &AppModel::catalogRefreshErrorChanged);
}

void AppModel::setInstalled(InstalledState installed)
{
    // Assigned always: a re-read of the same installed state still reaches the views.
    assignAlways(m_installed, std::move(installed), &AppModel::installedChanged);
}

void AppModel::setInstalledError(std::optional<QString> error)
{
    assignOnChange(m_installedError, std::move(error), &AppModel::installedErrorChanged);
}

void AppModel::setHomebrew(std::optional<Homebrew> homebrew)
{
    // Assigned always, so a locator that finds the same brew again still notifies.
    assignAlways(m_homebrew, std::move(homebrew), &AppModel::homebrewChanged);
}

void AppModel::setCustomKits(QList<Kit> kits)
{
    assignOnChange(m_customKits, std::move(kits), &AppModel::customKitsChanged);
}

void AppModel::setCustomKitsFile(JSONFile<QList<Kit>> file)
{
    // Assigned always; the file object is replaced whole when the storage folder changes.
    assignAlways(m_customKitsFile, std::move(file), &AppModel::customKitsFileChanged);
}

void AppModel::setKitsLoadError(std::optional<QString> error)
{
    assignOnChange(m_kitsLoadError, std::move(error), &AppModel::kitsLoadErrorChanged);
}

void AppModel::setSetups(QList<SavedSetup> setups)
{
    assignOnChange(m_setups, std::move(setups), &AppModel::setupsChanged);
}

void AppModel::setSetupsLoadError(std::optional<QString> error)
{
    assignOnChange(m_setupsLoadError, std::move(error), &AppModel::setupsLoadErrorChanged);
}

void AppModel::setHistory(QList<RunRecord> history)
{
    assignOnChange(m_history, std::move(history), &AppModel::historyChanged);
}

void AppModel::setHistoryLoadError(std::optional<QString> error)
{
    assignOnChange(m_historyLoadError, std::move(error), &AppModel::historyLoadErrorChanged);
}

void AppModel::setTaps(QList<TapListing> taps)
{
    assignOnChange(m_taps, std::move(taps), &AppModel::tapsChanged);
}

void AppModel::setTapsLoadError(std::optional<QString> error)
{
    assignOnChange(m_tapsLoadError, std::move(error), &AppModel::tapsLoadErrorChanged);
}

void AppModel::setConnection(Connection connection)
{
    assignOnChange(m_connection, connection, &AppModel::connectionChanged);
}

void AppModel::setLostConnectionDuringRun(bool lost)
{
    assignOnChange(m_lostConnectionDuringRun, lost, &AppModel::lostConnectionDuringRunChanged);
}

void AppModel::setRun(std::optional<RunState> run)
{
    // Assigned always, so each change to the current run's state reaches the run sheet.
    assignAlways(m_run, std::move(run), &AppModel::runChanged);
}

void AppModel::setIsInstalling(bool installing)
{
    assignOnChange(m_isInstalling, installing, &AppModel::isInstallingChanged);
}

void AppModel::setIsPreparing(bool preparing)
{
    assignOnChange(m_isPreparing, preparing, &AppModel::isPreparingChanged);
}

void AppModel::setStepOutput(QHash<InstallStep::Action, QStringList> output)
{
    assignOnChange(m_stepOutput, std::move(output), &AppModel::stepOutputChanged);
}

void AppModel::setStepStarted(QHash<InstallStep::Action, QDateTime> started)
{
    assignOnChange(m_stepStarted, std::move(started), &AppModel::stepStartedChanged);
}

void AppModel::setStepTasks(QHash<InstallStep::Action, std::stop_source> tasks)
{
    // std::stop_source compares by shared stop state, so a table holding the same sources is equal
    // and stays silent.
    assignOnChange(m_stepTasks, std::move(tasks), &AppModel::stepTasksChanged);
}

void AppModel::setStoppedNow(bool stopped)
{
    assignOnChange(m_stoppedNow, stopped, &AppModel::stoppedNowChanged);
}

void AppModel::setDownloadingCount(int count)
{
    assignOnChange(m_downloadingCount, count, &AppModel::downloadingCountChanged);
}

void AppModel::setRunNote(std::optional<QString> note)
{
    assignOnChange(m_runNote, std::move(note), &AppModel::runNoteChanged);
}

void AppModel::setLastRun(std::optional<RunKind> kind)
{
    // RunKind has equality, yet this assigns always: starting the same kind of run twice still
    // notifies.
    assignAlways(m_lastRun, std::move(kind), &AppModel::lastRunChanged);
}

void AppModel::setUpdates(QHash<Item, AvailableUpdate> updates)
{
    assignOnChange(m_updates, std::move(updates), &AppModel::updatesChanged);
}

void AppModel::setPeriodicCheck(std::optional<std::stop_source> check)
{
    // The optional compares its stop sources by shared state, so re-storing the same loop's source
    // is silent.
    assignOnChange(m_periodicCheck, std::move(check), &AppModel::periodicCheckChanged);
}

void AppModel::setHasCheckedUpdates(bool checked)
{
    assignOnChange(m_hasCheckedUpdates, checked, &AppModel::hasCheckedUpdatesChanged);
}

void AppModel::setHasStarted(bool started)
{
    assignOnChange(m_hasStarted, started, &AppModel::hasStartedChanged);
}

void AppModel::setIsCheckingUpdates(bool checking)
{
    assignOnChange(m_isCheckingUpdates, checking, &AppModel::isCheckingUpdatesChanged);
}

void AppModel::setUpdatesError(std::optional<QString> error)
{
    assignOnChange(m_updatesError, std::move(error), &AppModel::updatesErrorChanged);
}

// Called from setSelection with a set built from the deduplicated list, which keeps the set and
// the list in step.
void AppModel::setSelectedSet(QSet<Item> items)
{
    assignOnChange(m_selectedSet, std::move(items), &AppModel::selectedSetChanged);
}

void AppModel::setSetupsFile(JSONFile<QList<SavedSetup>> file)
{
    // Assigned always, like the custom kits file; both are repointed together when the storage
    // folder changes.
    assignAlways(m_setupsFile, std::move(file), &AppModel::setupsFileChanged);
}

void AppModel::setHeldItems(QSet<Item> items)
{
    assignOnChange(m_heldItems, std::move(items), &AppModel::heldItemsChanged);
}

void AppModel::setDeveloperState(DeveloperState state)
{
    // Assigned always; each refreshDeveloperState that ends stores its own result and notifies.
    assignAlways(m_developerState, std::move(state), &AppModel::developerStateChanged);
}

void AppModel::setIsReadingDeveloperState(bool reading)
{
    assignOnChange(m_isReadingDeveloperState, reading, &AppModel::isReadingDeveloperStateChanged);
}

void AppModel::setAppStoreEntries(QHash<Item, CatalogEntry> entries)
{
    assignOnChange(m_appStoreEntries, std::move(entries), &AppModel::appStoreEntriesChanged);
}

void AppModel::setAppStoreQueries(QHash<QString, QList<CatalogEntry>> queries)
{
    // Keyed by the normalized query text; replacing the whole table notifies only when some
    // query's results differ.
    assignOnChange(m_appStoreQueries, std::move(queries), &AppModel::appStoreQueriesChanged);
}

void AppModel::setTopAppStoreApps(std::optional<QList<CatalogEntry>> apps)
{
    // Unset means the chart has not been loaded yet; an empty list is a loaded but empty chart.
    assignOnChange(m_topAppStoreApps, std::move(apps), &AppModel::topAppStoreAppsChanged);
}

} // namespace tolva
