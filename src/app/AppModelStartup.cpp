// Start-up, connectivity, application launches and the periodic checks.
#include "app/AppModel.h"

#include "system/CommandLineToolsInstaller.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

namespace tolva {

namespace {

// The periodic loop: the installed state and the updates every interval,
// for as long as the model lives. It sleeps on the clock that counts while
// the computer is suspended, so a pass that fell due meanwhile runs soon
// after waking. A stop ends the sleep early and ends the loop after one
// last pass.
QCoro::Task<void> runPeriodicChecks(QPointer<AppModel> model, ContinuousSleep sleep, std::stop_token stop)
{
    while (!stop.stop_requested()) {
        try {
            QCoro::Task<void> sleeping = sleep(AppModel::periodicCheckInterval, stop);
            co_await std::move(sleeping);
        } catch (...) {
        }
        if (!model)
            co_return;
        co_await model->refreshInstalled();
        if (!model)
            co_return;
        co_await model->checkForUpdates();
        if (!model)
            co_return;
    }
}

} // namespace

QCoro::Task<void> AppModel::start()
{
    if (m_hasStarted)
        co_return;
    setHasStarted(true);
    const QPointer<AppModel> self(this);
    startConnectionMonitor();
    observeAppLaunches();

    // The installed state is read while the saved catalogue loads.
    QCoro::Task<void> readingInstalled = refreshInstalled();
    const CatalogFetch fetch = m_fetch;
    QCoro::Task<std::optional<CatalogFetch::Cached>> readingSaved = fetch.cached();
    std::optional<CatalogFetch::Cached> saved = co_await std::move(readingSaved);
    if (!self)
        co_return;
    if (saved) {
        const bool stale = saved->isStale;
        setCatalogState(CatalogState::ready(std::move(saved->catalog)));
        if (stale)
            co_await refreshCatalog();
    } else {
        co_await refreshCatalog();
    }
    if (!self)
        co_return;
    co_await std::move(readingInstalled);
    if (!self)
        co_return;

    // Once the installed state and the catalogue are known, so that apps
    // installed by other means are found too.
    co_await checkForUpdates();
    if (!self)
        co_return;

    if (!m_periodicCheck) {
        std::stop_source loop;
        setPeriodicCheck(loop);
        QCoro::Task<void> running = runPeriodicChecks(self, m_layers.continuousSleep, loop.get_token());
    }
}

// --- Connectivity ---

void AppModel::startConnectionMonitor()
{
    if (m_pathMonitor)
        return;
    assignAlways(m_pathMonitor, m_layers.networkPath, &AppModel::pathMonitorChanged);
    const QPointer<AppModel> self(this);
    m_pathMonitor->start([self](bool usable) {
        // Applied on the model's thread, and only while the model lives.
        if (self) {
            QMetaObject::invokeMethod(
                self.data(), [self, usable] {
                    if (self)
                        self->applyConnectionStatus(usable);
                },
                Qt::QueuedConnection);
        }
    });
}

void AppModel::applyConnectionStatus(bool satisfied)
{
    if (m_connection == Connection::offline) {
        if (satisfied) {
            setConnection(Connection::backOnline);
            QCoro::Task<void> refreshing = refreshAfterReconnect();
        }
        return;
    }
    if (!satisfied) {
        setConnection(Connection::offline);
        if (m_isInstalling)
            setLostConnectionDuringRun(true);
    }
}

QCoro::Task<void> AppModel::refreshAfterReconnect()
{
    const QPointer<AppModel> self(this);
    if (m_catalogState.kind() != CatalogState::Kind::ready || m_catalogRefreshError) {
        co_await refreshCatalog();
        if (!self)
            co_return;
    }
    co_await refreshInstalled();
    if (!self)
        co_return;
    co_await checkForUpdates();
    if (!self)
        co_return;
    const ContinuousSleep sleep = m_layers.continuousSleep;
    try {
        QCoro::Task<void> waiting = sleep(backOnlineWait, {});
        co_await std::move(waiting);
    } catch (...) {
    }
    if (!self)
        co_return;
    // A drop during the refresh or the wait made it offline, and so it stays.
    if (m_connection == Connection::backOnline)
        setConnection(Connection::online);
}

// --- Application launches ---

void AppModel::observeAppLaunches()
{
    if (m_launchObserver)
        return;
    assignAlways(m_launchObserver, m_layers.applicationLaunches, &AppModel::launchObserverChanged);
    // The observer holds the layers it needs, not the model.
    std::shared_ptr<platform::RunningApplications> applications = m_layers.runningApplications;
    std::shared_ptr<platform::ApplicationState> application = m_layers.applicationState;
    m_launchObserver->observe([applications, application](const QString& bundleIdentifier) {
        handleAppLaunch(bundleIdentifier, applications, application);
    });
}

void AppModel::handleAppLaunch(const QString& bundleIdentifier,
                               std::shared_ptr<platform::RunningApplications> applications,
                               std::shared_ptr<platform::ApplicationState> application)
{
    if (bundleIdentifier != commandLineToolsInstallerIdentifier)
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [applications, application] {
        activateCommandLineToolsInstaller(*applications, *application);
    });
}

bool AppModel::activateCommandLineToolsInstaller(platform::RunningApplications& applications,
                                                 const platform::ApplicationState& application)
{
    if (!application.hasApplication())
        return false;
    const QList<qint64> running = applications.withBundleIdentifier(commandLineToolsInstallerIdentifier);
    if (running.isEmpty())
        return false;
    return applications.activate(running.first());
}

} // namespace tolva
