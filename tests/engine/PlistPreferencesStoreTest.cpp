#include "platform/PlistPreferencesStore.h"

#include "platform/PlistNesting.h"

#include "engine/MacPreferences.h"

#include "BinaryPlistWriter.h"
#include "MacPreferencesTestSupport.h"
#include "TestHome.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <limits>

using namespace tolva;
using namespace tolva::testing;

namespace {

const QString domain = QStringLiteral("com.example.tolva");

// A property list in the XML form, with `entries` inside its dictionary.
QByteArray plistXml(const QByteArray& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
        + entries + "</dict>\n</plist>\n";
}

const QByteArray complexEntries = "<key>date</key><date>2024-01-02T03:04:05Z</date>\n"
                                  "<key>array</key><array><string>a</string><integer>1</integer></array>\n"
                                  "<key>dictionary</key><dict><key>k</key><true/></dict>\n"
                                  "<key>data</key><data>AAEC</data>\n"
                                  "<key>nan</key><real>nan</real>\n";

// A dictionary holding `depth` arrays, each inside the last, in the XML form.
QByteArray nestedXml(int depth)
{
    return plistXml("<key>key</key>" + QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth)
                    + "\n");
}

// The same in the binary form, written by hand: object 0 is the dictionary
// {"key": object 2}, object 1 the key, objects 2 and on the arrays, each
// holding the next; the last is empty. References are four bytes wide.
QByteArray nestedBinary(int depth)
{
    QByteArray bytes = "bplist00";
    QList<quint64> offsets;
    const auto appendNumber = [&](quint64 value, int size) {
        for (int i = size - 1; i >= 0; --i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
    };
    offsets.append(bytes.size());
    bytes.append(char(0xD1)); // a dictionary of one entry
    appendNumber(1, 4);
    appendNumber(2, 4);
    offsets.append(bytes.size());
    bytes.append(char(0x53)); // the ASCII string "key"
    bytes.append("key");
    for (int level = 0; level < depth; ++level) {
        offsets.append(bytes.size());
        const bool last = level + 1 == depth;
        bytes.append(char(last ? 0xA0 : 0xA1));
        if (!last)
            appendNumber(quint64(level) + 3, 4);
    }
    const quint64 table = bytes.size();
    for (const quint64 offset : offsets)
        appendNumber(offset, 4);
    bytes.append(QByteArray(6, '\0'));
    bytes.append(char(4)); // offset size
    bytes.append(char(4)); // reference size
    appendNumber(offsets.size(), 8);
    appendNumber(0, 8);
    appendNumber(table, 8);
    return bytes;
}

struct PlistPreferencesStoreTest : ::testing::Test {
    QString folder() const { return home.path(QStringLiteral("Library/Preferences")); }
    QString managedFolder() const { return home.path(QStringLiteral("Managed")); }
    platform::PlistPreferencesStore freshStore() const { return {folder(), managedFolder()}; }
    QString writePreferences(const QString& fileName, const QByteArray& entries) const
    {
        return home.writeFile(QStringLiteral("Library/Preferences/") + fileName, plistXml(entries));
    }

    TestHome home;
    platform::PlistPreferencesStore store{folder(), managedFolder()};
};

// The store, named for ctest.
using PlistPreferencesStore = PlistPreferencesStoreTest;

} // namespace

