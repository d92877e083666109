#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/types.h>

// The file checks and operations that dotfile restores are built from. Paths
// are absolute file-system paths. None of them follows a symbolic link at the
// end of a path, and none follows a link inside a folder it walks: a
// repository copy or a staged item may hold links to anywhere, the home folder
// included.
//
// Errors: DotfilesError for items of the wrong kind, FileSystemError for
// failing calls.
namespace tolva::DotfileFiles {

// What lstat says about an item.
struct ItemAttributes {
    enum class Kind { regular, directory, symbolicLink, other };

    Kind kind = Kind::other;
    mode_t permissions = 0; // st_mode & 07777
    qint64 size = 0;

    bool operator==(const ItemAttributes&) const = default;
};

// Whether symbolic links may be met in an item.
enum class Links { refused, allowed };

// The item's own attributes, or nothing when no item is there (a missing
// folder on the way included). Other failures throw FileSystemError.
std::optional<ItemAttributes> itemAttributes(const QString& path);

// True only when the item itself is a symbolic link; false when it is
// something else, missing or unreadable.
bool isSymbolicLink(const QString& path);

// A SHA-256 of the item's kind, permissions, size and contents, of every
// entry of a folder (names included, in byte order of the names) and of link
// targets as stored; 64 lower-case hexadecimal digits. Nothing when no item
// is there. Not changed by the item's own name or place, dates or owners.
// A link where links are refused, a pipe, socket or device anywhere, or a
// link or pipe swapped in while the walk runs, throws DotfilesError
// (invalid); an entry that vanishes during the walk throws
// DotfilesError (changed) with its path.
std::optional<QString> fingerprint(const QString& path, Links links);

// Throws DotfilesError (invalid) unless `allowedFolder` is a real folder and
// every folder between it and `item` is a real folder or missing. `item`
// itself is not looked at. The comparison is textual: pass paths whose links
// are resolved.
void checkContainment(const QString& item, const QString& allowedFolder);

// True when the two paths, cleaned and lower-cased, are equal or one lies
// inside the other. Links are not resolved.
bool pathsOverlap(const QString& first, const QString& second);

// The path with the links of its existing part resolved and "." and ".."
// removed; a missing tail is kept as given.
QString resolvedPath(const QString& path);

// The path without its last component.
QString parentPath(const QString& path);

// The target stored in a symbolic link, unresolved.
QString linkTarget(const QString& path);

// The names of a folder's entries, hidden ones included, in byte order.
QStringList folderEntries(const QString& path);

// Makes the folder and every missing folder above it.
void createFolders(const QString& path);

// Makes a symbolic link at `path` that points at `target`.
void createLink(const QString& path, const QString& target);

// Moves an item. Refuses with FileSystemError (EEXIST or ENOTEMPTY) when
// anything is at `destination`, an empty folder included. Between volumes
// the item is first checked to be removable as a whole (FileSystemError
// EACCES naming the first entry that isn't, nothing changed), then copied
// beside the destination (as `copyItem` does, but with every symbolic link in
// it kept as a link), the copy checked against the original's fingerprint,
// renamed into place and the original removed without following links. A
// copy that doesn't match is removed again and throws DotfilesError
// (changed), the original left in place. Errors about the copy name the
// destination's path. When the original can't be removed after all, what
// the removal took out of it is put back from the copy (links as links,
// permissions as they were), the copy goes again and the removal's error is
// thrown; should the original not come back whole, the copy stays as the one
// whole item.
void moveExclusively(const QString& source, const QString& destination);

// The rename `moveExclusively` tries first: 0, or -1 with errno set, as
// renameat2 with RENAME_NOREPLACE.
using Rename = std::function<int(const QString& source, const QString& destination)>;
// Puts `rename` in place of the system's call for every later move, or the
// system's call back for none: one that fails with EXDEV makes any two
// folders act as two volumes. Set it while no move runs.
void setRename(Rename rename);

// Whether the user may take the entries out of `folder`: of the folder that
// holds an item to be removed (`insideItem` false), or of a folder within
// that item (true), whose own permissions a removal widens when the user
// owns it.
using EntriesRemovable = std::function<bool(const QString& folder, bool insideItem)>;
// Puts `check` in place of the system's permission check for every later
// move between volumes, or the system's back for none. Set it while no move
// runs.
void setEntriesRemovable(EntriesRemovable check);

// The call that removes one entry, `name` in the open folder `folder` at
// `path`: 0, or -1 with errno set, as unlinkat with `flags`.
using Unlink = std::function<int(int folder, const QByteArray& name, int flags, const QString& path)>;
// Puts `unlink` in place of the system's call for every later removal, or
// the system's call back for none. Set it while no removal runs.
void setUnlink(Unlink unlink);

// Copies a file or a whole folder tree to `destination`, which must not
// exist. Every entry gets the permission bits of its original. A symbolic
// link, pipe, socket or device in the source throws DotfilesError (invalid)
// as `fingerprint` does with links refused.
void copyItem(const QString& source, const QString& destination);

// Removes an item with everything inside it, never following a link: a link
// is removed itself. Nothing there is no error.
void removeItem(const QString& path);
// The same, ignoring failures.
void removeItemQuietly(const QString& path) noexcept;

} // namespace tolva::DotfileFiles
