// What is installed on this Mac, and which brew command the model uses.
#include "app/AppModel.h"

#include "catalog/ApplicationFolders.h"
#include "system/ToolRunner.h"
#include "system/WorkerThread.h"

#include <QFileInfo>
#include <QPointer>

namespace tolva {

namespace {

const QStringList versionArguments{QStringLiteral("--version")};

} // namespace

QCoro::Task<void> AppModel::refreshInstalled()
{
    // The periodic loop and the reconnect refresh call this from tasks that
    // may outlive the model.
    const QPointer<AppModel> self(this);
    const QStringList folders = m_applicationFolders;
    const auto scan = [folders] { return installedAppNames(folders); };
    const QSet<QString> appBundles = co_await worker::inPool(scan);
    if (!self)
        co_return;

    if (!m_homebrew)
        setHomebrew(m_locateHomebrew(m_defaults.string(UserDefaults::homebrewPathKey)));
    if (!m_homebrew) {
        changeInPlace(m_installed, &AppModel::installedChanged,
                      [&appBundles](InstalledState& installed) { installed.appBundles = appBundles; });
        co_return;
    }

    const Homebrew homebrew = *m_homebrew;
    std::optional<InstalledState> read;
    std::optional<QString> failure;
    try {
        read = co_await homebrew.installedState();
    } catch (const std::exception& error) {
        failure = userMessage(error);
    }
    if (!self)
        co_return;
    if (read) {
        read->appBundles = appBundles;
        setInstalled(std::move(*read));
        setInstalledError(std::nullopt);
    } else {
        // What was read last stays; only the app bundles are fresh.
        changeInPlace(m_installed, &AppModel::installedChanged,
                      [&appBundles](InstalledState& installed) { installed.appBundles = appBundles; });
        setInstalledError(failure);
    }
}

QCoro::Task<void> AppModel::setHomebrewPath(std::optional<QString> path)
{
    const quint64 call = ++m_homebrewPathCalls;
    if (!path) {
        m_defaults.remove(UserDefaults::homebrewPathKey);
        setHomebrew(m_locateHomebrew(std::nullopt));
        co_await refreshInstalled();
        co_return;
    }

    // Stored absolute, so that it means the same from any working folder.
    const QString executable = QFileInfo(*path).absoluteFilePath();
    const Homebrew candidate(executable);
    const ToolRunner::Environment environment = candidate.environment();
    const QByteArray output = co_await ToolRunner::run(executable, versionArguments, environment);
    if (call != m_homebrewPathCalls)
        co_return;
    if (!QString::fromUtf8(output).startsWith(QLatin1String("Homebrew")))
        throw SettingsError::notHomebrew(executable);

    m_defaults.setString(UserDefaults::homebrewPathKey, executable);
    setHomebrew(candidate);
    co_await refreshInstalled();
}

} // namespace tolva