TEST_F(PlistPreferencesStore, EachValueKindRoundTripsThroughTheFile)
{
    const QList<Value> values{
        Value::boolean(true),
        Value::boolean(false),
        Value::integer(0),
        Value::integer(-1),
        Value::integer(std::numeric_limits<qint64>::max()),
        Value::integer(std::numeric_limits<qint64>::min()),
        Value::decimal(2.0),
        Value::decimal(0.1),
        Value::decimal(-1e-300),
        Value::string(""),
        Value::string("~/Desktop/Bilder <&> \"ü\" 🙂"),
    };
    for (qsizetype i = 0; i < values.size(); ++i)
        MacPreferences::write(store, values.at(i), domain, QStringLiteral("key%1").arg(i));

    platform::PlistPreferencesStore reader = freshStore();
    for (qsizetype i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(MacPreferences::read(reader, domain, QStringLiteral("key%1").arg(i)), values.at(i));
    }
    // An integer 2 and a decimal 2.0 stay what they were written as.
    EXPECT_EQ(std::get<double>(reader.copyValue(domain, "key6")->value), 2.0);

    // Removing a key keeps the others; removing an unset key succeeds.
    MacPreferences::write(store, std::nullopt, domain, "key0");
    MacPreferences::write(store, std::nullopt, domain, "never-set");
    platform::PlistPreferencesStore again = freshStore();
    EXPECT_EQ(MacPreferences::read(again, domain, "key0"), std::nullopt);
    EXPECT_EQ(MacPreferences::read(again, domain, "key1"), Value::boolean(false));
}

