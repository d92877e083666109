#include "platform/PlistPreferencesStore.h"

#include "platform/PlistShape.h"

#include "engine/MacPreferences.h"

#include "CostlyPlists.h"
#include "DockPlist.h"
#include "Libplist.h"
#include "PlistTreeSize.h"
#include "PythonPlist.h"
#include "UnkeepablePlists.h"
#include "MacPreferencesTestSupport.h"
#include "TestHome.h"
#include "WholeSecondVolume.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <limits>
#include <memory>
#include <vector>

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

// A dictionary holding `depth` arrays, each inside the last, in the XML form,
// with each tag written as given.
QByteArray nestedXml(int depth, const QByteArray& open = "<array>", const QByteArray& close = "</array>")
{
    return plistXml("<key>key</key>" + open.repeated(depth) + close.repeated(depth) + "\n");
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

const QString userName = QStringLiteral("tester");

struct PlistPreferencesStoreTest : ::testing::Test {
    QString folder() const { return home.path(QStringLiteral("Library/Preferences")); }
    QString managedFolder() const { return home.path(QStringLiteral("Managed")); }
    platform::PlistPreferencesStore freshStore() const { return {folder(), managedFolder(), userName}; }
    QString writePreferences(const QString& fileName, const QByteArray& entries) const
    {
        return home.writeFile(QStringLiteral("Library/Preferences/") + fileName, plistXml(entries));
    }

    TestHome home;
    platform::PlistPreferencesStore store{folder(), managedFolder(), userName};
};

// What tells one state of a file from another without reading it.
struct FileStamp {
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds
    qint64 changed = 0;

    static FileStamp of(const QString& path)
    {
        struct stat status {};
        if (::stat(QFile::encodeName(path).constData(), &status) != 0)
            return {};
        const auto nanoseconds = [](const timespec& time) {
            return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
        };
        return {quint64(status.st_ino), qint64(status.st_size), nanoseconds(status.st_mtim),
                nanoseconds(status.st_ctim)};
    }

    bool operator==(const FileStamp&) const = default;
};

// Writes the file as another program does, in place or by renaming a new
// file over it, with the given modification time, as copying a file with
// its times does.
void writeInPlace(const QString& path, const QByteArray& contents, const QDateTime& modified)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(contents), contents.size());
    ASSERT_TRUE(file.resize(contents.size()));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

