/*
 * Tests the app tile (one catalogue entry with a badge, title, tooltip and click callback) and the
 * grid that lays tiles out in columns. The first tests build tiles for each state and read back
 * the badge, accessibility texts, tooltip and enabled state, then change the state on a live tile.
 * Others check that long titles are cut to two lines and that control characters are drawn as
 * replacement marks. The grid test checks the column arithmetic for given widths, and where tiles
 * are placed and centred.
 */
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/PlainText.h"
#include "ui/run/AppTile.h"
#include "ui/run/AppTileGrid.h"

#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A text as drawn, without the isolate around it.
QString unisolated(QString text)
{
    // U+2068 and U+2069 open and close a bidirectional isolate. Removing both lets the tests
    // compare a line with the plain title text.
    text.remove(QChar(0x2068));
    text.remove(QChar(0x2069));
    return text;
}

// What a tile shows and allows for each state and kind of item.
TEST(AppTile, ShowsItsStateInBadgeAccessibilityAndClicks)
{
    WindowTestHome home;
    struct Case {
        QString name;
        CatalogEntry entry;
        bool picked;
        bool installed;
        // A single space, not an empty string, is what the tile reports when there is no badge.
        QString badge;
        QString description;
        QString toolTip;
    };
    const Item tool = cask(QStringLiteral("tile-tool"));
    const Item store = app(4242, QStringLiteral("Tile Store App"));
    const QList<Case> cases{
        {QStringLiteral("plain"), WindowTestHome::entry(tool, QStringLiteral("Tile Tool"), QStringLiteral("Does <b>it</b>")),
         false, false, QStringLiteral(" "), QStringLiteral("Not picked"), QStringLiteral("Does <b>it</b>")},
        {QStringLiteral("picked"), WindowTestHome::entry(tool, QStringLiteral("Tile Tool")), true, false,
         QStringLiteral(" "), QStringLiteral("Picked"), QStringLiteral("Tile Tool")},
        {QStringLiteral("App Store"), WindowTestHome::entry(store, QStringLiteral("Tile Store App")), false, false,
         QStringLiteral("App Store"), QStringLiteral("Not picked"), QStringLiteral("Tile Store App")},
        {QStringLiteral("installed"), WindowTestHome::entry(store, QStringLiteral("Tile Store App")), true, true,
         QStringLiteral("Installed"), QStringLiteral("Installed"), QStringLiteral("Tile Store App")},
    };
    QWidget strip;
    auto* layout = new QHBoxLayout(&strip);
    QList<AppTile*> tiles;
    QList<int> clicks;
    for (const Case& c : cases) {
        const qsizetype index = clicks.size();
        clicks.append(0);
        // Each tile's callback adds to its own counter through the captured index, so a click is
        // traced to exactly one tile.
        tiles.append(new AppTile(c.entry, c.picked, c.installed, [&clicks, index] { ++clicks[index]; }));
        layout->addWidget(tiles.last());
    }
    // Four tiles of 180 wide fit side by side for the screenshot.
    strip.resize(4 * 180, AppTile::tileHeight() + 24);
    strip.show();
    saveScreenshot(strip, QStringLiteral("app-tiles"));

    for (qsizetype index = 0; index < cases.size(); ++index) {
        const Case& c = cases.at(index);
        AppTile& tile = *tiles.at(index);
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(tile.badge(), c.badge);
        EXPECT_EQ(tile.accessibleName(), c.entry.title);
        EXPECT_EQ(tile.accessibleDescription(), c.description);
        EXPECT_EQ(tile.toolTip(), plainText::forToolTip(c.toolTip));
        EXPECT_EQ(tile.isEnabled(), !c.installed);
        // An installed tile is disabled, so the click reaches no callback and its counter stays at
        // 0.
        QTest::mouseClick(&tile, Qt::LeftButton);
        EXPECT_EQ(clicks.at(index), c.installed ? 0 : 1) << "an installed tile can't be clicked";
    }

    // The markup in the description is escaped in the tooltip, so it shows as text rather than
    // bold.
    EXPECT_TRUE(tiles.first()->toolTip().contains(QStringLiteral("&lt;b&gt;it&lt;/b&gt;")));

    // The look follows the state at once.
    AppTile& plain = *tiles.first();
    // Setting the state on a live tile must update the badge, description and enabled state
    // straight away. Installed outranks picked in the description.
    plain.setPicked(true);
    EXPECT_EQ(plain.accessibleDescription(), QStringLiteral("Picked"));
    plain.setInstalled(true);
    EXPECT_FALSE(plain.isEnabled());
    EXPECT_EQ(plain.badge(), QStringLiteral("Installed"));
    EXPECT_EQ(plain.accessibleDescription(), QStringLiteral("Installed"));
}

// A title longer than two lines is cut at the end of the second; every tile
// has the same height whatever its title.
TEST(AppTile, LongTitlesTakeTwoLinesAtMost)
{
    WindowTestHome home;
    const Item item = cask(QStringLiteral("tile-long"));
    AppTile tile(WindowTestHome::entry(item, QStringLiteral("A Very Long Application Name That Never Seems To End At All")),
                 false, false, {});
    // At a width of 150 the long title needs more than two lines, so the second line is cut and
    // ends with an ellipsis.
    tile.resize(150, AppTile::tileHeight());
    const QStringList lines = tile.titleLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(unisolated(lines[1]).endsWith(QChar(0x2026))) << lines[1].toStdString();
    EXPECT_TRUE(unisolated(lines[0]).startsWith(QStringLiteral("A Very")));

    AppTile shortTile(WindowTestHome::entry(item, QStringLiteral("Tiny")), false, false, {});
    shortTile.resize(150, AppTile::tileHeight());
    EXPECT_EQ(shortTile.titleLines(), QStringList{plainText::forLine(QStringLiteral("Tiny"))});
    // The one-line title still reserves the same height, so tiles in a row line up.
    EXPECT_EQ(shortTile.sizeHint().height(), tile.sizeHint().height());
}

