/*
 * Words a failed save like the platform's file errors: caseFor() maps QFile's error to a case, and
 * description() names the file and the last component of its folder.
 */
#include "system/FileWriteError.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tolva {

FileWriteError::FileWriteError(Case kind, QString path, QString detail)
    : kind(kind)
    , path(std::move(path))
    , detail(std::move(detail))
{
}

// A failed open counts as refused permission, ResourceError as lack of space, and anything else as
// unknown.
FileWriteError::Case FileWriteError::caseFor(QFileDevice::FileError error)
{
    switch (error) {
    case QFileDevice::PermissionsError:
    case QFileDevice::OpenError:
        return Case::noPermission;
    case QFileDevice::ResourceError:
        return Case::outOfSpace;
    default:
        return Case::unknown;
    }
}

QString FileWriteError::description() const
{
    const QFileInfo info(path);
    const QString file = info.fileName();
    // The folder is named by its own last component: “/Users/a/Docs/f.txt” gives “Docs”.
    const QString folder = QFileInfo(info.path()).fileName();
    switch (kind) {
    case Case::noPermission:
        return QCoreApplication::translate("FileWriteError",
                                           "You don’t have permission to save the file “%1” in the folder “%2”.")
            .arg(file, folder);
    case Case::outOfSpace:
        return QCoreApplication::translate("FileWriteError",
                                           "The file “%1” couldn’t be saved because there isn’t enough space.")
            .arg(file);
    case Case::unknown:
        break;
    }
    return QCoreApplication::translate("FileWriteError", "The file “%1” couldn’t be saved in the folder “%2”.")
        .arg(file, folder);
}

} // namespace tolva
