#pragma once

#include "model/Error.h"

#include <QString>

#include <optional>

namespace tolva {

// A file could not be read. Worded like the platform's file errors; some
// carry a sentence of their own instead (a file still on its way from
// iCloud Drive, iCloud Drive being off).
class FileReadError : public Error {
public:
    enum class Case { noSuchFile, noPermission, unknown };

    FileReadError(Case kind, QString path, QString detail = {});

    // The case for an errno from open, stat or read.
    static Case caseFor(int errorNumber);

    // A file whose contents iCloud Drive has not brought to this computer yet.
    static FileReadError stillDownloading(const QString& path);
    // The iCloud Drive folder does not exist.
    static FileReadError iCloudDriveOff();
    // A failure that reads as the given sentence.
    static FileReadError withMessage(Case kind, QString message);

    Case kind;
    QString path;                   // the file that could not be read
    QString detail;                 // the file system's own text, for diagnostics only
    std::optional<QString> message; // the sentence, when the error brings its own

    QString description() const override;
    bool operator==(const FileReadError& other) const
    {
        return kind == other.kind && path == other.path && message == other.message;
    }
};

} // namespace tolva
