#pragma once

#include "engine/StepLineStream.h"
#include "platform/PreferencesStore.h"
#include "system/Homebrew.h"
#include "system/InstallStep.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

// The work of one plan step, apart from the model that runs it: the brew or
// mas commands, an editor extension, a global package, or a setup's dotfiles
// or preferences. Takes copies of all it needs and touches no shared state,
// so the step's lines and its status are all that come back.
namespace tolva::StepWork {

// The application's folders that the dotfiles and preferences steps use.
struct Folders {
    QString dotfiles;          // the copies of each setup's repository
    QString dotfileBackups;    // what dotfile restores replaced
    QString preferenceBackups; // what preference applies replaced
};

// Runs the step and returns its exit status (0 for success); every line goes
// to `sink`, which is finished on every path, the one that throws included,
// so the reader always reaches the end of the stream. A stop request ends a
// running command's whole process tree and a dotfiles restore before its next
// change. Without `homebrew`, a brew or mas step throws ToolError::missing
// ("Homebrew") and starts nothing. Holding a cask or an App Store app is not
// a command (std::invalid_argument); the model does that itself.
QCoro::Task<qint32> perform(InstallStep step, std::shared_ptr<StepLineStream::Sink> sink,
                            std::optional<Homebrew> homebrew, Folders folders,
                            std::shared_ptr<platform::PreferencesStore> preferences, std::stop_token stop = {});

// The folder a setup's dotfiles are copied into, or its preference backups
// go to: `folder` and the setup id in upper case without braces.
QString setupFolder(const QString& folder, const QUuid& setup);

} // namespace tolva::StepWork
