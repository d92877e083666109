/*
 * Tests for DotfileFiles, the layer the dotfiles engine uses to fingerprint items, check where
 * they may go, copy, move, remove and describe them on disk. Each test gets a fresh TestHome,
 * builds files, folders, links and pipes under it, takes fingerprints with fingerprintOf, makes
 * one DotfileFiles call and then compares fingerprints, permissions and error messages against
 * what it expects. The tests of moves between volumes hold RenameFault, RemovalFault,
 * UnremovableEntries or ImmutableFile objects alive around the call, so they are in force during
 * the move. They end by checking stagingItems, which the tests expect to be empty once a move has
 * finished.
 */
#include "engine/DotfileFiles.h"

#include "model/DotfilesError.h"
#include "system/FileSystemError.h"

#include "DotfilesTestSupport.h"
#include "FileMoveFaults.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

using namespace tolva;
using namespace tolva::testing;
using Links = DotfileFiles::Links;

namespace {

// Uses lstat, so a link reports its own mode and not its target's. A missing item gives 0. The
// mask 07777 keeps the permission bits plus setuid, setgid and sticky, so a file written with 0755
// reads back as 0755.
mode_t permissionsOf(const QString& path)
{
    struct stat attributes;
    if (::lstat(QFile::encodeName(path).constData(), &attributes) != 0)
        return 0;
    return attributes.st_mode & 07777;
}

void makePipe(const QString& path)
{
    // The parent folders are made first, so a pipe can be placed deep in a tree that doesn't exist
    // yet, as in "piped/sub/fifo".
    QDir().mkpath(QFileInfo(path).path());
    // A failure is recorded without stopping the test, so the assertions that follow still run and
    // report what they see.
    if (::mkfifo(QFile::encodeName(path).constData(), 0644) != 0)
        ADD_FAILURE() << "cannot make a pipe at " << path.toStdString();
}

// A small tree: a folder with a file, an executable, a hidden file and a
// read-only folder with a read-only file.
void writeTree(const QString& root)
{
    writeFile(root + QStringLiteral("/init.lua"), "require('keys')\n", 0640);
    writeFile(root + QStringLiteral("/bin/run"), "#!/bin/sh\n", 0755);
    writeFile(root + QStringLiteral("/.hidden"), "", 0600);
    // The read-only file is written before its folder is set to 0555. Once the folder is
    // read-only, nothing more can be added to it. The root's own 0750 is set last, after
    // everything inside it exists.
    writeFile(root + QStringLiteral("/locked/read-only"), "fixed", 0444);
    ::chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0555);
    ::chmod(QFile::encodeName(root).constData(), 0750);
}

// Each test builds on a fresh TestHome, and path() places a relative name under that home.
class DotfileFingerprint : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return home.path(relative); }

    TestHome home;
};

