#pragma once

#include "catalog/CatalogEntry.h"
#include "catalog/IconStore.h"
#include "ui/common/ViewTask.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QPainter;

namespace tolva {

// The icon of an app or tool: the icon store's image for the entry, else a
// placeholder symbol for its kind. Loads itself when its item changes, at
// twice its point size in pixels, showing a cached icon at once. The item
// list's rows load and paint the same way without a widget each.
class ItemIcon : public QWidget {
    Q_OBJECT
public:
    explicit ItemIcon(CatalogEntry entry, int size = 32, QWidget* parent = nullptr);

    const CatalogEntry& entry() const { return m_entry; }
    // A new item starts a new load; the same item keeps its icon.
    void setEntry(CatalogEntry entry);
    int pointSize() const { return m_size; }
    const std::optional<IconStore::Icon>& icon() const { return m_icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The pixel size icons of `pointSize` are loaded at.
    static int pixelSize(int pointSize) { return pointSize * 2; }
    // The placeholder's symbol: "terminal", "macwindow" or "bag".
    static QString placeholderSymbol(const Item& item);
    // Icons from the web get rounded corners; an installed app's own icon
    // keeps its shape.
    static bool isClipped(IconStore::Source source);
    // Paints the icon, or the placeholder, into a square of `size` points.
    static void paint(QPainter& painter, const QRect& square, const Item& item,
                      const std::optional<IconStore::Icon>& icon, const QPalette& palette);

    // The store the views load from: the shared store, unless a test puts
    // another in its place (null puts the shared store back).
    static IconStore& store();
    static void useStore(IconStore* store);

    // The icon of `entry` at `pointSize`: what the cache holds, else a load.
    static QCoro::Task<std::optional<IconStore::Icon>> load(CatalogEntry entry, int pointSize);

signals:
    void iconChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startLoad();

    CatalogEntry m_entry;
    int m_size;
    std::optional<IconStore::Icon> m_icon;
    ViewTask m_task{this};
};

} // namespace tolva
