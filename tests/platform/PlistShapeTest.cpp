#include "platform/PlistShape.h"

#include "BinaryPlistWriter.h"
#include "CostlyPlists.h"
#include "Libplist.h"
#include "PlistTreeSize.h"

#include <QList>
#include <QSet>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <utility>

using namespace tolva::platform;
using namespace tolva::testing;

namespace {

QByteArray bigEndian(quint64 value, int size)
{
    QByteArray bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

// A random binary document and what it holds: containers refer only to
// objects after them, so there are no cycles, and often to the same ones,
// so some are shared; some objects are never referred to at all.
struct RandomDocument {
    enum Kind { array, set, dictionary, boolean, integer, real, date, data, ascii, utf16, uid };

    QByteArray bytes;
    quint64 heldObjects = 0;
    quint64 heldBytes = 0;
    // Each object's kind, the objects it refers to (a dictionary's keys
    // first), the bytes libplist makes of it alone and the bytes of the
    // document it reads for it.
    QList<Kind> kinds;
    QList<QList<int>> references;
    QList<quint64> builtBytes;
    QList<quint64> readBytes;

    static RandomDocument make(std::mt19937& random)
    {
        const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        const int count = uniform(2, 60);
        QList<Kind> kinds;
        // Half of them containers, referring to objects close after them, so
        // that paths run deep and meet again.
        for (int i = 0; i < count; ++i)
            kinds.append(Kind(i == 0 || uniform(0, 1) ? uniform(0, 2) : uniform(3, 10)));
        const auto laterOf = [&](int after, std::initializer_list<Kind> wanted) {
            QList<int> found;
            for (int i = after + 1; i < std::min(count, after + 9); ++i)
                if (std::find(wanted.begin(), wanted.end(), kinds[i]) != wanted.end())
                    found.append(i);
            return found;
        };

        BinaryPlistWriter writer;
        QList<QList<int>> references(count);
        QList<quint64> leafBytes(count, 0);
        QList<quint64> readBytes(count, 0);
        for (int i = 0; i < count; ++i) {
            const QList<int> later = laterOf(i, {array, set, dictionary, boolean, integer, real, date, data, ascii,
                                                 utf16, uid});
            const QList<int> keys = laterOf(i, {ascii, utf16});
            if (kinds[i] == dictionary && keys.isEmpty())
                kinds[i] = array;
            const auto pick = [&](const QList<int>& from) { return from[uniform(0, int(from.size()) - 1)]; };
            switch (kinds[i]) {
            case array:
            case set: {
                QList<int> members;
                for (int n = later.isEmpty() ? 0 : uniform(0, 4); n > 0; --n)
                    members.append(pick(later));
                kinds[i] == array ? writer.array(i, members) : writer.set(i, members);
                references[i] = members;
                continue;
            }
            case dictionary: {
                QList<std::pair<int, int>> entries;
                for (int n = uniform(0, 4); n > 0; --n)
                    entries.append({pick(keys), pick(later)});
                for (const auto& entry : entries)
                    references[i] << entry.first;
                for (const auto& entry : entries)
                    references[i] << entry.second;
                writer.dictionary(i, entries);
                continue;
            }
            default:
                break;
            }

            // A value, measured by libplist on its own.
            BinaryPlistWriter alone;
            const auto place = [&](const std::function<void(BinaryPlistWriter&, int)>& write) {
                write(writer, i);
                write(alone, 0);
            };
            const auto placeRaw = [&](const QByteArray& bytes) {
                place([&](BinaryPlistWriter& into, int index) { into.raw(index, bytes); });
            };
            switch (kinds[i]) {
            case boolean:
                placeRaw(QByteArray(1, char(uniform(0, 1) ? 0x09 : 0x08)));
                break;
            case integer: {
                const int power = uniform(0, 4); // 1 to 16 bytes
                placeRaw(char(0x10 | power) + bigEndian(random(), 1 << std::min(power, 3))
                         + QByteArray(power == 4 ? 8 : 0, '\x01'));
                break;
            }
            case real:
                placeRaw(uniform(0, 1) ? char(0x22) + bigEndian(0x3F800000, 4) : char(0x23) + bigEndian(random(), 8));
                break;
            case date:
                placeRaw(char(0x33) + bigEndian(0x41C0000000000000, 8));
                break;
            case uid:
                placeRaw(char(0x81) + bigEndian(quint64(uniform(0, 65535)), 2));
                break;
            case data:
            case ascii: {
                QByteArray text;
                for (int n = uniform(0, 40); n > 0; --n)
                    text.append(char(kinds[i] == data ? uniform(0, 255) : uniform(1, 127)));
                place([&](BinaryPlistWriter& into, int index) {
                    kinds[i] == data ? into.data(index, text) : into.string(index, text);
                });
                readBytes[i] = quint64(text.size());
                break;
            }
            default: {
                // Letters of every width, and surrogates paired or alone.
                const char16_t pool[] = {u'a', u'Z', 0x00E9, 0x07FF, 0x0800, 0x4E2D, 0xFFFD, 0xD83D, 0xDE00, 0xDBFF};
                QList<char16_t> units;
                for (int n = uniform(1, 20); n > 0; --n)
                    units.append(pool[uniform(0, int(std::size(pool)) - 1)]);
                place([&](BinaryPlistWriter& into, int index) { into.utf16(index, units); });
                readBytes[i] = 2 * quint64(units.size());
                break;
            }
            }
            const libplist::Tree leaf = libplist::parsed(alone.document());
            leafBytes[i] = leaf ? PlistTreeSize::of(leaf.get()).bytes : 0;
        }

        RandomDocument document{writer.document()};
        document.kinds = kinds;
        document.references = references;
        document.builtBytes = leafBytes;
        document.readBytes = readBytes;
        // What the top reaches, each object once.
        QSet<int> reached{0};
        QList<int> waiting{0};
        document.heldObjects = 1;
        while (!waiting.isEmpty()) {
            const int object = waiting.takeLast();
            document.heldObjects += quint64(references[object].size());
            document.heldBytes += readBytes[object];
            for (const int child : references[object])
                if (!reached.contains(child)) {
                    reached.insert(child);
                    waiting.append(child);
                }
        }
        return document;
    }
};

// libplist's tree beside the document's objects, node by node: each node is
// of its object's kind and holds the bytes libplist makes of that object
// alone. Counts the nodes, the bytes of the document read for each node's
// object, and the levels above each node.
struct BuiltBesideDocument {
    const RandomDocument& document;
    quint64 objects = 0;
    quint64 readBytes = 0;
    quint64 ancestorChecks = 0;

    void add(plist_t node, int object, quint64 level)
    {
        count(object, level);
        const QList<int>& children = document.references[object];
        switch (document.kinds[object]) {
        case RandomDocument::array:
        case RandomDocument::set:
            ASSERT_EQ(plist_get_node_type(node), PLIST_ARRAY);
            ASSERT_EQ(plist_array_get_size(node), uint32_t(children.size()));
            for (int i = 0; i < children.size(); ++i)
                add(plist_array_get_item(node, uint32_t(i)), children[i], level + 1);
            return;
        case RandomDocument::dictionary: {
            ASSERT_EQ(plist_get_node_type(node), PLIST_DICT);
            const int entries = int(children.size() / 2);
            ASSERT_EQ(plist_dict_get_size(node), uint32_t(entries));
            plist_dict_iter iterator = nullptr;
            plist_dict_new_iter(node, &iterator);
            for (int entry = 0; entry < entries; ++entry) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, iterator, &key, &value);
                ASSERT_TRUE(key);
                count(children[entry], level + 1);
                EXPECT_EQ(std::strlen(key), document.builtBytes[children[entry]]);
                std::free(key);
                add(value, children[entries + entry], level + 1);
            }
            std::free(iterator);
            return;
        }
        case RandomDocument::data: {
            uint64_t length = 0;
            ASSERT_TRUE(plist_get_data_ptr(node, &length));
            EXPECT_EQ(length, document.builtBytes[object]);
            return;
        }
        case RandomDocument::ascii:
        case RandomDocument::utf16: {
            uint64_t length = 0;
            ASSERT_TRUE(plist_get_string_ptr(node, &length));
            EXPECT_EQ(length, document.builtBytes[object]);
            return;
        }
        default:
            EXPECT_FALSE(plist_get_node_type(node) == PLIST_STRING || plist_get_node_type(node) == PLIST_DATA);
            return;
        }
    }

