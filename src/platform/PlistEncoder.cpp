#include "platform/PlistEncoder.h"

#include "platform/PlistNode.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <optional>

namespace tolva::platform::plistEncoder {
namespace {

// Iterators and documents that libplist allocates for the caller.
struct MallocFree {
    void operator()(void* block) const { std::free(block); }
};
using Allocated = std::unique_ptr<void, MallocFree>;

enum Marker : quint8 {
    falseMarker = 0x08,
    trueMarker = 0x09,
    integerMarker = 0x10,
    realMarker = 0x20,
    dateMarker = 0x30,
    dataMarker = 0x40,
    asciiMarker = 0x50,
    utf16Marker = 0x60,
    uidMarker = 0x80,
    arrayMarker = 0xA0,
    dictionaryMarker = 0xD0,
};

constexpr int headerSize = 8;
constexpr int trailerSize = 32;

// The fewest of 1, 2, 4 or 8 bytes that hold `value`: the widths Apple's
// writer gives numbers, references and offsets, and libplist's numbers.
int widthOf(quint64 value)
{
    if (value <= 0xFF)
        return 1;
    if (value <= 0xFFFF)
        return 2;
    if (value <= 0xFFFFFFFF)
        return 4;
    return 8;
}

char* putNumber(char* at, quint64 value, int width)
{
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        *at++ = char((value >> shift) & 0xFF);
    return at;
}

char* putInteger(char* at, quint64 value)
{
    const int width = widthOf(value);
    *at++ = char(integerMarker | std::countr_zero(unsigned(width)));
    return putNumber(at, value, width);
}

// A marker with its count: in the low four bits below 15, else as an
// integer object after the marker.
char* putHead(char* at, Marker marker, quint64 count)
{
    if (count < 15) {
        *at++ = char(marker | count);
        return at;
    }
    *at++ = char(marker | 0x0F);
    return putInteger(at, count);
}

int headSize(quint64 count)
{
    return count < 15 ? 1 : 2 + widthOf(count);
}

// The same at the end of `out`.
constexpr int longestHead = 10;

void appendNumber(QByteArray& out, quint64 value, int width)
{
    char bytes[8];
    out.append(bytes, putNumber(bytes, value, width) - bytes);
}

void appendInteger(QByteArray& out, quint64 value)
{
    char bytes[longestHead];
    out.append(bytes, putInteger(bytes, value) - bytes);
}

void appendHead(QByteArray& out, Marker marker, quint64 count)
{
    char bytes[longestHead];
    out.append(bytes, putHead(bytes, marker, count) - bytes);
}

// The UTF-16 code units of well-formed UTF-8, or false for bytes that are
// no UTF-8: an overlong form, a surrogate, a code point beyond U+10FFFF, a
// stray or missing continuation byte. Such a text can't be written as it
// is, and libplist's own conversion would cut it short.
bool toUtf16(QByteArrayView bytes, QList<quint16>& units)
{
    units.clear();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    const auto continuation = [&](qsizetype at, quint8 low = 0x80, quint8 high = 0xBF) -> std::optional<quint32> {
        if (at >= size)
            return std::nullopt;
        const quint8 byte = quint8(bytes[at]);
        if (byte < low || byte > high)
            return std::nullopt;
        return byte & 0x3F;
    };
    while (i < size) {
        const quint8 lead = quint8(bytes[i]);
        if (lead < 0x80) {
            units.push_back(lead);
            ++i;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            const auto c1 = continuation(i + 1);
            if (!c1)
                return false;
            units.push_back(quint16((lead & 0x1F) << 6 | *c1));
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // No overlong forms after E0, no surrogates after ED.
            const auto c1 = continuation(i + 1, lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF);
            const auto c2 = continuation(i + 2);
            if (!c1 || !c2)
                return false;
            units.push_back(quint16((lead & 0x0F) << 12 | *c1 << 6 | *c2));
            i += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // No overlong forms after F0, nothing beyond U+10FFFF after F4.
            const auto c1 = continuation(i + 1, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF);
            const auto c2 = continuation(i + 2);
            const auto c3 = continuation(i + 3);
            if (!c1 || !c2 || !c3)
                return false;
            const quint32 beyond = ((lead & 0x07) << 18 | *c1 << 12 | *c2 << 6 | *c3) - 0x10000;
            units.push_back(quint16(0xD800 + (beyond >> 10)));
            units.push_back(quint16(0xDC00 + (beyond & 0x3FF)));
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// A key's bytes in libplist's XML form of the lone key node, which writes
// every byte and escapes only "&", "<" and ">": a view into `xml` unless
// something was escaped.
QByteArray keyInXml(const QByteArray& xml)
{
    // Backwards from the end: the key's own "<" is escaped.
    const qsizetype close = xml.lastIndexOf("</key>");
    const qsizetype open = close < 0 ? -1 : xml.lastIndexOf("<key>", close);
    if (open < 0)
        return {};
    const QByteArray escaped = QByteArray::fromRawData(xml.constData() + open + 5, close - open - 5);
    if (!escaped.contains('&'))
        return escaped;
    QByteArray bytes;
    bytes.reserve(escaped.size());
    for (qsizetype at = 0; at < escaped.size();) {
        const QByteArray rest = QByteArray::fromRawData(escaped.constData() + at, escaped.size() - at);
        if (rest.startsWith("&amp;")) {
            bytes.append('&');
            at += 5;
        } else if (rest.startsWith("&lt;")) {
            bytes.append('<');
            at += 4;
        } else if (rest.startsWith("&gt;")) {
            bytes.append('>');
            at += 4;
        } else {
            bytes.append(escaped.at(at++));
        }
    }
    return bytes;
}

// What a table of values keeps of a value it is given: bytes are looked up
// where they lie and copied once they are new.
template <typename Key>
Key kept(const Key& key)
{
    return key;
}

QByteArray kept(const QByteArray& key)
{
    return QByteArray(key.constData(), key.size());
}

// The objects of a tree in index order, each value once, the containers
// with the indexes of their children.
class ObjectTable {
public:
    // An array or dictionary with its references, or a value written in
    // `values`.
    struct Object {
        plist_t container = nullptr;
        quint64 start = 0; // in `references` or `values`
        quint64 length = 0;
        Marker marker = arrayMarker;
    };

    // Assigns every object of the tree its index, parents before children:
    // the table itself is the list of containers still to take apart.
    bool build(plist_t top)
    {
        if (!add(top))
            return false;
        for (qsizetype index = 0; index < m_objects.size() && !m_unwritable; ++index) {
            const plist_t container = m_objects[index].container;
            if (!container)
                continue;
            const quint64 start = quint64(m_references.size());
            const bool taken = m_objects[index].marker == dictionaryMarker ? addDictionary(container)
                                                                           : addArray(container);
            if (!taken)
                return false;
            m_objects[index].start = start;
            m_objects[index].length = quint64(m_references.size()) - start;
        }
        return !m_unwritable;
    }

    const QList<Object>& objects() const { return m_objects; }
    const QList<quint64>& references() const { return m_references; }
    const QByteArray& values() const { return m_values; }

private:
    bool addArray(plist_t array)
    {
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(array, &iterator);
        const Allocated owned(iterator);
        while (true) {
            plist_t item = nullptr;
            plist_array_next_item(array, iterator, &item);
            if (!item)
                return true;
            const std::optional<quint64> index = add(item);
            if (!index)
                return false;
            m_references.push_back(*index);
        }
    }

    // All the keys' references, then all the values'.
    bool addDictionary(plist_t dictionary)
    {
        m_valueReferences.clear();
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(dictionary, &iterator);
        const Allocated owned(iterator);
        while (true) {
            // Without the key, which libplist would copy through its
            // asserting getter.
            plist_t value = nullptr;
            plist_dict_next_item(dictionary, iterator, nullptr, &value);
            if (!value)
                break;
            m_references.push_back(addKey(plist_dict_item_get_key(value)));
            const std::optional<quint64> index = add(value);
            if (!index)
                return false;
            m_valueReferences.push_back(*index);
        }
        m_references.append(m_valueReferences);
        return true;
    }

    // The index of the node's object: a new one for a container or a value
    // not met before.
    std::optional<quint64> add(plist_t node)
    {
        switch (plist_get_node_type(node)) {
        case PLIST_ARRAY:
            return addContainer(node, arrayMarker);
        case PLIST_DICT:
            return addContainer(node, dictionaryMarker);
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return addString(QByteArray::fromRawData(text, qsizetype(text ? length : 0)));
        }
        case PLIST_KEY:
            return addKey(node);
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            const bool isTrue = value != 0;
            return shared(m_booleans, isTrue, [&](QByteArray& out) { out.append(char(isTrue ? trueMarker : falseMarker)); });
        }
        case PLIST_UINT:
            return addInteger(node);
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return addEightBytes(m_reals, realMarker, std::bit_cast<quint64>(value));
        }
        case PLIST_DATE:
            return addEightBytes(m_dates, dateMarker, std::bit_cast<quint64>(plistNode::dateSeconds(node)));
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            const QByteArray data = QByteArray::fromRawData(bytes, qsizetype(bytes ? length : 0));
            return shared(m_data, data, [&](QByteArray& out) {
                appendHead(out, dataMarker, quint64(data.size()));
                out.append(data);
            });
        }
        case PLIST_UID: {
            uint64_t value = 0;
            plist_get_uid_val(node, &value);
            // libplist writes the low 32 bits, and reads back nothing larger.
            const quint64 written = quint32(value);
            return shared(m_uids, written, [&](QByteArray& out) {
                const int width = widthOf(written);
                out.append(char(uidMarker | (width - 1)));
                appendNumber(out, written, width);
            });
        }
        default:
            return std::nullopt;
        }
    }

