#pragma once

#include <QList>
#include <QWidget>

namespace tolva {

class AppTile;

// The tiles of an assistant page in as many columns as fit: each column 150
// to 180 points wide, 16 points apart both ways, the grid at most 820
// points wide and centred. Laid out again whenever its width changes; its
// height follows its width.
class AppTileGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 16;
    static constexpr int maximumGridWidth = 820;

    explicit AppTileGrid(QWidget* parent = nullptr);

    // The grid takes the tiles as its children, in this order.
    void setTiles(QList<AppTile*> tiles);
    const QList<AppTile*>& tiles() const { return m_tiles; }

    // How many columns a grid of `width` points shows, and how wide each is.
    static int columnCount(int width);
    static int columnWidth(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QList<AppTile*> m_tiles;
};

} // namespace tolva
