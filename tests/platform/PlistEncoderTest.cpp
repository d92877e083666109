#include "platform/PlistEncoder.h"

#include "Libplist.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace tolva::platform;

namespace {

using Plist = tolva::testing::libplist::Tree;

Plist readBack(const QByteArray& document)
{
    plist_t node = nullptr;
    plist_from_bin(document.constData(), uint32_t(document.size()), &node);
    return Plist(node);
}

QByteArray libplistBinary(plist_t node)
{
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bytes, &length);
    const QByteArray document(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return document;
}

QByteArray bigEndian(quint64 value, int width)
{
    QByteArray bytes;
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
    return bytes;
}

quint64 numberAt(const QByteArray& bytes, qsizetype at, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | quint8(bytes.at(at + i));
    return value;
}

struct Trailer {
    int offsetWidth;
    int referenceWidth;
    quint64 objects;
    quint64 top;
    quint64 table;
};

Trailer trailerOf(const QByteArray& document)
{
    const qsizetype at = document.size() - 32;
    return {int(document.at(at + 6)), int(document.at(at + 7)), numberAt(document, at + 8, 8),
            numberAt(document, at + 16, 8), numberAt(document, at + 24, 8)};
}

// A node that libplist's reader makes of a document holding only `object`:
// the one way to make a date of any value, a 16-byte integer or a string
// holding NUL.
plist_t readObject(const QByteArray& object)
{
    QByteArray document = "bplist00" + object;
    const quint64 table = quint64(document.size());
    document += char(8);
    document += QByteArray(6, '\0') + char(1) + char(1) + bigEndian(1, 8) + bigEndian(0, 8) + bigEndian(table, 8);
    plist_t node = nullptr;
    plist_from_bin(document.constData(), uint32_t(document.size()), &node);
    return node;
}

plist_t string(const QByteArray& utf8)
{
    return plist_new_string(utf8.constData());
}

plist_t integer(qint64 value)
{
    return plist_new_uint(quint64(value));
}

// libplist's unsigned integer of 16 bytes, as it reads one.
plist_t wideInteger(quint64 value)
{
    return readObject(char(0x14) + bigEndian(0, 8) + bigEndian(value, 8));
}

plist_t date(double seconds)
{
    return readObject(char(0x33) + bigEndian(std::bit_cast<quint64>(seconds), 8));
}

plist_t data(const QByteArray& bytes)
{
    return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
}

plist_t array(const std::vector<plist_t>& items)
{
    plist_t node = plist_new_array();
    for (const plist_t item : items)
        plist_array_append_item(node, item);
    return node;
}

plist_t dictionary(const std::vector<std::pair<QByteArray, plist_t>>& entries)
{
    plist_t node = plist_new_dict();
    for (const auto& [key, value] : entries)
        plist_dict_set_item(node, key.constData(), value);
    return node;
}

// An array of the integers 0 to count - 1.
plist_t integers(int count)
{
    std::vector<plist_t> items;
    for (int i = 0; i < count; ++i)
        items.push_back(integer(i));
    return array(items);
}

// A string inside `depth` arrays or dictionaries, each inside the next.
plist_t nested(int depth, bool dictionaries)
{
    plist_t node = string("bottom");
    for (int level = 0; level < depth; ++level)
        node = dictionaries ? dictionary({{"level", node}}) : array({node});
    return node;
}

std::vector<plist_t> childrenOf(plist_t array)
{
    std::vector<plist_t> children;
    plist_array_iter iterator = nullptr;
    plist_array_new_iter(array, &iterator);
    while (true) {
        plist_t item = nullptr;
        plist_array_next_item(array, iterator, &item);
        if (!item)
            break;
        children.push_back(item);
    }
    std::free(iterator);
    return children;
}

std::vector<std::pair<QByteArray, plist_t>> entriesOf(plist_t dictionary)
{
    std::vector<std::pair<QByteArray, plist_t>> entries;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    while (true) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dictionary, iterator, &key, &value);
        if (!key)
            break;
        entries.emplace_back(QByteArray(key), value);
        std::free(key);
    }
    std::free(iterator);
    return entries;
}

