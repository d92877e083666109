#include "platform/PlistFidelity.h"

#include "platform/PlistNode.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtEndian>

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolva::platform::plistFidelity {
namespace {

// Property lists count dates in seconds from 2001-01-01, Unix time from 1970.
constexpr qint64 secondsFrom1970To2001 = 978307200;

bool isText(plist_t node, QByteArrayView bytes)
{
    if (plist_get_node_type(node) != PLIST_STRING)
        return false;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text && QByteArrayView(text, qsizetype(length)) == bytes;
}

// Keys are compared as C strings: neither side holds a NUL, as documents
// holding one are never read and trees holding one are never written.
bool isKey(plist_t node, const QByteArray& bytes)
{
    return node && plist_get_node_type(node) == PLIST_KEY && !bytes.contains('\0')
        && plist_key_val_compare(node, bytes.constData()) == 0;
}

bool isInteger(plist_t node, const plistNode::Integer& value)
{
    return plist_get_node_type(node) == PLIST_UINT && plistNode::integer(node) == value;
}

// The same number, bit for bit, or both not a number.
bool isSameNumber(double a, double b)
{
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b) || (std::isnan(a) && std::isnan(b));
}

bool isReal(plist_t node, double value)
{
    if (plist_get_node_type(node) != PLIST_REAL)
        return false;
    double held = 0;
    plist_get_real_val(node, &held);
    return isSameNumber(held, value);
}

bool isDate(plist_t node, double seconds)
{
    return plist_get_node_type(node) == PLIST_DATE && isSameNumber(plistNode::dateSeconds(node), seconds);
}

bool isData(plist_t node, QByteArrayView bytes)
{
    if (plist_get_node_type(node) != PLIST_DATA)
        return false;
    uint64_t length = 0;
    const char* data = plist_get_data_ptr(node, &length);
    return QByteArrayView(data, data ? qsizetype(length) : 0) == bytes;
}

bool isBoolean(plist_t node, bool value)
{
    if (plist_get_node_type(node) != PLIST_BOOLEAN)
        return false;
    uint8_t held = 0;
    plist_get_bool_val(node, &held);
    return bool(held) == value;
}

// The binary form, read from its trailer: the last 32 bytes say how wide
// offsets and references are, how many objects there are, which is the top
// and where the table of their offsets starts. Objects lie before it.
class BinaryDocument {
public:
    explicit BinaryDocument(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    bool holds(plist_t tree)
    {
        if (!readTrailer())
            return false;
        // Each pair is an object and the node that must hold it; the tree is
        // finite, so the walk is too, however the document shares objects.
        std::vector<std::pair<quint64, plist_t>> pending{{m_top, tree}};
        while (!pending.empty()) {
            const auto [index, node] = pending.back();
            pending.pop_back();
            if (!compare(index, node, pending))
                return false;
        }
        return true;
    }

private:
    struct Object {
        int type = 0;
        int nibble = 0;
        quint64 count = 0; // of the bytes, characters or entries that follow
        quint64 at = 0; // where they start
    };

    // A big-endian number of `size` bytes at `at`, if it lies before the
    // offset table.
    std::optional<quint64> number(quint64 at, int size, quint64 end) const
    {
        if (size < 1 || size > 8 || at > end || end - at < quint64(size))
            return std::nullopt;
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | quint8(m_bytes[qsizetype(at) + i]);
        return value;
    }
    std::optional<quint64> number(quint64 at, int size) const { return number(at, size, m_table); }

    bool readTrailer()
    {
        constexpr quint64 headerSize = 8;
        constexpr quint64 trailerSize = 32;
        const quint64 size = quint64(m_bytes.size());
        if (size < headerSize + trailerSize)
            return false;
        const quint64 trailer = size - trailerSize;
        m_offsetSize = quint8(m_bytes[qsizetype(trailer) + 6]);
        m_referenceSize = quint8(m_bytes[qsizetype(trailer) + 7]);
        const auto count = number(trailer + 8, 8, size);
        const auto top = number(trailer + 16, 8, size);
        const auto table = number(trailer + 24, 8, size);
        if (!count || !top || !table || *top >= *count || *table < headerSize || *table >= trailer
            || m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8
            || *count > (trailer - *table) / quint64(m_offsetSize))
            return false;
        m_objectCount = *count;
        m_top = *top;
        m_table = *table;
        return true;
    }

    std::optional<Object> object(quint64 index) const
    {
        if (index >= m_objectCount)
            return std::nullopt;
        const auto offset = number(m_table + index * quint64(m_offsetSize), m_offsetSize,
                                   m_table + m_objectCount * quint64(m_offsetSize));
        const auto marker = offset ? number(*offset, 1) : std::nullopt;
        if (!marker || *offset < 8)
            return std::nullopt;
        Object object{int(*marker >> 4), int(*marker & 0x0F), quint64(*marker & 0x0F), *offset + 1};
        const bool counted = object.type == 0x4 || object.type == 0x5 || object.type == 0x6 || object.type == 0xA
            || object.type == 0xD;
        if (counted && object.nibble == 0x0F) {
            // The count follows as an integer object of 1, 2, 4 or 8 bytes.
            const auto countMarker = number(object.at, 1);
            if (!countMarker || (*countMarker >> 4) != 0x1 || (*countMarker & 0x0F) > 3)
                return std::nullopt;
            const int size = 1 << (*countMarker & 0x0F);
            const auto count = number(object.at + 1, size);
            if (!count)
                return std::nullopt;
            object.count = *count;
            object.at += 1 + quint64(size);
        }
        return object;
    }

    bool fits(const Object& object, quint64 size) const
    {
        return object.at <= m_table && m_table - object.at >= size;
    }

    // A one-byte text must be ASCII; UTF-16 must pair every surrogate.
    std::optional<QByteArray> text(const Object& object) const
    {
        if (object.type == 0x5) {
            if (!fits(object, object.count))
                return std::nullopt;
            const QByteArrayView bytes = m_bytes.sliced(qsizetype(object.at), qsizetype(object.count));
            if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return quint8(c) >= 0x80; }))
                return std::nullopt;
            return bytes.toByteArray();
        }
        if (object.type != 0x6 || object.count > m_table / 2 || !fits(object, object.count * 2))
            return std::nullopt;
        QString units(qsizetype(object.count), Qt::Uninitialized);
        qFromBigEndian<char16_t>(m_bytes.data() + object.at, qsizetype(object.count), units.data());
        if (!QStringView(units).isValidUtf16())
            return std::nullopt;
        return units.toUtf8();
    }

    std::optional<quint64> reference(const Object& container, quint64 entry) const
    {
        const auto index = number(container.at + entry * quint64(m_referenceSize), m_referenceSize);
        if (!index || *index >= m_objectCount)
            return std::nullopt;
        return index;
    }

    bool compare(quint64 index, plist_t node, std::vector<std::pair<quint64, plist_t>>& pending) const
    {
        const std::optional<Object> found = object(index);
        if (!found || !node)
            return false;
        const Object& object = *found;
        switch (object.type) {
        case 0x0:
            return (object.nibble == 0x8 || object.nibble == 0x9) && isBoolean(node, object.nibble == 0x9);
        case 0x1: {
            if (object.nibble > 4)
                return false;
            if (object.nibble == 4) {
                // Sixteen bytes: libplist keeps the low eight, as unsigned.
                const auto high = number(object.at, 8);
                const auto low = number(object.at + 8, 8);
                return high && low && *high == 0 && isInteger(node, {*low, true});
            }
            const auto value = number(object.at, 1 << object.nibble);
            return value && isInteger(node, {*value, false});
        }
        case 0x2: {
            const auto bits = number(object.at, object.nibble == 2 ? 4 : 8);
            if (!bits || (object.nibble != 2 && object.nibble != 3))
                return false;
            return isReal(node, object.nibble == 2 ? double(std::bit_cast<float>(quint32(*bits)))
                                                   : std::bit_cast<double>(*bits));
        }
        case 0x3: {
            const auto bits = number(object.at, 8);
            return object.nibble == 3 && bits && isDate(node, std::bit_cast<double>(*bits));
        }
        case 0x4:
            return fits(object, object.count)
                && isData(node, m_bytes.sliced(qsizetype(object.at), qsizetype(object.count)));
        case 0x5:
        case 0x6: {
            const std::optional<QByteArray> bytes = text(object);
            return bytes && isText(node, *bytes);
        }
        case 0x8: {
            uint64_t value = 0;
            const auto held = number(object.at, object.nibble + 1);
            if (!held || plist_get_node_type(node) != PLIST_UID)
                return false;
            plist_get_uid_val(node, &value);
            return value == *held;
        }
        case 0xA:
            return array(object, node, pending);
        case 0xD:
            return dictionary(object, node, pending);
        default: // sets, nulls, fills and what libplist doesn't read
            return false;
        }
    }

    bool array(const Object& object, plist_t node, std::vector<std::pair<quint64, plist_t>>& pending) const
    {
        if (plist_get_node_type(node) != PLIST_ARRAY || plist_array_get_size(node) != object.count)
            return false;
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        const std::unique_ptr<void, decltype(&std::free)> owned(iterator, &std::free);
        for (quint64 entry = 0; entry < object.count; ++entry) {
            plist_t item = nullptr;
            plist_array_next_item(node, iterator, &item);
            const auto index = reference(object, entry);
            if (!item || !index)
                return false;
            pending.emplace_back(*index, item);
        }
        return true;
    }

    // Keys are listed first, then the values in the same order.
    bool dictionary(const Object& object, plist_t node, std::vector<std::pair<quint64, plist_t>>& pending) const
    {
        if (plist_get_node_type(node) != PLIST_DICT || plist_dict_get_size(node) != object.count)
            return false;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        const std::unique_ptr<void, decltype(&std::free)> owned(iterator, &std::free);
        for (quint64 entry = 0; entry < object.count; ++entry) {
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, nullptr, &value);
            const auto keyIndex = reference(object, entry);
            const auto valueIndex = reference(object, object.count + entry);
            const std::optional<Object> key = keyIndex ? this->object(*keyIndex) : std::nullopt;
            if (!value || !valueIndex || !key)
                return false;
            const std::optional<QByteArray> keyText = text(*key);
            if (!keyText || !isKey(plist_dict_item_get_key(value), *keyText))
                return false;
            pending.emplace_back(*valueIndex, value);
        }
        return true;
    }

    const QByteArrayView m_bytes;
    int m_offsetSize = 0;
    int m_referenceSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_top = 0;
    quint64 m_table = 0;
};

