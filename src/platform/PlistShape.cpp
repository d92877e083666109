#include "platform/PlistShape.h"

#include "platform/BinaryPlistLayout.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolva::platform {
namespace {

// Far above any cost a document could be allowed, far below overflow: two
// saturated costs still add up without wrapping.
constexpr quint64 saturated = quint64(1) << 60;

quint64 plus(quint64 a, quint64 b)
{
    return std::min(a + b, saturated);
}

quint64 times(quint64 a, quint64 b)
{
    return a != 0 && b > saturated / a ? saturated : std::min(a * b, saturated);
}

// libplist's hash of a key: djb2 over its bytes, each taken as a signed char.
quint32 keyHash(QByteArrayView key)
{
    quint32 hash = 5381;
    for (const char c : key)
        hash = hash * 33 + quint32(qint32(static_cast<signed char>(c)));
    return hash;
}

// The UTF-8 libplist's conversion of big-endian UTF-16 writes, or nothing
// for a NUL, which it would keep inside the text. A lone surrogate is
// dropped; a lead surrogate after another drops both.
std::optional<QByteArray> utf8Of(QByteArrayView units)
{
    QByteArray utf8;
    quint32 lead = 0;
    bool afterLead = false;
    for (qsizetype at = 0; at + 1 < units.size(); at += 2) {
        const quint16 unit = quint16(quint8(units.at(at)) << 8 | quint8(units.at(at + 1)));
        if (unit == 0)
            return std::nullopt;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            afterLead = !afterLead;
            lead = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (afterLead) {
                const quint32 value = 0x10000 + ((lead & 0x3FF) << 10) + (unit & 0x3FF);
                utf8.append(char(0xF0 + ((value >> 18) & 0x7)));
                utf8.append(char(0x80 + ((value >> 12) & 0x3F)));
                utf8.append(char(0x80 + ((value >> 6) & 0x3F)));
                utf8.append(char(0x80 + (value & 0x3F)));
            }
            afterLead = false;
        } else if (unit >= 0x800) {
            utf8.append(char(0xE0 + ((unit >> 12) & 0xF)));
            utf8.append(char(0x80 + ((unit >> 6) & 0x3F)));
            utf8.append(char(0x80 + (unit & 0x3F)));
        } else if (unit >= 0x80) {
            utf8.append(char(0xC0 + ((unit >> 6) & 0x1F)));
            utf8.append(char(0x80 + (unit & 0x3F)));
        } else {
            utf8.append(char(unit));
        }
    }
    return utf8;
}

// Whether big-endian UTF-16 holds U+0000, which libplist would keep inside
// the text it converts.
bool holdsNulUnit(QByteArrayView units)
{
    for (qsizetype at = 0; at + 1 < units.size(); at += 2)
        if (units.at(at) == 0 && units.at(at + 1) == 0)
            return true;
    return false;
}

// libplist's hash table of a dictionary's keys: 4,096 chains by the low
// twelve bits of each key's hash. Walking a chain compares the key with
// every key in it, lengths first and texts only where they are equal.
class KeyChains {
public:
    KeyChains() { m_sizes.fill(0); }

    // Walks the chain a key of that hash and length goes in `walks` times,
    // counted into `shape`.
    void walk(quint32 hash, quint64 length, quint64 walks, PlistShape& shape) const
    {
        const quint32 chain = hash & 0xFFF;
        count(m_sizes[chain], m_sameLength.value(slot(chain, length)), length, walks, shape);
    }

    // The same, and then the key goes in.
    void file(quint32 hash, quint64 length, quint64 walks, PlistShape& shape)
    {
        const quint32 chain = hash & 0xFFF;
        quint64& sameLength = m_sameLength[slot(chain, length)];
        count(m_sizes[chain], sameLength, length, walks, shape);
        ++sameLength;
        ++m_sizes[chain];
    }

private:
    static quint64 slot(quint32 chain, quint64 length)
    {
        return quint64(chain) << 40 | std::min(length, (quint64(1) << 40) - 1);
    }

    // Each key of the chain is a step; the texts of those of the same
    // length are compared too.
    static void count(quint64 keys, quint64 sameLength, quint64 length, quint64 walks, PlistShape& shape)
    {
        shape.keyComparisons = plus(shape.keyComparisons, times(walks, keys));
        shape.comparedKeyBytes = plus(shape.comparedKeyBytes, times(walks, plus(keys, times(sameLength, length))));
    }

