#pragma once

#include "model/Error.h"

#include <QFileDevice>
#include <QString>

namespace tolva {

// A file, or the folder that holds it, could not be written. Worded
// like the platform's file errors.
class FileWriteError : public Error {
public:
    enum class Case { noPermission, outOfSpace, unknown };

    FileWriteError(Case kind, QString path, QString detail = {});

    // The case for a failure reported by QFile or QSaveFile.
    static Case caseFor(QFileDevice::FileError error);

    Case kind;
    QString path;   // the file or folder that could not be written
    QString detail; // the file system's own text, for diagnostics only

    QString description() const override;
    bool operator==(const FileWriteError& other) const { return kind == other.kind && path == other.path; }
};

} // namespace tolva
