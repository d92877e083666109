#include "platform/PlistNesting.h"

#include <QList>

#include <algorithm>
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
    bool isWithin(int depthLimit, quint64 sharedCopies)
    {
        if (!readTrailer())
            return false;
        const qsizetype objects = qsizetype(m_objectCount);
        m_state = QList<quint8>(objects, unvisited);
        m_height = QList<qint32>(objects, 0);
        m_expanded = QList<quint64>(objects, 0);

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
                expanded = std::min(expanded + m_expanded[child], saturated);
            }
            stack.pop_back();
            if (height + 1 > depthLimit)
                return false;
            m_height[index] = height + 1;
            m_expanded[index] = expanded;
            m_state[index] = done;
        }
        // Unshared, every object but the top takes a reference of its own, so
        // the tree can't outgrow the references the file has room for.
        const quint64 roomForReferences = quint64(m_bytes.size()) / quint64(m_referenceSize);
        return m_expanded[qsizetype(m_top)] <= 2 * roomForReferences + std::min(sharedCopies, saturated);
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
    QList<quint64> m_expanded; // objects of its expanded tree, saturating
    // Far above any expansion a file could be allowed, far below overflow.
    static constexpr quint64 saturated = quint64(1) << 60;
};

// The XML form, taken apart by the rules libplist reads it by, so that
// every tag it takes for an array or dictionary is counted and nothing it
// skips is: a name ends at whitespace, "<" or ">" and, compared as a C
// string, at a NUL; attributes follow the name, "/" before the ">" makes the
// element empty, and double quotes hide "<" and ">"; comments, processing
// instructions, DOCTYPE and, inside a value, comments and CDATA are skipped.
// The walk stops where libplist stops: when the top element is done. Where
// libplist would fail, the document counts as beyond the limits, as it
// can't be read either way.
class XmlWalk {
public:
    explicit XmlWalk(const QByteArray& bytes)
        : m_bytes(bytes)
        , m_end(bytes.size())
    {
    }

    bool isWithin(int depthLimit)
    {
        // Containers open along the way, and "plist" elements, which are
        // closed by name but make no level.
        std::vector<Element> open;
        bool hasTop = false;
        int parentDepth = 0; // of the container new elements go in; 0 once the top is done
        qsizetype at = 0;
        while (true) {
            skipWhitespace(at);
            if (at >= m_end)
                return true;
            if (m_bytes.at(at) != '<' || ++at >= m_end)
                return false;
            if (m_bytes.at(at) == '?') {
                at = find(at, "?>", true);
                if (at < 0)
                    return false;
                at += 2;
                continue;
            }
            if (m_bytes.at(at) == '!') {
                if (!skipDeclaration(at))
                    return false;
                continue;
            }

            const qsizetype nameStart = at;
            at = findAny(at, " \r\n\t<>", false);
            if (at >= m_end)
                return false;
            qsizetype nameLength = at - nameStart;
            if (m_bytes.at(at) != '>')
                at = findAny(at, "<>", true);
            if (at >= m_end || m_bytes.at(at) != '>')
                return false;
            const bool empty = m_bytes.at(at - 1) == '/';
            if (empty && at - nameStart - 1 < nameLength)
                nameLength = at - nameStart - 1;
            ++at;
            const QByteArrayView rawName(m_bytes.constData() + nameStart, nameLength);
            QByteArrayView name = rawName;
            if (const qsizetype nul = name.indexOf('\0'); nul >= 0)
                name = name.first(nul);

            if (name == "plist") {
                if (open.empty() && hasTop)
                    return true;
                if (empty)
                    return false;
                open.push_back(Element::plist);
                continue;
            }
            if (name == "/plist") {
                if (open.empty() || open.back() != Element::plist)
                    return false;
                open.pop_back();
                continue;
            }
            if (name == "array" || name == "dict") {
                const int depth = hasTop ? parentDepth + 1 : 1;
                if (depth > depthLimit)
                    return false;
                if (!hasTop) {
                    // The top holds what follows even when written empty.
                    hasTop = true;
                    parentDepth = 1;
                }
                if (!empty) {
                    open.push_back(name == "array" ? Element::array : Element::dictionary);
                    parentDepth = depth;
                }
                continue;
            }
            if (isValue(name)) {
                if (!empty && !skipValueText(at, name, rawName.size()))
                    return false;
                if (!hasTop)
                    return true;
                continue;
            }
            if (name.startsWith('/')) {
                const QByteArrayView closed = name.sliced(1);
                const bool closesOpen = !open.empty()
                    && ((open.back() == Element::array && closed == "array")
                        || (open.back() == Element::dictionary && closed == "dict"));
                if (!closesOpen)
                    return false;
                open.pop_back();
                if (--parentDepth == 0)
                    return true;
                continue;
            }
            return false;
        }
    }

private:
    enum class Element { plist, array, dictionary };