    std::array<quint64, 4096> m_sizes;
    QHash<quint64, quint64> m_sameLength; // keys of one chain and length
};

// The binary form: a trailer in the last 32 bytes points at a table of
// object offsets; arrays, sets and dictionaries list other objects by their
// index in that table. libplist reads an object afresh for every reference.
class BinaryWalk {
public:
    explicit BinaryWalk(QByteArrayView document)
        : m_document(document)
    {
    }

    // Walks the objects reachable from the top once each, children before
    // their container, keeping for each the height and the cost of the tree
    // it expands to. Any path that comes back to an object still being
    // walked is a cycle.
    std::optional<PlistShape> measure(int depthLimit)
    {
        m_layout = BinaryPlistLayout::of(m_document);
        if (!m_layout)
            return std::nullopt;
        const qsizetype count = qsizetype(m_layout->objectCount());
        m_state = QList<quint8>(count, unvisited);
        m_height = QList<qint32>(count, 0);
        m_expandedObjects = QList<quint64>(count, 0);
        m_expandedBytes = QList<quint64>(count, 0);
        m_expandedChecks = QList<quint64>(count, 0);

        PlistShape shape;
        shape.heldObjects = 1; // the top, which no reference holds
        std::vector<Frame> stack;
        if (!enter(m_layout->top(), stack, shape))
            return std::nullopt;
        const std::optional<Frame> top = stack.empty() ? std::nullopt : std::optional<Frame>(stack.front());
        while (!stack.empty()) {
            if (stack.size() > size_t(depthLimit)) {
                // Too deep already: what lies below needn't be walked.
                shape.depth = int(stack.size());
                return shape;
            }
            Frame& frame = stack.back();
            if (frame.next < frame.entries) {
                const std::optional<quint64> child = reference(frame, frame.next++);
                if (!child || *child >= m_layout->objectCount() || m_state[qsizetype(*child)] == onPath)
                    return std::nullopt;
                if (m_state[qsizetype(*child)] == unvisited && !enter(*child, stack, shape))
                    return std::nullopt;
                continue;
            }
            // Every child is done: the container is too, and what it holds
            // is counted once, however often it is used.
            // Each node below is a level deeper here than in its own tree.
            qint32 height = 0;
            quint64 objects = 1;
            quint64 bytes = 0;
            quint64 checks = 0;
            for (quint64 entry = 0; entry < frame.entries; ++entry) {
                const qsizetype child = qsizetype(*reference(frame, entry));
                height = std::max(height, m_height[child]);
                objects = plus(objects, m_expandedObjects[child]);
                bytes = plus(bytes, m_expandedBytes[child]);
                checks = plus(checks, plus(m_expandedChecks[child], m_expandedObjects[child]));
            }
            const qsizetype index = qsizetype(frame.index);
            shape.heldObjects = plus(shape.heldObjects, frame.entries);
            stack.pop_back();
            m_height[index] = height + 1;
            m_expandedObjects[index] = objects;
            m_expandedBytes[index] = bytes;
            m_expandedChecks[index] = checks;
            m_state[index] = done;
        }
        const qsizetype topIndex = qsizetype(m_layout->top());
        shape.depth = m_height[topIndex];
        shape.objects = m_expandedObjects[topIndex];
        shape.touchedBytes = m_expandedBytes[topIndex];
        shape.ancestorChecks = m_expandedChecks[topIndex];
        if (top && top->isDictionary && !fileTopKeys(*top, shape))
            return std::nullopt;
        return shape;
    }

private:
    enum : quint8 { unvisited, onPath, done };

    // A container being walked: where its references are and the next one.
    struct Frame {
        quint64 index;
        quint64 references;
        quint64 entries;
        quint64 next;
        bool isDictionary;
    };

    // libplist files a dictionary it read in a hash table only when a
    // change takes it past 250 entries. The preferences store changes the
    // top one: filing its keys, in their order, is priced as reading them.
    bool fileTopKeys(const Frame& top, PlistShape& shape) const
    {
        const quint64 count = top.entries / 2;
        if (count < 250)
            return true;
        KeyChains chains;
        QHash<quint64, std::pair<quint32, quint64>> keys; // hash and length by object
        for (quint64 entry = 0; entry < count; ++entry) {
            const quint64 index = *reference(top, entry);
            auto key = keys.constFind(index);
            if (key == keys.cend()) {
                const std::optional<QByteArray> text = keyText(index);
                if (!text) // libplist refuses a key that is no string
                    return false;
                key = keys.insert(index, {keyHash(*text), quint64(text->size())});
            }
            chains.file(key->first, key->second, 1, shape);
        }
        return true;
    }

