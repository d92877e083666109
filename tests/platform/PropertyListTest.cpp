#include "platform/PropertyList.h"

#include "BinaryPlistWriter.h"
#include "ChildProcess.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <new>
#include <string>

using namespace tolva::platform;
using namespace tolva::testing;

namespace {

const QByteArray xmlDictionary = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                                 "<dict><key>CFBundleIdentifier</key><string>com.example.app</string></dict>\n"
                                 "</plist>\n";

QByteArray binaryDictionary()
{
    BinaryPlistWriter writer;
    writer.dictionary(0, {{1, 2}});
    writer.string(1, "CFBundleIdentifier");
    writer.string(2, "com.example.app");
    return writer.document();
}

// An Info.plist whose second key holds U+0000 in UTF-16: reading that key
// stops the program on libplist's own assertion.
QByteArray keyHoldingNul(char16_t unit = 0)
{
    BinaryPlistWriter writer;
    writer.dictionary(0, {{1, 2}, {3, 4}});
    writer.string(1, "CFBundleIdentifier");
    writer.string(2, "com.example.evil");
    writer.utf16(3, QList<char16_t>{u'C', u'F', unit, u'N'});
    writer.string(4, "Evil");
    return writer.document();
}

QByteArray nestedArrays(int depth)
{
    return "<plist version=\"1.0\">" + QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth)
        + "</plist>";
}

// An array of `count` numbers: some 100 bytes of tree for each, a few in
// the document.
QByteArray xmlNumbers(int count)
{
    return "<plist version=\"1.0\"><array>" + QByteArray("<integer>7</integer>").repeated(count)
        + "</array></plist>";
}

QByteArray binaryNumbers(int count)
{
    BinaryPlistWriter writer;
    QList<int> members;
    for (int i = 1; i <= count; ++i) {
        writer.integer(i, quint64(i));
        members.append(i);
    }
    writer.array(0, members);
    return writer.document();
}

} // namespace

TEST(PropertyList, FilesAreReadWholeOrNotAtAll)
{
    TestHome home;
    home.writeFile("xml.plist", xmlDictionary);
    home.writeFile("binary.plist", binaryDictionary());
    home.writeFile("empty.plist", "");
    home.writeFile("text.plist", "not a property list");
    home.writeFile("evil.plist", keyHoldingNul());
    QDir(home.home()).mkpath("folder.plist");
    QFile::link(home.path("gone.plist"), home.path("dangling.plist"));
    QFile::link(home.path("xml.plist"), home.path("link.plist"));
    // Beyond the 32 bits of length libplist takes; sparse, so nothing is
    // written, and nothing should be read.
    QFile huge(home.writeFile("huge.plist", xmlDictionary));
    ASSERT_TRUE(huge.resize(qint64(1) << 32));
    const qint64 size = xmlDictionary.size();

    using State = PropertyList::FileState;
    const struct {
        const char* file;
        qint64 byteLimit;
        State state;
    } rows[] = {
        {"xml.plist", PropertyList::noByteLimit, State::read},
        {"binary.plist", PropertyList::noByteLimit, State::read},
        {"link.plist", PropertyList::noByteLimit, State::read},
        {"xml.plist", size, State::read},
        {"xml.plist", size - 1, State::unreadable},
        {"missing.plist", PropertyList::noByteLimit, State::missing},
        {"dangling.plist", PropertyList::noByteLimit, State::unreadable},
        {"folder.plist", PropertyList::noByteLimit, State::unreadable},
        {"empty.plist", PropertyList::noByteLimit, State::unreadable},
        {"text.plist", PropertyList::noByteLimit, State::unreadable},
        {"evil.plist", PropertyList::noByteLimit, State::unreadable},
        {"huge.plist", PropertyList::noByteLimit, State::unreadable},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        SCOPED_TRACE(row.byteLimit);
        const PropertyList::File file = PropertyList::readFile(home.path(row.file), row.byteLimit);
        EXPECT_EQ(file.state, row.state);
        EXPECT_EQ(file.contents.isDictionary(), row.state == State::read);
    }
}

// The shapes that stopped the program, or took it minutes and gigabytes,
// when an app bundle held them as its Info.plist: none is parsed.
TEST(PropertyList, DocumentsThatCantBeReadSafelyAreNotParsed)
{
    const struct {
        const char* what;
        QByteArray document;
    } rows[] = {
        {"a UTF-16 key holding U+0000", keyHoldingNul()},
        {"400,000 nested arrays", nestedArrays(400'000)},
        {"24 shared levels", sharedLevelsPlist(24)},
        {"no property list", "<html></html>"},
        {"nothing", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(PropertyList::parse(row.document).isNull());
    }
    EXPECT_TRUE(PropertyList::parse(keyHoldingNul(u'D')).isDictionary()) << "the same with a D in its place";
    EXPECT_TRUE(PropertyList::parse(nestedArrays(256)));
    EXPECT_FALSE(PropertyList::parse(nestedArrays(256)).isDictionary());
}

// Under an address-space limit a document is read only when its tree, and
// malloc's overhead in building it, fit what is left; otherwise memory has
// run out, as for any allocation of the program, and libplist builds
// nothing. A document refused for its shape is refused for that. Each row
// runs in a child, under a limit of its own.
TEST(PropertyList, DocumentsWhoseTreeWontFitTheAddressSpaceLeftAreMemoryThatRanOut)
{
    constexpr quint64 mib = quint64(1) << 20;
    const QByteArray xml = xmlNumbers(300'000);
    const QByteArray binary = binaryNumbers(300'000);
    const QByteArray nested = nestedArrays(400'000);
    const struct {
        const char* what;
        const QByteArray& document;
        quint64 room;
        std::string outcome;
    } rows[] = {
        {"a small dictionary", xmlDictionary, 160 * mib, "read"},
        {"300,000 numbers in XML", xml, 160 * mib, "memory ran out"},
        {"300,000 numbers, binary", binary, 160 * mib, "memory ran out"},
        {"300,000 numbers in XML, given room", xml, 512 * mib, "read"},
        {"300,000 numbers, binary, given room", binary, 512 * mib, "read"},
        {"400,000 nested arrays", nested, 160 * mib, "not read"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string outcome = inChildProcess([&row] {
            if (!limitAddressSpace(row.room))
                return std::string("no limit set");
            try {
                return std::string(PropertyList::parse(row.document) ? "read" : "not read");
            } catch (const std::bad_alloc&) {
                return std::string("memory ran out");
            }
        });
        EXPECT_EQ(outcome, row.outcome);
    }
}
