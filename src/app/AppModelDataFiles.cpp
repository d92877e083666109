// The data files of the application model: where they live, loading,
// saving, and moving setups and kits into or out of iCloud Drive.
#include "app/AppModel.h"

#include "model/Uniqued.h"
#include "system/DataFile.h"
#include "system/FileReadError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>

namespace tolva {

namespace {

const QString iCloudDriveInHome = QStringLiteral("Library/Mobile Documents/com~apple~CloudDocs");
const QString productFolderName = QStringLiteral("Tolva");
const QString setupsFileName = QStringLiteral("setups.json");
const QString kitsFileName = QStringLiteral("kits.json");

// A load error: the collection's sentence with the file's path and the
// error's description.
QString loadErrorText(const char* sentence, const QString& path, const std::exception& error)
{
    return QCoreApplication::translate("AppModel", sentence).arg(path, localizedDescription(error));
}

const char* const setupsLoadSentence = QT_TRANSLATE_NOOP("AppModel", "Couldn't read your saved setups (%1): %2");
const char* const kitsLoadSentence = QT_TRANSLATE_NOOP("AppModel", "Couldn't read your kits (%1): %2");
const char* const historyLoadSentence
    = QT_TRANSLATE_NOOP("AppModel", "Couldn't read your install history (%1): %2");
// How long a save waits for another process that writes the history.
constexpr int historyLockWait = 10000;

const char* const tapsLoadSentence = QT_TRANSLATE_NOOP("AppModel", "Couldn't read your taps (%1): %2");

} // namespace

std::optional<QString> AppModel::iCloudDriveFolder()
{
    const QString folder = QDir::homePath() + u'/' + iCloudDriveInHome;
    if (QFileInfo(folder).isDir())
        return folder;
    return std::nullopt;
}

std::optional<QString> AppModel::syncFolder(const UserDefaults& defaults)
{
    if (!defaults.boolean(UserDefaults::syncsWithICloudDriveKey, false))
        return std::nullopt;
    const std::optional<QString> drive = iCloudDriveFolder();
    if (!drive)
        return std::nullopt;
    return *drive + u'/' + productFolderName;
}

void AppModel::loadDataFiles()
{
    try {
        setHistory(m_historyFile.read({}));
    } catch (const std::exception& error) {
        setHistoryLoadError(loadErrorText(historyLoadSentence, m_historyFile.file, error));
    }

    try {
        setHeldItems([&] {
            const QList<Item> held = m_heldFile.read({});
            return QSet<Item>(held.cbegin(), held.cend());
        }());
    } catch (const std::exception&) {
        // Counts as no held items, without a message; the next write moves
        // the file aside rather than destroying what it holds.
        m_heldFileUnreadable = true;
    }

    try {
        setTaps(m_tapsFile.read({}));
    } catch (const std::exception& error) {
        setTapsLoadError(loadErrorText(tapsLoadSentence, m_tapsFile.file, error));
    }

    reloadSetupsAndKits();
}

void AppModel::reloadSetupsAndKits()
{
    try {
        QList<SavedSetup> setups = m_setupsFile.read({});
        setSetups(std::move(setups));
        setSetupsLoadError(std::nullopt);
    } catch (const std::exception& error) {
        setSetupsLoadError(loadErrorText(setupsLoadSentence, m_setupsFile.file, error));
    }

    try {
        QList<Kit> kits = m_customKitsFile.read({});
        setCustomKits(std::move(kits));
        setKitsLoadError(std::nullopt);
    } catch (const std::exception& error) {
        setKitsLoadError(loadErrorText(kitsLoadSentence, m_customKitsFile.file, error));
    }
}

template <typename T>
void AppModel::save(const JSONFile<QList<T>>& file, const QList<T>& collection,
                    const std::optional<QString>& loadError, const QString& failurePrefix)
{
    if (loadError)
        return;
    try {
        file.write(collection);
    } catch (const std::exception& error) {
        setAlertMessage(failurePrefix + localizedDescription(error));
    }
}

void AppModel::saveSetups()
{
    save(m_setupsFile, m_setups, m_setupsLoadError, tr("Couldn't save your setups: "));
}

void AppModel::saveKits()
{
    save(m_customKitsFile, m_customKits, m_kitsLoadError, tr("Couldn't save your kits: "));
}

void AppModel::saveTaps()
{
    save(m_tapsFile, m_taps, m_tapsLoadError, tr("Couldn't save your taps: "));
}

void AppModel::saveHistory()
{
    if (m_historyLoadError)
        return;
    const QString failurePrefix = tr("Couldn't save the install history: ");
    // The window and the command line may each have recorded a run since
    // the other read the file: read it again under the lock and keep both.
    QDir().mkpath(QFileInfo(m_historyFile.file).path());
    QLockFile lock(m_historyFile.file + QStringLiteral(".lock"));
    if (!lock.tryLock(historyLockWait)) {
        setAlertMessage(failurePrefix
                        + (lock.error() == QLockFile::LockFailedError
                               ? tr("Another Tolva is writing it.")
                               : tr("Its lock file “%1” can't be made.").arg(QFileInfo(lock.fileName()).fileName())));
        return;
    }
    // A file that no longer reads is not replaced: the save fails instead.
    try {
        QList<RunRecord> merged = RunRecord::merge(m_history, m_historyFile.read({}), RunRecord::historyLimit);
        m_historyFile.write(merged);
        setHistory(std::move(merged));
    } catch (const std::exception& error) {
        setAlertMessage(failurePrefix + localizedDescription(error));
    }
}

bool AppModel::editSetup(const QUuid& id, const std::function<void(SavedSetup&)>& change)
{
    const auto found = std::find_if(m_setups.begin(), m_setups.end(),
                                    [&](const SavedSetup& setup) { return setup.id == id; });
    if (found == m_setups.end())
        return false;
    const qsizetype index = found - m_setups.begin();
    changeInPlace(m_setups, &AppModel::setupsChanged, [&](QList<SavedSetup>& setups) { change(setups[index]); });
    return true;
}

QList<Item> AppModel::heldFileOrder(const QSet<Item>& items)
{
    QList<Item> ordered(items.cbegin(), items.cend());
    // Items with one key (a formula and a cask of one name) still come out
    // in one order, so that the same set always writes the same file.
    std::sort(ordered.begin(), ordered.end(), [](const Item& a, const Item& b) {
        const int byKey = a.displayToken().compare(b.displayToken());
        if (byKey != 0)
            return byKey < 0;
        if (a.kind() != b.kind())
            return a.kind() < b.kind();
        const Item::Mas* appA = a.masApp();
        const Item::Mas* appB = b.masApp();
        return appA && appB && appA->name < appB->name;
    });
    return ordered;
}

void AppModel::saveHeldItems()
{
    try {
        if (m_heldFileUnreadable) {
            dataFile::moveAside(m_heldFile.file, m_heldFile.file + QStringLiteral(".unreadable"));
            m_heldFileUnreadable = false;
        }
        m_heldFile.write(heldFileOrder(m_heldItems));
    } catch (const std::exception& error) {
        setAlertMessage(tr("Couldn't save held apps: ") + localizedDescription(error));
    }
}

void AppModel::setSyncsWithICloudDrive(bool on)
{
    // A value that is not a Boolean counts as off, as it does everywhere else.
    if (m_defaults.boolean(UserDefaults::syncsWithICloudDriveKey, false) == on)
        return;
    const std::optional<QString> drive = iCloudDriveFolder();
    if (!drive)
        throw FileReadError::iCloudDriveOff();
    if (m_setupsLoadError)
        throw FileReadError::withMessage(FileReadError::Case::unknown, *m_setupsLoadError);

    const QString target = on ? *drive + u'/' + productFolderName : m_localDataDirectory;
    const JSONFile<QList<SavedSetup>> setupsFile(target + u'/' + setupsFileName, *m_layers.cloudDownloads);
    const JSONFile<QList<Kit>> kitsFile(target + u'/' + kitsFileName, *m_layers.cloudDownloads);

    const QList<SavedSetup> setups = mergeKeepingFirst(m_setups, setupsFile.read({}), &SavedSetup::id);
    const QList<Kit> kits = mergeKeepingFirst(m_customKits, kitsFile.read({}), &Kit::slug);
    setupsFile.write(setups);
    kitsFile.write(kits);

    setSetupsFile(setupsFile);
    setCustomKitsFile(kitsFile);
    setSetups(setups);
    setCustomKits(kits);
    setKitsLoadError(std::nullopt);
    m_defaults.setBoolean(UserDefaults::syncsWithICloudDriveKey, on);
}

} // namespace tolva
