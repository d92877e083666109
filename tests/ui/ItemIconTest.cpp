/*
 * Checks ItemIcon's static helpers, its paint routine and the widget's loading. The helpers give a
 * placeholder symbol per item kind and a pixel size twice the point size. The paint test draws a
 * solid image of each icon source to see which ones are clipped at the corners. The widget test
 * loads an image from the test home's server through the icon store, checks that a second widget
 * for the same entry gets it from the cache without a new request, and that switching to an entry
 * with no icon leaves no icon.
 */
#include "TestItems.h"
#include "WindowTestHome.h"
#include "Screenshots.h"

#include "ui/items/ItemIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

TEST(ItemIcon, PlaceholdersFollowTheKind)
{
    EXPECT_EQ(ItemIcon::placeholderSymbol(formula(QStringLiteral("wget"))), QStringLiteral("terminal"));
    EXPECT_EQ(ItemIcon::placeholderSymbol(cask(QStringLiteral("firefox"))), QStringLiteral("macwindow"));
    EXPECT_EQ(ItemIcon::placeholderSymbol(app(1, QStringLiteral("Pages"))), QStringLiteral("bag"));
    // Icons load at twice their point size: 32 gives 64 and 20 gives 40.
    EXPECT_EQ(ItemIcon::pixelSize(32), 64);
    EXPECT_EQ(ItemIcon::pixelSize(20), 40);
}

// Icons from the web get rounded corners; an app's own icon keeps its
// shape.
TEST(ItemIcon, OnlyIconsFromTheWebAreClipped)
{
    // A 64-pixel red image is painted into a transparent 32-pixel canvas; the corner pixel stays
    // transparent only where the icon is clipped, while the centre is red for every source.
    const struct {
        IconStore::Source source;
        bool cornerPainted;
    } rows[] = {
        {IconStore::Source::installedApp, true},
        {IconStore::Source::published, false},
        {IconStore::Source::website, false},
    };
    for (const auto& row : rows) {
        QImage red(64, 64, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QImage canvas(32, 32, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        ItemIcon::paint(painter, QRect(0, 0, 32, 32), cask(QStringLiteral("x")), IconStore::Icon{red, row.source},
                        QPalette());
        painter.end();
        // An alpha above 200 tolerates antialiasing at the corner edge.
        EXPECT_EQ(canvas.pixelColor(0, 0).alpha() > 200, row.cornerPainted) << static_cast<int>(row.source);
        EXPECT_EQ(canvas.pixelColor(16, 16), QColor(Qt::red));
    }
}

// The widget loads at twice its size, shows the icon when it arrives, and
// a second widget for the same item starts with it at once.
TEST(ItemIcon, LoadsFromTheStoreAndSeedsFromItsCache)
{
    WindowTestHome home;
    CatalogEntry entry = WindowTestHome::entry(cask(QStringLiteral("item-icon-load-test")), QStringLiteral("Viewer"));
    // serveImage puts a 128-pixel green image on the test server and returns its URL.
    entry.iconURL = home.serveImage(QStringLiteral("/icons/viewer.png"), QColor(0, 160, 0), 128);

    ItemIcon first(entry, 32);
    QSignalSpy changed(&first, &ItemIcon::iconChanged);
    // The load is asynchronous, so a fresh widget starts without an icon.
    EXPECT_FALSE(first.icon());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.icon().has_value(); }));
    EXPECT_EQ(first.icon()->source, IconStore::Source::published);
    // The 128-pixel image arrives scaled to 64, twice the widget's 32-point size.
    EXPECT_EQ(std::max(first.icon()->image.width(), first.icon()->image.height()), 64);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(first.grab().toImage().pixelColor(16, 16), QColor(0, 160, 0));

    // The request count is read before the second widget so any new fetch would show as a
    // difference.
    const int requests = home.server.requestCount(QStringLiteral("/icons/viewer.png"));
    ItemIcon second(entry, 32);
    EXPECT_TRUE(second.icon().has_value());
    EXPECT_EQ(home.server.requestCount(QStringLiteral("/icons/viewer.png")), requests);

    // Another item restarts the load; a miss leaves the placeholder.
    const CatalogEntry missing
        = WindowTestHome::entry(app(987650001, QStringLiteral("Nowhere")), QStringLiteral("Nowhere"));
    // The new entry has no icon URL; the short wait checks that no icon turns up late, leaving the
    // placeholder.
    second.setEntry(missing);
    EXPECT_FALSE(second.icon());
    QTest::qWait(50);
    EXPECT_FALSE(second.icon());

    QWidget strip;
    auto* layout = new QHBoxLayout(&strip);
    // The strip shows the loaded icon at three sizes next to a formula's placeholder and the
    // icon-less app for the screenshot.
    for (int size : {20, 32, 96})
        layout->addWidget(new ItemIcon(entry, size, &strip));
    layout->addWidget(new ItemIcon(WindowTestHome::entry(formula(QStringLiteral("wget")), QStringLiteral("wget")), 32, &strip));
    layout->addWidget(new ItemIcon(missing, 32, &strip));
    strip.show();
    settle();
    saveScreenshot(strip, QStringLiteral("item-icons"));
}

} // namespace