TEST_F(DotfileFingerprint, ChangesWithWhatTheItemHoldsAndNotWithItsName)
{
    using Build = std::function<void(const QString& a, const QString& b)>;
    // Each case builds two items a and b. It names whether links are allowed while fingerprinting
    // and whether the two fingerprints should match.
    const struct {
        const char* what;
        Build build;
        Links links;
        bool same;
    } cases[] = {
        {"a file and its copy under another name",
         [](const QString& a, const QString& b) {
             // Equal contents under different top-level names must match, so the name of the item
             // itself takes no part in its fingerprint.
             writeFile(a, "same");
             writeFile(b, "same");
         },
         Links::refused, true},
        {"the same bytes with other permissions",
         [](const QString& a, const QString& b) {
             writeFile(a, "same", 0644);
             writeFile(b, "same", 0600);
         },
         Links::refused, false},
        {"an empty file and a file with one byte",
         [](const QString& a, const QString& b) {
             writeFile(a, "");
             writeFile(b, "x");
         },
         Links::refused, false},
        {"bytes moving between the contents and the name",
         [](const QString& a, const QString& b) {
             // "ab" holding "c" against "a" holding "bc": joined together, name and contents read
             // "abc" both ways. The fingerprint must still keep the two apart.
             writeFile(a + QStringLiteral("/ab"), "c");
             writeFile(b + QStringLiteral("/a"), "bc");
         },
         Links::refused, false},
        {"a folder and its copy",
         [](const QString& a, const QString& b) {
             writeTree(a);
             // An untouched copy must match, so copyItem has to keep names, contents and
             // permissions throughout the tree.
             DotfileFiles::copyItem(a, b);
         },
         Links::refused, true},
        {"a folder and its copy with a file renamed",
         [](const QString& a, const QString& b) {
             writeTree(a);
             DotfileFiles::copyItem(a, b);
             // Renaming one file inside the copy must change the fingerprint, so the names of
             // entries below the top do count.
             QFile::rename(b + QStringLiteral("/init.lua"), b + QStringLiteral("/init.vim"));
         },
         Links::refused, false},
        {"a folder and its copy with an empty hidden file added",
         [](const QString& a, const QString& b) {
             writeTree(a);
             DotfileFiles::copyItem(a, b);
             // Even an empty hidden file changes the fingerprint: hidden entries are counted, and
             // so is a file's presence apart from its bytes.
             writeFile(b + QStringLiteral("/bin/.keep"), "");
         },
         Links::refused, false},
        {"a folder and its copy with an empty folder added",
         [](const QString& a, const QString& b) {
             writeTree(a);
             DotfileFiles::copyItem(a, b);
             // An empty folder adds no bytes, yet it still has to show in the fingerprint.
             QDir().mkpath(b + QStringLiteral("/bin/empty"));
         },
         Links::refused, false},
        {"a folder and its copy with the folder's permissions changed",
         [](const QString& a, const QString& b) {
             // Only the permissions of the inner "bin" folder change here. Folder modes must be
             // part of the fingerprint, as file modes are.
             writeTree(a);
             DotfileFiles::copyItem(a, b);
             ::chmod(QFile::encodeName(b + QStringLiteral("/bin")).constData(), 0700);
         },
         Links::refused, false},
        {"two links with the same target",
         [](const QString& a, const QString& b) {
             // Links are compared by the target text they store, so two links that store
             // "../target" match whether or not the target exists.
             makeLink(a, QStringLiteral("../target"));
             makeLink(b, QStringLiteral("../target"));
         },
         Links::allowed, true},
        {"links with other targets",
         [](const QString& a, const QString& b) {
             makeLink(a, QStringLiteral("../target"));
             makeLink(b, QStringLiteral("../other"));
         },
         Links::allowed, false},
        {"a link and the file it points at",
         [](const QString& a, const QString& b) {
             // A link and the file it points at must differ, so a link is never fingerprinted as
             // its target.
             writeFile(b, "target");
             makeLink(a, b);
         },
         Links::allowed, false},
        {"folders with links inside, where links are allowed",
         [](const QString& a, const QString& b) {
             // Both links point at "/nowhere", which doesn't exist. With links allowed, they are
             // fingerprinted by their text inside folders too.
             makeLink(a + QStringLiteral("/inner"), QStringLiteral("/nowhere"));
             makeLink(b + QStringLiteral("/inner"), QStringLiteral("/nowhere"));
         },
         Links::allowed, true},
    };
    // Each case gets its own folder caseN. Only the b path increments row, so a and b of one case
    // share the same N.
    int row = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        const QString a = path(QStringLiteral("case%1/a").arg(row));
        const QString b = path(QStringLiteral("case%1/b").arg(row++));
        item.build(a, b);
        const std::optional<QString> first = fingerprintOf(a, item.links);
        const std::optional<QString> second = fingerprintOf(b, item.links);
        // This is a fatal assert, because the dereferences that follow would be undefined on an
        // empty optional.
        ASSERT_TRUE(first && second);
        // Each fingerprint must be exactly 64 characters, with none of them uppercase.
        EXPECT_EQ(first->size(), 64);
        EXPECT_EQ(*first, first->toLower());
        EXPECT_EQ(*first == *second, item.same);
    }
}

TEST_F(DotfileFingerprint, AMissingItemHasNoneAndAnEmptyFileHasOne)
{
    // A missing item, and a path below a missing folder, give no fingerprint rather than an error.
    EXPECT_EQ(fingerprintOf(path(QStringLiteral("missing"))), std::nullopt);
    EXPECT_EQ(fingerprintOf(path(QStringLiteral("missing/below"))), std::nullopt);
    writeFile(path(QStringLiteral("file")), "");
    // A path below a regular file has no fingerprint either. The empty file itself does have one,
    // so "empty" and "missing" stay apart.
    EXPECT_EQ(fingerprintOf(path(QStringLiteral("file/below"))), std::nullopt);
    EXPECT_NE(fingerprintOf(path(QStringLiteral("file"))), std::nullopt);
}

TEST_F(DotfileFingerprint, ALinkIsTakenByItsTargetTextAlone)
{
    // The link's fingerprint must stay the same when its target's contents grow and when the
    // target is deleted. Only the stored target text counts.
    const QString target = writeFile(path(QStringLiteral("target")), "before");
    const QString link = path(QStringLiteral("link"));
    makeLink(link, target);
    const std::optional<QString> before = fingerprintOf(link);

    writeFile(target, "after, and longer");
    EXPECT_EQ(fingerprintOf(link), before);
    QFile::remove(target);
    EXPECT_EQ(fingerprintOf(link), before);
}