// A title is drawn with every character it holds: a control (U+009C would
// cut the rest away, U+202E turn "gnp.exe" into "exe.png", U+2028 break the
// line) shows as a replacement mark, on either line.
TEST(AppTile, TitlesShowEveryCharacter)
{
    WindowTestHome home;
    const struct {
        const char* name;
        QString title;
        QString shown;
    } cases[] = {
        {"one line", QStringLiteral("Safe\u009cEVIL"), QStringLiteral("Safe\ufffdEVIL")},
        {"second line", QStringLiteral("Safe Application Title Safe\u009cEVIL"), QStringLiteral("Safe\ufffdEVIL")},
        {"an override", QStringLiteral("Viewer \u202Egnp.exe"), QStringLiteral("Viewer \ufffdgnp.exe")},
        {"an override on the second line", QStringLiteral("Safe Application Title \u202Egnp.exe"),
         QStringLiteral("\ufffdgnp.exe")},
        {"a line separator", QStringLiteral("Up\u2028Down"), QStringLiteral("Up\ufffdDown")},
        {"a closing isolate and a mark", QStringLiteral("Tool\u2069\u200F"), QStringLiteral("Tool\ufffd\ufffd")},
    };
    for (const auto& c : cases) {
        // Each case checks the joined lines for the replacement mark and for the absence of every
        // raw control character. At most one U+2069 may remain, the one closing the title's own
        // isolate.
        SCOPED_TRACE(c.name);
        AppTile tile(WindowTestHome::entry(cask(QStringLiteral("tile-control")), c.title), false, false, {});
        tile.resize(150, AppTile::tileHeight());
        const QString lines = tile.titleLines().join(u'|');
        EXPECT_TRUE(lines.contains(c.shown)) << lines.toStdString();
        EXPECT_FALSE(lines.contains(QChar(0x9c)) || lines.contains(QChar(0x202E)) || lines.contains(QChar(0x2028))
                     || lines.contains(QChar(0x200F)));
        EXPECT_LE(lines.count(QChar(0x2069)), 1) << "no isolate closed but the title's own";
        // Only the drawn lines are changed; the accessible name keeps the raw title.
        EXPECT_EQ(tile.accessibleName(), c.title) << "the title itself is kept";
    }
}

// Columns of 150 to 180 points with gaps of 16 fill the width up to 820,
// and the grid is centred.
TEST(AppTileGrid, FitsColumnsToTheWidth)
{
    struct Case {
        int width;
        int columns;
        int columnWidth;
    };
    // Worked cases: at 700, four columns of 150 plus three gaps of 16 fit (648) but five do not
    // (814), giving (700 − 48) / 4 = 163 each. At 820, (820 − 64) / 5 = 151. At 400 the width is
    // capped at 180. At 1400 the result is the same as at 820.
    for (const Case& c : QList<Case>{{300, 1, 180}, {400, 2, 180}, {700, 4, 163}, {820, 5, 151}, {1400, 5, 151}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(AppTileGrid::columnCount(c.width), c.columns);
        EXPECT_EQ(AppTileGrid::columnWidth(c.width), c.columnWidth);
    }

    WindowTestHome home;
    AppTileGrid grid;
    QList<AppTile*> tiles;
    for (int index = 0; index < 7; ++index)
        tiles.append(new AppTile(WindowTestHome::entry(cask(QStringLiteral("grid-%1").arg(index)),
                                                       QStringLiteral("Grid %1").arg(index)),
                                 false, false, {}));
    grid.setTiles(tiles);
    // Seven tiles in two columns make four rows, and the height is taken from heightForWidth for
    // the same width.
    grid.resize(400, grid.heightForWidth(400));
    grid.show();
    // Two columns of 180 and a gap of 16, centred in 400: 12 on each side.
    EXPECT_EQ(tiles[0]->geometry(), QRect(12, 0, 180, AppTile::tileHeight()));
    EXPECT_EQ(tiles[1]->geometry().left(), 12 + 180 + 16);
    // The third tile starts the second row, one tile height plus a gap down.
    EXPECT_EQ(tiles[2]->geometry().top(), AppTile::tileHeight() + 16);
    EXPECT_EQ(grid.heightForWidth(400), 4 * AppTile::tileHeight() + 3 * 16);

    // Laid out again when the width changes.
    grid.resize(1000, grid.heightForWidth(1000));
    // Five columns of 151 and four gaps make 819, centred in 1000.
    EXPECT_EQ(tiles[0]->geometry().left(), 90);
    // With five columns the sixth tile, index 5, starts the second of two rows.
    EXPECT_EQ(tiles[5]->geometry().top(), AppTile::tileHeight() + 16);
    EXPECT_EQ(grid.heightForWidth(1000), 2 * AppTile::tileHeight() + 16);
}

} // namespace