    // The text libplist makes of a key, or nothing if it isn't a string.
    std::optional<QByteArray> keyText(quint64 index) const
    {
        std::optional<BinaryPlistLayout::Marker> marker = m_layout->marker(index);
        if (!marker || (marker->type != 0x5 && marker->type != 0x6))
            return std::nullopt;
        const std::optional<quint64> count = m_layout->count(*marker);
        // Measured already: the text lies before the offset table.
        if (marker->type == 0x5)
            return m_layout->bytes(marker->at, *count).toByteArray();
        return utf8Of(m_layout->bytes(marker->at, *count * 2));
    }

    std::optional<quint64> reference(const Frame& frame, quint64 entry) const
    {
        return m_layout->reference(frame.references, entry);
    }

    // Starts on an object not seen before: a value is measured and done at
    // once, a container goes on the stack. A type libplist doesn't read, or
    // a text it would read wrongly, ends the walk.
    bool enter(quint64 index, std::vector<Frame>& stack, PlistShape& shape)
    {
        std::optional<BinaryPlistLayout::Marker> marker = m_layout->marker(index);
        if (!marker)
            return false;
        const int type = marker->type;
        const int nibble = marker->nibble;
        quint64 at = marker->at;
        const auto leaf = [&](quint64 bytes) {
            const qsizetype slot = qsizetype(index);
            m_expandedObjects[slot] = 1;
            m_expandedBytes[slot] = bytes;
            m_state[slot] = done;
            shape.heldBytes = plus(shape.heldBytes, bytes);
            return true;
        };
        const auto fits = [&](quint64 size) { return m_layout->fits(at, size); };

        switch (type) {
        case 0x0: // false and true; nothing else of this type is read
            return (nibble == 0x8 || nibble == 0x9) && leaf(0);
        case 0x1: // integers of 1 to 16 bytes
            return nibble <= 4 && fits(quint64(1) << nibble) && leaf(0);
        case 0x2: // reals of 4 or 8 bytes
            return (nibble == 2 || nibble == 3) && fits(quint64(1) << nibble) && leaf(0);
        case 0x3: // dates
            return nibble == 3 && fits(8) && leaf(0);
        case 0x8: // identifiers of 1 to 16 bytes, up to 32 bits of value
            return fits(quint64(nibble) + 1) && leaf(0);
        case 0x4:
        case 0x5:
        case 0x6:
        case 0xA:
        case 0xC:
        case 0xD:
            break;
        default:
            return false;
        }

        const std::optional<quint64> count = m_layout->count(*marker);
        at = marker->at;
        if (!count)
            return false;
        switch (type) {
        case 0x4: // data
            return fits(*count) && leaf(*count);
        case 0x5: { // text of one byte a character, cut by libplist at a NUL
            if (!fits(*count))
                return false;
            const QByteArrayView text = m_layout->bytes(at, *count);
            return !text.contains('\0') && leaf(*count);
        }
        case 0x6: { // UTF-16 text; libplist refuses an empty one, and converts it whole for every use
            if (*count == 0 || *count > (m_layout->table() - std::min(at, m_layout->table())) / 2)
                return false;
            return !holdsNulUnit(m_layout->bytes(at, *count * 2)) && leaf(*count * 2);
        }
        default:
            break;
        }

        // Keys of a dictionary are objects too, listed before the values.
        const quint64 entries = type == 0xD ? *count * 2 : *count;
        if (*count > m_layout->table() || !fits(entries * quint64(m_layout->referenceSize())))
            return false;
        m_state[qsizetype(index)] = onPath;
        stack.push_back({index, at, entries, 0, type == 0xD});
        return true;
    }

    const QByteArrayView m_document;
    std::optional<BinaryPlistLayout> m_layout;
    QList<quint8> m_state;
    QList<qint32> m_height; // containers nested in and including the object
    QList<quint64> m_expandedObjects; // nodes of its expanded tree
    QList<quint64> m_expandedBytes; // bytes of text and data read for its expanded tree
    QList<quint64> m_expandedChecks; // levels looked back through below it, from it
};

