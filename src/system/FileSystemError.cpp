/*
 * Words a failed file-system call like the platform's file errors, choosing the sentence first by
 * errno and then by the operation, with a per-operation fallback for any errno not matched. Items
 * are named by their last path component unless shownAs() has put the caller's own rendering of
 * the paths in place, which description() then prints unchanged.
 */
#include "system/FileSystemError.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>

namespace tolva {
namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("FileSystemError", text);
}

// A path with no last component, such as “/” or one ending in a slash, is named in whole rather
// than as an empty string.
QString lastComponentOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// Used only for EEXIST and ENOTEMPTY, after move and copy have been matched, so there it picks out
// creating a folder and writing.
bool isWriting(FileSystemError::Operation operation)
{
    using Operation = FileSystemError::Operation;
    return operation == Operation::createFolder || operation == Operation::write || operation == Operation::copy
        || operation == Operation::move;
}

} // namespace

FileSystemError::FileSystemError(Operation operation, int code, QString path, QString destination)
    : operation(operation)
    , code(code)
    , path(std::move(path))
    , destination(std::move(destination))
{
}

// Reads errno at once, so it must be called straight after the failing call, before anything else
// can change errno.
FileSystemError FileSystemError::fromErrno(Operation operation, QString path, QString destination)
{
    return FileSystemError(operation, errno, std::move(path), std::move(destination));
}

FileSystemError FileSystemError::shownAs(const std::function<QString(const QString& path)>& shown) const
{
    // An empty destination stays empty, so description() still falls back to the path as the
    // target.
    FileSystemError error(operation, code, shown(path), destination.isEmpty() ? QString() : shown(destination));
    error.namesWholePaths = true;
    return error;
}

QString FileSystemError::description() const
{
    const auto nameOf = [this](const QString& item) { return namesWholePaths ? item : lastComponentOf(item); };
    // The name of the item's parent folder: “/Users/a/Docs/f.txt” gives “Docs”, or “/Users/a/Docs”
    // once whole paths are named.
    const auto folderNameOf = [&nameOf](const QString& item) { return nameOf(QFileInfo(item).path()); };
    const QString name = nameOf(path);
    // Where a copy or move was going; the item itself for the other calls.
    const QString target = destination.isEmpty() ? path : destination;

    switch (code) {
    case ENOENT:
        return tr("The file “%1” doesn’t exist.").arg(name);
    case EACCES:
    case EPERM:
        switch (operation) {
        case Operation::read:
        case Operation::list:
            return tr("The file “%1” couldn’t be opened because you don’t have permission to view it.").arg(name);
        case Operation::remove:
            return tr("“%1” couldn’t be removed because you don’t have permission to access it.").arg(name);
        case Operation::move:
            return tr("“%1” couldn’t be moved because you don’t have permission to access “%2”.")
                .arg(name, folderNameOf(target));
        case Operation::copy:
            return tr("“%1” couldn’t be copied because you don’t have permission to access “%2”.")
                .arg(name, folderNameOf(target));
        case Operation::createFolder:
        case Operation::write:
            return tr("You don’t have permission to save the file “%1” in the folder “%2”.")
                .arg(name, folderNameOf(path));
        }
        break;
    case EEXIST:
    case ENOTEMPTY:
        if (operation == Operation::move)
            return tr("“%1” couldn’t be moved to “%2” because an item with the same name already exists.")
                .arg(name, folderNameOf(target));
        if (operation == Operation::copy)
            return tr("“%1” couldn’t be copied to “%2” because an item with the same name already exists.")
                .arg(name, folderNameOf(target));
        if (isWriting(operation))
            return tr("The file “%1” couldn’t be saved in the folder “%2” because a file with the same name "
                      "already exists.")
                .arg(name, folderNameOf(path));
        // EEXIST or ENOTEMPTY while reading, listing or removing gets the fallback sentence below.
        break;
    case ENOSPC:
    case EDQUOT:
        // Space and read-only failures name the copy or move target, since that is where the
        // writing happened.
        return tr("The file “%1” couldn’t be saved because there isn’t enough space.").arg(nameOf(target));
    case EROFS:
        return tr("The file “%1” couldn’t be saved because the volume is read only.").arg(nameOf(target));
    default:
        break;
    }

    switch (operation) {
    case Operation::read:
    case Operation::list:
        return tr("The file “%1” couldn’t be opened.").arg(name);
    case Operation::remove:
        return tr("“%1” couldn’t be removed.").arg(name);
    case Operation::move:
        return tr("“%1” couldn’t be moved to “%2”.").arg(name, folderNameOf(target));
    case Operation::copy:
        return tr("“%1” couldn’t be copied to “%2”.").arg(name, folderNameOf(target));
    case Operation::createFolder:
    case Operation::write:
        break;
    }
    // Creating a folder and writing share this last sentence, naming the file and its folder.
    return tr("The file “%1” couldn’t be saved in the folder “%2”.").arg(name, folderNameOf(path));
}

} // namespace tolva
