#include "engine/DotfilesPreview.h"

#include "engine/DotfileFiles.h"
#include "model/DotfilesError.h"
#include "system/CancellationError.h"
#include "system/FileSystemError.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>

#include <algorithm>

#include <cerrno>
#include <unistd.h>

namespace tolva {
namespace {

using Links = DotfileFiles::Links;
using Action = DotfilesPreview::Change::Action;

QString tr(const char* text)
{
    return QCoreApplication::translate("DotfilesPreview", text);
}

QString stagingName()
{
    return QStringLiteral(".tolva-stage-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// A sentence that goes on after it: the error texts end with a full stop.
QString clause(QString text)
{
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// Removes the folders made for an entry's backup that hold nothing, from
// `folder` up to the backup folder itself: a failed entry leaves no empty
// backup behind, while what earlier entries backed up keeps its folders.
void removeEmptyBackupFolders(const DotfilesPreview& preview, const QString& folder)
{
    const QString prefix = preview.backupDirectory + u'/';
    for (QString current = folder; current == preview.backupDirectory || current.startsWith(prefix);
         current = DotfileFiles::parentPath(current)) {
        const bool removed = ::rmdir(QFile::encodeName(current).constData()) == 0 || errno == ENOENT;
        if (!removed || current == preview.backupDirectory)
            return;
    }
}

// What a failure says of the entries before it: that they stay restored
// when there were any, and where the backups are while the backup folder
// holds anything.
QString earlierEntriesNote(const DotfilesPreview& preview, int restored)
{
    QString note;
    if (restored > 0)
        note = tr(". Earlier completed files remain restored");
    if (!DotfileFiles::itemAttributes(preview.backupDirectory))
        return note + tr(".");
    return note + tr(". Backups are at ") + preview.backupDirectory + tr(".");
}

// Names the items of a file-system error as the user knows them: an entry's
// staging item as its destination, items in the home folder as "~/" and
// their path below it, items in the repository copy by their source path,
// backups by their whole path, as the messages give the backup folder.
FileSystemError shownForEntry(const FileSystemError& error, const DotfilesPreview& preview,
                              const DotfilesPreview::Change& change, const QString& staging)
{
    return error.shownAs([&](const QString& path) {
        QString shown = path;
        if (!staging.isEmpty() && (shown == staging || shown.startsWith(staging + u'/')))
            shown = change.destination + shown.mid(staging.size());
        // The data folder may lie in the home folder: its items go first.
        if (shown == preview.backupDirectory || shown.startsWith(preview.backupDirectory + u'/'))
            return shown;
        if (shown.startsWith(preview.repositoryDirectory + u'/'))
            return shown.mid(preview.repositoryDirectory.size() + 1);
        if (shown.startsWith(preview.home + u'/'))
            return tr("~/") + shown.mid(preview.home.size() + 1);
        return shown;
    });
}

// The text of an error met while restoring an entry, with its items named
// as the user knows them.
QString entryMessage(const std::exception& error, const DotfilesPreview& preview, const DotfilesPreview::Change& change,
                     const QString& staging)
{
    if (const auto* fileError = dynamic_cast<const FileSystemError*>(&error))
        return userMessage(shownForEntry(*fileError, preview, change, staging));
    return userMessage(error);
}

// Moves what is at the destination into the backup folder. A refused rename
// would name the backup folder as the place without permission, but this
// restore made that folder: the refusal is about the item (an immutable
// file, a folder it can't be taken out of), and the message says so.
void backUp(const DotfilesPreview& preview, const DotfilesPreview::Change& change, const QString& backupItem,
            const QString& staging, int restored)
{
    try {
        DotfileFiles::moveExclusively(change.destination, backupItem);
        return;
    } catch (const std::exception& moving) {
        const auto* fileError = dynamic_cast<const FileSystemError*>(&moving);
        const bool refused = fileError && fileError->operation == FileSystemError::Operation::move
            && (fileError->code == EPERM || fileError->code == EACCES)
            && ::access(QFile::encodeName(DotfileFiles::parentPath(backupItem)).constData(), W_OK | X_OK) == 0;
        const QString reason = refused ? tr("you don’t have permission to move it")
                                       : clause(entryMessage(moving, preview, change, staging));
        QString partly;
        if (DotfileFiles::itemAttributes(backupItem))
            partly = tr(". Part of it was removed; a whole copy is at ") + backupItem;
        else
            removeEmptyBackupFolders(preview, DotfileFiles::parentPath(backupItem));
        throw DotfilesError::restore(tr("Couldn't back up ~/") + change.file.destination.value() + tr(": ") + reason
                                     + partly + earlierEntriesNote(preview, restored));
    }
}

// Puts the staged item at the destination; for a replaced entry the original
// goes back when that fails. Neither move replaces anything that appeared at
// the destination in the meantime.
void place(const DotfilesPreview& preview, const DotfilesPreview::Change& change, const QString& staging,
           const std::optional<QString>& backupItem, int restored)
{
    const QString destination = tr("~/") + change.file.destination.value();
    try {
        DotfileFiles::moveExclusively(staging, change.destination);
        return;
    } catch (const std::exception& placing) {
        if (backupItem) {
            try {
                DotfileFiles::moveExclusively(*backupItem, change.destination);
            } catch (const std::exception& movingBack) {
                throw DotfilesError::restore(tr("Couldn't restore ") + destination + tr(": ")
                                             + clause(entryMessage(placing, preview, change, staging))
                                             + tr(". Its original is at ") + *backupItem
                                             + tr(". Moving it back also failed: ")
                                             + entryMessage(movingBack, preview, change, staging));
            }
            removeEmptyBackupFolders(preview, DotfileFiles::parentPath(*backupItem));
        }
        throw DotfilesError::restore(tr("Couldn't restore ") + destination + tr(": ")
                                     + clause(entryMessage(placing, preview, change, staging))
                                     + earlierEntriesNote(preview, restored));
    }
}

} // namespace

int DotfilesPreview::pendingCount() const
{
    return int(std::count_if(changes.cbegin(), changes.cend(),
                             [](const Change& change) { return change.action != Action::unchanged; }));
}

void DotfilesPreview::verify(const Change& change) const
{
    DotfileFiles::checkContainment(change.source, repositoryDirectory);
    DotfileFiles::checkContainment(change.destination, home);
    if (DotfileFiles::fingerprint(change.source, Links::refused) != change.sourceFingerprint)
        throw DotfilesError::changed(change.file.source.value());
    if (DotfileFiles::fingerprint(change.destination, Links::allowed) != change.destinationFingerprint)
        throw DotfilesError::changed(tr("~/") + change.file.destination.value());
}

DotfilesRestoreResult DotfilesPreview::restore(std::stop_token stop, const BeforePlacing& beforePlacing) const
{
    for (const Change& change : changes) {
        try {
            verify(change);
        } catch (const FileSystemError& error) {
            throw shownForEntry(error, *this, change, {});
        }
    }

    DotfilesRestoreResult result;
    for (const Change& change : changes) {
        if (change.action == Action::unchanged)
            continue;
        if (stop.stop_requested())
            throw CancellationError();
        const QString folder = DotfileFiles::parentPath(change.destination);
        const QString staging = folder + u'/' + stagingName();
        std::optional<QString> backupItem;
        try {
            verify(change);
            DotfileFiles::createFolders(folder);
            if (change.file.mode == Dotfile::Mode::copy) {
                DotfileFiles::copyItem(change.source, staging);
                if (DotfileFiles::fingerprint(staging, Links::refused) != change.sourceFingerprint)
                    throw DotfilesError::changed(change.file.source.value());
            } else {
                DotfileFiles::createLink(staging, change.source);
            }
            verify(change);

            if (change.action == Action::replace) {
                backupItem = backupDirectory + u'/' + change.file.destination.value();
                DotfileFiles::createFolders(DotfileFiles::parentPath(*backupItem));
                backUp(*this, change, *backupItem, staging, result.restored);
                result.backupDirectory = backupDirectory;
            }
            if (beforePlacing)
                beforePlacing(change);
            place(*this, change, staging, backupItem, result.restored);
            ++result.restored;
        } catch (const FileSystemError& error) {
            DotfileFiles::removeItemQuietly(staging);
            if (backupItem)
                removeEmptyBackupFolders(*this, DotfileFiles::parentPath(*backupItem));
            throw shownForEntry(error, *this, change, staging);
        } catch (...) {
            DotfileFiles::removeItemQuietly(staging);
            if (backupItem)
                removeEmptyBackupFolders(*this, DotfileFiles::parentPath(*backupItem));
            throw;
        }
    }
    result.unchanged = int(changes.size()) - result.restored;
    return result;
}

} // namespace tolva
