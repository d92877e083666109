/*
 * Builds file-read errors and words them like the platform's own: an errno picks the case, and
 * description() uses the error's own sentence when it has one, else a case sentence naming only
 * the file's last component.
 */
#include "system/FileReadError.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>

namespace tolva {

FileReadError::FileReadError(Case kind, QString path, QString detail)
    : kind(kind)
    , path(std::move(path))
    , detail(std::move(detail))
{
}

// ENOENT is a missing file, EACCES and EPERM both a refused one; every other errno, EISDIR say,
// falls to unknown.
FileReadError::Case FileReadError::caseFor(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        return Case::noSuchFile;
    case EACCES:
    case EPERM:
        return Case::noPermission;
    default:
        return Case::unknown;
    }
}

FileReadError FileReadError::stillDownloading(const QString& path)
{
    // Keeps the path and the unknown case, so equality still tells one file from another; only the
    // wording is its own.
    FileReadError error(Case::unknown, path);
    error.message = QCoreApplication::translate("FileReadError", "%1 is still downloading from iCloud Drive")
                        .arg(QFileInfo(path).fileName());
    return error;
}

FileReadError FileReadError::iCloudDriveOff()
{
    return withMessage(Case::noSuchFile,
                       QCoreApplication::translate(
                           "FileReadError",
                           "iCloud Drive is off. Turn it on in System Settings > Apple Account > iCloud."));
}

FileReadError FileReadError::withMessage(Case kind, QString message)
{
    // No path: the message is the whole description, so nothing else is shown.
    FileReadError error(kind, {});
    error.message = std::move(message);
    return error;
}

QString FileReadError::description() const
{
    if (message)
        return *message;
    const QString file = QFileInfo(path).fileName();
    switch (kind) {
    case Case::noSuchFile:
        return QCoreApplication::translate("FileReadError",
                                           "The file “%1” couldn’t be opened because there is no such file.")
            .arg(file);
    case Case::noPermission:
        return QCoreApplication::translate(
                   "FileReadError",
                   "The file “%1” couldn’t be opened because you don’t have permission to view it.")
            .arg(file);
    case Case::unknown:
        break;
    }
    return QCoreApplication::translate("FileReadError", "The file “%1” couldn’t be opened.").arg(file);
}

} // namespace tolva
