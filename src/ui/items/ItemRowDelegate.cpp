/*
 * Connects ItemRow to a Qt item view. Rows come from the model's rowAt(), each paints itself, and
 * its areaAt() says which control a point is on. A control acts only when the left button is
 * released on the same control of the same row where it was pressed; m_pressed and m_pressedIndex
 * carry that press between events. The rule menu is the exception and opens on the press.
 */
#include "ui/items/ItemRowDelegate.h"

#include "ui/common/PlainText.h"
#include "ui/items/ItemListModel.h"
#include "ui/items/SetupRuleMenu.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace tolva {

ItemRowDelegate::ItemRowDelegate(const ItemListModel& rows, Actions actions, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_rows(rows)
    , m_actions(std::move(actions))
{
}

void ItemRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem rowOption = option;
    // Fills in the selection and activity state that the style and ItemRow::paint() read.
    initStyleOption(&rowOption, index);
    // The row paints its own text; the style draws only the background.
    rowOption.text.clear();
    rowOption.features &= ~QStyleOptionViewItem::HasDisplay;
    // A separator under every row but the last.
    const bool separator = index.row() + 1 < m_rows.rowCount();
    m_rows.rowAt(index.row()).paint(*painter, rowOption, separator);
}

QSize ItemRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // A fixed height, and a width of at least 1 so the hint is never empty.
    return {std::max(option.rect.width(), 1), ItemRow::height};
}

ItemRow::Area ItemRowDelegate::areaAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                      const QPoint& point) const
{
    // For example, a point below the last row.
    if (!index.isValid())
        return ItemRow::Area::none;
    return m_rows.rowAt(index.row()).areaAt(option.rect, point);
}

bool ItemRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    // Other events, and other buttons below, get the view's default handling.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const ItemRow::Area area = areaAt(option, index, mouse->position().toPoint());
    // The rule menu only counts as a control while the model is in setup mode; otherwise a click
    // on it acts like a click on the row.
    const bool control = area == ItemRow::Area::checkbox || area == ItemRow::Area::quickLook
        || (area == ItemRow::Area::accessory && m_rows.setup());
    if (type != QEvent::MouseButtonRelease) {
        // A press on a control is the control's: it neither highlights the
        // row nor starts a double-click's action.
        m_pressed = control ? area : ItemRow::Area::none;
        m_pressedIndex = index;
        if (!control)
            return false;
        if (area == ItemRow::Area::accessory && m_actions.openRuleMenu) {
            // Menus open on the press, as menu buttons do.
            const ItemRow row = m_rows.rowAt(index.row());
            // areaAt() only returns accessory when geometry() placed the button, so the optional
            // rectangle is set. The press is then cleared so its release does nothing more.
            m_actions.openRuleMenu(m_rows.entryAt(index.row()), *row.geometry(option.rect).accessory);
            m_pressed = ItemRow::Area::none;
        }
        return true;
    }
    // The release acts, when it lands on the control it pressed.
    const ItemRow::Area pressed = m_pressed;
    // Cleared before any check, so a press never carries over to a later release.
    m_pressed = ItemRow::Area::none;
    if (pressed == ItemRow::Area::none)
        return false;
    // A persistent index, so a row that moves between press and release is still recognised.
    if (area == pressed && index == m_pressedIndex) {
        const CatalogEntry entry = m_rows.entryAt(index.row());
        if (area == ItemRow::Area::checkbox && m_actions.toggle)
            m_actions.toggle(entry);
        else if (area == ItemRow::Area::quickLook && m_actions.preview)
            m_actions.preview(entry);
    }
    // A release after a press on a control is always consumed, even when it lands elsewhere, so
    // the view does not treat it as a click on the row.
    return true;
}

bool ItemRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const ItemRow row = m_rows.rowAt(index.row());
    const ItemRow::Area area = row.areaAt(option.rect, event->pos());
    std::optional<QString> text;
    // In setup mode the rule menu explains its current rule; every other part uses the row's own
    // text.
    if (area == ItemRow::Area::accessory && m_rows.setup())
        text = setupRuleMenu::toolTip(m_rows.appModel(), row.entry.item);
    else
        text = row.toolTip(area);
    if (!text) {
        // Hides a tooltip left from another part and returns true so the base class shows nothing.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Passing the row's rectangle makes Qt hide the tooltip once the pointer leaves the row.
    QToolTip::showText(event->globalPos(), plainText::forToolTip(*text), view->viewport(), option.rect);
    return true;
}

} // namespace tolva