    quint64 addContainer(plist_t node, Marker marker)
    {
        m_objects.push_back({node, 0, 0, marker});
        return quint64(m_objects.size() - 1);
    }

    // The object of `key` in `known`, or a new value encoded by `write` at
    // the end of `m_values`.
    template <typename Key, typename Write>
    quint64 shared(QHash<Key, quint64>& known, const Key& key, const Write& write)
    {
        if (const auto found = known.constFind(key); found != known.cend())
            return *found;
        const quint64 start = quint64(m_values.size());
        write(m_values);
        m_objects.push_back({nullptr, start, quint64(m_values.size()) - start, arrayMarker});
        const quint64 index = quint64(m_objects.size() - 1);
        known.insert(kept(key), index);
        return index;
    }

    // libplist's getter for keys asserts that a key holds no NUL, which one
    // read from a UTF-16 string may; its XML form of the key doesn't.
    quint64 addKey(plist_t key)
    {
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(key, &xml, &length);
        const Allocated owned(xml);
        return addString(keyInXml(QByteArray::fromRawData(xml, xml ? qsizetype(length) : 0)));
    }

    quint64 addString(const QByteArray& bytes)
    {
        return shared(m_strings, bytes, [&](QByteArray& out) {
            // A NUL would cut the text short for readers, or stop libplist.
            if (bytes.contains('\0')) {
                m_unwritable = true;
                return;
            }
            if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return quint8(c) < 0x80; })) {
                appendHead(out, asciiMarker, quint64(bytes.size()));
                out.append(bytes);
                return;
            }
            if (!toUtf16(bytes, m_units)) {
                m_unwritable = true;
                return;
            }
            appendHead(out, utf16Marker, quint64(m_units.size()));
            for (const quint16 unit : m_units)
                appendNumber(out, unit, 2);
        });
    }

    quint64 addInteger(plist_t node)
    {
        const plistNode::Integer value = plistNode::integer(node);
        if (!value.wide)
            return shared(m_integers, value.bits, [&](QByteArray& out) { appendInteger(out, value.bits); });
        // What libplist reads beyond the signed range: unsigned, in 16 bytes.
        return shared(m_wideIntegers, value.bits, [&](QByteArray& out) {
            out.append(char(integerMarker | 4));
            appendNumber(out, 0, 8);
            appendNumber(out, value.bits, 8);
        });
    }

    quint64 addEightBytes(QHash<quint64, quint64>& known, Marker marker, quint64 bits)
    {
        return shared(known, bits, [&](QByteArray& out) {
            out.append(char(marker | 3));
            appendNumber(out, bits, 8);
        });
    }

    // Qt's lists grow in place where they can, which saves copying and
    // touching new memory again for a million references.
    QList<Object> m_objects;
    QList<quint64> m_references;
    QList<quint64> m_valueReferences; // of the dictionary being taken apart
    QByteArray m_values;
    QList<quint16> m_units;
    QHash<QByteArray, quint64> m_strings;
    QHash<QByteArray, quint64> m_data;
    QHash<bool, quint64> m_booleans;
    QHash<quint64, quint64> m_integers;
    QHash<quint64, quint64> m_wideIntegers;
    QHash<quint64, quint64> m_reals; // by their bits
    QHash<quint64, quint64> m_dates; // by their bits
    QHash<quint64, quint64> m_uids;
    // A text can't be written as it is: it holds a NUL or is no UTF-8.
    bool m_unwritable = false;
};

} // namespace

