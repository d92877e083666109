/*
 * Lays the tiles out in a centred grid whose column count and column width both follow from the
 * widget's width. setTiles adopts and shows the tiles, then place() sets each tile's geometry from
 * its index. resizeEvent runs place() again at every new width. heightForWidth uses the same
 * columnCount, so the height the layout grants matches the rows that place() fills.
 */
#include "ui/run/AppTileGrid.h"

#include "ui/common/Style.h"
#include "ui/run/AppTile.h"

#include <algorithm>

namespace tolva {
namespace {

constexpr int spacing = style::points(AppTileGrid::gap);

int usableWidth(int width)
{
    return std::min(width, style::points(AppTileGrid::maximumGridWidth));
}

} // namespace

AppTileGrid::AppTileGrid(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appTileGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AppTileGrid::setTiles(QList<AppTile*> tiles)
{
    m_tiles = std::move(tiles);
    for (AppTile* tile : std::as_const(m_tiles)) {
        if (tile->parentWidget() != this)
            tile->setParent(this);
        tile->show();
    }
    place();
    updateGeometry();
}

int AppTileGrid::columnCount(int width)
{
    const int usable = usableWidth(width);
    // Adding one spacing to the width allows for n columns needing only n - 1 gaps. If points map
    // one to one, a width of 820 gives (820 + 16) / (150 + 16) = 5 columns. A width of 100 gives
    // 0, which is raised to 1.
    return std::max(1, (usable + spacing) / (style::points(AppTile::minimumWidth) + spacing));
}

int AppTileGrid::columnWidth(int width)
{
    const int columns = columnCount(width);
    // The width left after the gaps is shared, then kept between the tile's bounds. At 820 with 5
    // columns, (820 - 64) / 5 = 151. A single column in a grid narrower than the minimum stays at
    // the minimum width.
    const int share = (usableWidth(width) - (columns - 1) * spacing) / columns;
    return std::clamp(share, style::points(AppTile::minimumWidth), style::points(AppTile::maximumWidth));
}

int AppTileGrid::heightForWidth(int width) const
{
    if (m_tiles.isEmpty())
        return 0;
    const int columns = columnCount(width);
    // Ceiling division: 7 tiles in 5 columns take 2 rows. Gaps fall only between rows.
    const int rows = (static_cast<int>(m_tiles.size()) + columns - 1) / columns;
    return rows * AppTile::tileHeight() + (rows - 1) * spacing;
}

QSize AppTileGrid::sizeHint() const
{
    const int width = style::points(maximumGridWidth);
    return {width, heightForWidth(width)};
}

QSize AppTileGrid::minimumSizeHint() const
{
    // The least height, that of the widest grid: the real one follows the
    // width, and a taller minimum would make a scrolling page scroll for
    // nothing.
    return {style::points(AppTile::minimumWidth), heightForWidth(style::points(maximumGridWidth))};
}

void AppTileGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void AppTileGrid::place()
{
    const int columns = columnCount(width());
    const int cell = columnWidth(width());
    const int used = columns * cell + (columns - 1) * spacing;
    // Centres whatever width the columns leave unused. The offset never goes below 0, so a
    // minimum-width column in a narrower grid starts at the left edge.
    const int left = std::max(0, (width() - used) / 2);
    const int height = AppTile::tileHeight();
    for (int index = 0; index < m_tiles.size(); ++index) {
        const int row = index / columns;
        const int column = index % columns;
        // Row-major order: index 6 in 5 columns lands in row 1, column 1.
        m_tiles[index]->setGeometry(left + column * (cell + spacing), row * (height + spacing), cell, height);
    }
}

} // namespace tolva
