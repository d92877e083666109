#include "ui/window/BrewfileImport.h"

#include "model/Brewfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolva::brewfileImport {
namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("tolva::brewfileImport", text);
}

// Closes a descriptor when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The file's text, or why it can't be had. A pipe or a device is never
// opened for reading (it could block the window for good), and no more than
// maximumSize bytes are ever read.
std::optional<QString> readText(const QString& path, QString& failure)
{
    const QByteArray name = QFile::encodeName(path);
    // Without waiting: opening a pipe for reading would wait for a writer.
    Descriptor file{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        failure = qt_error_string(errno);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
        failure = qt_error_string(errno);
        return std::nullopt;
    }
    if (S_ISDIR(status.st_mode)) {
        failure = tr("It's a folder, not a file.");
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        failure = tr("It isn't a regular file.");
        return std::nullopt;
    }
    const QString tooLarge = tr("It's larger than 4 MB, too large for a Brewfile.");
    if (status.st_size > maximumSize) {
        failure = tooLarge;
        return std::nullopt;
    }

    // The file may grow while it is read: one byte more than allowed tells.
    QByteArray bytes(static_cast<qsizetype>(maximumSize) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failure = qt_error_string(errno);
            return std::nullopt;
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maximumSize) {
        failure = tooLarge;
        return std::nullopt;
    }
    bytes.truncate(filled);

    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        failure = tr("It isn't UTF-8 text.");
        return std::nullopt;
    }
    return text;
}

} // namespace

QString nameWithoutExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A leading dot names a hidden file, not an extension; a trailing one
    // starts none.
    if (dot <= 0 || dot == fileName.size() - 1)
        return fileName;
    return fileName.left(dot);
}

bool importFile(AppModel& model, const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    QString failure;
    const std::optional<QString> text = readText(path, failure);
    if (!text) {
        model.setAlertMessage(tr("Couldn't read %1: %2").arg(fileName, failure));
        return false;
    }
    const Brewfile::Import import = Brewfile::parse(*text);
    for (const Item& item : import.items) {
        if (!model.selectedSet().contains(item))
            model.toggleSelection(item);
    }
    model.setLastImportName(nameWithoutExtension(fileName));
    model.setLastImport(import);
    return true;
}

} // namespace tolva::brewfileImport