// The keys of a dictionary libplist fills from the XML form, and what
// putting each in costs. Up to 250 entries a new key is looked for by
// comparing it with each key before it; once it holds more, libplist files
// them all in its hash table, and each new key walks its chain twice, once
// looking for itself and once going in. A key written again replaces the
// value it had, passing over the nodes before that value twice.
class DictionaryKeys {
public:
    // The key, and the copy it is made of where it isn't the document's.
    // True where the key is new to the dictionary.
    bool insert(QByteArrayView key, std::optional<QByteArray> copy, PlistShape& shape)
    {
        if (copy) {
            m_copies.push_back(std::move(*copy)); // moving keeps the bytes where they are
            key = m_copies.back();
        }
        const quint64 length = quint64(key.size());
        const quint32 hash = keyHash(key);
        const quint64 entries = quint64(m_entries.size());
        quint64& entry = m_entries[std::string_view(key.data(), size_t(key.size()))];
        if (quint64(m_entries.size()) == entries) { // written again: found, then replaced
            if (copy)
                m_copies.pop_back();
            if (m_chains)
                m_chains->walk(hash, length, 2, shape);
            else
                scan(length, shape);
            shape.passedNodes = plus(shape.passedNodes, 2 * (2 * entry + 1));
            return false;
        }
        entry = entries;
        if (m_chains) {
            m_chains->file(hash, length, 2, shape);
            return true;
        }
        scan(length, shape);
        m_scanned.push_back({hash, length});
        m_scannedBytes = plus(m_scannedBytes, length + 1);
        if (m_scanned.size() <= 250)
            return true;
        // The table is made with every key so far.
        m_chains = std::make_unique<KeyChains>();
        for (const auto& [earlierHash, earlierLength] : m_scanned)
            m_chains->file(earlierHash, earlierLength, 1, shape);
        m_scanned = {};
        return true;
    }

private:
    // strcmp with every key so far, each running at most to the shorter
    // key's end. The keys are few and close together: only the bytes count.
    void scan(quint64 length, PlistShape& shape) const
    {
        const quint64 keys = m_scanned.size();
        shape.comparedKeyBytes = plus(shape.comparedKeyBytes, std::min(times(keys, length + 1), m_scannedBytes));
    }

    std::unordered_map<std::string_view, quint64> m_entries; // the entry of each key
    std::vector<QByteArray> m_copies; // keys that aren't the document's bytes
    std::vector<std::pair<quint32, quint64>> m_scanned; // hash and length, until the table is made
    quint64 m_scannedBytes = 0; // their lengths, each one more
    std::unique_ptr<KeyChains> m_chains;
};

// The XML form, taken apart by the rules libplist reads it by, so that
// every tag it takes for an array or dictionary is counted and nothing it
// skips is: a name ends at whitespace, "<" or ">" and, compared as a C
// string, at a NUL; attributes follow the name, "/" before the ">" makes the
// element empty, and double quotes hide "<" and ">"; comments, processing
// instructions, DOCTYPE and, inside a value, comments and CDATA are skipped.
// Each element has the role libplist gives it, which hangs on what came
// before it rather than on its name alone: a key names a value only where
// libplist takes it for a name. The walk stops where libplist stops: when
// the top element is done. Where libplist would fail, the document has no
// shape, as it can't be read.
class XmlWalk {
public:
    XmlWalk(QByteArrayView bytes, PlistShape::Outline* outline)
        : m_bytes(bytes)
        , m_end(bytes.size())
        , m_outline(outline)
    {
    }