    void count(int object, quint64 level)
    {
        ++objects;
        readBytes += document.readBytes[object];
        ancestorChecks += level;
    }
};

// A dictionary {"k": [n references to one object]} and the object.
QByteArray oneObjectUsed(int times, const std::function<void(BinaryPlistWriter&, int)>& object)
{
    BinaryPlistWriter writer;
    writer.dictionary(0, {{1, 2}});
    writer.string(1, "k");
    writer.array(2, QList<int>(times, 3));
    object(writer, 3);
    return writer.document();
}

// A dictionary {"a": 2, "b": 5}: 2 = [3], 3 = [], 5 = [6], 6 = [7], 7 = [2];
// the array 2 is met first at the second level and again at the fifth.
QByteArray sharedArrayMetDeeperLater()
{
    BinaryPlistWriter writer;
    writer.dictionary(0, {{1, 2}, {4, 5}});
    writer.string(1, "a");
    writer.array(2, {3});
    writer.array(3, {});
    writer.string(4, "b");
    writer.array(5, {6});
    writer.array(6, {7});
    writer.array(7, {2});
    return writer.document();
}

QByteArray plistXml(const QByteArray& top)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + top + "\n</plist>\n";
}

// Keys whose djb2 hashes are all equal: each two letters are "aB" or "b!",
// which add the same to the hash.
QByteArray collidingKey(int number, int blocks)
{
    QByteArray key;
    for (int block = 0; block < blocks; ++block)
        key += (number >> block) & 1 ? "b!" : "aB";
    return key;
}

// Three letters that keep a key in its chain of libplist's table: its hash
// with them has the same low twelve bits.
QByteArray suffixKeepingChain(const QByteArray& key)
{
    const auto hash = [](const QByteArray& text) {
        quint32 value = 5381;
        for (const char c : text)
            value = value * 33 + quint32(qint32(static_cast<signed char>(c)));
        return value & 0xFFF;
    };
    const QByteArray letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (const char a : letters)
        for (const char b : letters)
            for (const char c : letters)
                if (const QByteArray suffix = QByteArray(1, a) + b + c; hash(key + suffix) == hash(key))
                    return suffix;
    return {};
}

QByteArray dictionaryOfKeys(int count, bool colliding)
{
    QByteArray entries;
    for (int i = 0; i < count; ++i)
        entries += "<key>" + (colliding ? collidingKey(i, 18) : "key" + QByteArray::number(i)) + "</key><true/>";
    return plistXml("<dict>" + entries + "</dict>");
}

// A random XML document of the elements whose roles libplist tells by what
// came before them: keys where a dictionary's names go and where its values
// go, in arrays and at the top, after a top written empty, left at a
// dictionary's end, written empty or with empty text; "plist" tags nested,
// out of place or written empty; values, containers and closing tags where
// they may or may not belong.
QByteArray randomRolesDocument(std::mt19937& random)
{
    const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto pick = [&](std::initializer_list<const char*> from) {
        return QByteArray(from.begin()[uniform(0, int(from.size()) - 1)]);
    };
    const auto key = [&] {
        return pick({"<key>a</key>", "<key>b</key>", "<key>a</key>", "<key></key>", "<key/>", "<key>&#97;</key>",
                     "<key><![CDATA[b]]></key>", "<key>a<!-- c --></key>", "<key> a</key>"});
    };
    const auto value = [&] {
        return pick({"<true/>", "<false></false>", "<string>a</string>", "<string/>", "<integer>7</integer>",
                     "<real>0.5</real>", "<data>AQ==</data>", "<date>2020-01-02T03:04:05Z</date>"});
    };
    QByteArray document = uniform(0, 3) == 0 ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" : "";
    QByteArray open; // "p", "d" and "a" for the tags written open, the innermost last
    const auto openTag = [&](char tag) {
        document += tag == 'p' ? "<plist version=\"1.0\">" : tag == 'd' ? "<dict>" : "<array>";
        open += tag;
    };
    const auto closeTag = [&] {
        document += open.back() == 'p' ? "</plist>" : open.back() == 'd' ? "</dict>" : "</array>";
        open.chop(1);
    };
    if (uniform(0, 9) < 7)
        openTag('p');
    // The top: most often a container, sometimes written empty.
    const int top = uniform(0, 19);
    if (top >= 18)
        document += top == 18 ? value() : key();
    else if (uniform(0, 3) == 0)
        document += top < 12 ? "<dict/>" : "<array/>";
    else
        openTag(top < 12 ? 'd' : 'a');
    // Whether closing the innermost tag closes the top, past which libplist reads nothing.
    const auto closesTop = [&] { return open.back() != 'p' && open.count('d') + open.count('a') == 1; };
    // Mostly entries, a key and then a value or a container; keys alone,
    // values alone, containers and closing tags (the top's seldom); stray
    // tags now and then.
    for (int elements = uniform(0, 30); elements > 0; --elements) {
        if (uniform(0, 3) == 0)
            document += "\n\t";
        const int roll = uniform(0, 99);
        if (roll < 50) {
            document += key();
            if (const int entry = uniform(0, 9); entry < 6)
                document += value();
            else if (entry < 8)
                openTag(uniform(0, 1) ? 'd' : 'a');
            else
                document += pick({"<dict/>", "<array/>"});
        } else if (roll < 68) {
            document += key();
        } else if (roll < 73) {
            document += value();
        } else if (roll < 76) {
            openTag(uniform(0, 1) ? 'd' : 'a');
        } else if (roll < 78) {
            document += pick({"<dict/>", "<array/>"});
        } else if (roll < 91) {
            if (!open.isEmpty() && (!closesTop() || roll < 80))
                closeTag();
        } else if (roll < 94) {
            openTag('p');
        } else {
            document += pick({"</plist>", "<plist/>", "</dict>", "</array>", "<!-- c -->", "<?x?>"});
        }
    }
    while (!open.isEmpty() && uniform(0, 9) != 0)
        closeTag();
    return document;
}

