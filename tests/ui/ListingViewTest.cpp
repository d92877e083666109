/*
 * Tests ListingView, which shows a listing of strings with a count label and collapses a list
 * longer than six entries behind a toggle button. listingOf builds listings of numbered commands.
 * The tests compare the shown items and the toggle's text before and after clicks, and check that
 * a long entry is elided in its middle while the view still reports the full text.
 */
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/items/ListingView.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// For example listingOf(3) holds command-1, command-2 and command-3 under the title "Commands".
AppDetails::Listing listingOf(int count)
{
    AppDetails::Listing listing{QStringLiteral("Commands"), {}, true};
    for (int i = 1; i <= count; ++i)
        listing.items.append(QStringLiteral("command-%1").arg(i));
    return listing;
}

TEST(ListingView, ShowsTheFirstSixUntilAskedForAll)
{
    const struct {
        int count;
        int collapsed;
        const char* toggle; // none: no button
    } rows[] = {
        {0, 0, nullptr},
        {6, 6, nullptr},
        {7, 6, "Show All 7"},
        {30, 6, "Show All 30"},
    };
    for (const auto& row : rows) {
        ListingView view(listingOf(row.count));
        auto* count = view.findChild<QLabel*>(QStringLiteral("listingCount"));
        ASSERT_TRUE(count);
        EXPECT_EQ(count->text(), QString::number(row.count));
        // mid(0, collapsed) is the first six entries, or every entry when there are fewer.
        EXPECT_EQ(view.shownItems(), listingOf(row.count).items.mid(0, row.collapsed)) << row.count;
        if (!row.toggle) {
            EXPECT_EQ(view.toggleButton(), nullptr) << row.count;
            continue;
        }
        ASSERT_TRUE(view.toggleButton()) << row.count;
        EXPECT_EQ(view.toggleButton()->text(), QString::fromUtf8(row.toggle));
        view.toggleButton()->click();
        EXPECT_EQ(view.shownItems(), listingOf(row.count).items) << row.count;
        EXPECT_EQ(view.toggleButton()->text(), QStringLiteral("Show Less"));
        view.toggleButton()->click();
        // Collapsing again returns to six entries.
        EXPECT_EQ(view.shownItems().size(), 6);
    }
}

TEST(ListingView, LongItemsLoseTheirMiddle)
{
    // Forty repeated segments make the path far wider than the 360-point view.
    const QString path = QStringLiteral("/Applications/Start.app/Contents/") + QStringLiteral("Deep/").repeated(40)
        + QStringLiteral("TheEnd.plist");
    ListingView view(AppDetails::Listing{QStringLiteral("Files"), {path, QStringLiteral("<b>short</b>")}, false});
    view.resize(360, 200);
    view.show();
    // Settling lets the layout give the labels their widths before the elided text is read.
    settle();
    const QList<QLabel*> labels = view.itemLabels();
    ASSERT_EQ(labels.size(), 2);
    const QString shown = labels[0]->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/Applications/"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("TheEnd.plist"))) << shown.toStdString();
    // U+2026 is the horizontal ellipsis standing for the dropped middle; the start and the end of
    // the path survive.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(labels[0]->fontMetrics().horizontalAdvance(shown), labels[0]->width());
    EXPECT_EQ(labels[1]->text(), QStringLiteral("<b>short</b>"));
    // The second entry is plain text, so its markup is shown rather than rendered.
    EXPECT_EQ(labels[1]->textFormat(), Qt::PlainText);
    // Elision changes only the label; shownItems still returns the full path.
    EXPECT_EQ(view.shownItems().first(), path);
    saveScreenshot(view, QStringLiteral("listing-elided"));
}

} // namespace