TEST_F(DotfileFingerprint, RefusesLinksWhereTheyArentAllowedAndSpecialFilesEverywhere)
{
    writeFile(path(QStringLiteral("file")), "x");
    makeLink(path(QStringLiteral("link")), path(QStringLiteral("file")));
    // "tree/sub/inner" points two levels up, back at "tree", so following it would loop. With
    // links refused the walk must stop at the link.
    makeLink(path(QStringLiteral("tree/sub/inner")), QStringLiteral("../.."));
    makePipe(path(QStringLiteral("pipe")));
    makePipe(path(QStringLiteral("piped/sub/fifo")));

    const QString linkMessage
        = QStringLiteral(" is a symbolic link inside the repository. Select its original file or folder instead.");
    // The link message names only the link's file name, such as "inner". The special-file message
    // names the full path of the pipe, even when it sits deep inside the item.
    const QString notRegularMessage = QStringLiteral(" isn't a regular file, folder or symbolic link.");
    const struct {
        QString item;
        Links links;
        QString message;
    } cases[] = {
        {"link", Links::refused, "link" + linkMessage},
        {"tree", Links::refused, "inner" + linkMessage},
        {"pipe", Links::allowed, path("pipe") + notRegularMessage},
        {"piped", Links::allowed, path("piped/sub/fifo") + notRegularMessage},
        {"piped", Links::refused, path("piped/sub/fifo") + notRegularMessage},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.item.toStdString());
        EXPECT_EQ(failureMessage([&] { DotfileFiles::fingerprint(path(row.item), row.links); }), row.message);
    }
    // With links allowed, "tree" gets a fingerprint even though its inner link points back above
    // it. The link is taken by its text and not walked.
    EXPECT_NE(fingerprintOf(path(QStringLiteral("tree")), Links::allowed), std::nullopt);
}

// Reuses the same fresh-home setup under its own suite name for the file-system operations.
class DotfileFileSystem : public DotfileFingerprint {};

TEST_F(DotfileFileSystem, ContainmentAcceptsOnlyRealFoldersOnTheWay)
{
    // "allowed" holds a real nested folder, a link to a folder elsewhere and a plain file.
    // "allowed-link" is a link to "allowed" itself, so the folder argument can be a link too.
    const QString allowed = path(QStringLiteral("allowed"));
    QDir().mkpath(allowed + QStringLiteral("/real/deeper"));
    QDir().mkpath(path(QStringLiteral("elsewhere")));
    makeLink(allowed + QStringLiteral("/linked"), path(QStringLiteral("elsewhere")));
    writeFile(allowed + QStringLiteral("/file"), "x");
    makeLink(path(QStringLiteral("allowed-link")), allowed);

    const QString linkedFolder
        = QStringLiteral(" isn't a regular folder. Choose a destination without linked folders in its path.");
    // The rows expect "no error" where checkContainment should return normally. Parts of the item
    // path that don't exist yet are accepted, while a link or a file standing as a folder on the
    // way is refused. "allowed-x" shares the text prefix "allowed" but is a sibling, so the check
    // works by path components and not by string prefix. The allowed folder itself must exist and
    // be a real folder, not missing, a file or a link.
    const struct {
        QString item;
        QString folder;
        QString message;
    } cases[] = {
        {allowed + "/item", allowed, "no error"},
        {allowed + "/real/deeper/item", allowed, "no error"},
        {allowed + "/missing/below/item", allowed, "no error"},
        {allowed + "/linked", allowed, "no error"}, // the item itself isn't looked at
        {allowed + "/linked/item", allowed, allowed + "/linked" + linkedFolder},
        {allowed + "/file/item", allowed, allowed + "/file" + linkedFolder},
        {path("elsewhere/item"), allowed, path("elsewhere/item") + " is outside its allowed folder."},
        {path("allowed-x/item"), allowed, path("allowed-x/item") + " is outside its allowed folder."},
        {allowed + "/item", path("missing"), path("missing") + " isn't a regular folder."},
        {allowed + "/file/item", allowed + "/file", allowed + "/file isn't a regular folder."},
        {path("allowed-link/item"), path("allowed-link"), path("allowed-link") + " isn't a regular folder."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.item.toStdString());
        EXPECT_EQ(failureMessage([&] { DotfileFiles::checkContainment(row.item, row.folder); }), row.message);
    }
}