// Where two trees first differ, or empty when they are the same: their
// types, values as libplist compares them (an integer's width of 8 or 16
// bytes beside its value, a real's or date's bits), every byte of a string,
// and the entries of containers in order.
std::string differenceOf(plist_t expected, plist_t actual)
{
    struct Pair {
        plist_t expected;
        plist_t actual;
        std::string path;
    };
    std::vector<Pair> waiting{{expected, actual, "/"}};
    while (!waiting.empty()) {
        const Pair pair = waiting.back();
        waiting.pop_back();
        const plist_type type = plist_get_node_type(pair.expected);
        if (!pair.actual || plist_get_node_type(pair.actual) != type)
            return pair.path + ": another type";
        if (type == PLIST_ARRAY) {
            const std::vector<plist_t> left = childrenOf(pair.expected);
            const std::vector<plist_t> right = childrenOf(pair.actual);
            if (left.size() != right.size())
                return pair.path + ": another count";
            for (size_t i = 0; i < left.size(); ++i)
                waiting.push_back({left[i], right[i], pair.path + std::to_string(i) + "/"});
        } else if (type == PLIST_DICT) {
            const auto left = entriesOf(pair.expected);
            const auto right = entriesOf(pair.actual);
            if (left.size() != right.size())
                return pair.path + ": another count";
            for (size_t i = 0; i < left.size(); ++i) {
                const std::string path = pair.path + left[i].first.toStdString() + "/";
                if (left[i].first != right[i].first)
                    return path + ": another key";
                waiting.push_back({left[i].second, right[i].second, path});
            }
        } else if (!plist_compare_node_value(pair.expected, pair.actual)) {
            return pair.path + ": another value";
        } else if (type == PLIST_STRING) {
            uint64_t leftLength = 0;
            uint64_t rightLength = 0;
            const char* left = plist_get_string_ptr(pair.expected, &leftLength);
            const char* right = plist_get_string_ptr(pair.actual, &rightLength);
            if (QByteArray(left, qsizetype(leftLength)) != QByteArray(right, qsizetype(rightLength)))
                return pair.path + ": other bytes";
        }
    }
    return {};
}

// The tree written and read back by libplist, compared with what was
// written.
std::string roundTripDifference(plist_t tree)
{
    const QByteArray document = plistEncoder::binary(tree);
    const Plist read = readBack(document);
    if (!read)
        return "libplist can't read the document";
    return differenceOf(tree, read.get());
}

QByteArray repeated(const char* text, int times)
{
    return QByteArray(text).repeated(times);
}

// Bytes that look like nothing in particular, the same every run.
QByteArray noise(int size)
{
    std::mt19937 random(size);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random() & 0xFF);
    return bytes;
}

// A tree of every kind of node, drawn from small pools so that equal values
// come back often, with containers of up to 20 entries.
plist_t randomTree(std::mt19937_64& random, int depth)
{
    const auto below = [&](int bound) { return int(random() % quint64(bound)); };
    const QByteArray texts[] = {"", "a", "tile-data", "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC",
                                "\xF0\x9F\x98\x80 and more", "fifteen bytes..", "sixteen bytes..."};
    const auto text = [&] {
        if (below(3) > 0)
            return texts[below(std::size(texts))];
        QByteArray made;
        for (int i = below(24); i > 0; --i)
            made += below(4) == 0 ? QByteArray("\xC3\xA9") : QByteArray(1, char('a' + below(26)));
        return made;
    };
    const qint64 boundaries[] = {0, 1, 14, 15, 255, 256, 65535, 65536, (1 << 24) - 1, 1 << 24, 0xFFFFFFFFLL,
                                 0x100000000LL, std::numeric_limits<qint64>::max(), -1,
                                 std::numeric_limits<qint64>::min()};
    const int kind = below(depth > 0 ? 12 : 10);
    switch (kind) {
    case 0:
        return string(text());
    case 1:
        return integer(below(2) ? boundaries[below(std::size(boundaries))] : qint64(random()));
    case 2:
        return wideInteger(below(2) ? std::numeric_limits<quint64>::max() : random());
    case 3:
        return plist_new_real(below(2) ? std::bit_cast<double>(random()) : double(below(4)) / 2);
    case 4:
        return date(below(2) ? std::bit_cast<double>(random()) : double(below(4)));
    case 5:
        return data(noise(below(3) * 7));
    case 6:
        return plist_new_uid(below(2) ? quint32(random()) : quint32(below(3)));
    case 7:
        return plist_new_bool(below(2));
    case 8: // strings and small numbers twice as often, to meet again
        return string(text());
    case 9:
        return integer(below(20));
    case 10: {
        std::vector<plist_t> items;
        for (int i = below(21); i > 0; --i)
            items.push_back(randomTree(random, depth - 1));
        return array(items);
    }
    default: {
        std::vector<std::pair<QByteArray, plist_t>> entries;
        for (int i = below(21); i > 0; --i)
            entries.emplace_back(text(), randomTree(random, depth - 1));
        plist_t node = plist_new_dict();
        // A key met again replaces the value, as a dictionary has it.
        for (const auto& [key, value] : entries)
            plist_dict_set_item(node, key.constData(), value);
        return node;
    }
    }
}

} // namespace

