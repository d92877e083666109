/*
 * Runs one install step and sends every line of its tools to the sink. Editor extensions, global
 * packages, dotfiles restores and preference applies run without Homebrew; every other action is
 * handed to Homebrew. A guard finishes the sink however the coroutine ends, and a line handler
 * forwards each tool line into the sink. Dotfiles and preference steps report 0 whenever their
 * call returns; the others pass on the tool's exit status.
 */
#include "engine/StepWork.h"

#include "engine/SetupSteps.h"
#include "system/Developer.h"
#include "system/ToolError.h"

#include <QDir>

namespace tolva::StepWork {
namespace {

// Finishes the sink when the work ends, however it ends.
class FinishOnExit {
public:
    // Keeps its own shared pointer, so the sink outlives the guard even if every other holder lets
    // go.
    explicit FinishOnExit(std::shared_ptr<StepLineStream::Sink> sink)
        : m_sink(std::move(sink))
    {
    }
    // Runs when the guard leaves scope inside the coroutine, so a co_return and an exception both
    // finish the stream.
    ~FinishOnExit() { m_sink->finish(); }
    FinishOnExit(const FinishOnExit&) = delete;
    FinishOnExit& operator=(const FinishOnExit&) = delete;

private:
    std::shared_ptr<StepLineStream::Sink> m_sink;
};

} // namespace

QString setupFolder(const QString& folder, const QUuid& setup)
{
    // A folder /a and a setup id written {1b2c-…} give /a/1B2C-…: no braces, and the hex digits in
    // upper case.
    return folder + u'/' + setup.toString(QUuid::WithoutBraces).toUpper();
}

QCoro::Task<qint32> perform(InstallStep step, std::shared_ptr<StepLineStream::Sink> sink,
                            std::optional<Homebrew> homebrew, Folders folders,
                            std::shared_ptr<platform::PreferencesStore> preferences, std::stop_token stop)
{
    // Made before any work starts, so it also covers the throw for missing Homebrew further down.
    const FinishOnExit finishOnExit(sink);
    // The reading threads of the tools hold the sink through this.
    const ToolRunner::LineHandler onLine = [sink](const QString& line) { sink->send(line); };
    const InstallStep::Action& action = step.action;
    using Action = InstallStep::Action;

    // Each branch tests one alternative of the action's variant; only the first that matches runs.
    if (const auto* extension = std::get_if<Action::Extension>(&action.value)) {
        co_return co_await Developer::installExtension(extension->extension.editor, extension->extension.identifier,
                                                       onLine, stop);
    }
    if (const auto* package = std::get_if<Action::Package>(&action.value)) {
        co_return co_await Developer::installPackage(package->package.manager, package->package.name, onLine, stop);
    }
    if (const auto* dotfiles = std::get_if<Action::Dotfiles>(&action.value)) {
        const QString cloneFolder = setupFolder(folders.dotfiles, dotfiles->setup);
        co_await SetupSteps::restoreDotfiles(dotfiles->configuration, cloneFolder, folders.dotfileBackups,
                                             QDir::homePath(), onLine, stop);
        // The restore gives no status, so reaching this line counts as success.
        co_return 0;
    }
    if (const auto* wanted = std::get_if<Action::Preferences>(&action.value)) {
        const QString backupsFolder = setupFolder(folders.preferenceBackups, wanted->setup);
        co_await SetupSteps::applyMacPreferences(wanted->preferences, backupsFolder, preferences, onLine);
        co_return 0;
    }
    // Checked only after the four branches above, so those steps never need Homebrew.
    if (!homebrew)
        throw ToolError::missing(QStringLiteral("Homebrew"));
    co_return co_await homebrew->perform(action, onLine, stop);
}

} // namespace tolva::StepWork
