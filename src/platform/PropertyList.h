#pragma once

#include <QByteArray>
#include <QString>

#include <plist/plist.h>

#include <memory>

namespace tolva::platform {

// A property list read with libplist, the one way this program reads one
// (preferences, managed preferences, app bundles' Info.plist files). Before
// libplist builds anything the document's shape is measured (`PlistShape`):
// a document nested too deeply, one that would expand far beyond what it
// holds or cost libplist far more time than its size, and one holding a text
// libplist would cut or stop the program on, is not read at all. Under an
// address-space limit, a document whose tree wouldn't fit what is left is
// refused with std::bad_alloc, as the program's own allocations are:
// libplist doesn't check its own, and would stop the program. The tree is
// libplist's own, freed with the object.
class PropertyList {
public:
    enum class FileState { missing, unreadable, read };

    // The tree of a document in the binary or XML form, or null when the
    // bytes are no property list or can't be read safely. Throws
    // std::bad_alloc when memory is too short to read it.
    static PropertyList parse(const QByteArray& document);

    // A file read whole: missing only where nothing is at the path, and
    // unreadable when it can't be opened, is no property list, can't be read
    // safely or is larger than `byteLimit` (or than the 4 GB libplist can
    // take), which is told from its size without reading it. The read sets
    // aside what the file holds, never the limit (`BoundedRead`). Memory too
    // short to read it throws std::bad_alloc, as `parse` does.
    struct File;
    static File readFile(const QString& path, qint64 byteLimit = noByteLimit);
    static constexpr qint64 noByteLimit = -1;

    // The same in two steps, for a reader that parses only bytes it hasn't
    // seen: the file's bytes read whole, by the same rules (the state is
    // `read` once they are), then their tree.
    struct Bytes {
        FileState state = FileState::missing;
        QByteArray document;
    };
    static Bytes readBytes(const QString& path, qint64 byteLimit = noByteLimit);
    static File parse(Bytes bytes);

    PropertyList() = default;
    explicit PropertyList(plist_t root);

    bool isNull() const { return !m_root; }
    explicit operator bool() const { return !isNull(); }
    // libplist's node, owned by this object.
    plist_t root() const { return m_root.get(); }
    bool isDictionary() const;
    void reset(plist_t root = nullptr);
    // Gives the node up to the caller, who frees it or hands it to libplist.
    plist_t release() { return m_root.release(); }

private:
    struct Free {
        void operator()(plist_t node) const { plist_free(node); }
    };
    std::unique_ptr<void, Free> m_root;
};

struct PropertyList::File {
    FileState state = FileState::missing;
    // Not null once read.
    PropertyList contents;
    // The bytes it was read from.
    QByteArray document;
};

} // namespace tolva::platform
