#include "system/DataFile.h"

#include "system/FileReadError.h"
#include "system/FileSystemError.h"
#include "system/FileWriteError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace tolva::dataFile {

namespace {

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd;
    explicit Descriptor(int fd)
        : fd(fd)
    {
    }
    Descriptor(Descriptor&& other) noexcept
        : fd(std::exchange(other.fd, -1))
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

[[noreturn]] void failRead(const QString& file, int errorNumber)
{
    throw FileReadError(FileReadError::caseFor(errorNumber), file, QString::fromLocal8Bit(std::strerror(errorNumber)));
}

// Opens for reading without blocking, so that a pipe in the file's place
// can't hold the caller; the callers refuse anything but a regular file.
// None for a missing file when `missingIsNone`; any other failure throws.
std::optional<Descriptor> openToRead(const QByteArray& path, const QString& file, bool missingIsNone)
{
    Descriptor descriptor(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (descriptor.fd < 0) {
        if (errno == ENOENT && missingIsNone)
            return std::nullopt;
        failRead(file, errno);
    }
    return descriptor;
}

struct stat statusOf(const Descriptor& descriptor, const QString& file)
{
    struct stat status {};
    if (::fstat(descriptor.fd, &status) != 0)
        failRead(file, errno);
    return status;
}

// Everything to the end; none once more than `limit` bytes have come (a
// file that grew after it was measured).
std::optional<QByteArray> readAll(const Descriptor& descriptor, const QString& file, qint64 expectedSize,
                                  std::optional<qint64> limit)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(expectedSize));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor.fd, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failRead(file, errno);
        }
        bytes.append(buffer, count);
        if (limit && bytes.size() > *limit)
            return std::nullopt;
    }
    return bytes;
}

} // namespace

QString placeholderPath(const QString& file)
{
    const QFileInfo info(file);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".icloud");
}

std::optional<QByteArray> read(const QString& file, platform::CloudDownloads& downloads,
                               std::optional<qint64> maximumSize)
{
    if (QFileInfo::exists(placeholderPath(file))) {
        downloads.startDownloading(file);
        throw FileReadError::stillDownloading(file);
    }

    const std::optional<Descriptor> descriptor = openToRead(QFile::encodeName(file), file, true);
    if (!descriptor)
        return std::nullopt;
    const struct stat status = statusOf(*descriptor, file);
    if (!S_ISREG(status.st_mode))
        throw FileReadError(FileReadError::Case::unknown, file, QStringLiteral("not a regular file"));
    if (maximumSize && status.st_size > *maximumSize)
        throw notARegularFile(file, *maximumSize);
    std::optional<QByteArray> bytes = readAll(*descriptor, file, status.st_size, maximumSize);
    if (!bytes)
        throw notARegularFile(file, *maximumSize);
    return bytes;
}

std::optional<QByteArray> readRegularFile(const QString& file, qint64 maximumSize)
{
    return readRegularFile(QFile::encodeName(file), file, maximumSize);
}

std::optional<QByteArray> readRegularFile(const QByteArray& path, const QString& file, qint64 maximumSize)
{
    const std::optional<Descriptor> descriptor = openToRead(path, file, false);
    const struct stat status = statusOf(*descriptor, file);
    if (!S_ISREG(status.st_mode) || status.st_size > maximumSize)
        return std::nullopt;
    return readAll(*descriptor, file, status.st_size, maximumSize);
}

FileReadError notARegularFile(const QString& file, qint64 maximumSize)
{
    return notARegularFile(QFile::encodeName(file), file, maximumSize);
}

FileReadError notARegularFile(const QByteArray& path, const QString& file, qint64 maximumSize)
{
    const QString name = QFileInfo(file).fileName();
    struct stat status {};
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
    if (!QDir().mkpath(folder))
        throw FileWriteError(FileWriteError::Case::noPermission, folder);
    replace(file, bytes);
}

void replace(const QString& file, const QByteArray& bytes)
{
    QSaveFile save(file);
    if (!save.open(QIODevice::WriteOnly))
        throw FileWriteError(FileWriteError::caseFor(save.error()), file, save.errorString());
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
    const std::filesystem::file_status status = std::filesystem::symlink_status(from, error);
    if (error)
        throw FileSystemError(FileSystemError::Operation::read, error.value(), file);
    if (!std::filesystem::exists(status))
        return;
    // remove_all removes a link itself, never what it points to.
    std::filesystem::remove_all(to, error);
    if (error)
        throw FileSystemError(FileSystemError::Operation::remove, error.value(), aside);
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw FileSystemError::fromErrno(FileSystemError::Operation::move, file, aside);
}

} // namespace tolva::dataFile
