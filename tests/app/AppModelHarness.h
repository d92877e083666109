#pragma once

#include "app/AppModel.h"
#include "app/UserDefaults.h"
#include "platform/ApplicationLaunches.h"
#include "platform/ApplicationState.h"
#include "platform/CloudDownloads.h"
#include "platform/FakePreferencesStore.h"
#include "platform/ComputerName.h"
#include "platform/FakeRunningApplications.h"
#include "platform/NetworkPathMonitor.h"
#include "platform/UserNotifications.h"
#include "platform/Workspace.h"

#include "TestHome.h"
#include "TestHttpServer.h"
#include "TestItems.h"

#include <QNetworkAccessManager>

#include <chrono>
#include <memory>

namespace tolva::testing {

// The model with the setters of its own operations within reach of tests.
class TestModel : public AppModel {
public:
    using AppModel::AppModel;

    using AppModel::saveHeldItems;

    using AppModel::setAppStoreEntries;
    using AppModel::setAppStoreQueries;
    using AppModel::setCatalogRefreshError;
    using AppModel::setCatalogState;
    using AppModel::setConnection;
    using AppModel::setCustomKits;
    using AppModel::setCustomKitsFile;
    using AppModel::setDeveloperState;
    using AppModel::setDownloadingCount;
    using AppModel::setHasCheckedUpdates;
    using AppModel::setHasStarted;
    using AppModel::setHeldItems;
    using AppModel::setHistory;
    using AppModel::setHistoryLoadError;
    using AppModel::setHomebrew;
    using AppModel::setInstalled;
    using AppModel::setInstalledError;
    using AppModel::setIsCheckingUpdates;
    using AppModel::setIsInstalling;
    using AppModel::setIsPreparing;
    using AppModel::setIsReadingDeveloperState;
    using AppModel::setIsRefreshingCatalog;
    using AppModel::setKitsLoadError;
    using AppModel::setLastRun;
    using AppModel::setLostConnectionDuringRun;
    using AppModel::setPeriodicCheck;
    using AppModel::setRun;
    using AppModel::setRunNote;
    using AppModel::setRunsInstaller;
    using AppModel::setSelectedSet;
    using AppModel::setSetups;
    using AppModel::setSetupsFile;
    using AppModel::setSetupsLoadError;
    using AppModel::setStepOutput;
    using AppModel::setStepStarted;
    using AppModel::setStepTasks;
    using AppModel::setStoppedNow;
    using AppModel::setTaps;
    using AppModel::setTapsLoadError;
    using AppModel::setTopAppStoreApps;
    using AppModel::setUpdates;
    using AppModel::setUpdatesError;
};

// Waits that end only when the test ends them, or when their stop is
// requested, so that hours pass at once.
class FakeSleeps {
public:
    FakeSleeps();

    ContinuousSleep function() const;
    // Every wait asked for, in order.
    QList<std::chrono::milliseconds> requested() const;
    // How many waits have not ended yet.
    int waiting() const;
    // Ends the oldest wait that has not ended; false when none waits.
    bool endOldest();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// A private home with the model's folders and the means to build models
// over it as the program does, with fakes of the platform layers.
class ModelHome {
public:
    TestHome home;
    QNetworkAccessManager session;
    // The session the models built from here use; a test may put one that
    // trusts its TLS server in its place.
    QNetworkAccessManager* network = &session;
    std::shared_ptr<platform::FakeCloudDownloads> downloads = std::make_shared<platform::FakeCloudDownloads>();
    std::shared_ptr<platform::FakePreferencesStore> preferences = std::make_shared<platform::FakePreferencesStore>();
    std::shared_ptr<platform::FakeComputerName> computerName
        = std::make_shared<platform::FakeComputerName>(QStringLiteral("Test Mac"));
    std::shared_ptr<platform::FakeNetworkPathMonitor> networkPath
        = std::make_shared<platform::FakeNetworkPathMonitor>();
    std::shared_ptr<platform::FakeApplicationLaunches> launches
        = std::make_shared<platform::FakeApplicationLaunches>();
    std::shared_ptr<platform::FakeRunningApplications> runningApplications
        = std::make_shared<platform::FakeRunningApplications>();
    // A windowed app in the background, unless a test says otherwise.
    std::shared_ptr<platform::FakeApplicationState> applicationState
        = std::make_shared<platform::FakeApplicationState>();
    std::shared_ptr<platform::FakeUserNotifications> notifications
        = std::make_shared<platform::FakeUserNotifications>();
    std::shared_ptr<platform::FakeWorkspace> workspace = std::make_shared<platform::FakeWorkspace>();
    FakeSleeps sleeps;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>();
    QList<std::optional<QString>> locatorCalls; // what each model asked its Homebrew locator
    std::optional<Homebrew> locatedHomebrew;    // what the locator answers

    // The local data folder and the iCloud Drive folders, inside the home.
    QString local() const { return AppModel::defaultLocalDataDirectory(); }
    QString drive() const { return home.path(QStringLiteral("Library/Mobile Documents/com~apple~CloudDocs")); }
    QString driveProduct() const { return drive() + QStringLiteral("/Tolva"); }
    // Makes the iCloud Drive folder, as the system does while it is on.
    void turnOnICloudDrive() const;

    std::unique_ptr<TestModel> build(QList<Kit> builtInKits = {});
    // The fakes above as the model's platform layers.
    PlatformLayers layers() const;
};

// Small records to fill the collections with.
SavedSetup setupNamed(const QString& name, QList<Item> items = {formula(QStringLiteral("wget"))});
Kit kitNamed(const QString& slug, const QString& title);
TapListing tapNamed(const QString& name);
RunRecord runRecord(const QString& stepTitle);

// brew's listing of outdated packages with these casks, each going from
// 1.0 to 2.0.
QByteArray outdatedCasks(const QStringList& names);

// Serves the catalogue fixtures (formulae, casks and their install counts)
// at the Homebrew service's paths, each answered after `delayMilliseconds`.
void serveCatalogue(TestHttpServer& server, int delayMilliseconds = 0);
// The path of the cask list among them.
inline const QString catalogueCaskPath = QStringLiteral("/api/cask.json");

// Writes a collection as the model writes it.
template <typename T>
void writeDocument(const QString& file, const QList<T>& list)
{
    JSONFile<QList<T>>(file).write(list);
}

} // namespace tolva::testing
