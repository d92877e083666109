/*
 * Reads and writes whole files. BoundedRead does the reading, and its outcome is mapped either to
 * bytes, to none, or to a FileReadError whose sentence notARegularFile builds. Writing goes
 * through QSaveFile, so the target is replaced only on commit. moveAside works on std::filesystem
 * without following links.
 */
#include "system/DataFile.h"

#include "platform/BoundedRead.h"
#include "system/FileReadError.h"
#include "system/FileSystemError.h"
#include "system/FileWriteError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sys/stat.h>

#include <utility>

namespace tolva::dataFile {

namespace {

using platform::BoundedRead;
using Outcome = BoundedRead::Outcome;

// The case comes from the errno value, and the detail is the C library's text for it.
[[noreturn]] void failRead(const QString& file, int errorNumber)
{
    throw FileReadError(FileReadError::caseFor(errorNumber), file, QString::fromLocal8Bit(std::strerror(errorNumber)));
}

} // namespace

QString placeholderPath(const QString& file)
{
    const QFileInfo info(file);
    // Example: "/a/b/notes.json" gives "/a/b/.notes.json.icloud".
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".icloud");
}

std::optional<QByteArray> read(const QString& file, platform::CloudDownloads& downloads,
                               std::optional<qint64> maximumSize)
{
    // The placeholder takes precedence: the read throws even when a file also stands at the path.
    if (QFileInfo::exists(placeholderPath(file))) {
        downloads.startDownloading(file);
        throw FileReadError::stillDownloading(file);
    }

    // Without a maximum, the limit is the largest qint64.
    BoundedRead reading =
        BoundedRead::whole(QFile::encodeName(file), maximumSize.value_or(std::numeric_limits<qint64>::max()));
    switch (reading.outcome) {
    case Outcome::read:
        return std::move(reading.bytes);
    case Outcome::missing:
        return std::nullopt;
    case Outcome::folder:
    case Outcome::notAFile:
        throw FileReadError(FileReadError::Case::unknown, file, QStringLiteral("not a regular file"));
    case Outcome::tooLarge:
        // Without a maximum only what no memory can hold.
        throw notARegularFile(file, maximumSize.value_or(std::numeric_limits<qint64>::max()));
    // A failed read leaves the switch so that failRead, which never returns, throws with the
    // read's errno.
    case Outcome::failed:
        break;
    }
    failRead(file, reading.errorNumber);
}

std::optional<QByteArray> readRegularFile(const QString& file, qint64 maximumSize)
{
    return readRegularFile(QFile::encodeName(file), file, maximumSize);
}

std::optional<QByteArray> readRegularFile(const QByteArray& path, const QString& file, qint64 maximumSize)
{
    BoundedRead reading = BoundedRead::whole(path, maximumSize);
    // Unlike read, a missing file here throws rather than giving none.
    switch (reading.outcome) {
    case Outcome::read:
        return std::move(reading.bytes);
    case Outcome::folder:
    case Outcome::notAFile:
    case Outcome::tooLarge:
        return std::nullopt;
    case Outcome::missing:
    case Outcome::failed:
        break;
    }
    failRead(file, reading.errorNumber);
}

FileReadError notARegularFile(const QString& file, qint64 maximumSize)
{
    return notARegularFile(QFile::encodeName(file), file, maximumSize);
}

FileReadError notARegularFile(const QByteArray& path, const QString& file, qint64 maximumSize)
{
    const QString name = QFileInfo(file).fileName();
    struct stat status {};
    // stat follows links; when it fails, the sentence falls through to the too-large one, and the
    // maximum is formatted for the current locale with no decimals.
    const bool found = ::stat(path.constData(), &status) == 0;
    QString sentence;
    if (found && S_ISDIR(status.st_mode))
        sentence = QCoreApplication::translate("FileReadError", "“%1” is a folder, not a file.").arg(name);
    else if (found && !S_ISREG(status.st_mode))
        sentence = QCoreApplication::translate("FileReadError", "“%1” isn’t a regular file.").arg(name);
    else
        sentence = QCoreApplication::translate("FileReadError", "The file “%1” is larger than %2.")
                       .arg(name, QLocale().formattedDataSize(maximumSize, 0));
    FileReadError error(FileReadError::Case::unknown, file);
    error.message = sentence;
    return error;
}

void write(const QString& file, const QByteArray& bytes)
{
    const QString folder = QFileInfo(file).absolutePath();
    // mkpath also succeeds when the folder already exists; any failure is reported as
    // noPermission, whatever its cause.
    if (!QDir().mkpath(folder))
        throw FileWriteError(FileWriteError::Case::noPermission, folder);
    replace(file, bytes);
}

void replace(const QString& file, const QByteArray& bytes)
{
    QSaveFile save(file);
    if (!save.open(QIODevice::WriteOnly))
        throw FileWriteError(FileWriteError::caseFor(save.error()), file, save.errorString());
    // After a short write, the kind and detail are read first; cancelWriting then keeps the target
    // from being replaced.
    if (save.write(bytes) != bytes.size()) {
        const auto kind = FileWriteError::caseFor(save.error());
        const QString detail = save.errorString();
        save.cancelWriting();
        throw FileWriteError(kind, file, detail);
    }
    if (!save.commit())
        throw FileWriteError(FileWriteError::caseFor(save.error()), file, save.errorString());
}

void moveAside(const QString& file, const QString& aside)
{
    const std::filesystem::path from(QFile::encodeName(file).toStdString());
    const std::filesystem::path to(QFile::encodeName(aside).toStdString());
    std::error_code error;
    // symlink_status does not follow a link, and a missing path is not an error here, only a
    // failure to look.
    const std::filesystem::file_status status = std::filesystem::symlink_status(from, error);
    if (error)
        throw FileSystemError(FileSystemError::Operation::read, error.value(), file);
    if (!std::filesystem::exists(status))
        return;
    // remove_all removes a link itself, never what it points to.
    std::filesystem::remove_all(to, error);
    if (error)
        throw FileSystemError(FileSystemError::Operation::remove, error.value(), aside);
    // If this rename fails after the old aside was removed, that aside is gone and the file stays
    // where it was.
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw FileSystemError::fromErrno(FileSystemError::Operation::move, file, aside);
}

} // namespace tolva::dataFile
