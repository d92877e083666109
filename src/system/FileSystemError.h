#pragma once

#include "model/Error.h"

#include <QString>

#include <functional>

namespace tolva {

// A file-system call failed: the errno it gave and the item it was about.
// Worded like the platform's file errors, naming items by their last path
// component, or in whole once a caller that knows them better renamed them.
class FileSystemError : public Error {
public:
    enum class Operation {
        read,         // reading an item or its attributes
        list,         // listing a folder
        createFolder, // making a folder
        write,        // writing a new file, link or copy
        copy,         // copying an item to `destination`
        move,         // moving an item to `destination`
        remove,       // removing an item
    };

    FileSystemError(Operation operation, int code, QString path, QString destination = {});
    // The same, with the errno the last call left.
    static FileSystemError fromErrno(Operation operation, QString path, QString destination = {});

    // The same error with its paths as `shown` gives them, named in whole:
    // for a caller that can say where an item is in the user's terms (the
    // path under the home folder of an item, say, not its last component).
    FileSystemError shownAs(const std::function<QString(const QString& path)>& shown) const;

    Operation operation;
    int code;            // the errno value
    QString path;        // the item the call was about
    QString destination; // the target of a copy or move; empty otherwise
    bool namesWholePaths = false;

    QString description() const override;
    bool operator==(const FileSystemError& other) const
    {
        return operation == other.operation && code == other.code && path == other.path
            && destination == other.destination && namesWholePaths == other.namesWholePaths;
    }
};

} // namespace tolva