void renameOver(const QString& path, const QByteArray& contents, const QDateTime& modified)
{
    const QString fresh = path + QStringLiteral(".new");
    QFile::remove(fresh);
    writeInPlace(fresh, contents, modified);
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
}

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
    using Forced = platform::PreferencesStore::Forced;
    home.writeFile("Managed/com.apple.dock.plist", plistXml("<key>tilesize</key><integer>36</integer>\n"));
    EXPECT_EQ(store.isForced("com.apple.dock", "tilesize"), Forced::yes);
    EXPECT_EQ(store.isForced("com.apple.dock", "autohide"), Forced::no);
    EXPECT_EQ(store.isForced("com.apple.finder", "tilesize"), Forced::no);
    EXPECT_EQ(errorText([&] { MacPreferences::write(store, Value::integer(64), "com.apple.dock", "tilesize"); }),
              "tilesize is managed by your organization and can't be changed here.");
    EXPECT_FALSE(QFileInfo::exists(folder() + "/com.apple.dock.plist"));

    home.writeFile("Managed/.GlobalPreferences.plist", plistXml("<key>AppleLocale</key><string>de_DE</string>\n"));
    EXPECT_EQ(store.isForced("NSGlobalDomain", "AppleLocale"), Forced::yes);

    // A policy that can't be read is not overridden, and says so.
    for (const QByteArray& unreadable : {QByteArray(), // a FIFO
                                         QByteArray("not a property list"),
                                         QByteArray("<plist><array><true/></array></plist>"),
                                         nestedXml(400'000, "<array >", "</array >")}) {
        QFile::remove(managedFolder() + "/com.apple.finder.plist");
        if (unreadable.isEmpty())
            ASSERT_EQ(::mkfifo(QFile::encodeName(managedFolder() + "/com.apple.finder.plist").constData(), 0600), 0);
        else
            home.writeFile("Managed/com.apple.finder.plist", unreadable);
        EXPECT_EQ(store.isForced("com.apple.finder", "ShowPathbar"), Forced::unknown);
        EXPECT_EQ(errorText([&] { MacPreferences::write(store, Value::boolean(true), "com.apple.finder", "ShowPathbar"); }),
                  "The managed preferences of com.apple.finder couldn't be read, so ShowPathbar can't be changed here.");
    }
    EXPECT_FALSE(QFileInfo::exists(folder() + "/com.apple.finder.plist"));
}

// An organization can manage preferences for one user: the file of the
// same name in the user's folder of the managed folder is asked first.
TEST_F(PlistPreferencesStore, TheUsersManagedFileIsAskedBeforeTheComputers)
{
    using Forced = platform::PreferencesStore::Forced;
    const QByteArray forcesAutohide = plistXml("<key>autohide</key><false/>\n");
    const QByteArray forcesTilesize = plistXml("<key>tilesize</key><integer>36</integer>\n");
    const QByteArray fifo = "a FIFO";
    const struct {
        const char* what;
        QString userName;
        QByteArray usersFile; // at Managed/<user name>/; none when empty
        QByteArray computersFile; // at Managed/
        Forced autohide;
    } rows[] = {
        {"the user's file forces it", userName, forcesAutohide, {}, Forced::yes},
        {"the user's file forces it, the computer's another key", userName, forcesAutohide, forcesTilesize,
         Forced::yes},
        {"the computer's file forces it, the user's another key", userName, forcesTilesize, forcesAutohide,
         Forced::yes},
        {"neither forces it", userName, forcesTilesize, forcesTilesize, Forced::no},
        {"the user's file is no property list", userName, "not a property list", {}, Forced::unknown},
        {"the user's file is no dictionary", userName, "<plist><array><true/></array></plist>", forcesTilesize,
         Forced::unknown},
        {"the user's file is a FIFO", userName, fifo, {}, Forced::unknown},
        {"the user's file is too costly to read", userName, sharedLevelsPlist(18), {},
         Forced::unknown},
        {"a user without a name asks the computer's file only", {}, forcesAutohide, forcesTilesize, Forced::no},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(managedFolder()).removeRecursively();
        QDir(folder()).removeRecursively();
        const QString usersFolder = "Managed/" + (row.userName.isEmpty() ? userName : row.userName);
        if (row.usersFile == fifo) {
            QDir().mkpath(home.path(usersFolder));
            ASSERT_EQ(::mkfifo(QFile::encodeName(home.path(usersFolder + "/com.apple.dock.plist")).constData(), 0600),
                      0);
        } else if (!row.usersFile.isEmpty()) {
            home.writeFile(usersFolder + "/com.apple.dock.plist", row.usersFile);
        }
        if (!row.computersFile.isEmpty())
            home.writeFile("Managed/com.apple.dock.plist", row.computersFile);

        platform::PlistPreferencesStore reader(folder(), managedFolder(), row.userName);
        EXPECT_EQ(reader.isForced("com.apple.dock", "autohide"), row.autohide);
        const QString written = errorText(
            [&] { MacPreferences::write(reader, Value::boolean(true), "com.apple.dock", "autohide"); });
        switch (row.autohide) {
        case Forced::yes:
            EXPECT_EQ(written, "autohide is managed by your organization and can't be changed here.");
            break;
        case Forced::unknown:
            EXPECT_EQ(written, "The managed preferences of com.apple.dock couldn't be read, so autohide can't be "
                               "changed here.");
            break;
        case Forced::no:
            EXPECT_EQ(written, "no error");
            break;
        }
        EXPECT_EQ(QFileInfo::exists(folder() + "/com.apple.dock.plist"), row.autohide == Forced::no);
    }

    // A name that can't name a folder inside the managed folder names none.
    home.writeFile("com.apple.dock.plist", forcesAutohide);
    home.writeFile("Managed/a/b/com.apple.dock.plist", forcesAutohide);
    for (const QString& name : {QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("."),
                                QStringLiteral("te\0ster")}) {
        SCOPED_TRACE(name.toStdString());
        platform::PlistPreferencesStore reader(folder(), managedFolder(), name);
        EXPECT_EQ(reader.isForced("com.apple.dock", "autohide"), Forced::no);
    }
}

TEST_F(PlistPreferencesStore, FilesThatCannotBeWrittenOrReadFailAndStayAsTheyWere)
{
    // A file where the preferences folder should be.
    home.writeFile("Blocked", "a file");
    platform::PlistPreferencesStore blocked(home.path("Blocked/Preferences"), managedFolder(), userName);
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
// overflow the stack, so it is refused before it is parsed, and never written.
TEST_F(PlistPreferencesStore, FilesNestedTooDeeplyAreUnreadableAndKept)
{
    const struct {
        const char* what;
        QByteArray document;
        bool readable;
    } rows[] = {
        {"XML, 255 arrays in the dictionary", nestedXml(255), true},
        {"XML, 256 arrays in the dictionary", nestedXml(256), false},
        {"XML, 100,000 arrays", nestedXml(100000), false},
        {"XML, 100,000 arrays opened as <array\\n>", nestedXml(100000, "<array\n>", "</array\n>"), false},
        {"XML, 400,000 arrays opened as <array >", nestedXml(400000, "<array >", "</array >"), false},
        {"binary, 255 arrays in the dictionary", nestedBinary(255), true},
        {"binary, 256 arrays in the dictionary", nestedBinary(256), false},
        {"binary, 100,000 arrays", nestedBinary(100000), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(platform::PlistShape::isReadable(row.document), row.readable);
        const QString file = home.writeFile("Library/Preferences/com.example.deep.plist", row.document);
        platform::PlistPreferencesStore reader = freshStore();
        if (row.readable) {
            EXPECT_TRUE(reader.copyValue("com.example.deep", "key"));
            continue;
        }
        EXPECT_EQ(errorText([&] { MacPreferences::read(reader, "com.example.deep", "key"); }),
                  "Couldn't read com.example.deep.");
        EXPECT_EQ(errorText([&] { MacPreferences::write(reader, Value::boolean(true), "com.example.deep", "other"); }),
                  "Couldn't save com.example.deep / other. Earlier changes may already have been applied; the "
                  "backup keeps their original values.");
        EXPECT_EQ(readFile(file), row.document);
    }
}

// Every way of writing an array or dictionary tag that libplist reads as one
// counts as a level, and nothing that libplist passes over (comments, CDATA,
// processing instructions, quoted attribute values) closes one: 255 arrays
// in the dictionary are read, 256 are not.
TEST_F(PlistPreferencesStore, EveryFormOfAContainerTagCounts)
{
    const struct {
        const char* what;
        QByteArray open;
        QByteArray close;
    } forms[] = {
        {"a space before >", "<array >", "</array >"},
        {"a line feed before >", "<array\n>", "</array\n>"},
        {"a tab before >", "<array\t>", "</array\t>"},
        {"a carriage return before >", "<array\r>", "</array\r>"},
        {"an attribute", "<array x=\"1\">", "</array y>"},
        {"a quoted > in an attribute", "<array x=\">\">", "</array>"},
        {"a NUL after the name", QByteArray("<array\0x>", 9), QByteArray("</array\0>", 9)},
        {"a closing tag written empty", "<array>", "</array/>"},
        {"dictionaries with a space", "<dict ><key>k</key>", "</dict >"},
        {"a closing tag in a quoted attribute", "<array x=\"</array>\">", "</array>"},
        {"a closing tag in a comment", "<array><!-- > </array> -->", "</array>"},
        {"a closing tag in CDATA", "<array><string><![CDATA[ > </array> ]]></string>", "</array>"},
        {"a closing tag in a comment in a string", "<array><string>a<!-- > </array> --></string>", "</array>"},
        {"a closing tag in a processing instruction", "<array><?x > </array> ?>", "</array>"},
        {"a closing tag in a quoted part of one", "<array><?x \"?> </array>\" ?>", "</array>"},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        for (const int depth : {255, 256}) {
            SCOPED_TRACE(depth);
            const QByteArray document = nestedXml(depth, form.open, form.close);
            const bool readable = depth == 255;
            EXPECT_EQ(platform::PlistShape::isReadable(document), readable);
            home.writeFile("Library/Preferences/com.example.deep.plist", document);
            platform::PlistPreferencesStore reader = freshStore();
            EXPECT_EQ(reader.copyValue("com.example.deep", "key").has_value(), readable);
        }
    }

    // An empty container is a level of its own, in any of its forms.
    for (const QByteArray& empty : {QByteArray("<array/>"), QByteArray("<array />"), QByteArray("<dict x=\"1\"/>")}) {
        SCOPED_TRACE(empty.toStdString());
        for (const int depth : {254, 255}) {
            const QByteArray document = plistXml("<key>key</key>" + QByteArray("<array>").repeated(depth) + empty
                                                 + QByteArray("</array>").repeated(depth) + "\n");
            EXPECT_EQ(platform::PlistShape::isReadable(document), depth == 254) << depth;
        }
    }

    // An empty top still holds what follows it, as libplist reads it.
    const QByteArray afterEmptyTop
        = "<array/>" + QByteArray("<array>").repeated(256) + QByteArray("</array>").repeated(256);
    EXPECT_FALSE(platform::PlistShape::isReadable(afterEmptyTop));
    platform::PlistShape::Limits deeper;
    deeper.depth = 257;
    EXPECT_TRUE(platform::PlistShape::isReadable(afterEmptyTop, deeper));
}

// A file that would cost libplist far more than it holds (copies of shared
// containers or data by the hundred megabytes, minutes of its XML reader's
// time, or a text that stops the program) is unreadable, and no write
// touches it; a managed file of that kind leaves every key's test unknown.
TEST_F(PlistPreferencesStore, FilesThatCostFarMoreThanTheyHoldAreUnreadableAndKept)
{
    for (const CostlyPlist& row : CostlyPlist::all()) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(platform::PlistShape::isReadable(row.document));
        const QString file = home.writeFile("Library/Preferences/com.apple.dock.plist", row.document);
        platform::PlistPreferencesStore reader = freshStore();

        EXPECT_EQ(errorText([&] { MacPreferences::read(reader, "com.apple.dock", "autohide"); }),
                  "Couldn't read com.apple.dock.");
        EXPECT_EQ(reader.copyValue("com.apple.dock", "autohide"), std::nullopt);
        EXPECT_EQ(errorText([&] { MacPreferences::write(reader, Value::boolean(true), "com.apple.dock", "autohide"); }),
                  "Couldn't save com.apple.dock / autohide. Earlier changes may already have been applied; the "
                  "backup keeps their original values.");
        EXPECT_TRUE(readFile(file) == row.document) << "the file is unchanged";

        home.writeFile("Managed/com.apple.dock.plist", row.document);
        EXPECT_EQ(reader.isForced("com.apple.dock", "autohide"), platform::PreferencesStore::Forced::unknown);
        QFile::remove(home.path("Managed/com.apple.dock.plist"));
    }

    // What sharing real writers do is read: 256 KB of data used 65 times.
    home.writeFile("Library/Preferences/com.apple.dock.plist", CostlyPlist::sharedData(65));
    EXPECT_EQ(MacPreferences::read(store, "com.apple.dock", "autohide"), Value::boolean(false));
}

// libplist keeps a text as a C string: a value holding a NUL can't be
// stored whole, nor one holding a lone surrogate, which has no UTF-8. Nothing
// is written and the write fails, a value or a key alike.
TEST_F(PlistPreferencesStore, TextsHoldingANulAreNotWritten)
{
    const QString file = writePreferences(domain + ".plist", "<key>name</key><string>before</string>\n");
    const QByteArray before = readFile(file);
    const QString unstorable[] = {QStringLiteral("be") + QChar(u'\0') + QStringLiteral("fore"),
                                  QStringLiteral("be") + QChar(0xD800) + QStringLiteral("fore"),
                                  QStringLiteral("before") + QChar(0xDC00)};
    for (const QString& text : unstorable) {
        EXPECT_EQ(errorText([&] { MacPreferences::write(store, Value::string(text), domain, "name"); }),
                  "Couldn't save com.example.tolva / name. Earlier changes may already have been applied; the "
                  "backup keeps their original values.");
        EXPECT_NE(errorText([&] { MacPreferences::write(store, Value::boolean(true), domain, text); }), "no error");
        EXPECT_EQ(readFile(file), before);
    }
    EXPECT_EQ(MacPreferences::read(store, domain, "name"), Value::string(QStringLiteral("before")));

    // Nor is a file whose other text, an overlong form of NUL, would hold
    // one once written in the binary form: it would be unreadable after.
    const QString overlong = writePreferences(domain + ".plist", "<key>other</key><string>\xC0\x80</string>\n");
    const QByteArray unchanged = readFile(overlong);
    EXPECT_EQ(errorText([&] { MacPreferences::write(store, Value::string(QStringLiteral("after")), domain, "name"); }),
              "Couldn't save com.example.tolva / name: the file holds values that can't be written back exactly as "
              "they are, so it was left unchanged. Earlier changes may already have been applied; the backup keeps "
              "their original values.");
    EXPECT_EQ(readFile(overlong), unchanged);
}

// A file without shared containers is read however large it is: here a Dock
// of 21,200 apps whose equal strings and numbers are written once, as real
// writers do, over a million objects once read. Writing one key keeps every
// other value.
TEST_F(PlistPreferencesStore, LargeFilesOfOrdinaryShapeAreReadAndWritten)
{
    const QByteArray document = dockPlist(21200);
    ASSERT_GT(document.size(), 6'000'000);
    EXPECT_TRUE(platform::PlistShape::isReadable(document));
    const QString file = home.writeFile("Library/Preferences/com.apple.dock.plist", document);

    EXPECT_EQ(MacPreferences::read(store, "com.apple.dock", "autohide"), Value::boolean(false));
    MacPreferences::write(store, Value::boolean(true), "com.apple.dock", "autohide");

    // What was there, with the one key changed, is what the file now holds.
    libplist::Tree expected = libplist::parsed(document);
    ASSERT_TRUE(expected);
    ASSERT_GT(PlistTreeSize::of(expected.get()).objects, 1'000'000u);
    plist_dict_set_item(expected.get(), "autohide", plist_new_bool(1));
    const libplist::Tree written = libplist::parsed(readFile(file));
    ASSERT_TRUE(written);
    // Compared whole rather than printed: each is tens of megabytes.
    EXPECT_TRUE(libplist::xmlOf(written.get()) == libplist::xmlOf(expected.get()));
    platform::PlistPreferencesStore reader = freshStore();
    EXPECT_EQ(MacPreferences::read(reader, "com.apple.dock", "autohide"), Value::boolean(true));
}

// A file that a rewrite would change (a value libplist reads otherwise than
// the file holds it) is read, but never written: the write fails with a
// message that says why, and the file stays byte for byte as it was.
TEST_F(PlistPreferencesStore, FilesARewriteWouldChangeAreReadButLeftAsTheyWere)
{
    for (const UnkeepablePlist& row : UnkeepablePlist::all()) {
        SCOPED_TRACE(row.what);
        const QString file = home.writeFile("Library/Preferences/com.apple.dock.plist", row.document);
        platform::PlistPreferencesStore reader = freshStore();

        EXPECT_EQ(MacPreferences::read(reader, "com.apple.dock", "autohide"), Value::boolean(false));
        EXPECT_FALSE(reader.canRewrite("com.apple.dock"));
        EXPECT_EQ(errorText([&] { MacPreferences::write(reader, Value::boolean(true), "com.apple.dock", "autohide"); }),
                  "Couldn't save com.apple.dock / autohide: the file holds values that can't be written back exactly "
                  "as they are, so it was left unchanged. Earlier changes may already have been applied; the backup "
                  "keeps their original values.");
        EXPECT_TRUE(readFile(file) == row.document) << "the file is unchanged";
        EXPECT_EQ(MacPreferences::read(reader, "com.apple.dock", "autohide"), Value::boolean(false));
        // Removing a key would rewrite the file just the same.
        EXPECT_NE(errorText([&] { MacPreferences::write(reader, std::nullopt, "com.apple.dock", "autohide"); }),
                  "no error");
        EXPECT_TRUE(readFile(file) == row.document);
    }
}

// Every file of an ordinary form is written again with each value it holds
// as Python's plistlib reads it, but for the one key changed.
TEST_F(PlistPreferencesStore, RewritesKeepEveryOtherValueAsAnotherReaderReadsIt)
{
    if (!PythonPlist::isAvailable())
        GTEST_SKIP() << "python3 is not installed";
    BinaryPlistWriter kinds;
    kinds.dictionary(0, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16}});
    kinds.string(1, "autohide");
    kinds.boolean(2, false);
    kinds.string(3, "negative");
    kinds.integer(4, ~quint64(0));
    kinds.string(5, "float");
    kinds.raw(6, QByteArray::fromHex("223DCCCCCD"));
    kinds.string(7, "when");
    kinds.raw(8, QByteArray::fromHex("3341C6A7E1C0123456"));
    kinds.string(9, "wide");
    kinds.raw(10, QByteArray::fromHex("14" "0000000000000000" "FFFFFFFFFFFFFFFF"));
    kinds.utf16(11, QStringLiteral("café 🙂"));
    kinds.array(12, {10, 8, 6, 11});
    kinds.string(13, "blob");
    kinds.data(14, QByteArray("\x00\x01\xFF", 3));
    kinds.string(15, "nested");
    kinds.dictionary(16, {{13, 14}, {11, 12}});
    const struct {
        const char* what;
        QByteArray document;
    } rows[] = {
        {"XML of every kind", UnkeepablePlist::xml(QByteArray(complexEntries).replace("<real>nan</real>", "<real>-0.25</real>"))},
        {"XML of texts in every form",
         UnkeepablePlist::xml("<key>t</key><string>Caf\xC3\xA9 &amp; &lt;&#232;&gt; &#x1F642; <![CDATA[<x>]]>"
                              "<!-- c -->\n\ttabs</string><key>\xE2\x82\xAC</key><string/>"
                              "<key>n</key><integer>18446744073709551615</integer><key>m</key><integer>-7</integer>")},
        {"XML in ISO-8859-1, all ASCII", UnkeepablePlist::xml("<key>k</key><string>plain</string>", "ISO-8859-1")},
        {"binary of every kind", kinds.document()},
        {"a large Dock", dockPlist(2000)},
        {"no file", QByteArray()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString file = folder() + "/com.apple.dock.plist";
        QFile::remove(file);
        if (!row.document.isEmpty())
            home.writeFile("Library/Preferences/com.apple.dock.plist", row.document);
        platform::PlistPreferencesStore writer = freshStore();
        MacPreferences::write(writer, Value::boolean(true), "com.apple.dock", "autohide");

        const QByteArray expected = row.document.isEmpty()
            ? QByteArray(R"({"dict": [["autohide", {"bool": true}]]})")
            : PythonPlist::values(row.document, "autohide", "true");
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_TRUE(PythonPlist::values(readFile(file)) == expected);
    }
}

// A step asks a domain several questions (each value before, whether it is
// managed, whether it changed meanwhile): a file whose bytes didn't change
// since they were parsed is not parsed again, however large it is. Its
// bytes are read at each look, and they alone tell.
TEST_F(PlistPreferencesStore, AFileIsParsedOnceForTheQuestionsOfAStep)
{
    const QByteArray document = dockPlist(21200);
    const QString path = home.writeFile("Library/Preferences/com.apple.dock.plist", document);
    const QList<MacPreference> preferences{{"com.apple.dock", "autohide", Value::boolean(true)},
                                           {"com.apple.dock", "tilesize", Value::integer(48)},
                                           {"com.apple.dock", "orientation", Value::string("left")}};
    const MacPreferences::Plan plan = MacPreferences::plan(store, preferences);
    MacPreferences::checkNotForced(store, plan);
    EXPECT_EQ(MacPreferences::currentValues(store, preferences).size(), 3);
    EXPECT_EQ(store.parseCount(), 1);

    // Written again by another program with the same bytes, it is not
    // parsed again; with other bytes, it is.
    const auto rewrite = [&](const QByteArray& contents) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(contents), contents.size());
    };
    rewrite(document);
    EXPECT_EQ(errorText([&] { MacPreferences::checkNotForced(store, plan); }), "no error");
    EXPECT_EQ(store.parseCount(), 1);
    QByteArray changed = document;
    // An app's identifier, which no question asks for.
    changed.replace(QByteArray("com.example.app1"), QByteArray("com.example.apq1"));
    ASSERT_NE(changed, document);
    rewrite(changed);
    EXPECT_EQ(errorText([&] { MacPreferences::checkNotForced(store, plan); }), "no error");
    EXPECT_EQ(store.parseCount(), 2);

    // What the store writes it doesn't parse again: it holds the tree.
    MacPreferences::apply(store, plan, home.path("backups"));
    EXPECT_EQ(MacPreferences::currentValues(store, preferences), preferences);
    EXPECT_EQ(store.parseCount(), 2);
    // The managed files that aren't there cost no parse either.
    EXPECT_EQ(store.isForced("com.apple.dock", "autohide"), platform::PreferencesStore::Forced::no);
    EXPECT_EQ(store.parseCount(), 2);
}

