/*
 * Checks a binary plist's trailer once, then answers bounded reads of its objects. Every number
 * goes through numberBefore, which refuses widths outside 1 to 8 and any span crossing its end.
 * Object bytes end at the offset table, and table entries end at the table's own end. marker and
 * count decode an object's head, and reference follows a container's entries.
 */
#include "platform/BinaryPlistLayout.h"

namespace tolva::platform {
namespace {

constexpr quint64 headerSize = 8; // "bplist00"
constexpr quint64 trailerSize = 32;

// A big-endian number of `size` bytes at `at` of `bytes`, if it lies before
// `end`.
std::optional<quint64> numberBefore(QByteArrayView bytes, quint64 at, int size, quint64 end)
{
    // end - at is taken only once at <= end, so it never wraps: at 10, size 4, end 12 fails since
    // 2 < 4.
    if (size < 1 || size > 8 || at > end || end - at < quint64(size))
        return std::nullopt;
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | quint8(bytes[qsizetype(at) + i]);
    return value;
}

} // namespace

std::optional<BinaryPlistLayout> BinaryPlistLayout::of(QByteArrayView document)
{
    const quint64 size = quint64(document.size());
    if (size < headerSize + trailerSize)
        return std::nullopt;
    BinaryPlistLayout layout(document);
    const quint64 trailer = size - trailerSize;
    // Trailer bytes 6 and 7 hold the offset and reference widths; bytes 8, 16 and 24 start the
    // three 8-byte numbers.
    layout.m_offsetSize = quint8(document[qsizetype(trailer) + 6]);
    layout.m_referenceSize = quint8(document[qsizetype(trailer) + 7]);
    const std::optional<quint64> objectCount = numberBefore(document, trailer + 8, 8, size);
    const std::optional<quint64> top = numberBefore(document, trailer + 16, 8, size);
    const std::optional<quint64> table = numberBefore(document, trailer + 24, 8, size);
    // Dividing the table's room by the offset width bounds the count without multiplying, so a
    // huge count can't overflow: 64 bytes with 2-byte offsets allow 32 objects.
    if (!objectCount || !top || !table || *objectCount == 0 || *top >= *objectCount || layout.m_referenceSize < 1
        || layout.m_referenceSize > 8 || layout.m_offsetSize < 1 || layout.m_offsetSize > 8 || *table < headerSize
        || *table >= trailer || *objectCount > (trailer - *table) / quint64(layout.m_offsetSize))
        return std::nullopt;
    layout.m_objectCount = *objectCount;
    layout.m_top = *top;
    layout.m_table = *table;
    return layout;
}

std::optional<BinaryPlistLayout::Marker> BinaryPlistLayout::marker(quint64 index) const
{
    if (index >= m_objectCount)
        return std::nullopt;
    // The end given is the table's end, which of kept before the trailer, so no offset entry reads
    // into it.
    const std::optional<quint64> offset = numberBefore(m_document, m_table + index * quint64(m_offsetSize),
                                                       m_offsetSize, m_table + m_objectCount * quint64(m_offsetSize));
    if (!offset || *offset < headerSize)
        return std::nullopt;
    const std::optional<quint64> marker = number(*offset, 1);
    if (!marker)
        return std::nullopt;
    return Marker{int(*marker >> 4), int(*marker & 0x0F), *offset + 1};
}

std::optional<quint64> BinaryPlistLayout::count(Marker& marker) const
{
    // Below 15 the nibble is the count; at 15 an integer object follows whose low nibble n gives
    // 2^n bytes, so 0x12 means a 4-byte count.
    if (marker.nibble != 0x0F)
        return quint64(marker.nibble);
    const std::optional<quint64> integer = number(marker.at, 1);
    if (!integer || (*integer >> 4) != 0x1 || (*integer & 0x0F) > 3)
        return std::nullopt;
    const int size = 1 << (*integer & 0x0F);
    const std::optional<quint64> count = number(marker.at + 1, size);
    marker.at += 1 + quint64(size);
    return count;
}

std::optional<quint64> BinaryPlistLayout::number(quint64 at, int size) const
{
    return numberBefore(m_document, at, size, m_table);
}

std::optional<quint64> BinaryPlistLayout::reference(quint64 references, quint64 entry) const
{
    return number(references + entry * quint64(m_referenceSize), m_referenceSize);
}

bool BinaryPlistLayout::fits(quint64 at, quint64 size) const
{
    // Comparing with a subtraction after at <= table keeps at + size from overflowing.
    return at <= m_table && m_table - at >= size;
}

QByteArrayView BinaryPlistLayout::bytes(quint64 at, quint64 size) const
{
    return m_document.sliced(qsizetype(at), qsizetype(size));
}

} // namespace tolva::platform
