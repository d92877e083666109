#include "platform/PlistFidelity.h"

#include "platform/PlistEncoder.h"
#include "platform/PlistShape.h"

#include "BinaryPlistWriter.h"
#include "Libplist.h"
#include "UnkeepablePlists.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <vector>

using namespace tolva::platform;
using namespace tolva::testing;

namespace {

QByteArray xmlPlist(const QByteArray& value, const QByteArray& encoding = "UTF-8")
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding
        + "\"?>\n"
          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
          "<plist version=\"1.0\">\n"
        + value + "\n</plist>\n";
}

QByteArray xmlDock(const QByteArray& entry, const QByteArray& encoding = "UTF-8")
{
    return UnkeepablePlist::xml(entry, encoding);
}

QByteArray binaryDock(const QByteArray& key, const QByteArray& valueObject)
{
    return UnkeepablePlist::binary(key, valueObject);
}

struct Row {
    const char* what;
    QByteArray document;
    bool holds;
};

void expectRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each is a document libplist reads and our own reader would accept.
        ASSERT_TRUE(PlistShape::isReadable(row.document));
        const libplist::Tree tree = libplist::parsed(row.document);
        ASSERT_TRUE(tree);
        EXPECT_EQ(plistFidelity::holdsExactly(row.document, tree.get()), row.holds);
    }
}

} // namespace

// The binary form holds what libplist reads, but for what it drops, cuts or
// converts: a set, a one-byte text that isn't ASCII, a lone surrogate, a
// sixteen-byte integer beyond 64 bits.
TEST(PlistFidelity, BinaryValuesHoldWhereLibplistKeepsThem)
{
    BinaryPlistWriter kinds;
    kinds.dictionary(0, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16}, {17, 18}});
    kinds.string(1, "autohide");
    kinds.boolean(2, true);
    kinds.string(3, "count");
    kinds.integer(4, 42);
    kinds.string(5, "negative");
    kinds.integer(6, ~quint64(0));
    kinds.string(7, "ratio");
    kinds.raw(8, QByteArray::fromHex("233FB999999999999A")); // 0.1
    kinds.string(9, "when");
    kinds.raw(10, QByteArray::fromHex("3341C6A7E1C0000000"));
    kinds.string(11, "blob");
    kinds.data(12, QByteArray("\x00\x01\xFF", 3));
    kinds.utf16(13, QStringLiteral("café crème 🙂"));
    kinds.array(14, {2, 4, 8});
    kinds.string(15, "uid");
    kinds.raw(16, QByteArray::fromHex("8107D0"));
    kinds.string(17, "nested");
    kinds.dictionary(18, {{3, 4}});
    BinaryPlistWriter surrogateKey;
    surrogateKey.dictionary(0, {{1, 2}, {3, 2}});
    surrogateKey.string(1, "autohide");
    surrogateKey.boolean(2, false);
    surrogateKey.utf16(3, QList<char16_t>{u'k', 0xDC00});
    BinaryPlistWriter shared;
    shared.dictionary(0, {{1, 2}, {3, 2}});
    shared.string(1, "autohide");
    shared.array(2, {4, 4, 4});
    shared.string(3, "again");
    shared.string(4, "shared");
    expectRows({
        {"every kind of value", kinds.document(), true},
        {"objects shared by references", shared.document(), true},
        {"a pair of surrogates", binaryDock("k", UnkeepablePlist::utf16({u'a', 0xD83D, 0xDE42, u'b'})), true},
        {"a four-byte real", binaryDock("k", QByteArray::fromHex("223DCCCCCD")), true},
        {"sixteen bytes of an unsigned number",
         binaryDock("k", QByteArray::fromHex("14" "0000000000000000" "FFFFFFFFFFFFFFFF")), true},
        {"sixteen bytes beyond 64 bits",
         binaryDock("k", QByteArray::fromHex("14" "0000000000000001" "0000000000000000")), false},
        {"two leads and a trail", binaryDock("k", UnkeepablePlist::utf16({0xD800, 0xD800, 0xDC00})), false},
        {"a key with a lone trail surrogate", surrogateKey.document(), false},
    });
}

// Every file a rewrite would change: none is held.
TEST(PlistFidelity, FilesARewriteWouldChangeAreNotHeld)
{
    std::vector<Row> rows;
    for (const UnkeepablePlist& file : UnkeepablePlist::all())
        rows.push_back({file.what, file.document, false});
    expectRows(rows);
}

