#pragma once

#include "system/AvailableUpdate.h"
#include "system/InstallStep.h"
#include "system/InstalledState.h"
#include "system/ToolRunner.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace tolva {

// The located `brew` command, and what the system asks of Homebrew and of
// the App Store client `mas` installed beside it.
class Homebrew {
public:
    explicit Homebrew(QString executable);

    // The configured path when it is an executable file, else the first
    // standard location that is one; none when there is no brew.
    static std::optional<Homebrew> locate(const std::optional<QString>& configuredPath);

    QString executable() const { return m_executable; }
    // The folder above the one that holds brew: /opt/homebrew.
    QString prefix() const;
    // The prefix's bin/mas when it is an executable file.
    std::optional<QString> mas() const;

    // The whole environment of a brew or mas child: a few of this process's
    // variables, a fixed search path and Homebrew's quiet switches. With an
    // askpass item (the name of what is being installed) and the askpass
    // program at hand, also what `sudo -A` needs to ask for the password.
    ToolRunner::Environment environment(const std::optional<QString>& askpassItem = std::nullopt) const;

    // mas's standard output; throws ToolError::missing("mas") without mas.
    QCoro::Task<QByteArray> runMas(QStringList arguments) const;
    // mas with administrator rights through `sudo -A`; returns the status.
    QCoro::Task<qint32> streamMasAsAdmin(QStringList arguments, ToolRunner::Environment environment,
                                         ToolRunner::LineHandler onLine, std::stop_token stop = {}) const;

    // One command line of a plan step: brew's arguments, or mas's when it
    // runs as administrator.
    struct Command {
        bool masAsAdmin = false;
        QStringList arguments;
        bool operator==(const Command&) const = default;
    };
    // The command lines that carry out an action, in order. Throws
    // std::invalid_argument for an action that is no Homebrew command
    // (extensions, packages, dotfiles, preferences, holding a cask or app),
    // and RefError for a tap name that is not exactly "owner/repo".
    static QList<Command> commands(const InstallStep::Action& action);

    // Carries out one plan step: its commands one after another, each with
    // the step's environment (naming the step for the password prompt) and
    // every output line handed to `onLine`. Returns the status of the last
    // command; a stop request terminates the running command's tree. Throws
    // ToolError::missing("mas") or ToolError::launchFailed.
    QCoro::Task<qint32> perform(InstallStep::Action action, ToolRunner::LineHandler onLine,
                                std::stop_token stop = {}) const;

    // What Homebrew and mas report as installed (appBundles left empty).
    QCoro::Task<InstalledState> installedState() const;
    // The outdated App Store apps; empty without mas.
    QCoro::Task<QList<AvailableUpdate>> appStoreUpdates() const;

    bool operator==(const Homebrew&) const = default;

private:
    QString m_executable;
};

} // namespace tolva