// The tree an outline says libplist builds: each node's kind, a container's
// nodes in order and a dictionary's keys. A key written again takes the
// new node in the place of the old, which is gone with all it held.
struct OutlinedTree {
    struct Node {
        PlistShape::Outline::Kind kind;
        QList<QByteArray> keys;
        QList<qsizetype> children;
    };
    QList<Node> nodes;
    bool hasReplaced = false;

    static OutlinedTree of(const PlistShape::Outline& outline)
    {
        OutlinedTree tree;
        for (const PlistShape::Outline::Node& node : outline.nodes) {
            const qsizetype index = tree.nodes.size();
            tree.nodes.append({node.kind, {}, {}});
            if (node.container < 0)
                continue;
            Node& container = tree.nodes[node.container];
            if (container.kind == PlistShape::Outline::Kind::dictionary) {
                if (const qsizetype entry = container.keys.indexOf(node.key); entry >= 0) {
                    container.children[entry] = index;
                    tree.hasReplaced = true;
                    continue;
                }
                container.keys.append(node.key);
            }
            container.children.append(index);
        }
        return tree;
    }

    // libplist's tree has this one's nodes, kinds and keys, in order.
    void expectBuilt(plist_t built, qsizetype index = 0) const
    {
        using Kind = PlistShape::Outline::Kind;
        const Node& node = nodes[index];
        const std::pair<plist_type, Kind> kinds[] = {
            {PLIST_DICT, Kind::dictionary}, {PLIST_ARRAY, Kind::array}, {PLIST_STRING, Kind::string},
            {PLIST_UINT, Kind::integer},    {PLIST_REAL, Kind::real},   {PLIST_BOOLEAN, Kind::boolean},
            {PLIST_DATA, Kind::data},       {PLIST_DATE, Kind::date},
        };
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                       [&](const auto& pair) { return pair.first == plist_get_node_type(built); });
        ASSERT_NE(kind, std::end(kinds));
        ASSERT_EQ(int(kind->second), int(node.kind)) << "node " << index;
        if (node.kind == Kind::array) {
            ASSERT_EQ(plist_array_get_size(built), uint32_t(node.children.size()));
            for (qsizetype i = 0; i < node.children.size(); ++i)
                expectBuilt(plist_array_get_item(built, uint32_t(i)), node.children[i]);
        }
        if (node.kind != Kind::dictionary)
            return;
        ASSERT_EQ(plist_dict_get_size(built), uint32_t(node.children.size()));
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(built, &iterator);
        const std::unique_ptr<void, decltype(&std::free)> freeIterator(iterator, &std::free);
        for (qsizetype i = 0; i < node.children.size(); ++i) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(built, iterator, &key, &value);
            ASSERT_TRUE(key);
            const QByteArray builtKey(key);
            std::free(key);
            EXPECT_EQ(builtKey, node.keys[i]);
            expectBuilt(value, node.children[i]);
        }
    }
};

} // namespace

// What the walk works out from the object table is what libplist builds and
// does, node for node, however the objects are shared: the nodes, the bytes
// of the document it reads for each (UTF-16 text whole, whatever it makes of
// it), the levels it looks back through for each; and what the document
// holds is each reference and each text reached once.
TEST(PlistShape, MeasuresTheTreeLibplistBuilds)
{
    std::mt19937 random(2026);
    int compared = 0;
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(round);
        const RandomDocument document = RandomDocument::make(random);
        const std::optional<PlistShape> shape = PlistShape::of(document.bytes);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->heldObjects, document.heldObjects);
        EXPECT_EQ(shape->heldBytes, document.heldBytes);
        EXPECT_EQ(shape->movedBytes, 0u);
        EXPECT_EQ(shape->keyComparisons, 0u);
        EXPECT_EQ(shape->comparedKeyBytes, 0u);
        EXPECT_EQ(shape->passedNodes, 0u);
        if (shape->objects > 200'000)
            continue; // too large to build here; the sizes still agree below
        const libplist::Tree tree = libplist::parsed(document.bytes);
        ASSERT_TRUE(tree);
        const PlistTreeSize built = PlistTreeSize::of(tree.get());
        EXPECT_EQ(shape->objects, built.objects);
        EXPECT_EQ(shape->depth, built.depth);
        BuiltBesideDocument beside{document};
        beside.add(tree.get(), 0, 0);
        EXPECT_EQ(beside.objects, built.objects);
        EXPECT_EQ(shape->touchedBytes, beside.readBytes);
        EXPECT_EQ(shape->ancestorChecks, beside.ancestorChecks);
        ++compared;
    }
    EXPECT_GT(compared, 950);
}

