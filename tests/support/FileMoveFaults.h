#pragma once

#include "engine/DotfileFiles.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tolva::testing {

// For its life, makes every rename of a dotfile move that `fails` picks (all
// of them when none is given) fail with `code`; the others are made. EXDEV
// makes two folders act as two volumes.
class RenameFault {
public:
    using Picks = std::function<bool(const QString& source, const QString& destination)>;

    explicit RenameFault(int code, Picks fails = {})
    {
        DotfileFiles::setRename([code, fails](const QString& source, const QString& destination) {
            if (!fails || fails(source, destination)) {
                errno = code;
                return -1;
            }
            return ::renameat2(AT_FDCWD, QFile::encodeName(source).constData(), AT_FDCWD,
                               QFile::encodeName(destination).constData(), RENAME_NOREPLACE);
        });
    }
    ~RenameFault() { DotfileFiles::setRename({}); }
    RenameFault(const RenameFault&) = delete;
    RenameFault& operator=(const RenameFault&) = delete;
};

// For its life, makes the folders that `refuses` picks act as folders the
// user can't take entries out of, as a folder of another owner without
// write permission does for anyone but root; the others are checked as the
// system checks them.
class UnremovableEntries {
public:
    using Picks = std::function<bool(const QString& folder)>;

    explicit UnremovableEntries(Picks refuses)
    {
        DotfileFiles::setEntriesRemovable([refuses](const QString& folder, bool) {
            return !refuses(folder) && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
        });
    }
    ~UnremovableEntries() { DotfileFiles::setEntriesRemovable({}); }
    UnremovableEntries(const UnremovableEntries&) = delete;
    UnremovableEntries& operator=(const UnremovableEntries&) = delete;
};

// For its life, makes the removal of every entry that `fails` picks fail
// with `code`, and calls `failed` once it did; the other entries are removed.
class RemovalFault {
public:
    using Picks = std::function<bool(const QString& path)>;

    RemovalFault(int code, Picks fails, std::function<void()> failed = {})
    {
        DotfileFiles::setUnlink(
            [code, fails, failed](int folder, const QByteArray& name, int flags, const QString& path) {
                if (fails(path)) {
                    if (failed)
                        failed();
                    errno = code;
                    return -1;
                }
                return ::unlinkat(folder, name.constData(), flags);
            });
    }
    ~RemovalFault() { DotfileFiles::setUnlink({}); }
    RemovalFault(const RemovalFault&) = delete;
    RemovalFault& operator=(const RemovalFault&) = delete;
};

// For its life, marks a file immutable, as a user's "chattr +i" (or a Mac's
// locked flag) does: it can be neither renamed nor removed. Needs the
// privilege and a file system that has the flag; `isSet` tells.
class ImmutableFile {
public:
    explicit ImmutableFile(QString path)
        : m_path(std::move(path))
    {
        m_isSet = setFlag(true);
    }
    ~ImmutableFile()
    {
        if (m_isSet)
            setFlag(false);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool isSet() const { return m_isSet; }

private:
    bool setFlag(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    bool m_isSet = false;
};

} // namespace tolva::testing
