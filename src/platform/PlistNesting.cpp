#include "platform/PlistNesting.h"

#include <QList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tolva::platform::plistNesting {
namespace {

// A big-endian unsigned number of `size` bytes at `offset`, if it is there.
std::optional<quint64> readNumber(const QByteArray& bytes, quint64 offset, int size)
{
    if (size < 1 || size > 8 || offset > quint64(bytes.size()) || quint64(bytes.size()) - offset < quint64(size))
        return std::nullopt;
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(qsizetype(offset) + i));
    return value;
}

// The binary form: a trailer in the last 32 bytes points at a table of
// object offsets; arrays, sets and dictionaries list other objects by their
// index in that table.
bool binaryIsWithin(const QByteArray& bytes, int limit)
{
    constexpr int trailerSize = 32;
    if (bytes.size() < 8 + trailerSize)
        return false;
    const quint64 trailer = quint64(bytes.size()) - trailerSize;
    const int offsetSize = quint8(bytes.at(qsizetype(trailer) + 6));
    const int referenceSize = quint8(bytes.at(qsizetype(trailer) + 7));
    const std::optional<quint64> objectCount = readNumber(bytes, trailer + 8, 8);
    const std::optional<quint64> top = readNumber(bytes, trailer + 16, 8);
    const std::optional<quint64> table = readNumber(bytes, trailer + 24, 8);
    if (!objectCount || !top || !table || *top >= *objectCount || referenceSize < 1 || referenceSize > 8
        || offsetSize < 1 || offsetSize > 8 || *objectCount > quint64(bytes.size()))
        return false;

    const auto objectOffset = [&](quint64 index) { return readNumber(bytes, *table + index * offsetSize, offsetSize); };

    // The deepest level at which each object was reached so far: an object
    // reached again no deeper adds nothing, which keeps shared objects from
    // being walked over and over.
    QList<qint16> deepestSeen(qsizetype(*objectCount), -1);
    std::vector<std::pair<quint64, int>> pending{{*top, 0}};
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        if (deepestSeen[qsizetype(index)] >= depth)
            continue;
        deepestSeen[qsizetype(index)] = qint16(depth);

        const std::optional<quint64> offset = objectOffset(index);
        const std::optional<quint64> marker = offset ? readNumber(bytes, *offset, 1) : std::nullopt;
        if (!marker)
            return false;
        const int type = int(*marker >> 4);
        const bool isArrayOrSet = type == 0xA || type == 0xB || type == 0xC;
        const bool isDictionary = type == 0xD;
        if (!isArrayOrSet && !isDictionary)
            continue;
        if (depth + 1 > limit)
            return false;

        // The count is in the marker, or follows it as an integer object.
        quint64 count = *marker & 0x0F;
        quint64 references = *offset + 1;
        if (count == 0x0F) {
            const std::optional<quint64> integerMarker = readNumber(bytes, references, 1);
            if (!integerMarker || (*integerMarker >> 4) != 0x1 || (*integerMarker & 0x0F) > 3)
                return false;
            const int size = 1 << (*integerMarker & 0x0F);
            const std::optional<quint64> value = readNumber(bytes, references + 1, size);
            if (!value)
                return false;
            count = *value;
            references += 1 + size;
        }
        // Keys of a dictionary are strings, but they are listed all the same.
        const quint64 entries = isDictionary ? count * 2 : count;
        if (count > quint64(bytes.size()) || entries * referenceSize > quint64(bytes.size()))
            return false;
        for (quint64 entry = 0; entry < entries; ++entry) {
            const std::optional<quint64> child = readNumber(bytes, references + entry * referenceSize, referenceSize);
            if (!child || *child >= *objectCount)
                return false;
            if (deepestSeen[qsizetype(*child)] < depth + 1)
                pending.emplace_back(*child, depth + 1);
        }
    }
    return true;
}

// The XML form: count the array and dictionary tags as they open and close.
// An empty container written as "<array/>" opens nothing.
bool xmlIsWithin(const QByteArray& bytes, int limit)
{
    int depth = 0;
    for (qsizetype at = bytes.indexOf('<'); at >= 0; at = bytes.indexOf('<', at + 1)) {
        const qsizetype end = bytes.indexOf('>', at);
        if (end < 0)
            break;
        const QByteArrayView tag(bytes.constData() + at + 1, end - at - 1);
        if (tag == "array" || tag == "dict") {
            if (++depth > limit)
                return false;
        } else if (tag == "/array" || tag == "/dict") {
            --depth;
        }
        at = end;
    }
    return true;
}

} // namespace

bool isWithin(const QByteArray& document, int limit)
{
    if (document.startsWith("bplist"))
        return binaryIsWithin(document, limit);
    return xmlIsWithin(document, limit);
}

} // namespace tolva::platform::plistNesting