// libplist reads a key as the name of the next value only when it is
// written with text, in a dictionary (the top one even when written empty),
// with no name pending: a key that follows a key is that key's value, and
// any other is a string. What a random document's walk outlines is the tree
// libplist builds: each dictionary's keys in order and each node's kind, and
// where libplist builds nothing, the walk finds no shape.
TEST(PlistShape, XmlElementsHaveTheRolesLibplistGivesThem)
{
    std::mt19937 random(1707);
    int built = 0;
    int withReplacedKeys = 0;
    for (int round = 0; round < 10'000; ++round) {
        const QByteArray document = randomRolesDocument(random);
        SCOPED_TRACE(document.toStdString());
        PlistShape::Outline outline;
        const std::optional<PlistShape> shape = PlistShape::of(document, PlistShape::Limits(), &outline);
        const libplist::Tree tree = libplist::parsed(document);
        ASSERT_EQ(shape.has_value(), bool(tree));
        if (!tree)
            continue;
        ++built;
        const OutlinedTree outlined = OutlinedTree::of(outline);
        ASSERT_FALSE(outlined.nodes.isEmpty());
        ASSERT_NO_FATAL_FAILURE(outlined.expectBuilt(tree.get()));
        if (outlined.hasReplaced) {
            ++withReplacedKeys;
            continue; // libplist freed what the keys written again replaced
        }
        const PlistTreeSize size = PlistTreeSize::of(tree.get());
        EXPECT_EQ(shape->objects, size.objects);
        EXPECT_EQ(shape->depth, size.depth);
    }
    EXPECT_GT(built, 3000);
    EXPECT_GT(withReplacedKeys, 200);
}

