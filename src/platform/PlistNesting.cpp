#include "platform/PlistNesting.h"

#include <QList>

#include <algorithm>
#include <limits>
#include <optional>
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
class BinaryWalk {
public:
    explicit BinaryWalk(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }

    // Walks the objects reachable from the top once each, children before
    // their container, keeping for each the height and the size of the tree
    // it expands to. Any path that comes back to an object still being
    // walked is a cycle.
    bool isWithin(int depthLimit, quint32 objectLimit)
    {
        if (!readTrailer())
            return false;
        const qsizetype objects = qsizetype(m_objectCount);
        m_state = QList<quint8>(objects, unvisited);
        m_height = QList<qint32>(objects, 0);
        m_expanded = QList<quint32>(objects, 0);
        const quint32 saturated = objectLimit == std::numeric_limits<quint32>::max() ? objectLimit : objectLimit + 1;

        std::vector<Frame> stack;
        if (!enter(m_top, stack, depthLimit))
            return false;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next < frame.entries) {
                const std::optional<quint64> child
                    = readNumber(m_bytes, frame.references + frame.next * m_referenceSize, m_referenceSize);
                ++frame.next;
                if (!child || *child >= m_objectCount || m_state[qsizetype(*child)] == onPath)
                    return false;
                if (m_state[qsizetype(*child)] == unvisited && !enter(*child, stack, depthLimit))
                    return false;
                continue;
            }
            // Every child is done: the container is too.
            const qsizetype index = qsizetype(frame.index);
            int height = 0;
            quint64 expanded = 1;
            for (quint64 entry = 0; entry < frame.entries; ++entry) {
                const qsizetype child
                    = qsizetype(*readNumber(m_bytes, frame.references + entry * m_referenceSize, m_referenceSize));
                height = std::max(height, m_height[child]);
                expanded = std::min<quint64>(expanded + m_expanded[child], saturated);
            }
            stack.pop_back();
            if (height + 1 > depthLimit || expanded > objectLimit)
                return false;
            m_height[index] = height + 1;
            m_expanded[index] = quint32(expanded);
            m_state[index] = done;
        }
        return true;
    }

private:
    enum : quint8 { unvisited, onPath, done };

    // A container being walked: where its references are and the next one.
    struct Frame {
        quint64 index;
        quint64 references;
        quint64 entries;
        quint64 next;
    };

    bool readTrailer()
    {
        constexpr int trailerSize = 32;
        if (m_bytes.size() < 8 + trailerSize)
            return false;
        const quint64 trailer = quint64(m_bytes.size()) - trailerSize;
        m_offsetSize = quint8(m_bytes.at(qsizetype(trailer) + 6));
        m_referenceSize = quint8(m_bytes.at(qsizetype(trailer) + 7));
        const std::optional<quint64> objectCount = readNumber(m_bytes, trailer + 8, 8);
        const std::optional<quint64> top = readNumber(m_bytes, trailer + 16, 8);
        const std::optional<quint64> table = readNumber(m_bytes, trailer + 24, 8);
        if (!objectCount || !top || !table || *top >= *objectCount || m_referenceSize < 1 || m_referenceSize > 8
            || m_offsetSize < 1 || m_offsetSize > 8 || *objectCount > quint64(m_bytes.size()))
            return false;
        m_objectCount = *objectCount;
        m_top = *top;
        m_table = *table;
        return true;
    }

    // Starts on an object not seen before: a value is done at once, a
    // container goes on the stack.
    bool enter(quint64 index, std::vector<Frame>& stack, int depthLimit)
    {
        const std::optional<quint64> offset = readNumber(m_bytes, m_table + index * m_offsetSize, m_offsetSize);
        const std::optional<quint64> marker = offset ? readNumber(m_bytes, *offset, 1) : std::nullopt;
        if (!marker)
            return false;
        const int type = int(*marker >> 4);
        const bool isArrayOrSet = type == 0xA || type == 0xB || type == 0xC;
        const bool isDictionary = type == 0xD;
        if (!isArrayOrSet && !isDictionary) {
            m_expanded[qsizetype(index)] = 1;
            m_state[qsizetype(index)] = done;
            return true;
        }
        if (stack.size() + 1 > size_t(depthLimit))
            return false;

        // The count is in the marker, or follows it as an integer object.
        quint64 count = *marker & 0x0F;
        quint64 references = *offset + 1;
        if (count == 0x0F) {
            const std::optional<quint64> integerMarker = readNumber(m_bytes, references, 1);
            if (!integerMarker || (*integerMarker >> 4) != 0x1 || (*integerMarker & 0x0F) > 3)
                return false;
            const int size = 1 << (*integerMarker & 0x0F);
            const std::optional<quint64> value = readNumber(m_bytes, references + 1, size);
            if (!value)
                return false;
            count = *value;
            references += 1 + size;
        }
        // Keys of a dictionary are objects too, listed before the values.
        const quint64 entries = isDictionary ? count * 2 : count;
        const quint64 size = quint64(m_bytes.size());
        if (count > size || entries * m_referenceSize > size || references > size
            || size - references < entries * m_referenceSize)
            return false;
        m_state[qsizetype(index)] = onPath;
        stack.push_back({index, references, entries, 0});
        return true;
    }

    const QByteArray& m_bytes;
    int m_offsetSize = 0;
    int m_referenceSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_top = 0;
    quint64 m_table = 0;
    QList<quint8> m_state;
    QList<qint32> m_height; // containers nested in and including the object
    QList<quint32> m_expanded; // objects of its expanded tree, saturating
};

// The XML form: count the array and dictionary tags as they open and close,
// and every element that becomes an object. An empty container written as
// "<array/>" opens nothing.
bool xmlIsWithin(const QByteArray& bytes, int depthLimit, quint32 objectLimit)
{
    int depth = 0;
    quint64 objects = 0;
    for (qsizetype at = bytes.indexOf('<'); at >= 0; at = bytes.indexOf('<', at + 1)) {
        const qsizetype end = bytes.indexOf('>', at);
        if (end < 0)
            break;
        const QByteArrayView tag(bytes.constData() + at + 1, end - at - 1);
        if (tag == "array" || tag == "dict") {
            if (++depth > depthLimit)
                return false;
        } else if (tag == "/array" || tag == "/dict") {
            --depth;
        }
        const bool opensAnObject = !tag.isEmpty() && tag.front() != '/' && tag.front() != '?' && tag.front() != '!'
            && !tag.startsWith("plist");
        if (opensAnObject && ++objects > objectLimit)
            return false;
        at = end;
    }
    return true;
}

} // namespace

bool isWithin(const QByteArray& document, int depthLimit, quint32 objectLimit)
{
    if (document.startsWith("bplist"))
        return BinaryWalk(document).isWithin(depthLimit, objectLimit);
    return xmlIsWithin(document, depthLimit, objectLimit);
}

} // namespace tolva::platform::plistNesting
