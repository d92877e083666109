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

namespace tolva::dataFile {

namespace {

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd;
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

// A failure worded by its own sentence.
FileReadError failure(const QString& file, QString message)
{
    FileReadError error(FileReadError::Case::unknown, file);
    error.message = std::move(message);
    return error;
}

FileReadError tooLarge(const QString& file, qint64 maxBytes)
{
    return failure(file, QCoreApplication::translate("FileReadError", "The file “%1” is larger than %2.")
                             .arg(QFileInfo(file).fileName(), QLocale().formattedDataSize(maxBytes, 0)));
}

} // namespace

QString placeholderPath(const QString& file)
{
    const QFileInfo info(file);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".icloud");
}

std::optional<QByteArray> read(const QString& file, platform::CloudDownloads& downloads)
{
    if (QFileInfo::exists(placeholderPath(file))) {
        downloads.startDownloading(file);
        throw FileReadError::stillDownloading(file);
    }

    return readRegularFile(file);
}

std::optional<QByteArray> readRegularFile(const QString& file, qint64 maxBytes)
{
    const QByteArray path = QFile::encodeName(file);
    // Non-blocking, so that a pipe in the file's place can't hold the caller;
    // it is refused below as not a regular file.
    const Descriptor descriptor{::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (descriptor.fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        failRead(file, errno);
    }
    struct stat status {};
    if (::fstat(descriptor.fd, &status) != 0)
        failRead(file, errno);
    if (!S_ISREG(status.st_mode)) {
        const QString name = QFileInfo(file).fileName();
        throw failure(file, S_ISDIR(status.st_mode)
                                ? QCoreApplication::translate("FileReadError", "“%1” is a folder, not a file.").arg(name)
                                : QCoreApplication::translate("FileReadError", "“%1” isn’t a regular file.").arg(name));
    }
    if (maxBytes >= 0 && status.st_size > maxBytes)
        throw tooLarge(file, maxBytes);

    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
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
        // It may have grown since it was measured.
        if (maxBytes >= 0 && bytes.size() > maxBytes)
            throw tooLarge(file, maxBytes);
    }
    return bytes;
}

void write(const QString& file, const QByteArray& bytes)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileWriteError(FileWriteError::Case::noPermission, folder);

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
