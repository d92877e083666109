#include "platform/PlistFidelity.h"

#include "platform/BinaryPlistLayout.h"
#include "platform/PlistNode.h"

#include <QByteArray>
#include <QDateTime>
#include <QChar>

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// Keys are compared as C strings, copied into `scratch` to end in a NUL:
// neither side holds a NUL, as documents holding one are never read and
// trees holding one are never written.
bool isKey(plist_t node, QByteArrayView bytes, QByteArray& scratch)
{
    if (!node || plist_get_node_type(node) != PLIST_KEY || bytes.contains('\0'))
        return false;
    scratch.resize(bytes.size());
    std::copy(bytes.begin(), bytes.end(), scratch.begin());
    return plist_key_val_compare(node, scratch.constData()) == 0;
}

// Appends the UTF-8 of a code point.
void appendUtf8(QByteArray& out, char32_t point)
{
    if (point < 0x80) {
        out.append(char(point));
    } else if (point < 0x800) {
        out.append(char(0xC0 | point >> 6));
        out.append(char(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.append(char(0xE0 | point >> 12));
        out.append(char(0x80 | (point >> 6 & 0x3F)));
        out.append(char(0x80 | (point & 0x3F)));
    } else {
        out.append(char(0xF0 | point >> 18));
        out.append(char(0x80 | (point >> 12 & 0x3F)));
        out.append(char(0x80 | (point >> 6 & 0x3F)));
        out.append(char(0x80 | (point & 0x3F)));
    }
}

// The UTF-8 of big-endian UTF-16 into `out`, or false for a lone surrogate.
bool utf8OfUtf16(QByteArrayView units, QByteArray& out)
{
    out.resize(0);
    const auto unitAt = [&](qsizetype i) { return char16_t(quint8(units[2 * i]) << 8 | quint8(units[2 * i + 1])); };
    const qsizetype count = units.size() / 2;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = unitAt(i);
        if (QChar::isLowSurrogate(unit))
            return false;
        if (!QChar::isHighSurrogate(unit)) {
            appendUtf8(out, unit);
            continue;
        }
        if (i + 1 == count || !QChar::isLowSurrogate(unitAt(i + 1)))
            return false;
        appendUtf8(out, QChar::surrogateToUcs4(unit, unitAt(++i)));
    }
    return true;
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

// The binary form, object by object beside the tree.
class BinaryDocument {
public:
    explicit BinaryDocument(const BinaryPlistLayout& layout)
        : m_layout(layout)
    {
    }

    bool holds(plist_t tree)
    {
        // Each pair is an object and the node that must hold it; the tree is
        // finite, so the walk is too, however the document shares objects.
        m_pending = {{m_layout.top(), tree}};
        while (!m_pending.empty()) {
            const auto [index, node] = m_pending.back();
            m_pending.pop_back();
            if (!compare(index, node))
                return false;
        }
        return true;
    }

private:
    // The text of a string object as UTF-8: a one-byte text must be ASCII,
    // and is its own bytes in the document; UTF-16 must pair every
    // surrogate, and is converted into `buffer`.
    std::optional<QByteArrayView> text(BinaryPlistLayout::Marker marker, QByteArray& buffer) const
    {
        const std::optional<quint64> count = m_layout.count(marker);
        if (!count)
            return std::nullopt;
        if (marker.type == 0x5) {
            if (!m_layout.fits(marker.at, *count))
                return std::nullopt;
            const QByteArrayView bytes = m_layout.bytes(marker.at, *count);
            if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return quint8(c) >= 0x80; }))
                return std::nullopt;
            return bytes;
        }
        if (marker.type != 0x6 || *count > m_layout.table() / 2 || !m_layout.fits(marker.at, *count * 2)
            || !utf8OfUtf16(m_layout.bytes(marker.at, *count * 2), buffer))
            return std::nullopt;
        return QByteArrayView(buffer);
    }

    std::optional<quint64> reference(quint64 references, quint64 entry) const
    {
        const std::optional<quint64> index = m_layout.reference(references, entry);
        if (!index || *index >= m_layout.objectCount())
            return std::nullopt;
        return index;
    }

    bool compare(quint64 index, plist_t node)
    {
        std::optional<BinaryPlistLayout::Marker> marker = m_layout.marker(index);
        if (!marker || !node)
            return false;
        const quint64 at = marker->at;
        switch (marker->type) {
        case 0x0:
            return (marker->nibble == 0x8 || marker->nibble == 0x9) && isBoolean(node, marker->nibble == 0x9);
        case 0x1: {
            if (marker->nibble > 4)
                return false;
            if (marker->nibble == 4) {
                // Sixteen bytes: libplist keeps the low eight, as unsigned.
                const auto high = m_layout.number(at, 8);
                const auto low = m_layout.number(at + 8, 8);
                return high && low && *high == 0 && isInteger(node, {*low, true});
            }
            const auto value = m_layout.number(at, 1 << marker->nibble);
            return value && isInteger(node, {*value, false});
        }
        case 0x2: {
            if (marker->nibble != 2 && marker->nibble != 3)
                return false;
            const auto bits = m_layout.number(at, 1 << marker->nibble);
            return bits
                && isReal(node, marker->nibble == 2 ? double(std::bit_cast<float>(quint32(*bits)))
                                                    : std::bit_cast<double>(*bits));
        }
        case 0x3: {
            const auto bits = m_layout.number(at, 8);
            return marker->nibble == 3 && bits && isDate(node, std::bit_cast<double>(*bits));
        }
        case 0x4: {
            const std::optional<quint64> count = m_layout.count(*marker);
            return count && m_layout.fits(marker->at, *count) && isData(node, m_layout.bytes(marker->at, *count));
        }
        case 0x5:
        case 0x6: {
            const std::optional<QByteArrayView> bytes = text(*marker, m_utf8);
            return bytes && isText(node, *bytes);
        }
        case 0x8: {
            uint64_t value = 0;
            const auto held = m_layout.number(at, marker->nibble + 1);
            if (!held || plist_get_node_type(node) != PLIST_UID)
                return false;
            plist_get_uid_val(node, &value);
            return value == *held;
        }
        case 0xA:
            return array(*marker, node);
        case 0xD:
            return dictionary(*marker, node);
        default: // sets, nulls, fills and what libplist doesn't read
            return false;
        }
    }

    bool array(BinaryPlistLayout::Marker marker, plist_t node)
    {
        const std::optional<quint64> count = m_layout.count(marker);
        if (!count || plist_get_node_type(node) != PLIST_ARRAY || plist_array_get_size(node) != *count)
            return false;
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        const std::unique_ptr<void, decltype(&std::free)> owned(iterator, &std::free);
        for (quint64 entry = 0; entry < *count; ++entry) {
            plist_t item = nullptr;
            plist_array_next_item(node, iterator, &item);
            const auto index = reference(marker.at, entry);
            if (!item || !index)
                return false;
            m_pending.emplace_back(*index, item);
        }
        return true;
    }

    // Keys are listed first, then the values in the same order. A key
    // listed twice has no one value: readers differ on which wins, and a
    // change would reach only the first.
    bool dictionary(BinaryPlistLayout::Marker marker, plist_t node)
    {
        const std::optional<quint64> count = m_layout.count(marker);
        if (!count || plist_get_node_type(node) != PLIST_DICT || plist_dict_get_size(node) != *count)
            return false;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        const std::unique_ptr<void, decltype(&std::free)> owned(iterator, &std::free);
        m_keys.clear();
        m_convertedKeys.clear();
        for (quint64 entry = 0; entry < *count; ++entry) {
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, nullptr, &value);
            const auto keyIndex = reference(marker.at, entry);
            const auto valueIndex = reference(marker.at, *count + entry);
            const auto key = keyIndex ? m_layout.marker(*keyIndex) : std::nullopt;
            if (!value || !valueIndex || !key)
                return false;
            std::optional<QByteArrayView> keyText = text(*key, m_utf8);
            if (!keyText || !isKey(plist_dict_item_get_key(value), *keyText, m_keyCString))
                return false;
            if (key->type == 0x6) {
                // Kept apart: the buffer is taken again by the next key.
                m_convertedKeys.push_back(m_utf8);
                keyText = QByteArrayView(m_convertedKeys.back());
            }
            m_keys.push_back(*keyText);
            m_pending.emplace_back(*valueIndex, value);
        }
        std::sort(m_keys.begin(), m_keys.end(), [](QByteArrayView a, QByteArrayView b) {
            return std::string_view(a.data(), size_t(a.size())) < std::string_view(b.data(), size_t(b.size()));
        });
        return std::adjacent_find(m_keys.begin(), m_keys.end()) == m_keys.end();
    }

    const BinaryPlistLayout& m_layout;
    std::vector<std::pair<quint64, plist_t>> m_pending;
    // Kept from object to object, so that the walk allocates little.
    QByteArray m_utf8;
    QByteArray m_keyCString;
    std::vector<QByteArrayView> m_keys; // of the dictionary being compared
    std::vector<QByteArray> m_convertedKeys;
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

    // The text of the element the reader is on, up to and past its end, in
    // a buffer kept from value to value.
    const QByteArray* content()
    {
        m_text.resize(0);
        if (isEmptyElement())
            return &m_text;
        while (true) {
            if (xmlTextReaderRead(m_reader.get()) != 1)
                return nullptr;
            switch (xmlTextReaderNodeType(m_reader.get())) {
            case XML_READER_TYPE_TEXT:
            case XML_READER_TYPE_CDATA:
            case XML_READER_TYPE_WHITESPACE:
            case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
                m_text.append(reinterpret_cast<const char*>(xmlTextReaderConstValue(m_reader.get())));
                continue;
            case XML_READER_TYPE_COMMENT:
            case XML_READER_TYPE_PROCESSING_INSTRUCTION:
                continue;
            case XML_READER_TYPE_END_ELEMENT:
                return &m_text;
            default: // an element inside a value, or an entity left unexpanded
                return nullptr;
            }
        }
    }

    enum class Tag { dictionary, array, string, trueValue, falseValue, integer, real, date, data, other };

    Tag tag() const
    {
        const QByteArrayView name = this->name();
        if (name == "dict")
            return Tag::dictionary;
        if (name == "array")
            return Tag::array;
        if (name == "string")
            return Tag::string;
        if (name == "true")
            return Tag::trueValue;
        if (name == "false")
            return Tag::falseValue;
        if (name == "integer")
            return Tag::integer;
        if (name == "real")
            return Tag::real;
        if (name == "date")
            return Tag::date;
        if (name == "data")
            return Tag::data;
        return Tag::other; // "key" outside a dictionary, or no value at all
    }

    // The value element the reader is on, against `node`.
    bool value(plist_t node, int depth)
    {
        // libxml2 refuses documents nested deeper than 256 elements itself.
        if (!node || depth > 512)
            return false;
        const Tag tag = this->tag();
        if (tag == Tag::dictionary)
            return dictionary(node, depth);
        if (tag == Tag::array)
            return array(node, depth);
        if (tag == Tag::other)
            return false;
        const QByteArray* text = content();
        if (!text)
            return false;
        switch (tag) {
        case Tag::string:
            return isText(node, *text);
        case Tag::trueValue:
        case Tag::falseValue:
            return trimmed(*text).isEmpty() && isBoolean(node, tag == Tag::trueValue);
        case Tag::integer: {
            const auto number = integerOf(trimmed(*text));
            return number && isInteger(node, *number);
        }
        case Tag::real: {
            const auto number = realOf(trimmed(*text));
            return number && isReal(node, *number);
        }
        case Tag::date: {
            const auto seconds = dateOf(trimmed(*text));
            return seconds && isDate(node, *seconds);
        }
        case Tag::data: {
            const auto bytes = dataOf(*text);
            return bytes && isData(node, *bytes);
        }
        default:
            return false;
        }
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
            const QByteArray* key = content();
            if (!key || !isKey(plist_dict_item_get_key(item), *key, m_keyCString) || next() != Event::element
                || !value(item, depth + 1))
                return false;
        }
    }

    const QByteArrayView m_bytes;
    std::unique_ptr<xmlTextReader, ReaderFree> m_reader;
    QByteArray m_text;
    QByteArray m_keyCString;
};

} // namespace

bool holdsExactly(QByteArrayView document, plist_t tree)
{
    if (!tree)
        return false;
    // libplist takes a document for binary by these eight bytes alone.
    if (document.startsWith("bplist00")) {
        const std::optional<BinaryPlistLayout> layout = BinaryPlistLayout::of(document);
        return layout && BinaryDocument(*layout).holds(tree);
    }
    return XmlDocument(document).holds(tree);
}

} // namespace tolva::platform::plistFidelity
