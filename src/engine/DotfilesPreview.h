#pragma once

#include "engine/DotfilesRestoreResult.h"
#include "model/Dotfile.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <stop_token>

namespace tolva {

// What restoring a setup's dotfiles would do, entry by entry, with the
// fingerprints taken when it was made. A snapshot: a restore checks every
// entry against it again and refuses anything that changed since.
struct DotfilesPreview {
    struct Change {
        enum class Action {
            create,    // nothing is at the destination
            replace,   // something else is there; it is backed up first
            unchanged, // the destination already matches
        };

        Dotfile file;
        QString source;      // inside the repository copy
        QString destination; // inside the home folder
        QString sourceFingerprint;
        std::optional<QString> destinationFingerprint; // nothing when nothing is there
        Action action = Action::create;

        const QUuid& id() const { return file.id; }
        bool operator==(const Change&) const = default;
    };

    // Called just before an entry's staged item is moved into place.
    using BeforePlacing = std::function<void(const Change& change)>;

    QList<Change> changes; // in the configuration's order
    QString home;                // links resolved
    QString repositoryDirectory; // links resolved
    // Where this restore puts what it replaces: a new folder of its own
    // inside the backups folder, made only when something is replaced.
    QString backupDirectory;

    // The entries that a restore would change.
    int pendingCount() const;

    // Throws unless the change's source and destination are still as the
    // preview found them (DotfilesError changed) and still inside their
    // folders (DotfilesError invalid).
    void verify(const Change& change) const;

    // Puts every pending entry in place through a staging item beside its
    // destination; each replaced item is moved into `backupDirectory` first.
    // Checks every entry before changing anything, then each entry again
    // just before and after staging it. Blocks for as long as copies and
    // fingerprints take: call it off the main thread.
    //
    // A stop request is seen before each entry that would change, and throws
    // CancellationError; entries restored before it stay restored. A failure
    // leaves earlier entries restored and the failing one as it was (see
    // DotfilesError restore for the exceptions), and removes its staging item
    // and every backup folder it made that holds nothing, the backup folder
    // itself when no earlier entry put anything there. A failure to move a
    // replaced item into the backups is DotfilesError restore naming the
    // item. File-system errors name items as the user knows them: a staging
    // item as its destination, items in the home folder from "~/".
    // `beforePlacing` lets tests act at the last moment.
    DotfilesRestoreResult restore(std::stop_token stop = {}, const BeforePlacing& beforePlacing = {}) const;

    bool operator==(const DotfilesPreview&) const = default;
};

} // namespace tolva