QByteArray binary(plist_t top)
{
    if (!top)
        return {};
    ObjectTable table;
    if (!table.build(top))
        return {};
    const QList<ObjectTable::Object>& objects = table.objects();
    const QList<quint64>& references = table.references();
    const QByteArray& values = table.values();

    const quint64 objectCount = quint64(objects.size());
    const int referenceWidth = widthOf(objectCount);
    quint64 tablePosition = headerSize + quint64(values.size());
    for (const ObjectTable::Object& object : objects) {
        if (object.container) {
            const quint64 entries = object.marker == dictionaryMarker ? object.length / 2 : object.length;
            tablePosition += quint64(headSize(entries)) + object.length * referenceWidth;
        }
    }
    const int offsetWidth = widthOf(tablePosition);
    const quint64 size = tablePosition + objectCount * offsetWidth + trailerSize;

    QByteArray document(qsizetype(size), Qt::Uninitialized);
    char* const begin = document.data();
    char* at = begin;
    char* offsets = begin + tablePosition;
    at = std::copy_n("bplist00", headerSize, at);
    for (const ObjectTable::Object& object : objects) {
        offsets = putNumber(offsets, quint64(at - begin), offsetWidth);
        if (!object.container) {
            at = std::copy_n(values.constData() + object.start, object.length, at);
            continue;
        }
        const quint64 entries = object.marker == dictionaryMarker ? object.length / 2 : object.length;
        at = putHead(at, object.marker, entries);
        for (quint64 i = 0; i < object.length; ++i)
            at = putNumber(at, references.at(qsizetype(object.start + i)), referenceWidth);
    }
    // Five unused bytes and the sort version, both zero.
    at = std::fill_n(offsets, 6, '\0');
    *at++ = char(offsetWidth);
    *at++ = char(referenceWidth);
    at = putNumber(at, objectCount, 8);
    at = putNumber(at, 0, 8); // the top
    putNumber(at, tablePosition, 8);
    return document;
}

} // namespace tolva::platform::plistEncoder