// Sharing may add copies up to a fixed allowance to what the document holds:
// 10,000 objects and 16 MiB of texts and data. Bytes that nothing refers to
// allow nothing.
TEST(PlistShape, SharingMayAddAFixedAllowanceToWhatTheDocumentHolds)
{
    const auto bigData = [](BinaryPlistWriter& writer, int index) { writer.data(index, QByteArray(256 * 1024, 'd')); };
    const auto smallDictionary = [](BinaryPlistWriter& writer, int index) {
        writer.dictionary(index, {{index + 1, index + 2}});
        writer.string(index + 1, "file-type");
        writer.integer(index + 2, 41);
    };
    const auto number = [](BinaryPlistWriter& writer, int index) { writer.boolean(index, true); };
    // 256 KB in the document either way: libplist converts the text whole
    // for each use, whatever UTF-8 it makes of it.
    const auto bigUtf16 = [](BinaryPlistWriter& writer, int index) {
        writer.utf16(index, QList<char16_t>(128 * 1024, u'\u00E9'));
    };
    const auto bigLoneSurrogates = [](BinaryPlistWriter& writer, int index) {
        writer.utf16(index, QList<char16_t>(128 * 1024, char16_t(0xDC00)));
    };
    const auto key = [](BinaryPlistWriter& writer, int index) { writer.string(index, "bundle-identifier"); };

    const struct {
        const char* what;
        QByteArray document;
        bool readable;
    } rows[] = {
        {"141 bytes of 18 shared levels (524,291 objects)", sharedLevelsPlist(18), false},
        {"24 shared levels", sharedLevelsPlist(24), false},
        {"200 shared levels, past any counter", sharedLevelsPlist(200), false},
        {"3 shared levels", sharedLevelsPlist(3), true},
        {"19 shared levels behind 520 KB that nothing refers to", sharedLevelsPlist(19, 520'000), false},
        {"19 shared levels behind 1 MB that nothing refers to", sharedLevelsPlist(19, 1'040'000), false},
        // Each use of the dictionary copies 3 nodes where the document holds
        // one reference: 2 more a use, less the 2 it holds once.
        {"a dictionary used 5,001 times", oneObjectUsed(5001, smallDictionary), true},
        {"a dictionary used 5,002 times", oneObjectUsed(5002, smallDictionary), false},
        {"a value used 100,000 times", oneObjectUsed(100'000, number), true},
        {"a key used 100,000 times", oneObjectUsed(100'000, key), true},
        // 256 KB held; each further use copies it.
        {"256 KB of data used 65 times", oneObjectUsed(65, bigData), true},
        {"256 KB of data used 66 times", oneObjectUsed(66, bigData), false},
        {"256 KB of data used 2,048 times", oneObjectUsed(2048, bigData), false},
        {"256 KB of UTF-16 used 65 times", oneObjectUsed(65, bigUtf16), true},
        {"256 KB of UTF-16 used 66 times", oneObjectUsed(66, bigUtf16), false},
        {"256 KB of lone UTF-16 surrogates used 65 times", oneObjectUsed(65, bigLoneSurrogates), true},
        {"256 KB of lone UTF-16 surrogates used 66 times", oneObjectUsed(66, bigLoneSurrogates), false},
        {"120 KB: 40,000 lone surrogates used 40,000 times", CostlyPlist::loneSurrogatesUsed(40'000, 40'000), false},
        {"300 KB: 100,000 lone surrogates used 100,000 times", CostlyPlist::loneSurrogatesUsed(100'000, 100'000),
         false},
        {"a short UTF-16 key used 100,000 times",
         oneObjectUsed(100'000, [](BinaryPlistWriter& writer, int index) { writer.utf16(index, QString("Zoë")); }),
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<PlistShape> shape = PlistShape::of(row.document);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->isWithin(), row.readable);
        EXPECT_EQ(PlistShape::isReadable(row.document), row.readable);
    }

    // The exact sums behind the rows: the 2,048 copies of the data, and the
    // levels counted whatever fills the file.
    const std::optional<PlistShape> data = PlistShape::of(oneObjectUsed(2048, bigData));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->touchedBytes, 2048ull * 256 * 1024 + 1);
    EXPECT_EQ(data->heldBytes, 256ull * 1024 + 1);
    EXPECT_EQ(data->objects, data->heldObjects);
    // Lone surrogates make nothing, but each use reads them all again.
    const std::optional<PlistShape> lone = PlistShape::of(CostlyPlist::loneSurrogatesUsed(40'000, 40'000));
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->touchedBytes, 40'000ull * 80'000 + 14);
    EXPECT_EQ(lone->heldBytes, 80'000ull + 14);
    const std::optional<PlistShape> filled = PlistShape::of(sharedLevelsPlist(19, 520'000));
    const std::optional<PlistShape> bare = PlistShape::of(sharedLevelsPlist(19));
    ASSERT_TRUE(filled && bare);
    EXPECT_EQ(filled->objects, (quint64(1) << 20) + 3);
    EXPECT_EQ(filled->heldObjects, bare->heldObjects);
    EXPECT_EQ(filled->heldBytes, bare->heldBytes);
}

// The depth is that of the deepest path to an object, however the object
// was met first; a walk given limits stops past the deepest they allow.
TEST(PlistShape, DepthIsTheDeepestPathToAnObject)
{
    const std::optional<PlistShape> deeper = PlistShape::of(sharedArrayMetDeeperLater());
    ASSERT_TRUE(deeper);
    EXPECT_EQ(deeper->depth, 6);
    PlistShape::Limits limits;
    limits.depth = 6;
    EXPECT_TRUE(PlistShape::isReadable(sharedArrayMetDeeperLater(), limits));
    limits.depth = 5;
    EXPECT_FALSE(PlistShape::isReadable(sharedArrayMetDeeperLater(), limits));

    const std::optional<PlistShape> levels = PlistShape::of(sharedLevelsPlist(22));
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->depth, 23);
    const std::optional<PlistShape> stopped = PlistShape::of(sharedLevelsPlist(22), limits);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->depth, 6);
}

// libplist's binary reader looks back through every level above a node for
// a cycle before building it: a million references deep down cost it as
// much as a quarter of a billion nodes near the top. The levels may average
// 16 a node, plus a fixed allowance of some 16 million.
TEST(PlistShape, EachBinaryNodeCostsTheLevelsAboveIt)
{
    // The top at level 0; its two keys, "false" and the first array at 1;
    // the other arrays down to `levels`; each reference below them one
    // level deeper.
    const auto checks = [](quint64 levels, quint64 references) {
        return 3 + levels * (levels + 1) / 2 + references * (levels + 1);
    };
    const std::optional<PlistShape> deep = PlistShape::of(CostlyPlist::deepReferences(255, 1'000'000));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->ancestorChecks, checks(255, 1'000'000));
    EXPECT_EQ(deep->objects, 255u + 1'000'000 + 4);

    const struct {
        const char* what;
        QByteArray document;
        bool readable;
    } rows[] = {
        {"1,000,000 references 255 levels deep (2 MB)", CostlyPlist::deepReferences(255, 1'000'000), false},
        {"1,000,000 references 32 levels deep", CostlyPlist::deepReferences(32, 1'000'000), false},
        {"1,000,000 references 31 levels deep", CostlyPlist::deepReferences(31, 1'000'000), true},
        {"1,000,000 references 4 levels deep", CostlyPlist::deepReferences(4, 1'000'000), true},
        {"1,000 references 255 levels deep", CostlyPlist::deepReferences(255, 1'000), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(PlistShape::isReadable(row.document), row.readable);
    }
}

// libplist cuts a one-byte text at a NUL, keeping a shorter key or string
// than the file holds, and keeps a NUL inside a UTF-16 text or an XML text,
// where reading the key or string stops the program on an assertion. Such a
// document is not read; a NUL where libplist passes over it is harmless.
TEST(PlistShape, TextsLibplistWouldCutOrStopOnHaveNoShape)
{
    const auto dictionary = [](const std::function<void(BinaryPlistWriter&)>& keyAndValue) {
        BinaryPlistWriter writer;
        writer.dictionary(0, {{1, 2}, {3, 4}});
        writer.string(1, "CFBundleIdentifier");
        writer.string(2, "com.example.evil");
        keyAndValue(writer);
        return writer.document();
    };
    const QByteArray utf16Key = dictionary([](BinaryPlistWriter& w) {
        w.utf16(3, QList<char16_t>{u'N', u'a', 0, u'e'});
        w.string(4, "Evil");
    });
    const QByteArray asciiKey = dictionary([](BinaryPlistWriter& w) {
        w.string(3, QByteArray("Na\0e", 4));
        w.string(4, "Evil");
    });
    const QByteArray utf16Value = dictionary([](BinaryPlistWriter& w) {
        w.string(3, "Name");
        w.utf16(4, QList<char16_t>{u'E', 0});
    });
    const QByteArray asciiValue = dictionary([](BinaryPlistWriter& w) {
        w.string(3, "Name");
        w.string(4, QByteArray("E\0vil", 5));
    });
    const QByteArray nulInData = dictionary([](BinaryPlistWriter& w) {
        w.string(3, "Name");
        w.data(4, QByteArray("\0\0\0", 3));
    });
    const QByteArray nul("\0", 1);

    const struct {
        const char* what;
        QByteArray document;
        bool hasShape;
    } rows[] = {
        {"binary, a UTF-16 key holding U+0000", utf16Key, false},
        {"binary, a one-byte key holding a NUL", asciiKey, false},
        {"binary, a UTF-16 string holding U+0000", utf16Value, false},
        {"binary, a one-byte string holding a NUL", asciiValue, false},
        {"binary, an empty UTF-16 string, which libplist refuses",
         dictionary([](BinaryPlistWriter& w) {
             w.string(3, "Name");
             w.utf16(4, QList<char16_t>{});
         }),
         false},
        {"binary, NULs in data", nulInData, true},
        {"XML, a NUL in a string", plistXml("<dict><key>a</key><string>x" + nul + "y</string></dict>"), false},
        {"XML, a NUL in a key", plistXml("<dict><key>a" + nul + "b</key><string>xy</string></dict>"), false},
        {"XML, a NUL in a key inside an array", plistXml("<array><key>a" + nul + "b</key></array>"), false},
        {"XML, a NUL in CDATA", plistXml("<dict><key>a</key><string><![CDATA[x" + nul + "y]]></string></dict>"), false},
        {"XML, a NUL after a reference", plistXml("<dict><key>a</key><string>&amp;" + nul + ";</string></dict>"), false},
        {"XML, a NUL in a comment in a string",
         plistXml("<dict><key>a</key><string>x<!--" + nul + "-->y</string></dict>"), true},
        {"XML, a NUL in an integer", plistXml("<dict><key>a</key><integer>1" + nul + "</integer></dict>"), true},
        {"XML, a NUL after the document", plistXml("<dict></dict>") + nul, true},
        // libplist refuses references to the character 0 itself.
        {"XML, &#0;", plistXml("<dict><key>a</key><string>x&#0;y</string></dict>"), false},
        {"XML, &#x0;", plistXml("<dict><key>a</key><string>x&#x0;y</string></dict>"), false},
        {"XML, &#x000000;", plistXml("<dict><key>a</key><string>x&#x000000;y</string></dict>"), false},
        {"XML, &#-0;", plistXml("<dict><key>a</key><string>x&#-0;y</string></dict>"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(PlistShape::of(row.document).has_value(), row.hasShape);
        if (!row.hasShape)
            continue;
        // What has a shape, libplist reads, texts whole.
        const libplist::Tree tree = libplist::parsed(row.document);
        ASSERT_TRUE(tree);
        EXPECT_EQ(PlistTreeSize::of(tree.get()).objects, PlistShape::of(row.document)->objects);
    }
}

// libplist takes each reference out of an XML text by moving all that follows
// it, looks for each new key of a dictionary among those before it, and past
// 250 of them files them in 4,096 chains by twelve bits of their djb2 hash,
// comparing lengths and then texts: a megabyte of references in one string,
// or keys whose hashes share those bits, take it minutes. The walk counts
// both as libplist spends them, each comparison of texts at the shorter
// key's length and one more.
TEST(PlistShape, XmlTextsAndKeysCostWhatLibplistSpendsOnThem)
{
    // "&amp;&amp;x": the first move takes the 7 bytes after its ";" and the
    // text's NUL, the second the 2 after it.
    const std::optional<PlistShape> twoReferences
        = PlistShape::of(plistXml("<dict><key>a</key><string>&amp;&amp;x</string></dict>"));
    ASSERT_TRUE(twoReferences);
    EXPECT_EQ(twoReferences->movedBytes, 9u);
    // Each part of a text moves on its own; CDATA is taken as it stands.
    const std::optional<PlistShape> parts = PlistShape::of(
        plistXml("<array><string>&lt;x<!-- c -->&gt;<![CDATA[&amp;&amp;]]>&quot;</string></array>"));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->movedBytes, 2u + 1u + 1u);

    // 300 keys of 36 bytes in one chain: the table is made at the 251st
    // (0 + 1 + … + 250 steps), and each later key walks the chain twice.
    // Before the table each key was compared with those before it (the same
    // 0 + 1 + … + 250), which costs bytes but takes no step along a chain.
    const std::optional<PlistShape> chain = PlistShape::of(dictionaryOfKeys(300, true));
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->keyComparisons, 31'375u + 2u * (251 + 299) * 49 / 2);
    EXPECT_EQ(chain->comparedKeyBytes, 37u * (31'375u + chain->keyComparisons));
    const std::optional<PlistShape> noChain = PlistShape::of(dictionaryOfKeys(250, true));
    EXPECT_EQ(noChain->keyComparisons, 0u);
    EXPECT_EQ(noChain->comparedKeyBytes, 37u * 31'125u);
    // Keys of another length in the chain cost a step each: 260 keys of
    // one chain, of 39 and 36 bytes in turn.
    const QByteArray suffix = suffixKeepingChain(collidingKey(0, 18));
    ASSERT_EQ(suffix.size(), 3);
    QByteArray twoLengths;
    for (int i = 0; i < 260; ++i)
        twoLengths += "<key>" + collidingKey(i, 18) + (i % 2 ? "" : suffix) + "</key><true/>";
    const std::optional<PlistShape> lengths = PlistShape::of(plistXml("<dict>" + twoLengths + "</dict>"));
    ASSERT_TRUE(lengths);
    // Before the table key i meets (i + 1) / 2 keys of 39 bytes and i / 2
    // of 36; in the chain it compares the texts of those of its own length.
    const auto chainWalk = [](quint64 i) { return i + (i % 2 ? (i / 2) * 36 : ((i + 1) / 2) * 39); };
    quint64 expected = 0;
    for (quint64 i = 0; i <= 250; ++i)
        expected += (i % 2 ? 37 * i : 40 * ((i + 1) / 2) + 37 * (i / 2)) + chainWalk(i);
    for (quint64 i = 251; i < 260; ++i)
        expected += 2 * chainWalk(i);
    EXPECT_EQ(lengths->comparedKeyBytes, expected);
    // A key's hash is that of its text once its references are taken out:
    // "&#97;B" is "aB".
    const auto keysOf = [](const QByteArray& first, const QByteArray& second) {
        QByteArray entries;
        for (int i = 0; i < 260; ++i)
            entries += "<key>" + (i % 2 ? first : second) + QByteArray::number(i) + "</key><true/>";
        return PlistShape::of(plistXml("<dict>" + entries + "</dict>"))->keyComparisons;
    };
    EXPECT_EQ(keysOf("&#97;B", "b!"), keysOf("aB", "b!"));
    EXPECT_NE(keysOf("&#97;B", "b!"), keysOf("&#97;B", "b?")) << "the same keys, in other chains";

    QByteArray manyReferences;
    for (int i = 0; i < 20'000; ++i)
        manyReferences += "<string>" + QByteArray("&amp;").repeated(10) + "</string>";
    const auto smallDictionaries = [](int count) {
        return plistXml("<array>" + CostlyPlist::xmlDictionaryOfKeys(250, 4000, false).repeated(count) + "</array>");
    };
    QByteArray firstWrittenAgain = "<dict>";
    for (int i = 0; i < 20'000; ++i)
        firstWrittenAgain += "<key>key" + QByteArray::number(i) + "</key><true/>";
    firstWrittenAgain += QByteArray("<key>key0</key><false/>").repeated(20'000) + "</dict>";
    const struct {
        const char* what;
        QByteArray document;
        bool readable;
    } rows[] = {
        {"200,000 references in one string (1 MB)",
         plistXml("<array><string>" + QByteArray("&amp;").repeated(200'000) + "</string></array>"), false},
        {"200,000 references in 20,000 strings", plistXml("<array>" + manyReferences + "</array>"), true},
        {"40,000 keys in one chain (2.3 MB)", dictionaryOfKeys(40'000, true), false},
        {"40,000 ordinary keys", dictionaryOfKeys(40'000, false), true},
        {"a key in each of 40,000 dictionaries",
         plistXml("<array>" + QByteArray("<dict><key>aBaB</key><true/></dict>").repeated(40'000) + "</array>"), true},
        // Steps along the chains, each a few reads far apart in memory.
        {"70,000 ordinary keys", dictionaryOfKeys(70'000, false), true},
        {"130,000 ordinary keys", dictionaryOfKeys(130'000, false), false},
        // strcmp runs through nearly all of keys that differ only at their
        // ends: some 32 million comparisons of 4,000 bytes.
        {"5,700 keys of 4,000 bytes in one chain (23 MB)",
         plistXml(CostlyPlist::xmlDictionaryOfKeys(5700, 4000, true)), false},
        {"the same keys spread over the chains", plistXml(CostlyPlist::xmlDictionaryOfKeys(5700, 4000, false)), true},
        // Each of the 250 keys of a dictionary is compared with those before
        // it: 31,125 comparisons of 4,000 bytes a dictionary.
        {"8 dictionaries of 250 keys of 4,000 bytes (8 MB)", smallDictionaries(8), true},
        {"9 dictionaries of 250 keys of 4,000 bytes (9 MB)", smallDictionaries(9), false},
        // Each time the last of 1,000 keys is written again libplist passes
        // over the 1,999 nodes before its value twice.
        {"1,000 keys, the last written again 1,049 times", plistXml(CostlyPlist::xmlKeyWrittenAgain(1000, 1049)), true},
        {"1,000 keys, the last written again 1,050 times", plistXml(CostlyPlist::xmlKeyWrittenAgain(1000, 1050)), false},
        {"20,000 keys, the last written again 20,000 times",
         plistXml(CostlyPlist::xmlKeyWrittenAgain(20'000, 20'000)), false},
        {"20,000 keys, the first written again 20,000 times", plistXml(firstWrittenAgain), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(PlistShape::isReadable(row.document), row.readable);
    }

    const std::optional<PlistShape> small = PlistShape::of(smallDictionaries(9));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->comparedKeyBytes, 9u * 31'125u * 4'001u);
    EXPECT_EQ(small->keyComparisons, 0u);
    const std::optional<PlistShape> again = PlistShape::of(plistXml(CostlyPlist::xmlKeyWrittenAgain(1000, 1050)));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->passedNodes, 1050u * 2 * 1999);
}

// What a key costs hangs on the role libplist gives it: only a name goes in
// a dictionary, once its value comes; a key after a name is that name's
// value, and one written empty, in an array or at the top is a string. A
// name pending at a dictionary's end goes nowhere; one after a top written
// empty goes in that top. Where libplist builds nothing the walk finds no
// shape.
TEST(PlistShape, KeysArePricedWhereLibplistPutsThem)
{
    const struct {
        const char* what;
        QByteArray document;
        quint64 objects;
        quint64 passedNodes;
    } priced[] = {
        // {X: "D", D: false}: D goes in second and is replaced there.
        {"a key after a name is its value",
         plistXml("<dict><key>X</key><key>D</key><key>D</key><true/><key>D</key><false/></dict>"), 6, 2 * 3},
        {"a name takes the key after it as its value, and the next key",
         plistXml("<dict><key>a</key><key>b</key><key>a</key><key>c</key></dict>"), 4, 2 * 1},
        {"names left at dictionaries' ends",
         plistXml("<dict><key>a</key><true/><key>b</key><dict><key>a</key></dict><key>a</key></dict>"), 5, 0},
        {"keys written empty are values", plistXml("<dict><key>a</key><key/><key>a</key><key/></dict>"), 4, 2 * 1},
        {"keys of empty text are names", plistXml("<dict><key></key><true/><key></key><false/></dict>"), 4, 2 * 1},
        {"keys in an array", plistXml("<array><key>a</key><key>a</key></array>"), 3, 0},
        {"a key at the top", plistXml("<key>a</key><key>a</key>"), 1, 0},
        {"keys after a top written empty",
         plistXml("<dict/><key>a</key><true/><key>a</key><false/>"), 4, 2 * 1},
        {"a name held over plist tags",
         plistXml("<dict><key>a</key><plist><true/></plist><key>a</key><false/></dict>"), 4, 2 * 1},
    };
    for (const auto& row : priced) {
        SCOPED_TRACE(row.what);
        const std::optional<PlistShape> shape = PlistShape::of(row.document);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->objects, row.objects);
        EXPECT_EQ(shape->passedNodes, row.passedNodes);
        EXPECT_TRUE(libplist::parsed(row.document)) << "libplist builds it";
    }

    const struct {
        const char* what;
        QByteArray document;
    } refused[] = {
        {"a value with no name in a dictionary", plistXml("<dict><key>a</key><true/><false/></dict>")},
        {"a key written empty where a name goes", plistXml("<dict><key/><true/></dict>")},
        {"a container with no name in a dictionary", plistXml("<dict><key>a</key><true/><array/></dict>")},
        {"a value with no name after a top written empty", plistXml("<dict/><true/>")},
        {"an element inside a key", plistXml("<dict><key>a<true/></key><true/></dict>")},
        {"a plist closed with nothing in it since it opened", "<plist><dict/><plist></plist></plist>"},
        {"a plist of nothing", "<plist version=\"1.0\"></plist>"},
        {"no element at all", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n"},
        {"fewer than eight bytes", "<true/>"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(PlistShape::of(row.document));
        EXPECT_FALSE(libplist::parsed(row.document)) << "libplist builds nothing";
    }

    // "D" after 1,000 keys is entry 1,001: each time it is written again
    // libplist passes over the 2,003 nodes before its value twice, as it
    // does for the same tree written with a string for X's value. After a
    // top written empty, "autohide" and 1,000 keys, the last three are
    // entries 998 to 1,000.
    const auto keyAsValue = [](int again) { return plistXml(CostlyPlist::xmlKeyAsValueWrittenAgain(1000, again)); };
    const auto afterEmptyTop = [](int again) { return plistXml(CostlyPlist::xmlKeysAfterEmptyTop(1000, again)); };
    QByteArray stringAsValue = keyAsValue(1048);
    stringAsValue.replace("<key>X</key><key>D</key>", "<key>X</key><string>D</string>");
    const struct {
        const char* what;
        QByteArray document;
        quint64 passedNodes;
        bool readable;
    } limits[] = {
        {"a key as the value of the one before, written again 1,047 times", keyAsValue(1047), 1047u * 4006, true},
        {"a key as the value of the one before, written again 1,048 times", keyAsValue(1048), 1048u * 4006, false},
        {"a string as that value, the key written again 1,048 times", stringAsValue, 1048u * 4006, false},
        {"three keys after a top written empty, written again 1,049 times", afterEmptyTop(1049),
         349u * (3994 + 3998 + 4002) + 3994 + 3998, true},
        {"three keys after a top written empty, written again 1,050 times", afterEmptyTop(1050),
         350u * (3994 + 3998 + 4002), false},
    };
    for (const auto& row : limits) {
        SCOPED_TRACE(row.what);
        const std::optional<PlistShape> shape = PlistShape::of(row.document);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->passedNodes, row.passedNodes);
        EXPECT_EQ(shape->isWithin(), row.readable);
    }
}

// libplist files the keys of a dictionary it read from the binary form in
// its hash table only when a change takes it past 250 entries; the
// preferences store changes the top one, whose keys are priced as if read
// from XML, in one go: each walks the chain of the keys before it once.
// A key made of references is the key they stand for, whichever part of it
// they are: keys written with references cost what the same keys written
// plainly cost, a key written again included.
TEST(PlistShape, KeysMadeOfReferencesAreTheKeysTheyStandFor)
{
    const auto dictionary = [](const QList<QByteArray>& keys) {
        QByteArray entries;
        for (const QByteArray& key : keys)
            entries += "<key>" + key + "</key><true/>";
        return plistXml("<dict>" + entries + "</dict>");
    };
    const std::optional<PlistShape> referenced
        = PlistShape::of(dictionary({"&lt;&gt;", "&gt;&gt;", "a&amp;", "&#233;b&#233;", "&lt;&gt;"}));
    const std::optional<PlistShape> plain = PlistShape::of(
        dictionary({"<![CDATA[<>]]>", "<![CDATA[>>]]>", "a<![CDATA[&]]>", "\xC3\xA9" "b" "\xC3\xA9", "<![CDATA[<>]]>"}));
    ASSERT_TRUE(referenced && plain);
    EXPECT_GT(plain->passedNodes, 0u);
    EXPECT_EQ(referenced->passedNodes, plain->passedNodes);
    EXPECT_EQ(referenced->keyComparisons, plain->keyComparisons);
    EXPECT_EQ(referenced->comparedKeyBytes, plain->comparedKeyBytes);
}

TEST(PlistShape, TheTopBinaryDictionaryCostsWhatFilingItsKeysWould)
{
    const auto topOfCollidingKeys = [](int count, bool nested) {
        BinaryPlistWriter writer;
        QList<std::pair<int, int>> entries;
        for (int i = 0; i < count; ++i) {
            writer.string(2 + i, collidingKey(i, 18));
            entries.append({2 + i, 1});
        }
        writer.boolean(1, true);
        if (!nested) {
            writer.dictionary(0, entries);
            return writer.document();
        }
        writer.dictionary(0, {{2 + count, 3 + count}});
        writer.string(2 + count, "nested");
        writer.dictionary(3 + count, entries);
        return writer.document();
    };
    const std::optional<PlistShape> filed = PlistShape::of(topOfCollidingKeys(300, false));
    ASSERT_TRUE(filed);
    EXPECT_EQ(filed->keyComparisons, 299u * 300 / 2);
    EXPECT_EQ(filed->comparedKeyBytes, 37u * 299 * 300 / 2);
    EXPECT_EQ(PlistShape::of(topOfCollidingKeys(249, false))->keyComparisons, 0u);
    EXPECT_EQ(PlistShape::of(topOfCollidingKeys(250, false))->keyComparisons, 249u * 250 / 2);
    EXPECT_EQ(PlistShape::of(topOfCollidingKeys(300, true))->keyComparisons, 0u) << "never filed";

    // The comparisons of 299 keys of one chain, 44,551, fit; their bytes
    // fit when the keys are of 23,000 bytes and not when of 25,000.
    const struct {
        const char* what;
        QByteArray document;
        bool readable;
    } rows[] = {
        {"5,700 keys of 4,000 bytes in one chain (23 MB)", CostlyPlist::binaryTopOfCollidingKeys(5700, 4000), false},
        {"the same keys spread over the chains", CostlyPlist::binaryTopOfCollidingKeys(5700, 4000, false), true},
        {"1,800 keys of 4,000 bytes in one chain", CostlyPlist::binaryTopOfCollidingKeys(1800, 4000), false},
        {"299 keys of 23,000 bytes in one chain", CostlyPlist::binaryTopOfCollidingKeys(299, 23'000), true},
        {"299 keys of 25,000 bytes in one chain", CostlyPlist::binaryTopOfCollidingKeys(299, 25'000), false},
        {"5,700 keys in one chain, nested", topOfCollidingKeys(5700, true), true},
        {"200,000 ordinary keys", CostlyPlist::binaryTopOfCollidingKeys(200'000, 26, false), false},
        {"80,000 ordinary keys", CostlyPlist::binaryTopOfCollidingKeys(80'000, 26, false), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(PlistShape::isReadable(row.document), row.readable);
    }
}

TEST(PlistShape, ReferencesThatCannotBeFollowedHaveNoShape)
{
    BinaryPlistWriter loop;
    loop.array(0, {1});
    loop.array(1, {2});
    loop.array(2, {0});
    BinaryPlistWriter selfKey;
    selfKey.dictionary(0, {{0, 1}});
    selfKey.boolean(1, true);
    QByteArray cut = sharedLevelsPlist(3);
    cut.chop(40);
    QByteArray outOfRange = sharedLevelsPlist(3);
    // The top dictionary's first reference points past the last object.
    outOfRange[9] = char(100);

    const struct {
        const char* what;
        QByteArray document;
    } rows[] = {
        {"a cycle of arrays", loop.document()},
        {"a dictionary that is its own key", selfKey.document()},
        {"no trailer", QByteArray("bplist00") + QByteArray(10, '\xff')},
        {"cut short", cut},
        {"a reference past the last object", outOfRange},
        {"an unknown object type", [] {
             BinaryPlistWriter writer;
             writer.array(0, {1});
             writer.raw(1, QByteArray(1, char(0x70)));
             return writer.document();
         }()},
        {"an unclosed XML array", plistXml("<array><true/>")},
        {"an XML closing tag of another name", plistXml("<array></dict>")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(PlistShape::of(row.document));
        EXPECT_FALSE(libplist::parsed(row.document)) << "libplist refuses it too";
    }
}
