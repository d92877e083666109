/*
 * Tests how FileSystemError words a failed file operation for the user, and how it records the
 * code it was given. Each row pairs an operation and an errno code with the sentence that both
 * description() and userMessage() must produce. A second test passes a display mapping through
 * shownAs(), which makes the messages name items by their whole mapped paths instead of their last
 * names. The last test checks that fromErrno() takes its code from errno as it stands at the call.
 */
#include "system/FileSystemError.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace tolva;
using Operation = FileSystemError::Operation;

namespace {

// The item path is the same in every row, so the texts show which name each wording picks: the
// item's last name "nvim", its parent folder ".config" for save-in-folder wording, or the
// destination's parent "backups" for move and copy. Several codes share a wording. EPERM reads
// like EACCES, ENOTEMPTY like EEXIST, and EDQUOT like ENOSPC. A move that meets ENOENT reads like
// a read that meets it. Codes without their own wording, such as EIO, EBUSY, EXDEV and ENOTDIR,
// fall back to the plain sentence for the operation.
TEST(FileSystemError, IsWordedLikeThePlatformsFileErrors)
{
    const QString item = QStringLiteral("/home/ada/.config/nvim");
    const QString target = QStringLiteral("/home/ada/backups/nvim");
    const struct {
        Operation operation;
        int code;
        QString destination;
        QString text;
    } cases[] = {
        {Operation::read, ENOENT, {}, "The file “nvim” doesn’t exist."},
        {Operation::move, ENOENT, target, "The file “nvim” doesn’t exist."},
        {Operation::read, EACCES, {}, "The file “nvim” couldn’t be opened because you don’t have permission to view it."},
        {Operation::list, EPERM, {}, "The file “nvim” couldn’t be opened because you don’t have permission to view it."},
        {Operation::remove, EACCES, {}, "“nvim” couldn’t be removed because you don’t have permission to access it."},
        {Operation::move, EACCES, target, "“nvim” couldn’t be moved because you don’t have permission to access “backups”."},
        {Operation::copy, EACCES, target,
         "“nvim” couldn’t be copied because you don’t have permission to access “backups”."},
        {Operation::createFolder, EACCES, {}, "You don’t have permission to save the file “nvim” in the folder “.config”."},
        {Operation::move, EEXIST, target,
         "“nvim” couldn’t be moved to “backups” because an item with the same name already exists."},
        {Operation::move, ENOTEMPTY, target,
         "“nvim” couldn’t be moved to “backups” because an item with the same name already exists."},
        {Operation::copy, EEXIST, target,
         "“nvim” couldn’t be copied to “backups” because an item with the same name already exists."},
        {Operation::write, EEXIST, {},
         "The file “nvim” couldn’t be saved in the folder “.config” because a file with the same name already exists."},
        {Operation::write, ENOSPC, {}, "The file “nvim” couldn’t be saved because there isn’t enough space."},
        {Operation::copy, EDQUOT, target, "The file “nvim” couldn’t be saved because there isn’t enough space."},
        {Operation::write, EROFS, {}, "The file “nvim” couldn’t be saved because the volume is read only."},
        {Operation::read, EIO, {}, "The file “nvim” couldn’t be opened."},
        {Operation::remove, EBUSY, {}, "“nvim” couldn’t be removed."},
        {Operation::move, EXDEV, target, "“nvim” couldn’t be moved to “backups”."},
        {Operation::copy, EIO, target, "“nvim” couldn’t be copied to “backups”."},
        {Operation::createFolder, ENOTDIR, {}, "The file “nvim” couldn’t be saved in the folder “.config”."},
    };
    // For these errors the free userMessage() must give exactly the text of description(), so each
    // row checks both.
    for (const auto& row : cases) {
        const FileSystemError error(row.operation, row.code, item, row.destination);
        // Rows repeat operations and codes, so the expected text is what tells a failing row apart
        // in the output.
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(error.description(), row.text);
        EXPECT_EQ(userMessage(error), row.text);
    }
}

// A caller that knows where items are in the user's terms names them in
// whole, the folder of an item included.
TEST(FileSystemError, NamesItemsInWholeOnceShownAsTheCallerSays)
{
    // Maps any path under the home prefix tested here to a "~/" form, where mid(10) drops exactly
    // that ten-character prefix. Other paths, such as those under "/data", pass through unchanged.
    const auto shown = [](const QString& path) {
        return path.startsWith(QLatin1String("/home/ada/")) ? QStringLiteral("~/") + path.mid(10) : path;
    };
    // The item lies deep in the home, so the folder in the save wording is the whole mapped parent
    // "~/.config/nvim/rootowned" and not only its last name.
    const QString item = QStringLiteral("/home/ada/.config/nvim/rootowned/r");
    const QString target = QStringLiteral("/data/backups/nvim");
    const struct {
        Operation operation;
        int code;
        QString destination;
        QString text;
    } cases[] = {
        {Operation::remove, EACCES, {},
         "“~/.config/nvim/rootowned/r” couldn’t be removed because you don’t have permission to access it."},
        {Operation::remove, EBUSY, {}, "“~/.config/nvim/rootowned/r” couldn’t be removed."},
        {Operation::write, EACCES, {},
         "You don’t have permission to save the file “~/.config/nvim/rootowned/r” in the folder "
         "“~/.config/nvim/rootowned”."},
        {Operation::write, EIO, {},
         "The file “~/.config/nvim/rootowned/r” couldn’t be saved in the folder “~/.config/nvim/rootowned”."},
        {Operation::move, EEXIST, target,
         "“~/.config/nvim/rootowned/r” couldn’t be moved to “/data/backups” because an item with the same name "
         "already exists."},
        {Operation::copy, ENOSPC, target,
         "The file “/data/backups/nvim” couldn’t be saved because there isn’t enough space."},
        {Operation::read, ENOENT, {}, "The file “~/.config/nvim/rootowned/r” doesn’t exist."},
    };
    // The ENOSPC copy row shows that a space error on copy names the destination, mapped in whole,
    // rather than the item. The move row names the destination's parent "/data/backups".
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text.toStdString());
        // shownAs() yields a new error built from this one, and only its wording may change. The
        // check that follows confirms that the code survives the mapping.
        const FileSystemError error = FileSystemError(row.operation, row.code, item, row.destination).shownAs(shown);
        EXPECT_EQ(userMessage(error), row.text);
        EXPECT_EQ(error.code, row.code);
    }
}

TEST(FileSystemError, TakesTheCodeTheLastCallLeft)
{
    // errno is set immediately before the call, because fromErrno() reads whatever the last call
    // left there, and any call in between could overwrite it.
    errno = EXDEV;
    const FileSystemError error = FileSystemError::fromErrno(Operation::move, QStringLiteral("/a"), QStringLiteral("/b"));
    EXPECT_EQ(error, FileSystemError(Operation::move, EXDEV, QStringLiteral("/a"), QStringLiteral("/b")));
}

} // namespace
