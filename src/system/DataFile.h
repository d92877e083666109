#pragma once

#include "platform/CloudDownloads.h"
#include "system/FileReadError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reading and writing one whole document on disk: the bytes under
// `JSONFile`, and under any other document read or written whole.
namespace tolva::dataFile {

// The name under which iCloud Drive keeps a file whose contents are not on
// this computer yet: ".<name>.icloud" beside it.
QString placeholderPath(const QString& file);

// The whole file, or none when nothing exists at its path. While an iCloud
// Drive placeholder stands beside it, asks `downloads` for the file and
// throws `FileReadError::stillDownloading`. Any other failure (a folder in
// the file's place, a link loop, no permission, something other than a
// regular file) throws a `FileReadError`: only a missing file reads as
// none, so no unreadable file is ever taken for an empty one. A file larger
// than `maximumSize`, when one is given, throws `notARegularFile`'s error.
std::optional<QByteArray> read(const QString& file, platform::CloudDownloads& downloads,
                               std::optional<qint64> maximumSize = std::nullopt);

// The whole regular file at `file` when it holds at most `maximumSize`
// bytes; none when something else stands there (a folder, a pipe, a device)
// or the file is larger. Throws a `FileReadError` when it can't be opened or
// read, a missing file included. Never waits on a pipe.
std::optional<QByteArray> readRegularFile(const QString& file, qint64 maximumSize);
// Why `readRegularFile` gave none for `file`, in a sentence of its own: a
// folder, something other than a regular file, or a file that is too large.
FileReadError notARegularFile(const QString& file, qint64 maximumSize);
// The same two for a path given as the file system's bytes, which need not
// be valid text (a command-line argument); `file` names it in errors.
std::optional<QByteArray> readRegularFile(const QByteArray& path, const QString& file, qint64 maximumSize);
FileReadError notARegularFile(const QByteArray& path, const QString& file, qint64 maximumSize);

// Replaces the file with `bytes` atomically, after creating its folder and
// every missing parent. Throws `FileWriteError`; the old file is then unchanged.
void write(const QString& file, const QByteArray& bytes);
// The same in a folder that must exist already (a place the user chose).
void replace(const QString& file, const QByteArray& bytes);

// Moves whatever stands at `file` (a file, a folder or a link, never what a
// link points to) to `aside`, in place of anything there before. Nothing to
// do when `file` does not exist. Throws `FileSystemError`.
void moveAside(const QString& file, const QString& aside);

} // namespace tolva::dataFile