// The text of a value without the whitespace XML puts around it.
QByteArrayView trimmed(QByteArrayView text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.isEmpty() && isSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isSpace(text.back()))
        text.chop(1);
    return text;
}

// Decimal digits with an optional sign, as libplist would keep the value.
std::optional<plistNode::Integer> integerOf(QByteArrayView text)
{
    const bool negative = text.startsWith('-');
    if (negative || text.startsWith('+'))
        text = text.sliced(1);
    if (text.isEmpty())
        return std::nullopt;
    quint64 magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || magnitude > (ULLONG_MAX - quint64(c - '0')) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + quint64(c - '0');
    }
    constexpr quint64 signedLimit = quint64(LLONG_MAX);
    if (negative)
        return magnitude <= signedLimit + 1 ? std::optional(plistNode::Integer{0 - magnitude, false}) : std::nullopt;
    return plistNode::Integer{magnitude, magnitude > signedLimit};
}

// A real as C reads it, whatever the program's locale: the whole text.
std::optional<double> realOf(QByteArrayView text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const std::string digits = text.toByteArray().toStdString();
    char* end = nullptr;
    const double value = strtod_l(digits.c_str(), &end, cLocale);
    if (digits.empty() || end != digits.c_str() + digits.size())
        return std::nullopt;
    return value;
}

