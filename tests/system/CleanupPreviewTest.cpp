/*
 * Checks how CleanupPreview reads two kinds of tool output. From the cleanup text it takes the
 * amount of space the cleanup would free. From the autoremove text it takes the names of the
 * formulae that would be removed. Each case feeds one text and leaves the other empty, so the two
 * readings are tested apart.
 */
#include "system/CleanupPreview.h"

#include <gtest/gtest.h>

using namespace tolva;

// The space is the text between "would free approximately " and " of disk space". A line that
// lacks the closing words gives nothing and does not replace an earlier result. When several lines
// are complete, the last one wins: "1KB" and then "2MB" gives "2MB".
TEST(CleanupPreviewRead, FindsTheSpaceToFree)
{
    struct Case {
        const char* name;
        QString cleanup;
        std::optional<QString> space;
    };
    const QList<Case> cases = {
        {"the summary line",
         "Would remove: /opt/homebrew/Cellar/wget/1.21.3 (91 files, 4.2MB)\n"
         "==> This operation would free approximately 1.2GB of disk space.\n",
         QStringLiteral("1.2GB")},
        {"no marker", "Would remove: /tmp/x (1KB)\n", std::nullopt},
        {"marker without its end", "This operation would free approximately 3MB\n", std::nullopt},
        {"the later line wins",
         "would free approximately 1KB of disk space\nnoise\nwould free approximately 2MB of disk space\n",
         QStringLiteral("2MB")},
        {"a later line without the end keeps the earlier",
         "would free approximately 1KB of disk space\nwould free approximately 9MB\n", QStringLiteral("1KB")},
        {"crlf", "x\r\nThis operation would free approximately 5.5MB of disk space.\r\n", QStringLiteral("5.5MB")},
        {"empty", "", std::nullopt},
    };
    // The autoremove text is empty here, so only the cleanup text can set space.
    for (const Case& c : cases)
        EXPECT_EQ(CleanupPreview(c.cleanup, QString()).space, c.space) << c.name;
}

// Names are the trimmed lines after a "Would autoremove" header. Lines that hold only blanks or
// tabs are skipped and do not close the list. Any other "==>" line closes it, and a later header
// opens a new list whose names are appended.
TEST(CleanupPreviewRead, ListsUnneededFormulae)
{
    struct Case {
        const char* name;
        QString autoremove;
        QStringList unneeded;
    };
    const QList<Case> cases = {
        {"names under the header", "==> Would autoremove 3 unneeded formulae:\n  libidn2\n\tlibunistring\n\n gettext \n",
         {"libidn2", "libunistring", "gettext"}},
        {"another header ends the list", "==> Would autoremove 1 unneeded formula:\na\n==> Other\nb\n", {"a"}},
        {"a second list adds", "==> Would autoremove 1:\na\n==> Other\nb\n==> Would autoremove 1:\nc\n", {"a", "c"}},
        {"lines before the header", "noise\n==> Would autoremove 1:\na\n", {"a"}},
        {"blank-only lines keep the list open", "==> Would autoremove 2:\n   \n\t\nb\n", {"b"}},
        {"crlf", "==> Would autoremove 2:\r\na\r\nb\r\n", {"a", "b"}},
        {"empty", "", {}},
    };
    // The cleanup text is empty here, so only the autoremove text can fill unneeded.
    for (const Case& c : cases)
        EXPECT_EQ(CleanupPreview(QString(), c.autoremove).unneeded, c.unneeded) << c.name;
}
