#include "platform/BoundedRead.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace tolva::platform {
namespace {

using Outcome = BoundedRead::Outcome;

// The least a full buffer grows by, and the first room for a stream or a
// file whose size says nothing (the kernel's own files say 0).
constexpr qint64 smallestStep = 4096;
// Far beyond any memory; keeps one byte past the limit, and growth, from
// overflowing.
constexpr qint64 largestLimit = std::numeric_limits<qsizetype>::max() / 4;

// Closes the descriptor when it goes out of scope.
class OpenFile {
public:
    explicit OpenFile(const QByteArray& path)
        : m_fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

BoundedRead ended(Outcome outcome, int errorNumber = 0)
{
    BoundedRead result;
    result.outcome = outcome;
    result.errorNumber = errorNumber;
    return result;
}

// Sizes the buffer to exactly `size` bytes: resize alone would round its
// room up to a power of two.
void makeRoom(QByteArray& bytes, qint64 size)
{
    bytes.reserve(qsizetype(size));
    bytes.resize(qsizetype(size));
}

// Reads until the end or until `stopAt` bytes are in. The buffer starts at
// `firstRoom` bytes and grows by half of what it holds once full, so it is
// never much more than what came.
BoundedRead readUpTo(int fd, qint64 firstRoom, qint64 stopAt)
{
    BoundedRead result;
    QByteArray& bytes = result.bytes;
    makeRoom(bytes, std::clamp<qint64>(firstRoom, 1, std::max<qint64>(stopAt, 1)));
    qint64 filled = 0;
    while (filled < stopAt) {
        if (filled == bytes.size())
            makeRoom(bytes, std::min(stopAt, filled + std::max(filled / 2, smallestStep)));
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return ended(Outcome::failed, errno);
        }
        filled += count;
    }
    bytes.truncate(qsizetype(filled));
    result.outcome = Outcome::read;
    return result;
}

enum class Extent { whole, start };

BoundedRead readPath(const QByteArray& path, qint64 byteLimit, BoundedRead::Sources sources, Extent extent)
{
    const qint64 limit = std::clamp<qint64>(byteLimit, 0, largestLimit);
    // Not blocking, so that opening a pipe nobody writes to returns at once.
    const OpenFile file(path);
    if (file.fd() < 0)
        return ended(errno == ENOENT ? Outcome::missing : Outcome::failed, errno);
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0)
        return ended(Outcome::failed, errno);
    if (S_ISDIR(status.st_mode))
        return ended(Outcome::folder);

    const bool regular = S_ISREG(status.st_mode);
    if (!regular && sources == BoundedRead::Sources::regularFiles)
        return ended(Outcome::notAFile);
    if (regular && extent == Extent::whole && status.st_size > limit)
        return ended(Outcome::tooLarge);
    // A stream's reads wait for its writer from here on.
    if (!regular && ::fcntl(file.fd(), F_SETFL, ::fcntl(file.fd(), F_GETFL) & ~O_NONBLOCK) != 0)
        return ended(Outcome::failed, errno);

    const qint64 firstRoom = regular && status.st_size > 0 ? qint64(status.st_size) + 1 : smallestStep;
    const qint64 stopAt = extent == Extent::whole ? limit + 1 : limit;
    BoundedRead result = readUpTo(file.fd(), std::min(firstRoom, stopAt), stopAt);
    if (result.isRead() && result.bytes.size() > limit)
        return ended(Outcome::tooLarge);
    return result;
}

} // namespace

BoundedRead BoundedRead::whole(const QString& path, qint64 byteLimit, Sources sources)
{
    return whole(QFile::encodeName(path), byteLimit, sources);
}

BoundedRead BoundedRead::whole(const QByteArray& encodedPath, qint64 byteLimit, Sources sources)
{
    return readPath(encodedPath, byteLimit, sources, Extent::whole);
}

BoundedRead BoundedRead::start(const QString& path, qint64 byteCount)
{
    return readPath(QFile::encodeName(path), byteCount, Sources::regularFiles, Extent::start);
}

bool BoundedRead::holds(const QString& path, QByteArrayView bytes)
{
    const OpenFile file(QFile::encodeName(path));
    struct stat status {};
    if (file.fd() < 0 || ::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)
        || qint64(status.st_size) != qint64(bytes.size()))
        return false;
    QByteArray chunk(qsizetype(16 * smallestStep), Qt::Uninitialized);
    qsizetype compared = 0;
    while (true) {
        const ssize_t count = ::read(file.fd(), chunk.data(), size_t(chunk.size()));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0)
            return compared == bytes.size();
        if (count > bytes.size() - compared
            || std::memcmp(chunk.constData(), bytes.data() + compared, size_t(count)) != 0)
            return false;
        compared += count;
    }
}

} // namespace tolva::platform
