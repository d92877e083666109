#pragma once

#include "engine/DotfilesPreview.h"
#include "model/DotfilePath.h"
#include "model/DotfilesConfiguration.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace tolva {

// A setup's dotfiles repository as cloned into the application's data: the
// copy in use and what in it can be restored.
//
// A setup folder holds one working clone per running load (a UUID name),
// the first copy of each commit (the commit's full hash) and further copies
// of a commit (the hash, "-" and a UUID) made when no earlier copy of it was
// clean. Loads never change or delete a copy.
struct DotfilesRepository {
    QString directory; // the copy in use, links resolved
    QString repository; // the address, as the validated configuration holds it
    QString ref;        // the branch or tag, as validated; empty for the default
    // Every tracked file with a valid relative path and every folder above
    // one; sorted as the Finder sorts (case-insensitive, numbers by value).
    QStringList paths;
    // Submodules in Git's order. Never cloned, so never restorable.
    QList<DotfilePath> submodules;

    // Clones the configuration's repository and branch into a new working
    // clone inside `setupFolder` (made when missing), then keeps the first
    // clean copy of the same commit already there, or else keeps the new
    // clone under a name of its own. Throws DotfilesError for an invalid
    // configuration or an unreadable answer from Git, ToolError when Git
    // fails and FileSystemError for the folder's own failures; the working
    // clone is removed on every failure. Loads into one setup folder run one
    // after another within this process.
    static QCoro::Task<DotfilesRepository> load(DotfilesConfiguration configuration, QString setupFolder);

    // Runs Git with options and an environment that keep the user's own
    // configuration, hooks, credential helpers and prompts out; returns its
    // standard output. Throws ToolError.
    static QCoro::Task<QByteArray> git(QStringList arguments);

    // What restoring the configuration into `home` would do. Refuses a
    // configuration whose address or branch differs from the loaded one,
    // sources in or around a submodule or outside the copy, destinations
    // outside `home`, through a linked folder, or over the copy or the
    // application's data folder (the folder that holds `backupsFolder`).
    // Reads every source and destination; changes nothing. Blocks: call it
    // off the main thread.
    DotfilesPreview preview(const DotfilesConfiguration& configuration, const QString& home,
                            const QString& backupsFolder) const;

    // The preview of one entry, with the folders already resolved.
    DotfilesPreview::Change change(const Dotfile& file, const QString& repositoryFolder, const QString& home,
                                   const QString& dataFolder) const;

    bool operator==(const DotfilesRepository&) const = default;
};

} // namespace tolva
