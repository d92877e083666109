#pragma once

#include "ui/items/ItemRow.h"

#include <QStyledItemDelegate>

#include <functional>

namespace tolva {

class ItemListModel;

// Paints the rows of an item list and answers clicks on a row's own
// controls (the checkbox, Quick Look, the rule menu) and its tooltips. A
// click it takes never reaches the list's highlight.
class ItemRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const CatalogEntry& entry)> toggle;
        std::function<void(const CatalogEntry& entry)> preview;
        // The rule menu's button of the row, in the view's coordinates.
        std::function<void(const CatalogEntry& entry, const QRect& button)> openRuleMenu;
    };

    ItemRowDelegate(const ItemListModel& rows, Actions actions, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The part of the row under a point, in the view's coordinates.
    ItemRow::Area areaAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& point) const;

private:
    const ItemListModel& m_rows;
    Actions m_actions;
    ItemRow::Area m_pressed = ItemRow::Area::none;
    QPersistentModelIndex m_pressedIndex;
};

} // namespace tolva