    static bool isValue(QByteArrayView name)
    {
        return name == "integer" || name == "real" || name == "true" || name == "false" || name == "string"
            || name == "key" || name == "data" || name == "date";
    }

    void skipWhitespace(qsizetype& at) const
    {
        while (at < m_end && isWhitespace(m_bytes.at(at)))
            ++at;
    }
    static bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    bool startsWith(qsizetype at, QByteArrayView text) const
    {
        return at >= 0 && m_end - at >= text.size() && QByteArrayView(m_bytes.constData() + at, text.size()) == text;
    }

    // Where `text` starts from `at` on, or -1; with `quoted`, text in double
    // quotes is passed over whole.
    qsizetype find(qsizetype at, QByteArrayView text, bool quoted) const
    {
        const qsizetype last = m_end - text.size();
        while (at < last) {
            if (startsWith(at, text))
                break;
            if (quoted && m_bytes.at(at) == '"') {
                at = m_bytes.indexOf('"', at + 1);
                if (at < 0)
                    return -1;
            }
            ++at;
        }
        return at <= last && startsWith(at, text) ? at : -1;
    }

    // The first of `chars` from `at` on, or the end; with `quoted`, text in
    // double quotes is passed over whole.
    qsizetype findAny(qsizetype at, QByteArrayView chars, bool quoted) const
    {
        while (at < m_end) {
            if (quoted && m_bytes.at(at) == '"') {
                at = m_bytes.indexOf('"', at + 1);
                if (at < 0)
                    return m_end;
            }
            if (chars.contains(m_bytes.at(at)))
                return at;
            ++at;
        }
        return m_end;
    }

    // A comment or a DOCTYPE between elements, from the "!".
    bool skipDeclaration(qsizetype& at) const
    {
        if (m_end - at > 3 && startsWith(at, "!--")) {
            at = find(at + 3, "-->", false);
            if (at < 0)
                return false;
            at += 3;
            return true;
        }
        if (m_end - at <= 8 || !startsWith(at, "!DOCTYPE"))
            return false;
        at += 8;
        while (at < m_end) {
            at = findAny(at, " \t\r\n[>", true);
            if (at >= m_end)
                return false;
            if (m_bytes.at(at) == '[') {
                at = find(at, "]>", true);
                if (at < 0)
                    return false;
                at += 2;
                return true;
            }
            if (m_bytes.at(at) == '>') {
                ++at;
                return true;
            }
            skipWhitespace(at);
        }
        return true;
    }

    // The text of a value up to and past its closing tag, which must name it
    // exactly; comments and CDATA in it are passed over.
    bool skipValueText(qsizetype& at, QByteArrayView name, qsizetype rawLength) const
    {
        // libplist compares the closing tag over the name's whole length,
        // NUL and all: such a name is refused rather than matched that way.
        if (rawLength != name.size())
            return false;
        while (true) {
            at = m_bytes.indexOf('<', at);
            if (at < 0 || ++at >= m_end)
                return false;
            if (m_bytes.at(at) == '/')
                break;
            if (m_bytes.at(at) != '!' || ++at >= m_end - 1)
                return false;
            if (startsWith(at, "--")) {
                at = find(at + 2, "-->", false);
                if (at < 0)
                    return false;
                at += 3;
            } else if (m_bytes.at(at) == '[' && ++at < m_end - 8 && startsWith(at, "CDATA[")) {
                at = find(at + 6, "]]>", false);
                if (at < 0)
                    return false;
                at += 3;
            } else {
                return false;
            }
        }
        ++at;
        if (at >= m_end - name.size() || !startsWith(at, name))
            return false;
        at += name.size();
        skipWhitespace(at);
        if (at >= m_end || m_bytes.at(at) != '>')
            return false;
        ++at;
        return true;
    }

    const QByteArray& m_bytes;
    const qsizetype m_end;
};

} // namespace

bool isWithin(const QByteArray& document, int depthLimit, quint64 sharedCopies)
{
    // libplist takes a document for binary by these eight bytes alone.
    if (document.startsWith("bplist00"))
        return BinaryWalk(document).isWithin(depthLimit, sharedCopies);
    return XmlWalk(document).isWithin(depthLimit);
}

} // namespace tolva::platform::plistNesting