    std::optional<PlistShape> measure(int depthLimit)
    {
        // The elements closing tags must match: containers, and "plist"
        // elements, which make no level.
        std::vector<Element> open;
        // The containers new nodes go in, the innermost last: those open,
        // and under them the top even when it was written empty, as it
        // still holds what follows it. None before the top, and once the
        // top is done, so is the walk.
        std::vector<Container> containers;
        // The name of the innermost dictionary's next value. libplist keeps
        // one at a time: a key that follows it is that value, and every
        // element but a "plist" tag drops it.
        std::optional<Text> pendingKey;
        // Whether an element came since the last "<plist>", without which
        // libplist refuses "</plist>".
        bool hasContent = false;
        qsizetype at = 0;
        while (true) {
            skipWhitespace(at);
            // libplist refuses a document left open, and builds nothing from
            // one that has no top.
            if (at >= m_end)
                return open.empty() && !containers.empty() ? finished() : std::nullopt;
            if (m_bytes.at(at) != '<' || ++at >= m_end)
                return std::nullopt;
            if (m_bytes.at(at) == '?') {
                at = find(at, "?>", true);
                if (at < 0)
                    return std::nullopt;
                at += 2;
                continue;
            }
            if (m_bytes.at(at) == '!') {
                if (!skipDeclaration(at))
                    return std::nullopt;
                continue;
            }

            const qsizetype nameStart = at;
            at = findAny(at, " \r\n\t<>", false);
            if (at >= m_end)
                return std::nullopt;
            qsizetype nameLength = at - nameStart;
            if (m_bytes.at(at) != '>')
                at = findAny(at, "<>", true);
            if (at >= m_end || m_bytes.at(at) != '>')
                return std::nullopt;
            const bool empty = m_bytes.at(at - 1) == '/';
            if (empty && at - nameStart - 1 < nameLength)
                nameLength = at - nameStart - 1;
            ++at;
            const QByteArrayView rawName = m_bytes.sliced(nameStart, nameLength);
            QByteArrayView name = rawName;
            if (const qsizetype nul = name.indexOf('\0'); nul >= 0)
                name = name.first(nul);

            if (name == "plist") {
                hasContent = false;
                if (open.empty() && !containers.empty())
                    return finished();
                if (empty)
                    return std::nullopt;
                open.push_back(Element::plist);
                continue;
            }
            if (name == "/plist") {
                if (!hasContent || open.empty() || open.back() != Element::plist)
                    return std::nullopt;
                open.pop_back();
                continue;
            }
            hasContent = true;
            if (name.startsWith('/')) {
                const QByteArrayView closed = name.sliced(1);
                const bool closesOpen = !open.empty()
                    && ((open.back() == Element::array && closed == "array")
                        || (open.back() == Element::dictionary && closed == "dict"));
                if (!closesOpen)
                    return std::nullopt;
                open.pop_back();
                containers.pop_back();
                pendingKey.reset();
                if (containers.empty())
                    return finished();
                continue;
            }

            const std::optional<Kind> kind = kindOf(name);
            if (!kind)
                return std::nullopt;
            if (*kind == Kind::dictionary || *kind == Kind::array) {
                const int depth = int(containers.size()) + 1;
                m_shape.depth = std::max(m_shape.depth, depth);
                if (depth > depthLimit)
                    return finished(); // what lies below needn't be walked
                const std::optional<qsizetype> node = place(*kind, containers, pendingKey);
                if (!node)
                    return std::nullopt;
                if (!empty || containers.empty())
                    containers.push_back({*kind == Kind::dictionary, *node, {}});
                if (!empty)
                    open.push_back(*kind == Kind::dictionary ? Element::dictionary : Element::array);
                continue;
            }
            // A key with text, in a dictionary, with no name pending, is the
            // name of the next value; any other is a string.
            Text text;
            text.isKey = name == "key" && !empty && !pendingKey && !containers.empty()
                && containers.back().isDictionary;
            if (!empty && !readValueText(at, name, rawName.size(), *kind == Kind::string ? &text : nullptr))
                return std::nullopt;
            countText(text.bytes);
            if (text.isKey) {
                pendingKey = std::move(text);
                continue;
            }
            if (!place(*kind, containers, pendingKey))
                return std::nullopt;
            if (containers.empty())
                return finished(); // a top that is no container is all there is
        }
    }

private:
    using Kind = PlistShape::Outline::Kind;

    enum class Element { plist, array, dictionary };

    // What a string's or key's text costs libplist, and, for a key naming a
    // value, the key libplist makes of it: the document's own bytes while
    // it is one stretch of them, a copy once it is not.
    struct Text {
        bool isKey = false;
        quint64 bytes = 0;
        QByteArrayView key;
        std::optional<QByteArray> copy;

        // Bytes that don't lie in the document (what a reference stands
        // for) are always copied: the view would outlive them.
        void addToKey(QByteArrayView bytes, bool inDocument = true)
        {
            if (!isKey || bytes.isEmpty())
                return;
            if (!copy && key.isEmpty() && inDocument) {
                key = bytes;
                return;
            }
            if (!copy)
                copy = key.toByteArray();
            *copy += bytes;
            key = *copy;
        }
    };