// "2024-01-02T03:04:05Z", the one form of a date, in seconds from 2001.
std::optional<double> dateOf(QByteArrayView text)
{
    constexpr char pattern[] = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != qsizetype(sizeof pattern) - 1)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i])
            return std::nullopt;
    }
    const auto field = [&](qsizetype at, qsizetype length) { return text.sliced(at, length).toInt(); };
    const QDate date(field(0, 4), field(5, 2), field(8, 2));
    const QTime time(field(11, 2), field(14, 2), field(17, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return double(QDateTime(date, time, Qt::UTC).toSecsSinceEpoch() - secondsFrom1970To2001);
}

// Base64 with whitespace anywhere, and nothing else.
std::optional<QByteArray> dataOf(QByteArrayView text)
{
    QByteArray letters;
    letters.reserve(text.size());
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            letters.append(c);
    }
    auto decoded = QByteArray::fromBase64Encoding(letters, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

// The XML form, read by libxml2: the declared encoding is honoured,
// references are resolved and CDATA is text, by the rules of XML rather than
// by libplist's. Nothing is fetched, nothing but the five predefined
// entities is expanded, and any error fails the reading.
class XmlDocument {
public:
    explicit XmlDocument(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    bool holds(plist_t tree)
    {
        static const bool initialized = [] {
            xmlInitParser();
            return true;
        }();
        Q_UNUSED(initialized);
        if (m_bytes.size() > INT_MAX)
            return false;
        m_reader.reset(xmlReaderForMemory(m_bytes.data(), int(m_bytes.size()), nullptr, nullptr,
                                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING
                                              | XML_PARSE_NOCDATA));
        if (!m_reader || next() != Event::element)
            return false;
        // The top is "plist" around one value, or the value alone.
        if (name() == "plist") {
            if (isEmptyElement() || next() != Event::element || !value(tree, 0) || next() != Event::end)
                return false;
        } else if (!value(tree, 0)) {
            return false;
        }
        return next() == Event::finished;
    }

private:
    enum class Event { element, end, finished, failed };

    struct ReaderFree {
        void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
    };

    QByteArrayView name() const
    {
        const xmlChar* name = xmlTextReaderConstName(m_reader.get());
        return name ? QByteArrayView(reinterpret_cast<const char*>(name)) : QByteArrayView();
    }

    bool isEmptyElement() const { return xmlTextReaderIsEmptyElement(m_reader.get()) == 1; }

    // The next element or end of one, past comments, processing
    // instructions, the document type and whitespace; any other text fails.
    Event next()
    {
        while (true) {
            const int status = xmlTextReaderRead(m_reader.get());
            if (status == 0)
                return Event::finished;
            if (status < 0)
                return Event::failed;
            switch (xmlTextReaderNodeType(m_reader.get())) {
            case XML_READER_TYPE_ELEMENT:
                return Event::element;
            case XML_READER_TYPE_END_ELEMENT:
                return Event::end;
            case XML_READER_TYPE_COMMENT:
            case XML_READER_TYPE_PROCESSING_INSTRUCTION:
            case XML_READER_TYPE_DOCUMENT_TYPE:
            case XML_READER_TYPE_WHITESPACE:
            case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            case XML_READER_TYPE_XML_DECLARATION:
                continue;
            default:
                return Event::failed;
            }
        }
    }

    // The text of the element the reader is on, up to and past its end.
    std::optional<QByteArray> content()
    {
        QByteArray text;
        if (isEmptyElement())
            return text;
        while (true) {
            if (xmlTextReaderRead(m_reader.get()) != 1)
                return std::nullopt;
            switch (xmlTextReaderNodeType(m_reader.get())) {
            case XML_READER_TYPE_TEXT:
            case XML_READER_TYPE_CDATA:
            case XML_READER_TYPE_WHITESPACE:
            case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
                text.append(reinterpret_cast<const char*>(xmlTextReaderConstValue(m_reader.get())));
                continue;
            case XML_READER_TYPE_COMMENT:
            case XML_READER_TYPE_PROCESSING_INSTRUCTION:
                continue;
            case XML_READER_TYPE_END_ELEMENT:
                return text;
            default: // an element inside a value, or an entity left unexpanded
                return std::nullopt;
            }
        }
    }

    // The value element the reader is on, against `node`.
    bool value(plist_t node, int depth)
    {
        // libxml2 refuses documents nested deeper than 256 elements itself.
        if (!node || depth > 512)
            return false;
        const QByteArray tag = name().toByteArray();
        if (tag == "dict")
            return dictionary(node, depth);
        if (tag == "array")
            return array(node, depth);
        const std::optional<QByteArray> text = content();
        if (!text)
            return false;
        if (tag == "string")
            return isText(node, *text);
        if (tag == "true" || tag == "false")
            return trimmed(*text).isEmpty() && isBoolean(node, tag == "true");
        if (tag == "integer") {
            const auto number = integerOf(trimmed(*text));
            return number && isInteger(node, *number);
        }
        if (tag == "real") {
            const auto number = realOf(trimmed(*text));
            return number && isReal(node, *number);
        }
        if (tag == "date") {
            const auto seconds = dateOf(trimmed(*text));
            return seconds && isDate(node, *seconds);
        }
        if (tag == "data") {
            const auto bytes = dataOf(*text);
            return bytes && isData(node, *bytes);
        }
        return false; // "key" outside a dictionary, or no value at all
    }

    bool array(plist_t node, int depth)
    {
        if (plist_get_node_type(node) != PLIST_ARRAY)
            return false;
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        const std::unique_ptr<void, decltype(&std::free)> owned(iterator, &std::free);
        const bool empty = isEmptyElement();
        while (true) {
            plist_t item = nullptr;
            const Event event = empty ? Event::end : next();
            plist_array_next_item(node, iterator, &item);
            if (event == Event::end)
                return !item;
            if (event != Event::element || !value(item, depth + 1))
                return false;
        }
    }

    bool dictionary(plist_t node, int depth)
    {
        if (plist_get_node_type(node) != PLIST_DICT)
            return false;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        const std::unique_ptr<void, decltype(&std::free)> owned(iterator, &std::free);
        const bool empty = isEmptyElement();
        while (true) {
            plist_t item = nullptr;
            const Event event = empty ? Event::end : next();
            plist_dict_next_item(node, iterator, nullptr, &item);
            if (event == Event::end)
                return !item;
            if (event != Event::element || name() != "key" || !item)
                return false;
            const std::optional<QByteArray> key = content();
            if (!key || !isKey(plist_dict_item_get_key(item), *key) || next() != Event::element
                || !value(item, depth + 1))
                return false;
        }
    }

    const QByteArrayView m_bytes;
    std::unique_ptr<xmlTextReader, ReaderFree> m_reader;
};

} // namespace

bool holdsExactly(QByteArrayView document, plist_t tree)
{
    if (!tree)
        return false;
    // libplist takes a document for binary by these eight bytes alone.
    if (document.startsWith("bplist00"))
        return BinaryDocument(document).holds(tree);
    return XmlDocument(document).holds(tree);
}

} // namespace tolva::platform::plistFidelity
