/*
 * Tests JSONFile, which reads a JSON document into a typed value and writes it whole. A missing
 * file reads as the value passed to read, and the first write creates any missing folders. Slashes
 * in strings are written escaped, and a cloud placeholder beside the file fails the read and asks
 * for a download. Unreadable paths, corrupt JSON and failed writes throw and leave what is on disk
 * as it was.
 */
#include "system/JSONFile.h"

#include "model/SavedSetup.h"
#include "model/SetupFile.h"
#include "system/FileReadError.h"
#include "system/FileWriteError.h"

#include "TestHome.h"
#include "TestItems.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A setup with a fresh id, two items and a creation time with a fraction, so a round trip shows
// that the fraction survives.
SavedSetup setupNamed(const QString& name)
{
    SavedSetup setup;
    setup.id = QUuid::createUuid();
    setup.name = name;
    setup.items = {formula("wget"), app(497799835, QStringLiteral("Xcode"))};
    setup.createdAt = Timestamp(757382400.25);
    return setup;
}

} // namespace

TEST(JSONFile, MissingFileReadsAsTheDefaultAndTheFirstWriteCreatesItsFolders)
{
    TestHome home;
    // Two folders on this path don't exist yet.
    const JSONFile<QList<SavedSetup>> file(home.path("Data/tolva/deeper/setups.json"));
    EXPECT_EQ(file.read({}), QList<SavedSetup>{});

    const QList<SavedSetup> setups{setupNamed("Work"), setupNamed("Home")};
    file.write(setups);
    EXPECT_EQ(file.read({}), setups); // dates keep every digit of their seconds since 2001

    const QJsonArray written = json::parse(readFile(file.file)).toArray();
    EXPECT_EQ(written.at(0)[QStringLiteral("createdAt")].toDouble(), 757382400.25);
}

// Data files escape "/" inside strings; readers take both forms. A setup
// file, meant to be read by people too, keeps it plain.
TEST(JSONFile, ASlashIsWrittenEscaped)
{
    TestHome home;
    const JSONFile<QList<SavedSetup>> file(home.path("Data/setups.json"));
    SavedSetup setup = setupNamed(QStringLiteral("AC/DC ½/¾"));
    setup.items.append(formula("owner/repo/tool"));
    file.write({setup});

    const QByteArray written = readFile(file.file);
    EXPECT_TRUE(written.contains(R"("AC\/DC ½\/¾")")) << written.toStdString();
    EXPECT_TRUE(written.contains(R"("owner\/repo\/tool")")) << written.toStdString();
    // With every escaped slash taken out, no / is left, so the document writes none of its slashes
    // plain.
    EXPECT_FALSE(QByteArray(written).replace("\\/", "").contains('/')) << written.toStdString();
    EXPECT_EQ(file.read({}), QList<SavedSetup>{setup});

    QByteArray plain = written;
    plain.replace("\\/", "/");
    home.writeFile("Data/setups.json", plain);
    EXPECT_EQ(file.read({}), QList<SavedSetup>{setup});

    const QByteArray exported = SetupFile::write(setup);
    EXPECT_TRUE(exported.contains(R"("AC/DC ½/¾")")) << exported.toStdString();
}

TEST(JSONFile, PlaceholderWinsOverTheFileAndAsksForTheDownload)
{
    TestHome home;
    platform::FakeCloudDownloads downloads;
    const QString path = home.path("Drive/Tolva/setups.json");
    for (const bool fileToo : {false, true}) {
        SCOPED_TRACE(fileToo);
        // Cleared each round, so the check below sees only this round's request.
        downloads.requested.clear();
        home.writeFile("Drive/Tolva/.setups.json.icloud", "placeholder");
        if (fileToo)
            home.writeFile("Drive/Tolva/setups.json", "[]");
        const JSONFile<QList<SavedSetup>> file(path, downloads);
        try {
            file.read({});
            FAIL() << "read a file that is still downloading";
        } catch (const FileReadError& error) {
            EXPECT_EQ(error.description(), "setups.json is still downloading from iCloud Drive");
        }
        // The download is asked for the real file's path, not the placeholder's.
        EXPECT_EQ(downloads.requested, QStringList{path});
    }
}

// Anything but a missing file is an error, so no caller mistakes an
// unreadable file for an empty one and saves over it.
TEST(JSONFile, UnreadablePathsAreErrorsAndStayAsTheyWere)
{
    TestHome home;
    const QString folder = home.path("Data");
    QDir().mkpath(folder + "/folder.json");
    QFile::link(folder + "/loop-b.json", folder + "/loop-a.json");
    QFile::link(folder + "/loop-a.json", folder + "/loop-b.json");
    // Opening a named pipe for reading waits for a writer, so the test ends only if read refuses
    // the pipe rather than opening it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe.json").constData(), 0600), 0);

    for (const char* name : {"folder.json", "loop-a.json", "pipe.json"}) {
        SCOPED_TRACE(name);
        const JSONFile<QList<SavedSetup>> file(folder + "/" + name);
        EXPECT_THROW(file.read({}), FileReadError);
    }
    // The failed read leaves the folder in place.
    EXPECT_TRUE(QFileInfo(folder + "/folder.json").isDir());

    home.writeFile("Data/corrupt.json", "[{\"name\": ");
    const JSONFile<QList<SavedSetup>> corrupt(folder + "/corrupt.json");
    EXPECT_THROW(corrupt.read({}), JsonError);
    EXPECT_EQ(readFile(corrupt.file), "[{\"name\": ");
}

TEST(JSONFile, FailedWriteLeavesTheOldDocument)
{
    TestHome home;
    // A plain file stands where the target's folder must go, so creating the folders fails.
    home.writeFile("Data/blocked", "a file where a folder should be");
    const JSONFile<QList<SavedSetup>> intoFile(home.path("Data/blocked/setups.json"));
    EXPECT_THROW(intoFile.write({setupNamed("Work")}), FileWriteError);
    EXPECT_EQ(readFile(home.path("Data/blocked")), "a file where a folder should be");

    // A folder in the file's place can't be replaced by the atomic write.
    QDir().mkpath(home.path("Data/taken.json"));
    const JSONFile<QList<SavedSetup>> taken(home.path("Data/taken.json"));
    EXPECT_THROW(taken.write({setupNamed("Work")}), FileWriteError);
    EXPECT_TRUE(QFileInfo(taken.file).isDir());
}