TEST(PlistEncoder, NullNodeWritesNothing)
{
    EXPECT_TRUE(plistEncoder::binary(nullptr).isEmpty());
}

// The top is object 0 and every container comes before its children; a
// dictionary lists its keys, then its values; a key and an equal string are
// one object.
TEST(PlistEncoder, ObjectsComeTopFirstAndParentsBeforeChildren)
{
    const Plist tree(dictionary({{"list", array({plist_new_bool(1), string("list")})}, {"n", integer(1)}}));
    const QByteArray expected = "bplist00"
                                "\xD2\x01\x03\x02\x04" // 0 at 0x08: {1: 2, 3: 4}
                                "\x54list" // 1 at 0x0D
                                "\xA2\x05\x01" // 2 at 0x12: [5, 1]
                                "\x51n" // 3 at 0x15
                                "\x10\x01" // 4 at 0x17
                                "\x09" // 5 at 0x19
                                "\x08\x0D\x12\x15\x17\x19" // the offsets, at 0x1A
        + QByteArray(6, '\0') + "\x01\x01" + bigEndian(6, 8) + bigEndian(0, 8) + bigEndian(0x1A, 8);
    EXPECT_EQ(plistEncoder::binary(tree.get()).toHex(' '), expected.toHex(' '));
}

TEST(PlistEncoder, ShapesReadBackAsWritten)
{
    const struct {
        const char* what;
        std::function<plist_t()> make;
    } shapes[] = {
        {"true", [] { return plist_new_bool(1); }},
        {"false", [] { return plist_new_bool(0); }},
        {"a lone string", [] { return string("alone"); }},
        {"an empty array", [] { return plist_new_array(); }},
        {"an empty dictionary", [] { return plist_new_dict(); }},
        {"every type in a dictionary",
         [] {
             return dictionary({{"boolean", plist_new_bool(1)},
                                {"integer", integer(42)},
                                {"real", plist_new_real(2.5)},
                                {"string", string("text")},
                                {"date", date(757'382'400.25)},
                                {"data", data(QByteArray("\x00\x01\x02", 3))},
                                {"uid", plist_new_uid(7)},
                                {"array", array({string("a"), integer(1)})},
                                {"dictionary", dictionary({{"k", plist_new_bool(0)}})}});
         }},
        {"every type in an array",
         [] {
             return array({plist_new_bool(0), integer(-3), plist_new_real(-0.5), string("t"), date(-0.5),
                           data("xy"), plist_new_uid(300), plist_new_array(), plist_new_dict()});
         }},
        {"arrays of 14, 15 and 300 entries", [] { return array({integers(14), integers(15), integers(300)}); }},
        {"dictionaries of 14, 15 and 300 entries",
         [] {
             std::vector<plist_t> dictionaries;
             for (const int count : {14, 15, 300}) {
                 std::vector<std::pair<QByteArray, plist_t>> entries;
                 for (int i = 0; i < count; ++i)
                     entries.emplace_back("key " + QByteArray::number(i), integer(i));
                 dictionaries.push_back(dictionary(entries));
             }
             return array(dictionaries);
         }},
        {"ASCII strings of 14, 15 and 300 bytes",
         [] { return array({string(repeated("a", 14)), string(repeated("b", 15)), string(repeated("c", 300))}); }},
        {"non-ASCII strings of 14, 15 and 300 UTF-16 units",
         [] {
             return array({string(repeated("\xC3\xA9", 14)), string(repeated("\xE2\x82\xAC", 15)),
                           string(repeated("\xD0\xB6", 300))});
         }},
        {"astral strings, each a surrogate pair",
         [] {
             return array({string("\xF0\x9F\x98\x80"), string("smile \xF0\x9F\x98\x80 and \xF0\x9D\x84\x9E clef"),
                           string(repeated("\xF0\x9F\x8E\xB5", 8))});
         }},
        {"non-ASCII and long keys, and keys equal to values",
         [] {
             return dictionary({{"caf\xC3\xA9", string("caf\xC3\xA9")},
                                {"\xF0\x9F\x98\x80", integer(1)},
                                {repeated("k", 40), string(repeated("k", 40))},
                                {"", string("")}});
         }},
        {"integers at every width",
         [] {
             std::vector<plist_t> items;
             for (const qint64 value : {qint64(0), qint64(1), qint64(255), qint64(256), qint64(65535), qint64(65536),
                                        qint64(0xFFFFFF), qint64(0x1000000), qint64(0xFFFFFFFF),
                                        qint64(0x100000000), std::numeric_limits<qint64>::max()})
                 items.push_back(integer(value));
             return array(items);
         }},
        {"negative integers",
         [] { return array({integer(-1), integer(-256), integer(std::numeric_limits<qint64>::min())}); }},
        {"16-byte integers, kept apart from 8-byte ones of the same value",
         [] {
             return array({wideInteger(std::numeric_limits<quint64>::max()), integer(-1),
                           wideInteger(quint64(1) << 63), wideInteger(5), integer(5)});
         }},
        {"reals",
         [] {
             std::vector<plist_t> items;
             for (const double value : {std::numeric_limits<double>::quiet_NaN(), -0.0, 0.0, 1e308, 0.1, 1.5,
                                        -std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::denorm_min()})
                 items.push_back(plist_new_real(value));
             return array(items);
         }},
        {"dates",
         [] {
             return array({plist_new_date(86400, 250000), date(0), date(-1.5), date(757'382'400.123456789),
                           date(63'113'904'000), date(-63'114'076'800), date(std::numeric_limits<double>::quiet_NaN())});
         }},
        {"data of 0, 14, 15 and 100,000 bytes",
         [] { return array({data({}), data(noise(14)), data(noise(15)), data(noise(100'000))}); }},
        {"UIDs", [] { return array({plist_new_uid(0), plist_new_uid(255), plist_new_uid(256), plist_new_uid(0xFFFFFFFF)}); }},
        {"arrays 200 deep", [] { return nested(200, false); }},
        {"dictionaries 200 deep", [] { return nested(200, true); }},
    };
    for (const auto& shape : shapes) {
        const Plist tree(shape.make());
        ASSERT_TRUE(tree) << shape.what;
        EXPECT_EQ(roundTripDifference(tree.get()), "") << shape.what;
    }
}

// References hold any object's index and offsets any object's position,
// each in 1, 2, 4 or 8 bytes.
TEST(PlistEncoder, ReferenceAndOffsetWidthsFollowTheDocumentsSize)
{
    const struct {
        const char* what;
        std::function<plist_t()> make;
        quint64 objects;
        int referenceWidth;
        int offsetWidth;
    } cases[] = {
        {"four objects", [] { return integers(3); }, 4, 1, 1},
        {"255 objects", [] { return integers(254); }, 255, 1, 2},
        {"256 objects", [] { return integers(255); }, 256, 2, 2},
        {"65,535 objects", [] { return integers(65'534); }, 65'535, 2, 4},
        {"65,536 objects", [] { return integers(65'535); }, 65'536, 4, 4},
        {"70,001 objects", [] { return integers(70'000); }, 70'001, 4, 4},
        {"one object of 100,000 bytes", [] { return data(noise(100'000)); }, 1, 1, 4},
    };
    for (const auto& test : cases) {
        const Plist tree(test.make());
        const QByteArray document = plistEncoder::binary(tree.get());
        const Trailer trailer = trailerOf(document);
        EXPECT_EQ(trailer.objects, test.objects) << test.what;
        EXPECT_EQ(trailer.referenceWidth, test.referenceWidth) << test.what;
        EXPECT_EQ(trailer.offsetWidth, test.offsetWidth) << test.what;
        EXPECT_EQ(trailer.top, 0u) << test.what;
        EXPECT_EQ(trailer.table + trailer.objects * quint64(trailer.offsetWidth) + 32, quint64(document.size()))
            << test.what;
        EXPECT_EQ(numberAt(document, qsizetype(trailer.table), trailer.offsetWidth), 8u) << test.what;
        EXPECT_EQ(roundTripDifference(tree.get()), "") << test.what;
    }
}

// A string that isn't all ASCII goes to UTF-16 as libplist's own writer
// takes it there: alone, or as a key, it makes the same document. Bytes that
// are no UTF-8, which that writer would cut short or turn into other
// characters, are not written at all.
TEST(PlistEncoder, StringsConvertToUtf16AsLibplistsWriterConvertsThem)
{
    const QByteArray converted[] = {
        "caf\xC3\xA9",
        "\xE2\x82\xAC" "15 or more units",
        "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF", // U+10FFFF
        "\xEF\xBF\xBE", // U+FFFE, a noncharacter, still a character
        "a\xED\x9F\xBF", // U+D7FF, just below the surrogates
    };
    for (const QByteArray& bytes : converted) {
        const Plist alone(string(bytes));
        EXPECT_EQ(plistEncoder::binary(alone.get()).toHex(' '), libplistBinary(alone.get()).toHex(' '))
            << bytes.toHex().toStdString();
        const Plist keyed(dictionary({{bytes, plist_new_bool(1)}}));
        EXPECT_EQ(plistEncoder::binary(keyed.get()).toHex(' '), libplistBinary(keyed.get()).toHex(' '))
            << bytes.toHex().toStdString();
    }

    const QByteArray broken[] = {
        "ab\x80" "cd", // a stray continuation byte
        "\xC3\xC3", // a lead byte where a continuation belongs
        "\xC1\xBF", // an overlong two-byte form
        "\xE0\x9F\xBF", // an overlong three-byte form
        "\xF0\x80\x80\x80", // an overlong four-byte form
        "\xED\xA0\x80", // a surrogate written in UTF-8
        "\xF4\x90\x80\x80x", // beyond U+10FFFF
        "\xF8\x88\x80\x80\x80", // a five-byte lead
        "\xE2\x82", // a lead byte short of its continuations
        "a\xF0\x9F\x98",
        "\xC3\xA9\xFF tail",
        "\x80" "abc",
        "\xFF",
    };
    for (const QByteArray& bytes : broken) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const Plist alone(array({string("fine"), string(bytes)}));
        EXPECT_TRUE(plistEncoder::binary(alone.get()).isEmpty());
        const Plist keyed(dictionary({{"fine", string("x")}, {bytes, plist_new_bool(1)}}));
        EXPECT_TRUE(plistEncoder::binary(keyed.get()).isEmpty());
    }
}

// A text that would hold a NUL once written, which readers cut at or stop
// the program on (ours refuses such a document), is not written: neither
// one read from UTF-16 holding U+0000, a key too, nor an overlong form of
// NUL. A key is read without libplist's getter, which would stop the program
// over a NUL.
TEST(PlistEncoder, TextsThatWouldHoldANulAreNotWritten)
{
    const QByteArray aNulB("\x63\x00\x61\x00\x00\x00\x62", 7); // "a", U+0000, "b" in UTF-16
    const Plist fromUtf16(readObject(aNulB));
    uint64_t length = 0;
    ASSERT_TRUE(fromUtf16 && plist_get_string_ptr(fromUtf16.get(), &length));
    ASSERT_EQ(length, 3u);

    // {key: true}, written by hand, the key in UTF-16.
    const auto dictionaryWithKey = [](const QByteArray& utf16Key) {
        QByteArray document = "bplist00"
                              "\xD1\x01\x02" // at 0x08
            + utf16Key // at 0x0B
            + "\x09";
        const quint64 table = quint64(document.size());
        document += "\x08\x0B" + QByteArray(1, char(0x0B + utf16Key.size())) + QByteArray(6, '\0') + "\x01\x01"
            + bigEndian(3, 8) + bigEndian(0, 8) + bigEndian(table, 8);
        return readBack(document);
    };

    struct Row {
        const char* what;
        Plist tree;
        bool written;
    };
    Row rows[] = {
        {"a string holding U+0000", Plist(array({readObject(aNulB)})), false},
        {"a key holding U+0000", dictionaryWithKey(aNulB), false},
        {"an overlong NUL in a string", Plist(array({string("\xC0\x80z")})), false},
        {"an overlong NUL in a key", Plist(dictionary({{"\xC0\x80z", plist_new_bool(1)}})), false},
        {"a three-byte overlong NUL", Plist(array({string("\xE0\x80\x80")})), false},
        {"a key of what the XML form escapes",
         dictionaryWithKey(QByteArray("\x63\x00<\x00&\x00>", 7)), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.tree);
        const QByteArray written = plistEncoder::binary(row.tree.get());
        EXPECT_EQ(!written.isEmpty(), row.written);
        if (row.written) {
            EXPECT_EQ(written.toHex(' '), libplistBinary(row.tree.get()).toHex(' '));
        }
    }
}

// Ten thousand dictionaries of the same keys and values: each dictionary is
// an object, each value one object for all of them, and a key one object with
// the equal string. libplist's writer keeps keys apart from strings and
// finds equal data only by chance.
TEST(PlistEncoder, EqualValuesAreWrittenOnce)
{
    std::vector<plist_t> items;
    for (int i = 0; i < 10'000; ++i) {
        items.push_back(dictionary({{"name", string("name")},
                                    {"count", integer(7)},
                                    {"ratio", plist_new_real(0.5)},
                                    {"on", plist_new_bool(1)},
                                    {"blob", data("xyz")},
                                    {"when", date(12.5)},
                                    {"id", plist_new_uid(3)}}));
    }
    const Plist tree(array(items));
    const QByteArray document = plistEncoder::binary(tree.get());

    // The array, the dictionaries, seven keys and six other values.
    EXPECT_EQ(trailerOf(document).objects, 1u + 10'000u + 7u + 6u);
    EXPECT_LT(document.size(), libplistBinary(tree.get()).size());
    EXPECT_EQ(roundTripDifference(tree.get()), "");
}

// Strings of two-character blocks that djb2 hashes alike ("aB" and "b!"),
// which libplist's writer keeps in one bucket and compares pairwise.
TEST(PlistEncoder, CollidingStringsAreWrittenAndReadBack)
{
    constexpr int count = 200'000;
    const auto djb2 = [](const QByteArray& bytes) {
        quint32 hash = 5381;
        for (const char byte : bytes)
            hash = hash * 33 + quint8(byte);
        return hash;
    };
    std::vector<plist_t> items;
    std::vector<quint32> hashes;
    for (int i = 0; i < count; ++i) {
        QByteArray text;
        for (int block = 0; block < 18; ++block)
            text += (i >> block) & 1 ? "aB" : "b!";
        hashes.push_back(djb2(text));
        items.push_back(string(text));
    }
    ASSERT_EQ(std::count(hashes.cbegin(), hashes.cend(), hashes.front()), count);
    const Plist tree(array(items));

    const QByteArray document = plistEncoder::binary(tree.get());
    EXPECT_EQ(trailerOf(document).objects, quint64(count) + 1);
    EXPECT_EQ(roundTripDifference(tree.get()), "");
}

TEST(PlistEncoder, RandomTreesReadBackAsWritten)
{
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 300; ++i) {
        const Plist tree(randomTree(random, 4));
        EXPECT_EQ(roundTripDifference(tree.get()), "") << "tree " << i << "\n" << tolva::testing::libplist::xmlOf(tree.get()).toStdString();
    }
}

TEST(PlistEncoder, WrittenDocumentReadsWithPlistutil)
{
    const QString plistutil = QStringLiteral("/usr/bin/plistutil");
    if (!QFileInfo(plistutil).isExecutable())
        GTEST_SKIP() << "plistutil is not installed (Debian's libplist-utils)";
    const Plist tree(dictionary({{"name", string("caf\xC3\xA9 \xF0\x9F\x98\x80")},
                                 {"negative", integer(-1)},
                                 {"unsigned", wideInteger(std::numeric_limits<quint64>::max())},
                                 {"when", date(757'382'400)},
                                 {"blob", data(noise(40))},
                                 {"uid", plist_new_uid(9)},
                                 {"tiles", array({dictionary({{"name", string("a")}}), integers(20)})}}));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("written.plist")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(plistEncoder::binary(tree.get()));
    file.close();

    QProcess process;
    process.start(plistutil, {QStringLiteral("-i"), file.fileName(), QStringLiteral("-o"), QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(-1));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), tolva::testing::libplist::xmlOf(tree.get()).toStdString());
}