// The XML form is read by the rules of XML: the declared encoding, character
// references, CDATA and comments. libplist takes the bytes as UTF-8 and
// reads numbers by C's functions, so wherever the two differ the tree
// doesn't hold the document.
TEST(PlistFidelity, XmlValuesHoldWhereLibplistReadsThemAsXmlDoes)
{
    expectRows({
        {"an ordinary file",
         xmlDock("<key>name</key><string>Caf\xC3\xA9 &amp; &lt;cr&#232;me&gt; &#x1F642;</string>"
                 "<key>n</key><integer>-42</integer><key>r</key><real>0.10000000000000001</real>"
                 "<key>d</key><date>2024-01-02T03:04:05Z</date><key>b</key><data>\n\tAAH/\n\t</data>"
                 "<key>a</key><array><true/><string/><dict/><array/></array>"),
         true},
        {"CDATA and comments inside a text", xmlDock("<key>k</key><string>a<![CDATA[<b>]]><!-- c -->d</string>"), true},
        {"no XML declaration", xmlPlist("<dict><key>k</key><string>v</string></dict>").mid(39), true},
        {"ASCII in ISO-8859-1", xmlDock("<key>k</key><string>plain</string>", "ISO-8859-1"), true},
        {"a top that isn't a dictionary", xmlPlist("<array><integer>1</integer></array>"), true},
        {"the largest unsigned integer", xmlDock("<key>k</key><integer>18446744073709551615</integer>"), true},
        {"the smallest signed integer", xmlDock("<key>k</key><integer>-9223372036854775808</integer>"), true},
        {"an integer with a plus and spaces", xmlDock("<key>k</key><integer> +7 </integer>"), true},
        {"not a number", xmlDock("<key>k</key><real>nan</real>"), true},

        {"an integer with trailing text", xmlDock("<key>k</key><integer>12abc</integer>"), false},
        {"an empty integer", xmlDock("<key>k</key><integer/>"), false},
        {"a date without leading zeros", xmlDock("<key>k</key><date>2024-1-2T3:04:05Z</date>"), false},
        {"text in a true", xmlDock("<key>k</key><true>yes</true>"), false},
        {"a key in a value's place, which libplist reads as a string", xmlDock("<key>k</key><key>v</key>"), false},
        {"something after the top", xmlPlist("<dict><key>k</key><true/></dict>") + "<dict/>", false},
    });
}

// Entities declared in the document are never expanded, however small the
// document: it can't be read this way, and it is refused at once.
TEST(PlistFidelity, DeclaredEntitiesAreNotExpanded)
{
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    for (char level = 'b'; level <= 'k'; ++level)
        laughs += QByteArray("<!ENTITY ") + level + " \"" + (QByteArray("&") + char(level - 1) + ";").repeated(10)
            + "\">\n";
    laughs += "]>\n<plist version=\"&k;\"><dict><key>k</key><true/></dict></plist>\n";
    const libplist::Tree tree = libplist::parsed(laughs);
    ASSERT_TRUE(tree);
    EXPECT_FALSE(plistFidelity::holdsExactly(laughs, tree.get()));
}

// libplist reads a real with atof, by the program's locale: where it takes a
// comma for the decimal point it reads "0.5" as 0, and the tree doesn't hold
// the document. Our own reading is the same in every locale.
TEST(PlistFidelity, RealsAreReadTheSameInEveryLocale)
{
    const QByteArray document = xmlDock("<key>k</key><real>0.5</real>");
    const libplist::Tree inC = libplist::parsed(document);
    ASSERT_TRUE(inC);
    EXPECT_TRUE(plistFidelity::holdsExactly(document, inC.get()));

    const locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t(nullptr));
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma (de_DE.UTF-8) on this machine";
    const locale_t previous = uselocale(comma);
    const libplist::Tree inGerman = libplist::parsed(document);
    const bool holds = plistFidelity::holdsExactly(document, inGerman.get());
    uselocale(previous);
    freelocale(comma);
    EXPECT_FALSE(holds);
}

// Whatever the encoder writes of a tree holds it, and a document changed by
// one byte doesn't.
TEST(PlistFidelity, WrittenDocumentsHoldTheirTree)
{
    const QByteArray source
        = xmlDock("<key>name</key><string>Caf\xC3\xA9 🙂</string><key>n</key><integer>18446744073709551615</integer>"
                  "<key>m</key><integer>-3</integer><key>r</key><real>2.5</real><key>d</key>"
                  "<date>1990-05-06T07:08:09Z</date><key>b</key><data>AAH/</data><key>a</key><array><true/>"
                  "<string>name</string><dict><key>name</key><string>x</string></dict></array>");
    const libplist::Tree tree = libplist::parsed(source);
    ASSERT_TRUE(tree);
    ASSERT_TRUE(plistFidelity::holdsExactly(source, tree.get()));
    const QByteArray written = plistEncoder::binary(tree.get());
    ASSERT_FALSE(written.isEmpty());
    EXPECT_TRUE(plistFidelity::holdsExactly(written, tree.get()));

    const qsizetype at = written.indexOf("autohide");
    ASSERT_GE(at, 0);
    QByteArray changed = written;
    changed[at] = 'A';
    EXPECT_FALSE(plistFidelity::holdsExactly(changed, tree.get()));
    EXPECT_FALSE(plistFidelity::holdsExactly(written.first(written.size() - 1), tree.get()));
    EXPECT_FALSE(plistFidelity::holdsExactly(QByteArray(), tree.get()));
    EXPECT_FALSE(plistFidelity::holdsExactly(written, nullptr));
}
