#include "platform/BoundedRead.h"

#include "JoinedThread.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tolva::platform;
using namespace tolva::testing;
using Outcome = BoundedRead::Outcome;
using Sources = BoundedRead::Sources;

namespace {

constexpr qint64 kib = 1024;
constexpr qint64 mib = 1024 * kib;
constexpr qint64 gib = 1024 * mib;
// Far beyond the address space the tests may have: a read that set it
// aside would fail at once.
constexpr qint64 terabyte = 1024 * gib;

const QByteArray dockSetting = "<?xml version=\"1.0\"?><plist><dict><key>autohide</key><true/></dict></plist>\n";

// Lowers the process's address-space limit to what it maps now and
// `headroom` more while it lives, so that a read that sets aside its limit
// rather than what came fails with std::bad_alloc in every run, not only
// under `ulimit -v`. The address sanitizer maps far more than it uses and
// runs without it.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(qint64 headroom)
    {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        if (pages <= 0 || ::getrlimit(RLIMIT_AS, &m_saved) != 0)
            return;
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, rlim_t(pages * ::sysconf(_SC_PAGESIZE) + headroom));
        m_active = ::setrlimit(RLIMIT_AS, &lowered) == 0;
#else
        (void)headroom;
#endif
    }
    ~AddressSpaceLimit()
    {
        if (m_active)
            ::setrlimit(RLIMIT_AS, &m_saved);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit m_saved {};
    bool m_active = false;
};

constexpr qint64 headroom = 512 * mib;

void makePipe(const QString& path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// The byte at `offset` of what `GrowingFile` writes.
char patternByte(qint64 offset)
{
    return char(offset % 251);
}

} // namespace