// Another program can change a file without changing its stamp (inode,
// size, times): on a file system that keeps whole seconds, by writing it in
// place at the same size within the second and setting its time back (as
// copying a file with its times does), or by renaming a new file over it
// twice, which hands the freed inode straight back. The store must not
// write its stale copy over that change.
TEST_F(PlistPreferencesStore, ChangesThatKeepTheFilesStampAreSeen)
{
    const WholeSecondVolume volume(home.temporaryFolder());
    if (volume.folder().isEmpty())
        GTEST_SKIP() << "no volume of whole-second times: " << volume.whyNot().toStdString();

    const QDateTime anHourAgo = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600);
    const QByteArray before = plistXml("<key>tilesize</key><integer>36</integer>\n");
    const QByteArray after = plistXml("<key>tilesize</key><integer>64</integer>\n");
    const struct {
        const char* what;
        std::function<void(const QString& path)> change;
    } rows[] = {
        {"written in place at the same size, its time set back",
         [&](const QString& path) { writeInPlace(path, after, anHourAgo); }},
        {"a new file renamed over it twice, its inode handed back",
         [&](const QString& path) {
             renameOver(path, before, anHourAgo);
             renameOver(path, after, anHourAgo);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString preferences = volume.folder() + QStringLiteral("/Preferences");
        const QString path = preferences + QStringLiteral("/com.apple.dock.plist");
        // Within one second the stamp stays: a try that crossed into the
        // next is made again.
        bool stampKept = false;
        for (int attempt = 0; attempt < 5 && !stampKept; ++attempt) {
            QDir(preferences).removeRecursively();
            QDir().mkpath(preferences);
            renameOver(path, before, anHourAgo);
            platform::PlistPreferencesStore onVolume(preferences, managedFolder(), userName);
            const MacPreferences::Plan plan
                = MacPreferences::plan(onVolume, {{"com.apple.dock", "tilesize", Value::integer(48)}});
            const FileStamp read = FileStamp::of(path);
            row.change(path);
            stampKept = FileStamp::of(path) == read;
            if (!stampKept)
                continue;

            EXPECT_EQ(errorText([&] { MacPreferences::apply(onVolume, plan, home.path("backups")); }),
                      "tilesize changed since the preview. Close this preview and check again.");
            EXPECT_TRUE(readFile(path) == after);
            EXPECT_EQ(MacPreferences::read(onVolume, "com.apple.dock", "tilesize"), Value::integer(64));
        }
        EXPECT_TRUE(stampKept) << "the file's stamp changed in every try";
    }

    // The same after the store's own write: the next look reads the bytes.
    const QString preferences = volume.folder() + QStringLiteral("/Written");
    const QString path = preferences + QStringLiteral("/com.apple.dock.plist");
    platform::PlistPreferencesStore onVolume(preferences, managedFolder(), userName);
    MacPreferences::write(onVolume, Value::integer(36), "com.apple.dock", "tilesize");
    const MacPreferences::Plan plan
        = MacPreferences::plan(onVolume, {{"com.apple.dock", "tilesize", Value::integer(48)}});
    QByteArray changed = readFile(path);
    const qsizetype at = changed.indexOf(char(0x10) + QByteArray(1, char(36)));
    ASSERT_GE(at, 0);
    changed[at + 1] = char(64);
    writeInPlace(path, changed, QFileInfo(path).lastModified());
    EXPECT_EQ(errorText([&] { MacPreferences::apply(onVolume, plan, home.path("backups")); }),
              "tilesize changed since the preview. Close this preview and check again.");
    EXPECT_TRUE(readFile(path) == changed);
}

// A preferences file far larger than any real one is refused from its
// size, unread, and kept; one at the limit is read.
TEST_F(PlistPreferencesStore, FilesFarLargerThanAnyRealOneAreRefusedFromTheirSize)
{
    constexpr qint64 limit = platform::PlistPreferencesStore::fileByteLimit;
    const QByteArray head = plistXml("<key>autohide</key><true/>\n");
    const struct {
        const char* what;
        qint64 size;
    } rows[] = {
        {"at the limit", limit},
        {"a byte over the limit", limit + 1},
        {"4 GiB less a byte", (qint64(1) << 32) - 1},
        {"8 GiB", qint64(8) << 30},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Sparse: what follows the property list reads as NUL bytes, which
        // libplist never reaches.
        const QString path = home.writeFile("Library/Preferences/com.apple.dock.plist", head);
        const QString managed = home.writeFile("Managed/com.apple.dock.plist", head);
        ASSERT_TRUE(QFile::resize(path, row.size));
        ASSERT_TRUE(QFile::resize(managed, row.size));
        platform::PlistPreferencesStore reader = freshStore();
        if (row.size <= limit) {
            EXPECT_EQ(MacPreferences::read(reader, "com.apple.dock", "autohide"), Value::boolean(true));
            EXPECT_EQ(reader.isForced("com.apple.dock", "autohide"), platform::PreferencesStore::Forced::yes);
            continue;
        }
        EXPECT_EQ(errorText([&] { MacPreferences::read(reader, "com.apple.dock", "autohide"); }),
                  "Couldn't read com.apple.dock.");
        EXPECT_EQ(reader.isForced("com.apple.dock", "autohide"), platform::PreferencesStore::Forced::unknown);
        QFile::remove(managed);
        EXPECT_EQ(errorText([&] { MacPreferences::write(reader, Value::boolean(false), "com.apple.dock", "autohide"); }),
                  "Couldn't save com.apple.dock / autohide. Earlier changes may already have been applied; the "
                  "backup keeps their original values.");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.size(), row.size);
        EXPECT_TRUE(file.read(head.size()) == head);
    }
}