TEST_F(DotfileFileSystem, PathsOverlapWhenEqualOrNestedIgnoringCase)
{
    // Equal or nested paths overlap in either order, whatever the letter case, with a trailing
    // slash, or with ".." in the way: "/a/x/../b" counts as "/a/b". "/a/bc" and "/a/b" share a
    // text prefix but no component, so they don't overlap.
    const struct {
        QString first;
        QString second;
        bool overlap;
    } cases[] = {
        {"/A/B", "/a/b/c", true}, {"/a/b/c", "/A/B", true}, {"/a/b", "/a/b", true},
        {"/a/b/", "/a/b", true},  {"/a/x/../b", "/a/b/c", true}, {"/a/bc", "/a/b", false},
        {"/a/b", "/a/bc", false}, {"/a/b", "/c/b", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE((row.first + u' ' + row.second).toStdString());
        EXPECT_EQ(DotfileFiles::pathsOverlap(row.first, row.second), row.overlap);
    }
}

TEST_F(DotfileFileSystem, ACopyKeepsEveryPermissionWhateverTheUmask)
{
    const QString source = path(QStringLiteral("source"));
    writeTree(source);
    // umask returns the mask it replaces, which is saved here. A mask of 077 would strip every
    // group and other bit from newly made items, so copying 0750 and 0555 intact shows that the
    // copy sets modes itself. The old mask is put back right after the two copies, before any
    // check can end the test.
    const mode_t savedMask = ::umask(077);

    DotfileFiles::copyItem(source, path(QStringLiteral("copy")));
    DotfileFiles::copyItem(source + QStringLiteral("/bin/run"), path(QStringLiteral("run")));
    ::umask(savedMask);

    // Equal fingerprints cover names, contents and modes throughout the tree. The checks below pin
    // exact modes on the root, the read-only folder, its file, and a single file copied on its
    // own.
    EXPECT_EQ(fingerprintOf(path(QStringLiteral("copy")), Links::refused), fingerprintOf(source, Links::refused));
    EXPECT_EQ(permissionsOf(path(QStringLiteral("copy"))), 0750u);
    EXPECT_EQ(permissionsOf(path(QStringLiteral("copy/locked"))), 0555u);
    EXPECT_EQ(permissionsOf(path(QStringLiteral("copy/locked/read-only"))), 0444u);
    EXPECT_EQ(permissionsOf(path(QStringLiteral("run"))), 0755u);
    EXPECT_EQ(readFile(path(QStringLiteral("copy/locked/read-only"))), "fixed");
}

TEST_F(DotfileFileSystem, ACopyRefusesLinksAndSpecialFilesAndAnExistingTarget)
{
    writeFile(path(QStringLiteral("outside/secret")), "secret");
    makeLink(path(QStringLiteral("linked/sub/escape")), path(QStringLiteral("outside")));
    makePipe(path(QStringLiteral("piped/fifo")));
    writeFile(path(QStringLiteral("file")), "x");
    writeFile(path(QStringLiteral("taken")), "already here");

    // "linked/sub/escape" points outside the source. The copy must refuse it, and the check below
    // makes sure nothing behind the link was copied.
    EXPECT_EQ(failureMessage([&] { DotfileFiles::copyItem(path("linked"), path("copy1")); }),
              "escape is a symbolic link inside the repository. Select its original file or folder instead.");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("copy1/sub/escape/secret"))));
    EXPECT_EQ(failureMessage([&] { DotfileFiles::copyItem(path("piped"), path("copy2")); }),
              path("piped/fifo") + " isn't a regular file, folder or symbolic link.");

    // Copying onto an existing file must throw a FileSystemError with EEXIST, and the file already
    // there must keep its contents.
    try {
        DotfileFiles::copyItem(path(QStringLiteral("file")), path(QStringLiteral("taken")));
        ADD_FAILURE() << "copied over an existing file";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code, EEXIST);
    }
    EXPECT_EQ(readFile(path(QStringLiteral("taken"))), "already here");
}

TEST_F(DotfileFileSystem, AnExclusiveMoveNeverReplacesWhatIsThere)
{
    const struct {
        const char* what;
        std::function<void(const QString& target)> occupy;
    } cases[] = {
        {"a file", [](const QString& target) { writeFile(target, "there"); }},
        {"an empty folder", [](const QString& target) { QDir().mkpath(target); }},
        {"a link to nowhere", [](const QString& target) { makeLink(target, QStringLiteral("/nowhere")); }},
    };
    // Twelve cases: same or other volume, a file or a folder as the source, and three kinds of
    // occupant at the target.
    for (const bool acrossVolumes : {false, true}) {
        // The fault is set only on the second pass, the one the trace calls "on another volume".
        // It lives until the end of that pass's loop body.
        std::optional<RenameFault> otherVolume;
        if (acrossVolumes)
            otherVolume.emplace(EXDEV);
        for (const bool folder : {false, true}) {
            for (const auto& row : cases) {
                SCOPED_TRACE(std::string(row.what) + (folder ? " over a folder" : " over a file")
                             + (acrossVolumes ? " on another volume" : ""));
                const QString root = path(QStringLiteral("moves"));
                // The root is cleared each time, so every case starts with nothing left over from
                // the one before.
                QDir(root).removeRecursively();
                const QString source = root + QStringLiteral("/source");
                const QString target = root + QStringLiteral("/target");
                if (folder)
                    writeFile(source + QStringLiteral("/inside"), "moved");
                else
                    writeFile(source, "moved");
                row.occupy(target);
                const std::optional<QString> sourceBefore = fingerprintOf(source);
                const std::optional<QString> targetBefore = fingerprintOf(target);

                try {
                    DotfileFiles::moveExclusively(source, target);
                    ADD_FAILURE() << "moved over what was there";
                } catch (const FileSystemError& error) {
                    // Either EEXIST or ENOTEMPTY is accepted, but the operation must be reported
                    // as a move.
                    EXPECT_TRUE(error.code == EEXIST || error.code == ENOTEMPTY) << error.code;
                    EXPECT_EQ(error.operation, FileSystemError::Operation::move);
                }
                // Both sides must be unchanged after the refusal, and no staging item may be left
                // in the root.
                EXPECT_EQ(fingerprintOf(source), sourceBefore);
                EXPECT_EQ(fingerprintOf(target), targetBefore);
                EXPECT_EQ(stagingItems(root), QStringList());
            }
        }
    }

    // The last case in the loops was a folder source on the other-volume pass, so "moves/source"
    // still holds "inside". The optional fault has been destroyed at that point, so this final
    // move runs with no fault and must succeed.
    const QString free = path(QStringLiteral("moves/free"));
    DotfileFiles::moveExclusively(path(QStringLiteral("moves/source")), free);
    EXPECT_EQ(readFile(free + QStringLiteral("/inside")), "moved");
}