    // A container new nodes go in, and its place in the outline.
    struct Container {
        bool isDictionary;
        qsizetype outlineNode;
        DictionaryKeys keys; // a dictionary's
    };

    std::optional<PlistShape> finished() const { return m_shape; }

    // A new node goes where libplist puts it: it is the top, or the last of
    // the innermost array, or the value of the innermost dictionary's
    // pending key, without which libplist fails. Its place in the outline
    // (-1 without one), or nothing where libplist fails.
    std::optional<qsizetype> place(Kind kind, std::vector<Container>& containers, std::optional<Text>& pendingKey)
    {
        countObject();
        QByteArray key;
        if (!containers.empty() && containers.back().isDictionary) {
            if (!pendingKey)
                return std::nullopt;
            if (m_outline)
                key = pendingKey->key.toByteArray();
            if (containers.back().keys.insert(pendingKey->key, std::move(pendingKey->copy), m_shape))
                countObject(); // the key's own node
        }
        pendingKey.reset();
        if (!m_outline)
            return -1;
        m_outline->nodes.append({kind, containers.empty() ? -1 : containers.back().outlineNode, key});
        return m_outline->nodes.size() - 1;
    }

    // Every node is one of its own, and nothing is shared.
    void countObject() { m_shape.objects = m_shape.heldObjects = plus(m_shape.objects, 1); }
    void countText(quint64 bytes) { m_shape.touchedBytes = m_shape.heldBytes = plus(m_shape.touchedBytes, bytes); }

    static std::optional<Kind> kindOf(QByteArrayView name)
    {
        if (name == "dict")
            return Kind::dictionary;
        if (name == "array")
            return Kind::array;
        if (name == "string" || name == "key")
            return Kind::string;
        if (name == "integer")
            return Kind::integer;
        if (name == "real")
            return Kind::real;
        if (name == "true" || name == "false")
            return Kind::boolean;
        if (name == "data")
            return Kind::data;
        if (name == "date")
            return Kind::date;
        return std::nullopt;
    }