// Every other key of the file, of whatever type, is written back as it was.
TEST_F(PlistPreferencesStore, WrittenFileReadsWithPlistutil)
{
    const QString plistutil = QStringLiteral("/usr/bin/plistutil");
    if (!QFileInfo(plistutil).isExecutable())
        GTEST_SKIP() << "plistutil is not installed (Debian's libplist-utils)";
    const QString file = writePreferences(domain + ".plist", complexEntries);
    MacPreferences::write(store, Value::integer(-1), domain, "negative");
    MacPreferences::write(store, Value::string("text"), domain, "name");

    QProcess process;
    process.start(plistutil, {QStringLiteral("-i"), file, QStringLiteral("-o"), QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(-1));
    EXPECT_EQ(process.exitCode(), 0);
    const QByteArray xml = process.readAllStandardOutput();
    for (const char* expected :
         {"<key>negative</key>\n\t<integer>-1</integer>", "<key>name</key>\n\t<string>text</string>",
          "<date>2024-01-02T03:04:05Z</date>", "<string>a</string>", "<key>k</key>", "AAEC"})
        EXPECT_TRUE(xml.contains(expected)) << expected << "\n" << xml.toStdString();
}

TEST_F(PlistPreferencesStore, GlobalDomainIsTheGlobalPreferencesFile)
{
    MacPreferences::write(store, Value::boolean(true), "NSGlobalDomain", "AppleShowAllExtensions");
    EXPECT_TRUE(QFileInfo::exists(folder() + "/.GlobalPreferences.plist"));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/NSGlobalDomain.plist"));

    writePreferences(".GlobalPreferences.plist", "<key>AppleKeyboardUIMode</key><integer>2</integer>\n");
    EXPECT_EQ(MacPreferences::read(store, "NSGlobalDomain", "AppleKeyboardUIMode"), Value::integer(2));
    EXPECT_EQ(MacPreferences::read(store, "NSGlobalDomain", "AppleShowAllExtensions"), std::nullopt);
}

TEST_F(PlistPreferencesStore, NegativeOneAndTheLargestUnsignedNumberDiffer)
{
    writePreferences(domain + ".plist", "<key>negative</key><integer>-1</integer>\n"
                                        "<key>unsigned</key><integer>18446744073709551615</integer>\n"
                                        "<key>signedTop</key><integer>9223372036854775807</integer>\n");
    EXPECT_EQ(MacPreferences::read(store, domain, "negative"), Value::integer(-1));
    EXPECT_EQ(MacPreferences::read(store, domain, "signedTop"), Value::integer(std::numeric_limits<qint64>::max()));
    EXPECT_EQ(errorText([&] { MacPreferences::read(store, domain, "unsigned"); }),
              "unsigned is outside the supported integer range.");
    EXPECT_EQ(store.copyValue(domain, "unsigned"), (Stored{Stored::Integer{"18446744073709551615"}}));

    // The same after the store has written the file in its own form.
    MacPreferences::write(store, Value::boolean(true), domain, "other");
    platform::PlistPreferencesStore reader = freshStore();
    EXPECT_EQ(MacPreferences::read(reader, domain, "negative"), Value::integer(-1));
    EXPECT_EQ(reader.copyValue(domain, "unsigned"), (Stored{Stored::Integer{"18446744073709551615"}}));
}

TEST_F(PlistPreferencesStore, OtherValuesAreComplexAndKeptWhenTheFileIsWritten)
{
    writePreferences(domain + ".plist", complexEntries);
    MacPreferences::write(store, Value::integer(5), domain, "plain");

    platform::PlistPreferencesStore reader = freshStore();
    for (const char* key : {"date", "array", "dictionary", "data"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(errorText([&] { MacPreferences::read(reader, domain, key); }),
                  QString::fromLatin1(key)
                      + " contains a complex value. Only Boolean, integer, decimal and text values are supported.");
        EXPECT_EQ(reader.copyValue(domain, key), (Stored{Stored::Other{QString::fromLatin1(key)}}));
    }
    EXPECT_EQ(errorText([&] { MacPreferences::read(reader, domain, "nan"); }), "nan contains a nonfinite number.");
    EXPECT_EQ(MacPreferences::read(reader, domain, "plain"), Value::integer(5));
}

TEST_F(PlistPreferencesStore, ForcedKeysComeFromTheManagedFolder)
{
    home.writeFile("Managed/com.apple.dock.plist", plistXml("<key>tilesize</key><integer>36</integer>\n"));
    EXPECT_TRUE(store.isForced("com.apple.dock", "tilesize"));
    EXPECT_FALSE(store.isForced("com.apple.dock", "autohide"));
    EXPECT_FALSE(store.isForced("com.apple.finder", "tilesize"));
    EXPECT_EQ(errorText([&] { MacPreferences::write(store, Value::integer(64), "com.apple.dock", "tilesize"); }),
              "tilesize is managed by your organization and can't be changed here.");
    EXPECT_FALSE(QFileInfo::exists(folder() + "/com.apple.dock.plist"));

    home.writeFile("Managed/.GlobalPreferences.plist", plistXml("<key>AppleLocale</key><string>de_DE</string>\n"));
    EXPECT_TRUE(store.isForced("NSGlobalDomain", "AppleLocale"));

    // A policy that can't be read is not overridden.
    home.writeFile("Managed/com.apple.finder.plist", "not a property list");
    EXPECT_TRUE(store.isForced("com.apple.finder", "ShowPathbar"));
}

TEST_F(PlistPreferencesStore, FilesThatCannotBeWrittenOrReadFailAndStayAsTheyWere)
{
    // A file where the preferences folder should be.
    home.writeFile("Blocked", "a file");
    platform::PlistPreferencesStore blocked(home.path("Blocked/Preferences"), managedFolder());
    EXPECT_EQ(errorText([&] { MacPreferences::write(blocked, Value::boolean(true), domain, "key"); }),
              "Couldn't save com.example.tolva / key. Earlier changes may already have been applied; the backup keeps "
              "their original values.");
    // The failed value is not left waiting to be written.
    EXPECT_EQ(blocked.copyValue(domain, "key"), std::nullopt);

    const QString corrupt = home.writeFile("Library/Preferences/com.example.corrupt.plist", "<plist><dict><key>");
    EXPECT_EQ(errorText([&] { MacPreferences::read(store, "com.example.corrupt", "key"); }),
              "Couldn't read com.example.corrupt.");
    EXPECT_NE(errorText([&] { MacPreferences::write(store, Value::boolean(true), "com.example.corrupt", "key"); }),
              "no error");
    EXPECT_EQ(readFile(corrupt), "<plist><dict><key>");

    const QString array = home.writeFile("Library/Preferences/com.example.array.plist",
                                         "<plist version=\"1.0\"><array><true/></array></plist>");
    EXPECT_EQ(errorText([&] { MacPreferences::read(store, "com.example.array", "key"); }),
              "Couldn't read com.example.array.");
}

// libplist parses and frees recursively: a file nested deeply enough would
// overflow the stack, so it is refused before it is parsed.
TEST_F(PlistPreferencesStore, FilesNestedTooDeeplyAreUnreadable)
{
    const struct {
        const char* what;
        QByteArray document;
        bool readable;
    } rows[] = {
        {"XML, 255 arrays in the dictionary", nestedXml(255), true},
        {"XML, 256 arrays in the dictionary", nestedXml(256), false},
        {"XML, 100,000 arrays", nestedXml(100000), false},
        {"binary, 255 arrays in the dictionary", nestedBinary(255), true},
        {"binary, 256 arrays in the dictionary", nestedBinary(256), false},
        {"binary, 100,000 arrays", nestedBinary(100000), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(platform::plistNesting::isWithin(row.document), row.readable);
        home.writeFile("Library/Preferences/com.example.deep.plist", row.document);
        platform::PlistPreferencesStore reader = freshStore();
        if (row.readable) {
            EXPECT_TRUE(reader.copyValue("com.example.deep", "key"));
            continue;
        }
        EXPECT_EQ(errorText([&] { MacPreferences::read(reader, "com.example.deep", "key"); }),
                  "Couldn't read com.example.deep.");
        EXPECT_FALSE(reader.synchronize("com.example.deep"));
    }
}

TEST(PlistNesting, BinaryReferencesThatCannotBeFollowedAreRefused)
{
    QByteArray loop = nestedBinary(3);
    // The innermost array (empty) becomes one holding the outermost: a cycle.
    const qsizetype innermost = loop.indexOf(char(0xA0), 8);
    ASSERT_GT(innermost, 0);
    loop[innermost] = char(0xA1);
    EXPECT_FALSE(platform::plistNesting::isWithin(loop)) << "a cycle";
    EXPECT_FALSE(platform::plistNesting::isWithin(QByteArray("bplist00") + QByteArray(10, '\xff'))) << "no trailer";
    QByteArray cut = nestedBinary(3);
    cut.chop(40);
    EXPECT_FALSE(platform::plistNesting::isWithin(cut)) << "cut short";
}

// libplist gives every reference its own copy: a file of a few bytes whose
// containers share their children would fill the memory, and be written back
// at that size. It is unreadable, and no write touches it.
TEST_F(PlistPreferencesStore, FilesThatExpandPastAMillionObjectsAreUnreadableAndKept)
{
    const QByteArray document = sharedLevelsPlist(22);
    ASSERT_EQ(document.size(), 157);
    EXPECT_FALSE(platform::plistNesting::isWithin(document));
    const QString file = home.writeFile("Library/Preferences/com.apple.dock.plist", document);

    EXPECT_EQ(errorText([&] { MacPreferences::read(store, "com.apple.dock", "autohide"); }),
              "Couldn't read com.apple.dock.");
    EXPECT_EQ(store.copyValue("com.apple.dock", "autohide"), std::nullopt);
    EXPECT_EQ(errorText([&] { MacPreferences::write(store, Value::boolean(true), "com.apple.dock", "autohide"); }),
              "Couldn't save com.apple.dock / autohide. Earlier changes may already have been applied; the backup "
              "keeps their original values.");
    EXPECT_EQ(readFile(file), document);

    home.writeFile("Managed/com.apple.dock.plist", document);
    EXPECT_TRUE(store.isForced("com.apple.dock", "autohide")) << "a managed file that can't be read forces every key";
}

// The object count covers dictionary keys and every use of a shared object,
// and the depth is the deepest path to an object, however it was met first.
TEST(PlistNesting, CountsTheObjectsAndLevelsOfTheExpandedTree)
{
    BinaryPlistWriter sharedDeeper;
    // {"a": 2, "b": 5}: 2 = [3], 3 = [], 5 = [6], 6 = [7], 7 = [2]; the array 2
    // is met first at the second level and again at the fifth.
    sharedDeeper.dictionary(0, {{1, 2}, {4, 5}});
    sharedDeeper.string(1, "a");
    sharedDeeper.array(2, {3});
    sharedDeeper.array(3, {});
    sharedDeeper.string(4, "b");
    sharedDeeper.array(5, {6});
    sharedDeeper.array(6, {7});
    sharedDeeper.array(7, {2});

    const struct {
        const char* what;
        QByteArray document;
        int depthLimit;
        quint32 objectLimit;
        bool within;
    } rows[] = {
        // 2 + 2 + 2^3 leaves + 7 arrays.
        {"3 shared levels, 19 objects", sharedLevelsPlist(3), 256, 19, true},
        {"3 shared levels over 18", sharedLevelsPlist(3), 256, 18, false},
        {"18 shared levels, 524,291 objects", sharedLevelsPlist(18), 256, platform::plistNesting::readableObjects, true},
        {"19 shared levels, 1,048,579 objects", sharedLevelsPlist(19), 256, platform::plistNesting::readableObjects,
         false},
        {"200 shared levels, past any counter", sharedLevelsPlist(200), 256, platform::plistNesting::readableObjects,
         false},
        {"22 shared levels, 23 deep", sharedLevelsPlist(22), 23, std::numeric_limits<quint32>::max(), true},
        {"22 shared levels, 22 allowed", sharedLevelsPlist(22), 22, std::numeric_limits<quint32>::max(), false},
        {"a shared array met deeper later, 6 levels", sharedDeeper.document(), 6, 100, true},
        {"a shared array met deeper later, 5 allowed", sharedDeeper.document(), 5, 100, false},
        // Both keys count: the dictionary, two keys, two values.
        {"XML, 5 objects", plistXml("<key>a</key><true/><key>b</key><array/>\n"), 256, 5, true},
        {"XML, 4 allowed", plistXml("<key>a</key><true/><key>b</key><array/>\n"), 256, 4, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(platform::plistNesting::isWithin(row.document, row.depthLimit, row.objectLimit), row.within);
    }
}

TEST_F(PlistPreferencesStore, DomainsThatCannotNameAFileAreRefused)
{
    for (const QString& bad : {QStringLiteral("../escape"), QStringLiteral("a/b"), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        store.setValue(bad, "key", Stored{true});
        EXPECT_FALSE(store.synchronize(bad));
        EXPECT_EQ(store.copyValue(bad, "key"), std::nullopt);
        EXPECT_FALSE(store.isForced(bad, "key"));
    }
    EXPECT_FALSE(QFileInfo::exists(home.path("Library/escape.plist")));
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(PlistPreferencesStore, StagedValuesShowAtOnceAndSynchronizeReadsTheDisk)
{
    store.setValue(domain, "staged", Stored{QStringLiteral("soon")});
    EXPECT_EQ(store.copyValue(domain, "staged"), Stored{QStringLiteral("soon")});
    EXPECT_FALSE(QFileInfo::exists(folder() + "/com.example.tolva.plist"));
    ASSERT_TRUE(store.synchronize(domain));
    EXPECT_EQ(freshStore().copyValue(domain, "staged"), Stored{QStringLiteral("soon")});

    // Another program writes the file; the next synchronize sees it.
    writePreferences(domain + ".plist", "<key>staged</key><string>changed elsewhere</string>\n");
    ASSERT_TRUE(store.synchronize(domain));
    EXPECT_EQ(store.copyValue(domain, "staged"), Stored{QStringLiteral("changed elsewhere")});
}

TEST_F(PlistPreferencesStore, SystemStoreUsesThePreferencesFolderOfTheHome)
{
    const std::unique_ptr<platform::PreferencesStore> system = MacPreferences::systemStore();
    MacPreferences::write(*system, Value::boolean(true), "com.apple.dock", "autohide");
    EXPECT_TRUE(QFileInfo::exists(home.path("Library/Preferences/com.apple.dock.plist")));
    EXPECT_EQ(MacPreferences::read(store, "com.apple.dock", "autohide"), Value::boolean(true));
}