// Between volumes a move copies: links anywhere in the item stay links with
// their targets as stored, never followed, as a rename keeps them.
TEST_F(DotfileFileSystem, AMoveBetweenVolumesKeepsLinksAsLinks)
{
    const QString outside = writeFile(path(QStringLiteral("outside/hostname")), "host\n");
    const QString tree = path(QStringLiteral("nvim"));
    writeTree(tree);
    // The tree gets an absolute link, a relative link that reaches above the tree, and a dangling
    // link inside the read-only folder. All three must stay links with the same stored text after
    // the copy.
    makeLink(tree + QStringLiteral("/host"), outside);
    makeLink(tree + QStringLiteral("/lua/up"), QStringLiteral("../../outside"));
    makeLink(tree + QStringLiteral("/locked/nowhere"), QStringLiteral("/nowhere/at/all"));
    ::chmod(QFile::encodeName(tree + QStringLiteral("/locked")).constData(), 0555);
    const QString topLink = path(QStringLiteral("gitconfig"));
    makeLink(topLink, outside);
    const std::optional<QString> treeBefore = fingerprintOf(tree);
    const std::optional<QString> outsideBefore = fingerprintOf(path(QStringLiteral("outside")));
    // Held for the whole test, so both moves below run with the EXDEV fault in place.
    const RenameFault otherVolume(EXDEV);

    const QString backups = path(QStringLiteral("backups"));
    QDir().mkpath(backups);
    DotfileFiles::moveExclusively(tree, backups + QStringLiteral("/nvim"));
    DotfileFiles::moveExclusively(topLink, backups + QStringLiteral("/gitconfig"));

    // An equal fingerprint shows the copy matches the original. The linkTarget checks then confirm
    // that each link kept its exact text.
    EXPECT_EQ(fingerprintOf(backups + QStringLiteral("/nvim")), treeBefore);
    EXPECT_EQ(DotfileFiles::linkTarget(backups + QStringLiteral("/nvim/host")), outside);
    EXPECT_EQ(DotfileFiles::linkTarget(backups + QStringLiteral("/nvim/lua/up")), QStringLiteral("../../outside"));
    EXPECT_EQ(DotfileFiles::linkTarget(backups + QStringLiteral("/nvim/locked/nowhere")),
              QStringLiteral("/nowhere/at/all"));
    EXPECT_EQ(DotfileFiles::linkTarget(backups + QStringLiteral("/gitconfig")), outside);
    // Both originals must be gone after the move, and the item outside, which two links point at,
    // must be left unchanged.
    EXPECT_FALSE(DotfileFiles::itemAttributes(tree));
    EXPECT_FALSE(DotfileFiles::itemAttributes(topLink));
    EXPECT_EQ(fingerprintOf(path(QStringLiteral("outside"))), outsideBefore);
    EXPECT_EQ(stagingItems(home.home()), QStringList());
}

