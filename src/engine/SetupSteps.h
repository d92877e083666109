#pragma once

#include "model/DotfilesConfiguration.h"
#include "model/MacPreference.h"
#include "platform/PreferencesStore.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>

// The dotfiles and Mac preferences of a setup as steps of a run: no review
// sheet, just what would change, one line at a time, the backups and the
// change itself. Neither touches the application model; the blocking parts
// run on threads of their own, so the calling thread stays free however
// large the tree. Every error ends the step at once and is thrown on
// unchanged; the lines written until then stand.
namespace tolva::SetupSteps {

// Takes one line; called on the thread that awaits the step.
using LineCallback = std::function<void(const QString& line)>;

// Loads the configuration's repository into `cloneFolder`, tells what each
// file's restore will do, then restores the files into `home`, backing up
// what it replaces in a new folder inside `backupsFolder`. A configuration
// that fails validation is refused before any line is written, so an
// address the setup must not carry never reaches the output. A stop request
// ends the restore before its next change with CancellationError; the
// download runs to its end.
QCoro::Task<void> restoreDotfiles(DotfilesConfiguration configuration, QString cloneFolder, QString backupsFolder,
                                  QString home, LineCallback onLine, std::stop_token stop = {});

// The repository as a run's output shows it: trimmed as validation trims it,
// and a web address (http or https, whether it parses or not) without its
// user part and with "…" for each value of its query and fragment, any of
// which can hold an access token. The "git@host:" and "ssh://user@host"
// forms name only an account and are shown as they are.
QString shownAddress(const QString& repository);

// Tells each preference's value now and the one it gets; when anything
// changes, writes a backup file in `backupsFolder`, then the values, then
// restarts the Dock and the Finder where a change needs it. Runs to its end
// once started.
QCoro::Task<void> applyMacPreferences(QList<MacPreference> preferences, QString backupsFolder,
                                      std::shared_ptr<platform::PreferencesStore> store, LineCallback onLine);

} // namespace tolva::SetupSteps