// Every kind of thing at a path, read whole. The limits far beyond any
// memory prove that a read sets aside what comes, never what it may read.
TEST(BoundedRead, WholeReadsEverythingUpToTheLimitAndNoMore)
{
    TestHome home;
    home.writeFile("empty", "");
    home.writeFile("Dock.plist", dockSetting);
    QDir(home.home()).mkpath("folder");
    QFile::link(home.path("gone"), home.path("dangling"));
    QFile::link(home.path("Dock.plist"), home.path("link"));
    makePipe(home.path("pipe"));
    // Sparse: nothing is written, and nothing may be read.
    QFile sparse(home.writeFile("sparse", "start"));
    ASSERT_TRUE(sparse.resize(5 * gib));
    const qint64 size = dockSetting.size();

    const struct {
        const char* what;
        QString path;
        qint64 byteLimit;
        Sources sources;
        Outcome outcome;
        QByteArray bytes;
    } rows[] = {
        {"an empty file", home.path("empty"), terabyte, Sources::regularFiles, Outcome::read, ""},
        {"an empty file, nothing allowed", home.path("empty"), 0, Sources::regularFiles, Outcome::read, ""},
        {"a small file", home.path("Dock.plist"), terabyte, Sources::regularFiles, Outcome::read, dockSetting},
        {"a file of the limit", home.path("Dock.plist"), size, Sources::regularFiles, Outcome::read, dockSetting},
        {"a file one byte over the limit", home.path("Dock.plist"), size - 1, Sources::regularFiles, Outcome::tooLarge,
         ""},
        {"a link to a file", home.path("link"), terabyte, Sources::regularFiles, Outcome::read, dockSetting},
        {"a sparse file of 5 GiB", home.path("sparse"), 4 * gib, Sources::regularFiles, Outcome::tooLarge, ""},
        {"a sparse file of 5 GiB, as a stream", home.path("sparse"), 4 * gib, Sources::anyStream, Outcome::tooLarge,
         ""},
        {"a folder", home.path("folder"), terabyte, Sources::anyStream, Outcome::folder, ""},
        {"nothing", home.path("missing"), terabyte, Sources::regularFiles, Outcome::missing, ""},
        {"a link to nothing", home.path("dangling"), terabyte, Sources::regularFiles, Outcome::missing, ""},
        {"a path through a file", home.path("Dock.plist/inside"), terabyte, Sources::regularFiles, Outcome::failed,
         ""},
        {"a pipe, where only files are taken", home.path("pipe"), terabyte, Sources::regularFiles,
         Outcome::notAFile, ""},
        {"a pipe nobody writes to, without waiting", home.path("pipe"), terabyte, Sources::anyStream, Outcome::read,
         ""},
        {"a device that never ends, where only files are taken", "/dev/zero", terabyte, Sources::regularFiles,
         Outcome::notAFile, ""},
        {"a device that never ends", "/dev/zero", mib, Sources::anyStream, Outcome::tooLarge, ""},
        {"a device that ends at once", "/dev/null", terabyte, Sources::anyStream, Outcome::read, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const AddressSpaceLimit limit(headroom);
        const BoundedRead read = BoundedRead::whole(row.path, row.byteLimit, row.sources);
        EXPECT_EQ(read.outcome, row.outcome);
        EXPECT_EQ(read.bytes, row.bytes);
        EXPECT_EQ(read.isRead(), row.outcome == Outcome::read);
    }
    EXPECT_EQ(BoundedRead::whole(home.path("dangling"), terabyte).errorNumber, ENOENT);
    EXPECT_EQ(BoundedRead::whole(home.path("Dock.plist/inside"), terabyte).errorNumber, ENOTDIR);
}

// The kernel's own files say they hold nothing, as a file that grew since
// it was measured holds more than its size: the read goes on past the size,
// and stops one byte past the limit.
TEST(BoundedRead, AFileHoldingMoreThanItsSizeIsReadOnToTheLimit)
{
    const QString status = QStringLiteral("/proc/self/status");
    struct stat measured {};
    ASSERT_EQ(::stat(QFile::encodeName(status).constData(), &measured), 0);
    ASSERT_EQ(measured.st_size, 0);

    const AddressSpaceLimit limit(headroom);
    const BoundedRead whole = BoundedRead::whole(status, terabyte);
    ASSERT_TRUE(whole.isRead());
    EXPECT_TRUE(whole.bytes.startsWith("Name:")) << whole.bytes.left(40).toStdString();
    EXPECT_TRUE(whole.bytes.contains("\nVmSize:"));

    EXPECT_EQ(BoundedRead::whole(status, 16).outcome, Outcome::tooLarge);
    const BoundedRead start = BoundedRead::start(status, 5);
    EXPECT_EQ(start.bytes, "Name:");
}

// A file that grows while it is read many times over: each read is what the
// file held at some moment, within the limit, or is refused as too large.
TEST(BoundedRead, AFileGrowingWhileReadIsReadWholeOrRefused)
{
    TestHome home;
    const QString path = home.writeFile("growing", "");
    constexpr qint64 byteLimit = 256 * kib;
    constexpr qint64 finalSize = 2 * byteLimit;

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    std::atomic<bool> done = false;
    JoinedThread writer([&file, &done] {
        // An odd size, so that appends and reads seldom line up.
        constexpr qint64 chunkSize = 509;
        for (qint64 written = 0; written < finalSize; written += chunkSize) {
            QByteArray chunk(qsizetype(std::min(chunkSize, finalSize - written)), Qt::Uninitialized);
            for (qsizetype i = 0; i < chunk.size(); ++i)
                chunk[i] = patternByte(written + i);
            file.write(chunk);
            file.flush();
        }
        done = true;
    });

    // The first read that is neither refused nor a moment of the file.
    auto fault = [](const BoundedRead& read) -> std::optional<QByteArray> {
        if (read.outcome == Outcome::tooLarge)
            return std::nullopt;
        if (read.outcome != Outcome::read || read.bytes.size() > byteLimit)
            return "outcome " + QByteArray::number(int(read.outcome)) + ", "
                + QByteArray::number(read.bytes.size()) + " bytes";
        for (qsizetype i = 0; i < read.bytes.size(); ++i) {
            if (read.bytes[i] != patternByte(i))
                return "byte " + QByteArray::number(i) + " of " + QByteArray::number(read.bytes.size());
        }
        return std::nullopt;
    };
    int reads = 0;
    std::optional<QByteArray> firstFault;
    while ((!done || reads == 0) && !firstFault) {
        firstFault = fault(BoundedRead::whole(path, byteLimit));
        ++reads;
    }
    writer.join();
    EXPECT_FALSE(firstFault) << firstFault.value_or("").toStdString() << " after " << reads << " reads";
    EXPECT_EQ(BoundedRead::whole(path, byteLimit).outcome, Outcome::tooLarge);
    EXPECT_EQ(BoundedRead::whole(path, finalSize).bytes.size(), finalSize);
}

// A pipe is read until its writer closes it, and one whose writer never
// stops is read one byte past the limit and no further.
TEST(BoundedRead, APipeIsReadUntilItEndsOrPassesTheLimit)
{
    TestHome home;
    const QString path = home.path("pipe");
    makePipe(path);

    {
        // Open before the read, so that the read finds a writer, which
        // writes more than the first room a stream gets (the buffer grows
        // while it is read), more than a pipe may hold, and closes.
        const int writing = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writing, 0);
        QByteArray message(200'000, Qt::Uninitialized);
        for (qsizetype i = 0; i < message.size(); ++i)
            message[i] = patternByte(i);
        std::atomic<bool> closed = false;
        // Should the read stop early, or throw, the writer still gets to
        // its end.
        const auto drain = [&path, &closed] {
            const int draining = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            char sink[4096];
            while (!closed) {
                if (::read(draining, sink, sizeof sink) <= 0)
                    std::this_thread::yield();
            }
            ::close(draining);
        };
        JoinedThread closer(
            [writing, &message, &closed] {
                for (qsizetype sent = 0; sent < message.size();) {
                    const ssize_t count = ::write(writing, message.constData() + sent,
                                                  size_t(message.size() - sent));
                    if (count < 0)
                        break;
                    sent += count;
                }
                ::close(writing);
                closed = true;
            },
            drain);
        std::optional<BoundedRead> read;
        {
            const AddressSpaceLimit limit(headroom);
            read = BoundedRead::whole(path, terabyte, Sources::anyStream);
        }
        closer.join();
        EXPECT_EQ(read->outcome, Outcome::read);
        EXPECT_TRUE(read->bytes == message) << read->bytes.size() << " bytes read of " << message.size();
    }

    const int writing = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    ASSERT_GE(writing, 0);
    const qint64 pipeSize = ::fcntl(writing, F_GETPIPE_SZ);
    ASSERT_GT(pipeSize, 0);
    std::atomic<bool> stop = false;
    std::atomic<qint64> written = 0;
    JoinedThread writer(
        [writing, &stop, &written] {
            const QByteArray chunk(4096, 'x');
            while (!stop) {
                const ssize_t count = ::write(writing, chunk.constData(), size_t(chunk.size()));
                if (count > 0)
                    written += count;
                else
                    std::this_thread::yield();
            }
        },
        [&stop] { stop = true; });
    constexpr qint64 byteLimit = 3 * mib;
    const BoundedRead read = BoundedRead::whole(path, byteLimit, Sources::anyStream);
    writer.join();
    ::close(writing);
    EXPECT_EQ(read.outcome, Outcome::tooLarge);
    EXPECT_TRUE(read.bytes.isEmpty());
    // What the read took, and at most a pipe full more.
    EXPECT_GT(written, byteLimit);
    EXPECT_LE(written, byteLimit + 1 + pipeSize);
}

// The first bytes of a file: never more than asked for, and never too
// large, whatever the file's size.
TEST(BoundedRead, StartReadsTheFirstBytesOfARegularFile)
{
    TestHome home;
    home.writeFile("Dock.plist", dockSetting);
    QDir(home.home()).mkpath("folder");
    makePipe(home.path("pipe"));
    QFile sparse(home.writeFile("sparse", "\xfe\xed\xfa\xcf"));
    ASSERT_TRUE(sparse.resize(5 * gib));

    const struct {
        const char* what;
        QString path;
        qint64 byteCount;
        Outcome outcome;
        QByteArray bytes;
    } rows[] = {
        {"a file shorter than asked for", home.path("Dock.plist"), terabyte, Outcome::read, dockSetting},
        {"a file of the size asked for", home.path("Dock.plist"), dockSetting.size(), Outcome::read, dockSetting},
        {"a longer file", home.path("Dock.plist"), 5, Outcome::read, "<?xml"},
        {"nothing asked for", home.path("Dock.plist"), 0, Outcome::read, ""},
        {"a sparse file of 5 GiB", home.path("sparse"), 8, Outcome::read, QByteArray("\xfe\xed\xfa\xcf\0\0\0\0", 8)},
        {"a folder", home.path("folder"), 8, Outcome::folder, ""},
        {"a pipe", home.path("pipe"), 8, Outcome::notAFile, ""},
        {"a device that never ends", "/dev/zero", 8, Outcome::notAFile, ""},
        {"nothing", home.path("missing"), 8, Outcome::missing, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const AddressSpaceLimit limit(headroom);
        const BoundedRead read = BoundedRead::start(row.path, row.byteCount);
        EXPECT_EQ(read.outcome, row.outcome);
        EXPECT_EQ(read.bytes, row.bytes);
    }
}

// Whether a file still holds the bytes read from it earlier: only a regular
// file of exactly those bytes does, and no room is set aside for them.
TEST(BoundedRead, HoldsTellsAFileThatHoldsExactlyTheseBytes)
{
    TestHome home;
    QByteArray large(3 * mib + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = patternByte(i);
    const QString file = home.writeFile("large", large);
    QByteArray changedAtStart = large;
    changedAtStart[0] = char(changedAtStart[0] ^ 1);
    QByteArray changedAtEnd = large;
    changedAtEnd[changedAtEnd.size() - 1] = char(changedAtEnd.back() ^ 1);
    QByteArray changedAtAChunksEdge = large;
    changedAtAChunksEdge[64 * kib] = char(changedAtAChunksEdge[64 * kib] ^ 1);
    const QString empty = home.writeFile("empty", "");
    QDir(home.home()).mkpath("folder");
    makePipe(home.path("pipe"));
    const QString link = home.path("link");
    ASSERT_TRUE(QFile::link(file, link));

    const struct {
        const char* what;
        QString path;
        QByteArray bytes;
        bool holds;
    } rows[] = {
        {"the same bytes", file, large, true},
        {"the same bytes through a link", link, large, true},
        {"a byte changed at the start", file, changedAtStart, false},
        {"a byte changed at the end", file, changedAtEnd, false},
        {"a byte changed past the first step", file, changedAtAChunksEdge, false},
        {"fewer bytes", file, large.first(large.size() - 1), false},
        {"more bytes", file, large + 'x', false},
        {"an empty file, nothing", empty, "", true},
        {"an empty file, something", empty, "x", false},
        {"nothing there", home.path("missing"), "", false},
        {"a folder", home.path("folder"), "", false},
        {"a pipe", home.path("pipe"), "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const AddressSpaceLimit limit(headroom);
        EXPECT_EQ(BoundedRead::holds(row.path, row.bytes), row.holds);
    }
}