// What can't be copied stops the move before anything changes, and the
// message names the item where it is.
TEST_F(DotfileFileSystem, AMoveBetweenVolumesThatCantCopyChangesNothing)
{
    const QString tree = path(QStringLiteral("config/nvim"));
    writeTree(tree);
    // The pipe makes the tree impossible to copy. Only "bin" is fingerprinted here, because
    // fingerprinting refuses special files, as an earlier test shows.
    makePipe(tree + QStringLiteral("/lua/fifo"));
    const std::optional<QString> treeBefore = fingerprintOf(tree + QStringLiteral("/bin"));
    const RenameFault otherVolume(EXDEV);
    QDir().mkpath(path(QStringLiteral("backups")));

    // The message names the pipe by its full path inside the original.
    EXPECT_EQ(failureMessage([&] { DotfileFiles::moveExclusively(tree, path(QStringLiteral("backups/nvim"))); }),
              tree + QStringLiteral("/lua/fifo isn't a regular file, folder or symbolic link."));

    EXPECT_EQ(fingerprintOf(tree + QStringLiteral("/bin")), treeBefore);
    // The pipe is still there, and backups is checked for every entry, hidden ones included, so
    // not even a partial copy may remain.
    EXPECT_TRUE(DotfileFiles::itemAttributes(tree + QStringLiteral("/lua/fifo")));
    EXPECT_EQ(QDir(path(QStringLiteral("backups"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

// An original that can't be removed after it was copied: the copy goes
// again, and what the removal took out of a folder is put back.
TEST_F(DotfileFileSystem, AMoveBetweenVolumesWhoseOriginalStaysKeepsOneWholeItem)
{
    const QString file = writeFile(path(QStringLiteral("home/.zshrc2")), "mine");
    const QString tree = path(QStringLiteral("home/nvim"));
    writeFile(tree + QStringLiteral("/a.lua"), "a");
    writeFile(tree + QStringLiteral("/z.lua"), "z");
    const std::optional<QString> treeBefore = fingerprintOf(tree);
    const ImmutableFile lockedFile(file);
    const ImmutableFile lockedInTree(tree + QStringLiteral("/z.lua"));
    // The test is skipped when either file couldn't be made immutable, since without that the
    // removal wouldn't fail.
    if (!lockedFile.isSet() || !lockedInTree.isSet())
        GTEST_SKIP() << "files can't be made immutable here (needs the privilege and a file system with the flag)";
    const QString backups = path(QStringLiteral("backups"));
    QDir().mkpath(backups);
    const RenameFault otherVolume(EXDEV);

    // The message quotes only the name of the item that couldn't be removed, not its full path.
    EXPECT_EQ(failureMessage([&] { DotfileFiles::moveExclusively(file, backups + QStringLiteral("/.zshrc2")); }),
              "“.zshrc2” couldn’t be removed because you don’t have permission to access it.");
    EXPECT_EQ(readFile(file), "mine");
    // Nothing may be left at the target once the original can't be removed.
    EXPECT_FALSE(DotfileFiles::itemAttributes(backups + QStringLiteral("/.zshrc2")));

    EXPECT_EQ(failureMessage([&] { DotfileFiles::moveExclusively(tree, backups + QStringLiteral("/nvim")); }),
              "“z.lua” couldn’t be removed because you don’t have permission to access it.");
    // The whole tree must match its fingerprint from before, and a.lua is checked by its contents
    // as well.
    EXPECT_EQ(fingerprintOf(tree), treeBefore);
    EXPECT_EQ(readFile(tree + QStringLiteral("/a.lua")), "a");
    EXPECT_FALSE(DotfileFiles::itemAttributes(backups + QStringLiteral("/nvim")));
    EXPECT_EQ(stagingItems(path(QStringLiteral("backups"))), QStringList());
}

// The three kinds of item a move may take as its original.
enum class OriginalKind { folder, file, link };

// An original of each kind to move: a folder holds nested folders, a
// read-only folder, files of several permissions and links.
void writeOriginal(const QString& original, OriginalKind kind, const QString& outside)
{
    switch (kind) {
    case OriginalKind::folder:
        writeTree(original);
        writeFile(original + QStringLiteral("/a/b/c.txt"), "c", 0600);
        // A relative link two levels deep, an absolute link to the outside item, and an empty
        // folder. The empty folder lets one row of the refusal test name a folder with no entries.
        makeLink(original + QStringLiteral("/a/b/up"), QStringLiteral("../../outside"));
        makeLink(original + QStringLiteral("/host"), outside);
        QDir().mkpath(original + QStringLiteral("/empty"));
        break;
    case OriginalKind::file:
        writeFile(original, "export EDITOR=nvim\n", 0600);
        break;
    case OriginalKind::link:
        makeLink(original, outside);
        break;
    }
}

// Between volumes, an original that a removal couldn't take out whole is
// refused before anything changes, naming the first entry that can't go. An
// empty folder of that kind is no obstacle, and on one volume the rename
// needs none of it.
TEST_F(DotfileFileSystem, AMoveBetweenVolumesRefusesAnOriginalItCantRemoveWhole)
{
    const struct {
        const char* what;
        OriginalKind kind;
        // The fields after kind name paths relative to the home, as path() takes them.
        QString refusing; // the folder whose entries can't be taken out
        QString named;    // the entry the refusal names; empty when it moves
        bool acrossVolumes;
    } rows[] = {
        {"a folder inside a folder", OriginalKind::folder, "home/nvim/locked", "home/nvim/locked/read-only", true},
        {"a folder deep inside a folder", OriginalKind::folder, "home/nvim/a/b", "home/nvim/a/b/c.txt", true},
        {"the folder that holds a folder", OriginalKind::folder, "home", "home/nvim", true},
        {"the folder that holds a file", OriginalKind::file, "home", "home/nvim", true},
        {"the folder that holds a link", OriginalKind::link, "home", "home/nvim", true},
        {"an empty folder inside a folder", OriginalKind::folder, "home/nvim/empty", {}, true},
        {"a folder inside a folder, on one volume", OriginalKind::folder, "home/nvim/locked", {}, false},
    };
    const QString outside = writeFile(path(QStringLiteral("outside")), "host\n");
    const QString original = path(QStringLiteral("home/nvim"));
    const QString moved = path(QStringLiteral("backups/nvim"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from empty home and backups folders. removeItem is used because the
        // earlier tree has a read-only folder and links.
        DotfileFiles::removeItem(path(QStringLiteral("home")));
        DotfileFiles::removeItem(path(QStringLiteral("backups")));
        QDir().mkpath(path(QStringLiteral("home")));
        QDir().mkpath(path(QStringLiteral("backups")));
        writeOriginal(original, row.kind, outside);
        const std::optional<QString> before = fingerprintOf(original);
        std::optional<RenameFault> otherVolume;
        if (row.acrossVolumes)
            otherVolume.emplace(EXDEV);
        const QString refusing = path(row.refusing);
        // The predicate matches only the one refusing folder, by its full path.
        const UnremovableEntries unremovable([&](const QString& folder) { return folder == refusing; });

        try {
            DotfileFiles::moveExclusively(original, moved);
            // A move that returns normally is right only for rows that name no entry.
            EXPECT_TRUE(row.named.isEmpty()) << "moved";
        } catch (const FileSystemError& error) {
            // The error must be a removal failing with EACCES and name the expected entry. When
            // the refusing folder is "home", that entry is the original itself, whatever its kind.
            EXPECT_EQ(error, FileSystemError(FileSystemError::Operation::remove, EACCES, path(row.named)));
        }

        // Exactly one whole item must remain: the moved one when the move went through, otherwise
        // the untouched original with nothing at the target.
        if (row.named.isEmpty()) {
            EXPECT_EQ(fingerprintOf(moved), before);
            EXPECT_FALSE(DotfileFiles::itemAttributes(original));
        } else {
            EXPECT_EQ(fingerprintOf(original), before);
            EXPECT_FALSE(DotfileFiles::itemAttributes(moved));
        }
        EXPECT_EQ(stagingItems(home.home()), QStringList());
    }
}

// A removal that fails after the copy was placed all the same (a file
// locked meanwhile, say): what it took is put back from the copy, so the
// original is as it was, links as links and permissions as they were, and
// the copy goes again.
TEST_F(DotfileFileSystem, AMoveBetweenVolumesPutsBackWhatAFailedRemovalTook)
{
    const struct {
        const char* what;
        OriginalKind kind;
        QString failing; // relative to the original; empty: the original itself
    } rows[] = {
        {"a folder, at its first entry", OriginalKind::folder, ".hidden"},
        {"a folder, midway in a nested folder", OriginalKind::folder, "bin/run"},
        {"a folder, midway in a read-only folder", OriginalKind::folder, "locked/read-only"},
        {"a folder, at the folder itself", OriginalKind::folder, {}},
        {"a file", OriginalKind::file, {}},
        {"a link", OriginalKind::link, {}},
    };
    const QString outside = writeFile(path(QStringLiteral("outside")), "host\n");
    const QString original = path(QStringLiteral("home/nvim"));
    const QString moved = path(QStringLiteral("backups/nvim"));
    const RenameFault otherVolume(EXDEV);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DotfileFiles::removeItem(path(QStringLiteral("home")));
        DotfileFiles::removeItem(path(QStringLiteral("backups")));
        QDir().mkpath(path(QStringLiteral("backups")));
        writeOriginal(original, row.kind, outside);
        const std::optional<QString> before = fingerprintOf(original);
        // An empty failing path means the original itself.
        const QString failing = row.failing.isEmpty() ? original : original + u'/' + row.failing;
        // Only the removal of that one path is made to fail, with EACCES.
        const RemovalFault fault(EACCES, [&](const QString& removed) { return removed == failing; });

        try {
            DotfileFiles::moveExclusively(original, moved);
            ADD_FAILURE() << "moved";
        } catch (const FileSystemError& error) {
            EXPECT_EQ(error, FileSystemError(FileSystemError::Operation::remove, EACCES, failing));
        }

        // The original must be back as it was, checked by fingerprint. For a folder, the read-only
        // folder's and the root's modes and a relative link's text are checked one by one as well.
        EXPECT_EQ(fingerprintOf(original), before);
        if (row.kind == OriginalKind::folder) {
            EXPECT_EQ(permissionsOf(original + QStringLiteral("/locked")), 0555u);
            EXPECT_EQ(permissionsOf(original), 0750u);
            EXPECT_EQ(DotfileFiles::linkTarget(original + QStringLiteral("/a/b/up")), QStringLiteral("../../outside"));
        } else if (row.kind == OriginalKind::link) {
            EXPECT_EQ(DotfileFiles::linkTarget(original), outside);
        }
        // The copy must be gone, no staging item may be left, and the file the links point at must
        // be untouched.
        EXPECT_FALSE(DotfileFiles::itemAttributes(moved));
        EXPECT_EQ(stagingItems(home.home()), QStringList());
        EXPECT_EQ(readFile(outside), "host\n");
    }
}

// When the original can't be made whole again (something took the place of
// what was removed), the copy is the one whole item and stays.
TEST_F(DotfileFileSystem, AMoveBetweenVolumesKeepsTheCopyWhenTheOriginalCantBeMadeWhole)
{
    const QString original = path(QStringLiteral("home/nvim"));
    writeOriginal(original, OriginalKind::folder, path(QStringLiteral("outside")));
    const std::optional<QString> before = fingerprintOf(original);
    const QString moved = path(QStringLiteral("backups/nvim"));
    QDir().mkpath(path(QStringLiteral("backups")));
    const QString failing = original + QStringLiteral("/locked/read-only");
    const RenameFault otherVolume(EXDEV);
    // The third argument writes a file named "bin", where writeTree made a folder. The test then
    // expects the copy at moved to be the item that stays whole and that file to remain in the
    // original.
    const RemovalFault fault(
        EACCES, [&](const QString& removed) { return removed == failing; },
        [&] { writeFile(original + QStringLiteral("/bin"), "meanwhile"); });

    EXPECT_EQ(failureMessage([&] { DotfileFiles::moveExclusively(original, moved); }),
              "“read-only” couldn’t be removed because you don’t have permission to access it.");

    // The copy must match the original as it was before the move.
    EXPECT_EQ(fingerprintOf(moved), before);
    EXPECT_EQ(readFile(original + QStringLiteral("/bin")), "meanwhile");
    EXPECT_EQ(stagingItems(home.home()), QStringList());
}

TEST_F(DotfileFileSystem, RemovalNeverFollowsALink)
{
    const QString outside = writeFile(path(QStringLiteral("outside/keep")), "mine");
    const QString tree = path(QStringLiteral("tree"));
    writeTree(tree);
    // One link points at a folder outside and one at a file outside. Removing the tree must take
    // out the links and nothing they point at.
    makeLink(tree + QStringLiteral("/to-folder"), path(QStringLiteral("outside")));
    makeLink(tree + QStringLiteral("/locked/to-file"), outside);
    ::chmod(QFile::encodeName(tree + QStringLiteral("/locked")).constData(), 0555);
    const QString link = path(QStringLiteral("top-link"));
    makeLink(link, path(QStringLiteral("outside")));

    DotfileFiles::removeItem(tree);
    DotfileFiles::removeItem(link);
    // Removing an item that was never there is expected to return without an error.
    DotfileFiles::removeItem(path(QStringLiteral("never-there")));

    EXPECT_FALSE(QFileInfo::exists(tree));
    // isSymbolicLink must be false, so the top link itself is gone. The checks after it confirm
    // that its target folder still holds exactly "keep", unchanged.
    EXPECT_FALSE(DotfileFiles::isSymbolicLink(link));
    EXPECT_EQ(readFile(outside), "mine");
    EXPECT_EQ(QDir(path(QStringLiteral("outside"))).entryList(QDir::Files), QStringList{"keep"});
}

TEST_F(DotfileFileSystem, AttributesDescribeTheItemItself)
{
    writeFile(path(QStringLiteral("file")), "12345", 0640);
    makeLink(path(QStringLiteral("link")), path(QStringLiteral("file")));
    makePipe(path(QStringLiteral("pipe")));
    using Kind = DotfileFiles::ItemAttributes::Kind;

    const auto file = DotfileFiles::itemAttributes(path(QStringLiteral("file")));
    ASSERT_TRUE(file);
    // The expected values are the kind, the permission bits 0640 and the size: "12345" is 5 bytes.
    EXPECT_EQ(*file, (DotfileFiles::ItemAttributes{Kind::regular, 0640, 5}));
    // A link is reported as a link and not as the file it points at. A missing item gives no
    // attributes at all.
    EXPECT_EQ(DotfileFiles::itemAttributes(path(QStringLiteral("link")))->kind, Kind::symbolicLink);
    EXPECT_EQ(DotfileFiles::itemAttributes(path(QStringLiteral("pipe")))->kind, Kind::other);
    EXPECT_EQ(DotfileFiles::itemAttributes(home.home())->kind, Kind::directory);
    EXPECT_EQ(DotfileFiles::itemAttributes(path(QStringLiteral("missing"))), std::nullopt);

    EXPECT_TRUE(DotfileFiles::isSymbolicLink(path(QStringLiteral("link"))));
    EXPECT_FALSE(DotfileFiles::isSymbolicLink(path(QStringLiteral("file"))));
    EXPECT_FALSE(DotfileFiles::isSymbolicLink(path(QStringLiteral("missing"))));
}

TEST_F(DotfileFileSystem, ResolvedPathsFollowLinksInTheExistingPartOnly)
{
    QDir().mkpath(path(QStringLiteral("real")));
    makeLink(path(QStringLiteral("via")), path(QStringLiteral("real")));
    // Compared against the canonical path, so any link above the home folder is resolved on both
    // sides.
    const QString real = QFileInfo(path(QStringLiteral("real"))).canonicalFilePath();

    EXPECT_EQ(DotfileFiles::resolvedPath(path(QStringLiteral("via"))), real);
    // The part that doesn't exist yet is kept as written, joined to the resolved real folder.
    EXPECT_EQ(DotfileFiles::resolvedPath(path(QStringLiteral("via/not/yet"))), real + QStringLiteral("/not/yet"));
    // "." and ".." are dropped before the result is given: "via/./x/../y" becomes "real/y", even
    // though "x" doesn't exist.
    EXPECT_EQ(DotfileFiles::resolvedPath(path(QStringLiteral("via/./x/../y"))), real + QStringLiteral("/y"));
}

} // namespace
