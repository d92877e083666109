#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

namespace tolva::platform {

// The frame of the binary property-list form ("bplist00"), checked as
// libplist checks it and trusted no further: a trailer in the last 32 bytes
// gives the widths of offsets and references, the number of objects, the
// top one and where the table of their offsets starts. Objects, and the
// references by which arrays, sets and dictionaries list other objects, lie
// before that table; the table lies before the trailer.
class BinaryPlistLayout {
public:
    // The layout of a document, or nothing where its trailer doesn't hold
    // together.
    static std::optional<BinaryPlistLayout> of(QByteArrayView document);

    // An object's marker byte: its type in the high four bits and, in the
    // low four, a size or the count of what follows.
    struct Marker {
        int type = 0;
        int nibble = 0;
        quint64 at = 0; // the first byte after the marker
    };
    // The marker of the object with this index, if its offset lies between
    // the header and the offset table.
    std::optional<Marker> marker(quint64 index) const;
    // The count of data, a text or a container: the nibble, or for 15 an
    // integer object of 1, 2, 4 or 8 bytes after the marker, which `at` is
    // then moved past.
    std::optional<quint64> count(Marker& marker) const;

    // A big-endian number of `size` bytes (1 to 8) at `at`, if it lies
    // before the offset table.
    std::optional<quint64> number(quint64 at, int size) const;
    // The object index of the `entry`-th reference from `references`, not
    // checked against the number of objects.
    std::optional<quint64> reference(quint64 references, quint64 entry) const;
    // Whether `size` bytes from `at` lie before the offset table.
    bool fits(quint64 at, quint64 size) const;
    // Those bytes; they must fit.
    QByteArrayView bytes(quint64 at, quint64 size) const;

    quint64 objectCount() const { return m_objectCount; }
    quint64 top() const { return m_top; }
    // Where the offset table starts: nothing of an object lies beyond it.
    quint64 table() const { return m_table; }
    int referenceSize() const { return m_referenceSize; }

private:
    explicit BinaryPlistLayout(QByteArrayView document)
        : m_document(document)
    {
    }

    QByteArrayView m_document;
    int m_offsetSize = 0;
    int m_referenceSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_top = 0;
    quint64 m_table = 0;
};

} // namespace tolva::platform