TEST_F(PlistPreferencesStore, DomainsThatCannotNameAFileAreRefused)
{
    for (const QString& bad : {QStringLiteral("../escape"), QStringLiteral("a/b"), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        store.setValue(bad, "key", Stored{true});
        EXPECT_EQ(store.synchronize(bad), platform::PreferencesStore::Sync::unreadable);
        EXPECT_EQ(store.copyValue(bad, "key"), std::nullopt);
        EXPECT_EQ(store.isForced(bad, "key"), platform::PreferencesStore::Forced::no);
    }
    EXPECT_FALSE(QFileInfo::exists(home.path("Library/escape.plist")));
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(PlistPreferencesStore, StagedValuesShowAtOnceAndSynchronizeReadsTheDisk)
{
    store.setValue(domain, "staged", Stored{QStringLiteral("soon")});
    EXPECT_EQ(store.copyValue(domain, "staged"), Stored{QStringLiteral("soon")});
    EXPECT_FALSE(QFileInfo::exists(folder() + "/com.example.tolva.plist"));
    ASSERT_EQ(store.synchronize(domain), platform::PreferencesStore::Sync::done);
    EXPECT_EQ(freshStore().copyValue(domain, "staged"), Stored{QStringLiteral("soon")});

    // Another program writes the file; the next synchronize sees it.
    writePreferences(domain + ".plist", "<key>staged</key><string>changed elsewhere</string>\n");
    ASSERT_EQ(store.synchronize(domain), platform::PreferencesStore::Sync::done);
    EXPECT_EQ(store.copyValue(domain, "staged"), Stored{QStringLiteral("changed elsewhere")});
}

TEST_F(PlistPreferencesStore, SystemStoreUsesThePreferencesFolderOfTheHome)
{
    const std::unique_ptr<platform::PreferencesStore> system = MacPreferences::systemStore();
    MacPreferences::write(*system, Value::boolean(true), "com.apple.dock", "autohide");
    EXPECT_TRUE(QFileInfo::exists(home.path("Library/Preferences/com.apple.dock.plist")));
    EXPECT_EQ(MacPreferences::read(store, "com.apple.dock", "autohide"), Value::boolean(true));
}
