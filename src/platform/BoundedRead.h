#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tolva::platform {

// What a file holds, read without ever setting aside more memory than has
// come: room starts at a regular file's size and one byte more (the byte
// that tells a file that grew since it was measured) and grows only with
// what arrives. A limit far beyond any file costs nothing; a file whose size
// passes the limit is refused unread, and a read stops one byte past it.
// Opening never waits on a pipe.
struct BoundedRead {
    enum class Outcome {
        read,     // `bytes` holds everything
        missing,  // nothing at the path, or a link to nothing
        folder,   // a folder
        notAFile, // a pipe, device or socket where only a regular file is taken
        tooLarge, // more than the limit
        failed,   // opening or reading failed: `errorNumber` says why
    };
    // What may stand at the path besides a regular file.
    enum class Sources {
        regularFiles,
        // Pipes and devices too, read until they end or pass the limit. A
        // pipe nobody writes to reads as empty; one held open waits for its
        // writer.
        anyStream,
    };

    // Every byte of what is at `path` when it is at most `byteLimit`
    // bytes. A regular file larger than that is told from its size; one that
    // grows past it while read, or a stream, is read to one byte past it.
    static BoundedRead whole(const QString& path, qint64 byteLimit, Sources sources = Sources::regularFiles);
    // The same for a path given as the file system's bytes.
    static BoundedRead whole(const QByteArray& encodedPath, qint64 byteLimit,
                             Sources sources = Sources::regularFiles);
    // The first `byteCount` bytes of the regular file at `path`, or all of
    // it when it is shorter: never too large.
    static BoundedRead start(const QString& path, qint64 byteCount);
    // Whether what is at `path` is a regular file that holds exactly
    // `bytes`, told by reading it in small steps beside them: no room is set
    // aside for another copy, and a file of another size isn't read at all.
    static bool holds(const QString& path, QByteArrayView bytes);

    Outcome outcome = Outcome::failed;
    // What was read; empty unless the outcome is `read`.
    QByteArray bytes;
    // The system's error number for `failed` and `missing`.
    int errorNumber = 0;

    bool isRead() const { return outcome == Outcome::read; }
};

} // namespace tolva::platform
