#pragma once

#include "ui/window/SidebarModel.h"

#include <QStyledItemDelegate>

namespace tolva {

// Paints the sidebar's rows: a symbol and a title, a count at the trailing
// end of a place, section headers in small secondary type, and commands as
// borderless buttons in the secondary colour.
class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int rowHeight = 26;
    static constexpr int headerHeight = 30;
    static constexpr int symbolSize = 16;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a row's badge goes, and its text; none for no badge.
    static std::optional<QRect> badgeRect(const SidebarRow& row, const QRect& rect);

    static const SidebarRow& rowOf(const QModelIndex& index);
};

} // namespace tolva
