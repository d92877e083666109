#include "system/AskpassMarker.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolva::AskpassMarker {
namespace {

constexpr qsizetype largestIdentity = 64;

// The identity stored in an existing marker; none when there is no marker,
// or something else (a link, another's file) sits in its place.
std::optional<QByteArray> readMarker(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> contents;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid()) {
        char buffer[largestIdentity + 1];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count >= 0 && count <= largestIdentity)
            contents = QByteArray(buffer, count);
    }
    ::close(fd);
    return contents;
}

void writeMarker(const QByteArray& path, const QByteArray& identity)
{
    // Whatever is there goes (a link is removed, never followed); the new
    // file is made afresh, readable by this user only.
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        return;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, identity.constData(), identity.size());
    ::close(fd);
}

} // namespace

QString fileName(qint64 parentPid)
{
    return QStringLiteral("tolva-askpass-%1").arg(parentPid);
}

bool noteRequest(const std::optional<QString>& folder, qint64 parentPid, const QByteArray& parentIdentity)
{
    if (!folder || folder->isEmpty() || parentPid <= 0 || parentIdentity.size() > largestIdentity)
        return false;
    const QByteArray path = QFile::encodeName(*folder + u'/' + fileName(parentPid));
    const std::optional<QByteArray> stored = readMarker(path);
    const bool answeredBefore = stored && *stored == parentIdentity;
    writeMarker(path, parentIdentity);
    return answeredBefore;
}

} // namespace tolva::AskpassMarker
