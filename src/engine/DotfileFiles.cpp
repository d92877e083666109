#include "engine/DotfileFiles.h"

#include "model/DotfilesError.h"
#include "system/FileSystemError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <utility>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolva::DotfileFiles {
namespace {

using Operation = FileSystemError::Operation;

constexpr qsizetype pieceSize = 65536;

QString tr(const char* text)
{
    return QCoreApplication::translate("DotfileFiles", text);
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

int systemRename(const QString& source, const QString& destination)
{
    return ::renameat2(AT_FDCWD, encoded(source).constData(), AT_FDCWD, encoded(destination).constData(),
                       RENAME_NOREPLACE);
}

Rename& currentRename()
{
    static Rename rename = systemRename;
    return rename;
}

bool systemEntriesRemovable(const QString& folder, bool insideItem)
{
    const QByteArray name = encoded(folder);
    if (::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return true;
    // The removal makes a folder of the user's own writable first.
    struct stat attributes;
    return insideItem && ::lstat(name.constData(), &attributes) == 0 && attributes.st_uid == ::geteuid();
}

EntriesRemovable& currentEntriesRemovable()
{
    static EntriesRemovable check = systemEntriesRemovable;
    return check;
}

int systemUnlink(int folder, const QByteArray& name, int flags, const QString&)
{
    return ::unlinkat(folder, name.constData(), flags);
}

Unlink& currentUnlink()
{
    static Unlink unlink = systemUnlink;
    return unlink;
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString childPath(const QString& folder, const QByteArray& name)
{
    return folder + u'/' + QFile::decodeName(name);
}

DotfilesError notRegular(const QString& path)
{
    return DotfilesError::invalid(path + tr(" isn't a regular file, folder or symbolic link."));
}

DotfilesError linkInRepository(const QString& path)
{
    return DotfilesError::invalid(
        lastComponent(path) + tr(" is a symbolic link inside the repository. Select its original file or folder instead."));
}

// Owns one open file descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    // Closes now, reporting the close's own result.
    int close() { return ::close(std::exchange(m_fd, -1)); }

private:
    int m_fd;
};

// The entry names of the open folder `folder`, without "." and "..", in
// byte order (for UTF-8 names, the order of their Unicode scalar values).
QList<QByteArray> entryNames(int folder, const QString& path)
{
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        throw FileSystemError::fromErrno(Operation::list, path);
    DIR* stream = ::fdopendir(copy);
    if (!stream) {
        const FileSystemError error = FileSystemError::fromErrno(Operation::list, path);
        ::close(copy);
        throw error;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> guard(stream, ::closedir);
    ::rewinddir(stream); // the copy shares the original's position

    QList<QByteArray> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry) {
            if (errno != 0)
                throw FileSystemError::fromErrno(Operation::list, path);
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray readLinkAt(int folder, const QByteArray& name, const QString& path)
{
    QByteArray target(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name.constData(), target.data(), target.size());
        if (length < 0)
            throw FileSystemError::fromErrno(Operation::read, path);
        if (length < target.size()) {
            target.truncate(length);
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Reads the next piece of an open file: its size, 0 at the end.
ssize_t readPiece(int fd, QByteArray& piece, const QString& path)
{
    for (;;) {
        const ssize_t count = ::read(fd, piece.data(), piece.size());
        if (count >= 0)
            return count;
        if (errno != EINTR)
            throw FileSystemError::fromErrno(Operation::read, path);
    }
}

// Opens an entry of `folder` without following a link at its end. The kind
// read earlier may be stale: what was opened is checked with fstat.
Descriptor openEntry(int folder, const QByteArray& name, const QString& path, bool directory, struct stat& opened)
{
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | (directory ? O_DIRECTORY : O_NONBLOCK);
    Descriptor fd(::openat(folder, name.constData(), flags));
    if (!fd.isOpen()) {
        if (errno == ELOOP || errno == ENOTDIR)
            throw notRegular(path);
        if (errno == ENOENT)
            throw DotfilesError::changed(path);
        throw FileSystemError::fromErrno(Operation::read, path);
    }
    if (::fstat(fd.get(), &opened) != 0)
        throw FileSystemError::fromErrno(Operation::read, path);
    if (directory ? !S_ISDIR(opened.st_mode) : !S_ISREG(opened.st_mode))
        throw notRegular(path);
    return fd;
}

// The attributes of an entry of an open folder, for a walk; a vanished entry
// is a change.
struct stat entryAttributes(int folder, const QByteArray& name, const QString& path)
{
    struct stat attributes;
    if (::fstatat(folder, name.constData(), &attributes, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            throw DotfilesError::changed(path);
        throw FileSystemError::fromErrno(Operation::read, path);
    }
    return attributes;
}

class FingerprintWalk {
public:
    explicit FingerprintWalk(Links links)
        : m_links(links)
    {
    }

    // One entry that `folder` holds as `name` (or AT_FDCWD and a full path).
    void entry(int folder, const QByteArray& name, const QString& path, const QByteArray& fieldName,
               const struct stat& attributes)
    {
        field(fieldName);
        if (S_ISLNK(attributes.st_mode)) {
            field("link");
            if (m_links == Links::refused)
                throw linkInRepository(path);
            field(readLinkAt(folder, name, path));
        } else if (S_ISREG(attributes.st_mode)) {
            field("file");
            file(folder, name, path);
        } else if (S_ISDIR(attributes.st_mode)) {
            field("folder");
            directory(folder, name, path);
        } else {
            field("other");
            throw notRegular(path);
        }
    }

    QString result() const { return QString::fromLatin1(m_hash.result().toHex()); }

private:
    void field(QByteArrayView bytes)
    {
        m_hash.addData(QByteArray::number(bytes.size()));
        m_hash.addData(":");
        m_hash.addData(bytes);
    }

    void file(int folder, const QByteArray& name, const QString& path)
    {
        struct stat opened;
        Descriptor fd = openEntry(folder, name, path, false, opened);
        // The fields describe the file that is read, should it have been
        // replaced since its kind was read.
        field(QByteArray::number(opened.st_mode & 07777));
        field(QByteArray::number(qint64(opened.st_size)));
        QByteArray piece(pieceSize, Qt::Uninitialized);
        while (const ssize_t count = readPiece(fd.get(), piece, path))
            m_hash.addData(QByteArrayView(piece.constData(), count));
    }

    void directory(int folder, const QByteArray& name, const QString& path)
    {
        struct stat opened;
        const Descriptor fd = openEntry(folder, name, path, true, opened);
        field(QByteArray::number(opened.st_mode & 07777));
        for (const QByteArray& child : entryNames(fd.get(), path)) {
            const QString inner = childPath(path, child);
            entry(fd.get(), child, inner, child, entryAttributes(fd.get(), child, inner));
        }
    }

    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    Links m_links;
};

void copyEntry(int sourceFolder, const QByteArray& sourceName, const QString& sourcePath, int targetFolder,
               const QByteArray& targetName, const QString& targetPath, Links links);

void copyFile(int sourceFolder, const QByteArray& sourceName, const QString& sourcePath, int targetFolder,
              const QByteArray& targetName, const QString& targetPath)
{
    struct stat opened;
    const Descriptor input = openEntry(sourceFolder, sourceName, sourcePath, false, opened);
    Descriptor output(::openat(targetFolder, targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               S_IRUSR | S_IWUSR));
    if (!output.isOpen())
        throw FileSystemError::fromErrno(Operation::write, targetPath);

    QByteArray piece(pieceSize, Qt::Uninitialized);
    while (const ssize_t count = readPiece(input.get(), piece, sourcePath)) {
        for (ssize_t written = 0; written < count;) {
            const ssize_t step = ::write(output.get(), piece.constData() + written, count - written);
            if (step < 0) {
                if (errno == EINTR)
                    continue;
                throw FileSystemError::fromErrno(Operation::write, targetPath);
            }
            written += step;
        }
    }
    // The umask trimmed the bits the file was made with.
    if (::fchmod(output.get(), opened.st_mode & 07777) != 0 || output.close() != 0)
        throw FileSystemError::fromErrno(Operation::write, targetPath);
}

void copyFolder(int sourceFolder, const QByteArray& sourceName, const QString& sourcePath, int targetFolder,
                const QByteArray& targetName, const QString& targetPath, Links links)
{
    struct stat opened;
    const Descriptor input = openEntry(sourceFolder, sourceName, sourcePath, true, opened);
    if (::mkdirat(targetFolder, targetName.constData(), S_IRWXU) != 0)
        throw FileSystemError::fromErrno(Operation::createFolder, targetPath);
    const Descriptor output(::openat(targetFolder, targetName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!output.isOpen())
        throw FileSystemError::fromErrno(Operation::createFolder, targetPath);
    for (const QByteArray& child : entryNames(input.get(), sourcePath))
        copyEntry(input.get(), child, childPath(sourcePath, child), output.get(), child, childPath(targetPath, child),
                  links);
    // Only now: a folder without write permission for its owner could not
    // have been filled.
    if (::fchmod(output.get(), opened.st_mode & 07777) != 0)
        throw FileSystemError::fromErrno(Operation::write, targetPath);
}

// A link, where links are allowed, is copied as the link itself: its target
// as stored, never what it points at.
void copyEntry(int sourceFolder, const QByteArray& sourceName, const QString& sourcePath, int targetFolder,
               const QByteArray& targetName, const QString& targetPath, Links links)
{
    struct stat attributes;
    if (::fstatat(sourceFolder, sourceName.constData(), &attributes, AT_SYMLINK_NOFOLLOW) != 0)
        throw FileSystemError::fromErrno(Operation::copy, sourcePath, targetPath);
    if (S_ISLNK(attributes.st_mode)) {
        if (links == Links::refused)
            throw linkInRepository(sourcePath);
        const QByteArray target = readLinkAt(sourceFolder, sourceName, sourcePath);
        if (::symlinkat(target.constData(), targetFolder, targetName.constData()) != 0)
            throw FileSystemError::fromErrno(Operation::write, targetPath);
    } else if (S_ISREG(attributes.st_mode))
        copyFile(sourceFolder, sourceName, sourcePath, targetFolder, targetName, targetPath);
    else if (S_ISDIR(attributes.st_mode))
        copyFolder(sourceFolder, sourceName, sourcePath, targetFolder, targetName, targetPath, links);
    else
        throw notRegular(sourcePath);
}

void removeEntry(int folder, const QByteArray& name, const QString& path)
{
    struct stat attributes;
    if (::fstatat(folder, name.constData(), &attributes, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return;
        throw FileSystemError::fromErrno(Operation::remove, path);
    }
    if (S_ISDIR(attributes.st_mode)) {
        // A copied read-only folder can't be emptied as it is. The change
        // goes to the folder itself: the call refuses a link.
        if ((attributes.st_mode & S_IRWXU) != S_IRWXU)
            ::fchmodat(folder, name.constData(), (attributes.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
        const Descriptor inner(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner.isOpen()) {
            for (const QByteArray& child : entryNames(inner.get(), path))
                removeEntry(inner.get(), child, childPath(path, child));
            if (currentUnlink()(folder, name, AT_REMOVEDIR, path) == 0 || errno == ENOENT)
                return;
            throw FileSystemError::fromErrno(Operation::remove, path);
        }
        // Replaced by a link or a file since: that goes as it is.
        if (errno != ELOOP && errno != ENOTDIR) {
            if (errno == ENOENT)
                return;
            throw FileSystemError::fromErrno(Operation::remove, path);
        }
    }
    if (currentUnlink()(folder, name, 0, path) != 0 && errno != ENOENT)
        throw FileSystemError::fromErrno(Operation::remove, path);
}

// Throws FileSystemError (EACCES) naming the first entry that a removal of
// the folder couldn't take out: one in a folder the user may not change. An
// empty folder is no obstacle, whatever its permissions.
void checkEntriesRemovable(int folder, const QByteArray& name, const QString& path)
{
    const Descriptor fd(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen())
        throw FileSystemError::fromErrno(Operation::list, path);
    const QList<QByteArray> names = entryNames(fd.get(), path);
    if (!names.isEmpty() && !currentEntriesRemovable()(path, true))
        throw FileSystemError(Operation::remove, EACCES, childPath(path, names.first()));
    for (const QByteArray& child : names) {
        const QString inner = childPath(path, child);
        if (S_ISDIR(entryAttributes(fd.get(), child, inner).st_mode))
            checkEntriesRemovable(fd.get(), child, inner);
    }
}

// The same for a whole item, the folder that holds it included.
void checkRemovable(const QString& path)
{
    if (!currentEntriesRemovable()(parentPath(path), false))
        throw FileSystemError(Operation::remove, EACCES, path);
    struct stat attributes;
    if (::lstat(encoded(path).constData(), &attributes) != 0)
        throw FileSystemError::fromErrno(Operation::read, path);
    if (S_ISDIR(attributes.st_mode))
        checkEntriesRemovable(AT_FDCWD, encoded(path), path);
}

// Puts back into an original what a failed removal took out of it, from its
// whole copy: missing entries are copied back, links as links, and every
// folder still there gets its permissions back, which the removal may have
// widened. A file or link is removed whole or not at all.
void putBack(int copyFolder, const QByteArray& copyName, const QString& copyPath, int originalFolder,
             const QByteArray& originalName, const QString& originalPath)
{
    struct stat present;
    if (::fstatat(originalFolder, originalName.constData(), &present, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            throw FileSystemError::fromErrno(Operation::read, originalPath);
        copyEntry(copyFolder, copyName, copyPath, originalFolder, originalName, originalPath, Links::allowed);
        return;
    }
    if (!S_ISDIR(present.st_mode))
        return;
    struct stat copied;
    const Descriptor from = openEntry(copyFolder, copyName, copyPath, true, copied);
    const Descriptor to(
        ::openat(originalFolder, originalName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!to.isOpen())
        throw FileSystemError::fromErrno(Operation::write, originalPath);
    for (const QByteArray& child : entryNames(from.get(), copyPath))
        putBack(from.get(), child, childPath(copyPath, child), to.get(), child, childPath(originalPath, child));
    if (::fchmod(to.get(), copied.st_mode & 07777) != 0)
        throw FileSystemError::fromErrno(Operation::write, originalPath);
}

// `path` with `from` at its start, or as a whole, replaced by `to`.
QString relocated(const QString& path, const QString& from, const QString& to)
{
    if (path == from)
        return to;
    if (path.startsWith(from + u'/'))
        return to + path.mid(from.size());
    return path;
}

} // namespace

std::optional<ItemAttributes> itemAttributes(const QString& path)
{
    struct stat attributes;
    if (::lstat(encoded(path).constData(), &attributes) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw FileSystemError::fromErrno(Operation::read, path);
    }
    ItemAttributes result;
    if (S_ISREG(attributes.st_mode))
        result.kind = ItemAttributes::Kind::regular;
    else if (S_ISDIR(attributes.st_mode))
        result.kind = ItemAttributes::Kind::directory;
    else if (S_ISLNK(attributes.st_mode))
        result.kind = ItemAttributes::Kind::symbolicLink;
    result.permissions = attributes.st_mode & 07777;
    result.size = attributes.st_size;
    return result;
}

bool isSymbolicLink(const QString& path)
{
    struct stat attributes;
    return ::lstat(encoded(path).constData(), &attributes) == 0 && S_ISLNK(attributes.st_mode);
}

std::optional<QString> fingerprint(const QString& path, Links links)
{
    const QByteArray name = encoded(path);
    struct stat attributes;
    if (::lstat(name.constData(), &attributes) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw FileSystemError::fromErrno(Operation::read, path);
    }
    FingerprintWalk walk(links);
    walk.entry(AT_FDCWD, name, path, QByteArray(), attributes);
    return walk.result();
}

void checkContainment(const QString& item, const QString& allowedFolder)
{
    const std::optional<ItemAttributes> folderAttributes = itemAttributes(allowedFolder);
    if (!folderAttributes || folderAttributes->kind != ItemAttributes::Kind::directory)
        throw DotfilesError::invalid(allowedFolder + tr(" isn't a regular folder."));

    const QString prefix = allowedFolder.endsWith(u'/') ? allowedFolder : allowedFolder + u'/';
    for (QString folder = parentPath(item); folder != allowedFolder; folder = parentPath(folder)) {
        if (!folder.startsWith(prefix))
            throw DotfilesError::invalid(item + tr(" is outside its allowed folder."));
        const std::optional<ItemAttributes> attributes = itemAttributes(folder);
        if (attributes && attributes->kind != ItemAttributes::Kind::directory)
            throw DotfilesError::invalid(
                folder + tr(" isn't a regular folder. Choose a destination without linked folders in its path."));
    }
}

bool pathsOverlap(const QString& first, const QString& second)
{
    const QString a = QDir::cleanPath(first).toLower();
    const QString b = QDir::cleanPath(second).toLower();
    return a == b || a.startsWith(b + u'/') || b.startsWith(a + u'/');
}

QString resolvedPath(const QString& path)
{
    const QString cleaned = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    QStringList tail;
    QString existing = cleaned;
    for (;;) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty()) {
            if (tail.isEmpty())
                return canonical;
            return (canonical == QLatin1String("/") ? QString() : canonical) + u'/' + tail.join(u'/');
        }
        const QString parent = parentPath(existing);
        if (parent == existing)
            return cleaned;
        tail.prepend(lastComponent(existing));
        existing = parent;
    }
}

QString parentPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString linkTarget(const QString& path)
{
    return QFile::decodeName(readLinkAt(AT_FDCWD, encoded(path), path));
}

QStringList folderEntries(const QString& path)
{
    const Descriptor fd(::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        throw FileSystemError::fromErrno(Operation::list, path);
    QStringList names;
    for (const QByteArray& name : entryNames(fd.get(), path))
        names.append(QFile::decodeName(name));
    return names;
}

void createFolders(const QString& path)
{
    const QString cleaned = QDir::cleanPath(path);
    struct stat attributes;
    if (::stat(encoded(cleaned).constData(), &attributes) == 0 && S_ISDIR(attributes.st_mode))
        return;
    QString current = cleaned.startsWith(u'/') ? QString() : QStringLiteral(".");
    for (const QString& part : cleaned.split(u'/', Qt::SkipEmptyParts)) {
        current += u'/' + part;
        const QByteArray name = encoded(current);
        if (::mkdir(name.constData(), 0777) == 0)
            continue;
        if (errno != EEXIST)
            throw FileSystemError::fromErrno(Operation::createFolder, current);
        if (::stat(name.constData(), &attributes) != 0 || !S_ISDIR(attributes.st_mode))
            throw FileSystemError(Operation::createFolder, ENOTDIR, current);
    }
}

void createLink(const QString& path, const QString& target)
{
    if (::symlink(encoded(target).constData(), encoded(path).constData()) != 0)
        throw FileSystemError::fromErrno(Operation::write, path);
}

namespace {

// A move between two volumes: the original checked to be removable as a
// whole, a copy made beside the destination under a name of its own,
// checked against the original, put in place with a rename that replaces
// nothing, and only then the original removed. Links anywhere in the item
// are copied as links, as a rename keeps them.
void copyThenRemove(const QString& source, const QString& destination)
{
    if (itemAttributes(destination))
        throw FileSystemError(Operation::move, EEXIST, source, destination);
    const std::optional<QString> original = fingerprint(source, Links::allowed);
    if (!original)
        throw FileSystemError(Operation::move, ENOENT, source, destination);
    // Refused before anything changes: a removal that stops halfway leaves
    // the user's item broken in place.
    checkRemovable(source);

    const QString copy = parentPath(destination) + QStringLiteral("/.tolva-stage-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    try {
        copyEntry(AT_FDCWD, encoded(source), source, AT_FDCWD, encoded(copy), copy, Links::allowed);
        if (fingerprint(copy, Links::allowed) != original)
            throw DotfilesError::changed(source);
        if (systemRename(copy, destination) != 0)
            throw FileSystemError::fromErrno(Operation::move, source, destination);
    } catch (const FileSystemError& error) {
        removeItemQuietly(copy);
        // The copy's own name means nothing to the user; where it was going does.
        throw FileSystemError(error.operation, error.code, relocated(error.path, copy, destination),
                              relocated(error.destination, copy, destination));
    } catch (...) {
        removeItemQuietly(copy);
        throw;
    }

    try {
        removeItem(source);
    } catch (...) {
        // What went is put back, so the original is the one whole item again
        // and the copy goes; should that fail, the copy is the whole one and
        // stays.
        bool whole = false;
        try {
            putBack(AT_FDCWD, encoded(destination), destination, AT_FDCWD, encoded(source), source);
            whole = fingerprint(source, Links::allowed) == original;
        } catch (...) {
        }
        if (whole)
            removeItemQuietly(destination);
        throw;
    }
}

} // namespace

void setRename(Rename rename)
{
    currentRename() = rename ? std::move(rename) : Rename(systemRename);
}

void setEntriesRemovable(EntriesRemovable check)
{
    currentEntriesRemovable() = check ? std::move(check) : EntriesRemovable(systemEntriesRemovable);
}

void setUnlink(Unlink unlink)
{
    currentUnlink() = unlink ? std::move(unlink) : Unlink(systemUnlink);
}

void moveExclusively(const QString& source, const QString& destination)
{
    // A plain rename replaces a file or an empty folder at the destination.
    if (currentRename()(source, destination) == 0)
        return;
    if (errno != EXDEV)
        throw FileSystemError::fromErrno(Operation::move, source, destination);
    copyThenRemove(source, destination);
}

void copyItem(const QString& source, const QString& destination)
{
    copyEntry(AT_FDCWD, encoded(source), source, AT_FDCWD, encoded(destination), destination, Links::refused);
}

void removeItem(const QString& path)
{
    removeEntry(AT_FDCWD, encoded(path), path);
}

void removeItemQuietly(const QString& path) noexcept
{
    try {
        removeItem(path);
    } catch (...) {
    }
}

} // namespace tolva::DotfileFiles
