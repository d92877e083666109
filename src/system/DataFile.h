#pragma once

#include "platform/CloudDownloads.h"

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
// none, so no unreadable file is ever taken for an empty one.
std::optional<QByteArray> read(const QString& file, platform::CloudDownloads& downloads);

// The whole regular file at `file` (links followed), or none when nothing
// exists at its path. Anything else in its place (a folder, a device, a
// pipe, which is never waited on) and a file of more than `maxBytes` throw
// a `FileReadError`, as does any failure to read.
std::optional<QByteArray> readRegularFile(const QString& file, qint64 maxBytes = -1);

// Replaces the file with `bytes` atomically, after creating its folder and
// every missing parent. Throws `FileWriteError`; the old file is then unchanged.
void write(const QString& file, const QByteArray& bytes);

// Moves whatever stands at `file` (a file, a folder or a link, never what a
// link points to) to `aside`, in place of anything there before. Nothing to
// do when `file` does not exist. Throws `FileSystemError`.
void moveAside(const QString& file, const QString& aside);

} // namespace tolva::dataFile