    void skipWhitespace(qsizetype& at) const
    {
        while (at < m_end && isWhitespace(m_bytes.at(at)))
            ++at;
    }
    static bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    bool startsWith(qsizetype at, QByteArrayView text) const
    {
        return at >= 0 && m_end - at >= text.size() && m_bytes.sliced(at, text.size()) == text;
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
    // exactly; comments in it are passed over. libplist takes the text in
    // parts, split at comments and CDATA sections; given `text` (a string or
    // key), each part is measured as libplist copies it.
    bool readValueText(qsizetype& at, QByteArrayView name, qsizetype rawLength, Text* text)
    {
        // libplist compares the closing tag over the name's whole length,
        // NUL and all: such a name is refused rather than matched that way.
        if (rawLength != name.size())
            return false;
        while (true) {
            const qsizetype partStart = at;
            at = m_bytes.indexOf('<', at);
            if (at < 0 || at + 1 >= m_end)
                return false;
            if (text && !readPart(m_bytes.sliced(partStart, at - partStart), false, *text))
                return false;
            ++at;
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
                const qsizetype cdataStart = at + 6;
                at = find(cdataStart, "]]>", false);
                if (at < 0)
                    return false;
                if (text && !readPart(m_bytes.sliced(cdataStart, at - cdataStart), true, *text))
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

    // One part of a string's or key's text. libplist copies a part with
    // strncpy, so a NUL in it would leave a text longer than its C string,
    // which libplist asserts on. Outside CDATA it then takes each reference
    // out of the copy by moving all that follows it.
    bool readPart(QByteArrayView part, bool isCdata, Text& text)
    {
        if (part.contains('\0'))
            return false;
        text.bytes = plus(text.bytes, quint64(part.size()));
        if (isCdata) {
            text.addToKey(part);
            return true;
        }
        qsizetype at = 0;
        while (at < part.size()) {
            const qsizetype ampersand = part.indexOf('&', at);
            if (ampersand < 0 || ampersand + 1 >= part.size()) {
                text.addToKey(part.sliced(at));
                return true;
            }
            text.addToKey(part.sliced(at, ampersand - at));
            const qsizetype semicolon = part.indexOf(';', ampersand + 1);
            if (semicolon < 0)
                return false;
            const std::optional<QByteArray> character = referencedCharacter(part.sliced(ampersand + 1,
                                                                                        semicolon - ampersand - 1));
            if (!character)
                return false;
            text.addToKey(*character, false);
            // The move takes what follows the reference and the copy's NUL.
            m_shape.movedBytes = plus(m_shape.movedBytes, quint64(part.size() - semicolon));
            at = semicolon + 1;
        }
        return true;
    }

    // The bytes a reference stands for, read as libplist reads it: named
    // ones by their first letters, numbered ones as strtoull takes them
    // (in at most seven characters), as UTF-8; nothing where libplist fails.
    static std::optional<QByteArray> referencedCharacter(QByteArrayView reference)
    {
        if (reference.isEmpty())
            return std::nullopt;
        if (reference.startsWith("amp"))
            return QByteArray("&");
        if (reference.startsWith("apos"))
            return QByteArray("'");
        if (reference.startsWith("quot"))
            return QByteArray("\"");
        if (reference.startsWith("lt"))
            return QByteArray("<");
        if (reference.startsWith("gt"))
            return QByteArray(">");
        if (!reference.startsWith('#') || reference.size() > 8)
            return std::nullopt;
        const bool hexadecimal = reference.size() > 1 && (reference.at(1) == 'x' || reference.at(1) == 'X');
        if (reference.size() < (hexadecimal ? 3 : 2))
            return std::nullopt;
        const std::string digits(reference.sliced(hexadecimal ? 2 : 1).toByteArray().toStdString());
        char* end = nullptr;
        const quint64 value = std::strtoull(digits.c_str(), &end, hexadecimal ? 16 : 10);
        if (value == 0 || value > 0x10FFFF || end != digits.c_str() + digits.size())
            return std::nullopt;
        QByteArray utf8;
        if (value >= 0x10000) {
            utf8.append(char(0xF0 + ((value >> 18) & 0x7)));
            utf8.append(char(0x80 + ((value >> 12) & 0x3F)));
            utf8.append(char(0x80 + ((value >> 6) & 0x3F)));
            utf8.append(char(0x80 + (value & 0x3F)));
        } else if (value >= 0x800) {
            utf8.append(char(0xE0 + ((value >> 12) & 0xF)));
            utf8.append(char(0x80 + ((value >> 6) & 0x3F)));
            utf8.append(char(0x80 + (value & 0x3F)));
        } else if (value >= 0x80) {
            utf8.append(char(0xC0 + ((value >> 6) & 0x1F)));
            utf8.append(char(0x80 + (value & 0x3F)));
        } else {
            utf8.append(char(value));
        }
        return utf8;
    }

    const QByteArrayView m_bytes;
    const qsizetype m_end;
    PlistShape::Outline* const m_outline;
    PlistShape m_shape;
};

} // namespace

std::optional<PlistShape> PlistShape::of(QByteArrayView document, const Limits& limits, Outline* outline)
{
    if (outline)
        outline->nodes.clear();
    // libplist reads nothing from fewer than eight bytes, and takes a
    // document for binary by these eight alone.
    if (document.size() < 8)
        return std::nullopt;
    if (document.startsWith("bplist00"))
        return BinaryWalk(document).measure(limits.depth);
    return XmlWalk(document, outline).measure(limits.depth);
}

std::optional<PlistShape> PlistShape::of(QByteArrayView document)
{
    Limits whole;
    whole.depth = std::numeric_limits<int>::max();
    return of(document, whole);
}

bool PlistShape::isReadable(QByteArrayView document, const Limits& limits)
{
    const std::optional<PlistShape> shape = of(document, limits);
    return shape && shape->isWithin(limits);
}

bool PlistShape::isReadable(QByteArrayView document)
{
    return isReadable(document, Limits());
}

bool PlistShape::isWithin(const Limits& limits) const
{
    return depth <= limits.depth && objects <= plus(heldObjects, limits.sharedObjects)
        && touchedBytes <= plus(heldBytes, limits.sharedBytes)
        && ancestorChecks <= plus(times(objects, limits.ancestorChecksPerObject), limits.ancestorChecks)
        && movedBytes <= limits.movedBytes && keyComparisons <= limits.keyComparisons
        && comparedKeyBytes <= limits.comparedKeyBytes && passedNodes <= limits.passedNodes;
}

bool PlistShape::isWithin() const
{
    return isWithin(Limits());
}

} // namespace tolva::platform
