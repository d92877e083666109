/*
 * Starts xcode-select --install, then polls the running applications for the installer's bundle
 * identifier and activates the first one found. Also checks whether the tools are present through
 * a probe file, and scans output lines for the tools' missing-tools phrases.
 */
#include "system/CommandLineToolsInstaller.h"

#include "model/Settings.h"
#include "system/ToolRunner.h"

#include <QCoroTimer>
#include <QFileInfo>

namespace tolva {
namespace {

using namespace std::chrono_literals;

constexpr int attempts = 20;
constexpr auto pause = 250ms;

QCoro::Task<void> timerSleep(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

} // namespace

QCoro::Task<void> runCommandLineToolsInstaller(platform::RunningApplications& applications, InstallerSleep sleep)
{
    // Without an injected sleep, a real QCoro timer is used.
    if (!sleep)
        sleep = timerSleep;
    try {
        QCoro::Task<QByteArray> starting =
            ToolRunner::run(Settings::current().xcodeSelect, QStringList{QStringLiteral("--install")}, {});
        co_await std::move(starting);
    } catch (...) {
        // Already installed, or not startable: the looks below decide.
    }
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QList<qint64> running = applications.withBundleIdentifier(commandLineToolsInstallerIdentifier);
        // The loop returns early only when an instance exists and activating it succeeds;
        // otherwise it waits 250 ms, so after 20 looks (about five seconds) it gives up silently.
        if (!running.isEmpty() && applications.activate(running.first()))
            co_return;
        try {
            // A failing sleep is swallowed so that the remaining looks still happen.
            co_await sleep(pause);
        } catch (...) {
        }
    }
}

bool hasCommandLineTools()
{
    const QFileInfo probe(Settings::current().commandLineToolsProbe);
    return probe.isFile() && probe.isExecutable();
}

bool mentionsMissingCommandLineTools(const QStringList& lines)
{
    // One line with either phrase is enough; an empty list gives false.
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
        return line.contains(QLatin1String("xcode-select --install"))
            || line.contains(QLatin1String("No developer tools installed"));
    });
}

} // namespace tolva
