/*
 * Supplies the systemd user timer that runs the auto-update job script while the app is closed,
 * and the paths that timer uses. The agent is built once on first use and keeps a pointer to
 * job(), so the brew locations it receives are read from settings when the agent asks, not when it
 * was made. setAutoUpdate registers or unregisters that agent. lastAutoUpdateRun infers the last
 * run from the modification time of the log the job writes.
 */
#include "app/AutoUpdate.h"

#include "app/UserDefaults.h"
#include "model/Settings.h"
#include "model/Uniqued.h"
#include "system/SystemdAutoUpdateAgent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace tolva::AutoUpdate {

QString jobScript()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/auto-update");
}

QString autoUpdateLogPath()
{
    // Only an absolute path counts, as the base directory rules say.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An empty or relative XDG_STATE_HOME is ignored, so "state" gives
    // $HOME/.local/state/tolva/update.log.
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tolva/update.log");
}

std::optional<QDateTime> lastAutoUpdateRun()
{
    const QFileInfo log(autoUpdateLogPath());
    if (!log.exists())
        return std::nullopt;
    const QDateTime modified = log.lastModified();
    // An unreadable time counts as no run at all.
    if (!modified.isValid())
        return std::nullopt;
    return modified;
}

SystemdAutoUpdateAgent::Job job()
{
    QStringList brewLocations = Settings::current().homebrewLocations;
    const UserDefaults defaults;
    // A path chosen in Settings is placed first, so it is tried before the default locations.
    if (const std::optional<QString> chosen = defaults.string(UserDefaults::homebrewPathKey))
        brewLocations.prepend(*chosen);
    return SystemdAutoUpdateAgent::Job{jobScript(), autoUpdateLogPath(), uniqued(brewLocations)};
}

platform::AutoUpdateAgent& autoUpdateAgent()
{
    // A function-local static, so it is built once even when first called from several threads.
    static const std::unique_ptr<platform::AutoUpdateAgent> agent
        = std::make_unique<SystemdAutoUpdateAgent>(agentName, SystemdAutoUpdateAgent::defaultUnitFolder(), &job);
    return *agent;
}

QCoro::Task<void> setAutoUpdate(bool on)
{
    return setAutoUpdate(on, autoUpdateAgent());
}

QCoro::Task<void> setAutoUpdate(bool on, platform::AutoUpdateAgent& agent)
{
    if (on)
        co_await agent.registerAgent();
    else
        co_await agent.unregisterAgent();
}

} // namespace tolva::AutoUpdate
