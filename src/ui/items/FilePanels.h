#pragma once

#include "app/AppModel.h"
#include "model/Item.h"
#include "model/SavedSetup.h"
#include "model/Timestamp.h"
#include "ui/items/FilePanel.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Reading a file the user picks and writing text to a file the user names:
// imports and exports of setups, Brewfiles and flakes. Every failure is one
// sentence; the operations over the model put it into the model's alert,
// and a cancelled panel reports nothing.
//
// They are coroutines: start them with startTask. Arguments are taken by
// value, since they run on after the caller has returned; the model may go
// while a panel is open, and is not touched then.
namespace tolva::filePanels {

// The largest setup file an import reads. Setup files are a few kilobytes;
// anything bigger was picked by mistake.
inline constexpr qint64 largestSetupFile = 4 * 1024 * 1024;

// The one file the user picks under `title`; none on cancel.
QCoro::Task<std::optional<QString>> chooseFile(FilePanel& panel, QString title);

// Asks where to save under `title`, proposing `proposedName`, and writes the
// text there as UTF-8, atomically, replacing what is there. None when the
// text was saved or the user cancelled; else the failure: "Couldn't save ",
// the file's name, ": " and the reason.
QCoro::Task<std::optional<QString>> saveText(FilePanel& panel, QString text, QString title, QString proposedName);
// The writing half of saveText, in a folder that exists.
std::optional<QString> writeText(const QString& path, const QString& text);

// The name proposed for a setup's file: the slug of its name (the Ansible
// playbook's file name) with ".tolva.json" in place of ".yml".
QString setupFileName(const SavedSetup& setup);

// The setup as a setup file, under "Export Setup". Data the setup file
// can't hold fails before any panel with "Couldn't export <name>: …".
QCoro::Task<void> exportSetup(AppModel& model, FilePanel& panel, SavedSetup setup);

// A setup file the user picks under "Import Setup", added at the top of the
// setups as a new setup and revealed on its "Apps & Tools" section. A file
// that can't be read or isn't a setup file gives "Couldn't import <file
// name>: …" and changes nothing.
QCoro::Task<void> importSetup(AppModel& model, FilePanel& panel);
// Reads and decodes the setup file at `path`: only a regular file of at
// most `largestSetupFile` bytes, anything else being unreadable as a setup
// file. Throws FileReadError or the setup file's own errors.
SavedSetup readSetupFile(const QString& path, Timestamp createdAt);

// The setup as a nix-darwin "flake.nix" for this user and this machine,
// under "Export nix-darwin Flake".
QCoro::Task<void> exportFlake(AppModel& model, FilePanel& panel, SavedSetup setup);
// The flake's platform for a machine name as uname reports it: exactly
// "x86_64" is an Intel Mac, anything else Apple silicon.
QString hostPlatform(const QString& machine);
// The machine field of uname(2), up to its first NUL, as UTF-8.
QString machineName();

// The items as a "Brewfile", under "Export Brewfile".
QCoro::Task<void> exportBrewfile(AppModel& model, FilePanel& panel, QList<Item> items);

// The setup as an Ansible playbook, under "Export Ansible Playbook",
// proposing the slug of its name with ".yml".
QCoro::Task<void> exportAnsiblePlaybook(AppModel& model, FilePanel& panel, SavedSetup setup);

} // namespace tolva::filePanels
