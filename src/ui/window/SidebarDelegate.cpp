/*
 * Paints each sidebar row from the SidebarRow the model hands over through RowRole. Headers are
 * drawn as bottom-aligned secondary text and return early. Other rows get the style's selection
 * and hover background when selectable, then the symbol at the leading edge, an optional rounded
 * count badge at the trailing edge and the elided title between them. Row heights are fixed per
 * kind.
 */
#include "ui/window/SidebarDelegate.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QApplication>
#include <QPainter>

namespace tolva {
namespace {

// Padding in points: before the symbol, after the badge or title, and between the parts of a row.
constexpr int leading = style::points(4);
constexpr int trailing = style::points(8);
constexpr int gap = style::points(6);

QFont badgeFont()
{
    return style::font(style::TextStyle::subheadline, QFont::Medium);
}

} // namespace

const SidebarRow& SidebarDelegate::rowOf(const QModelIndex& index)
{
    // RowRole carries a pointer into the model's current row list, which stays valid only until
    // the model replaces its rows.
    return *static_cast<const SidebarRow*>(index.data(SidebarModel::RowRole).value<const void*>());
}

std::optional<QRect> SidebarDelegate::badgeRect(const SidebarRow& row, const QRect& rect)
{
    // A count of zero or less shows no badge.
    if (row.badge <= 0)
        return std::nullopt;
    const QFontMetrics metrics(badgeFont());
    // The height is the font's line plus 2 points; the width is never less than that, so a
    // one-digit count draws as a circle.
    const int height = metrics.height() + style::points(2);
    // Text wider than the height minus 12 points widens the badge: a count whose text is 30 wide
    // gets 30 plus 12 points.
    const int width = std::max(height, metrics.horizontalAdvance(QString::number(row.badge)) + style::points(12));
    // The +1 offsets QRect::right(), which is one less than left plus width; vertically, the badge
    // is centred on the row.
    return QRect(rect.right() - trailing - width + 1, rect.center().y() - height / 2, width, height);
}

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const SidebarRow& row = rowOf(index);
    // Headers can't be chosen, so the view hands them the disabled colours;
    // they are read as any other text.
    QPalette palette = option.palette;
    // The view gives unselectable rows the disabled colour group; headers switch to the active or
    // inactive group by window activity.
    if (row.kind == SidebarRow::Kind::header)
        palette.setCurrentColorGroup(option.state.testFlag(QStyle::State_Active) ? QPalette::Active
                                                                                 : QPalette::Inactive);
    painter->save();

    if (row.kind == SidebarRow::Kind::header) {
        painter->setFont(style::font(style::TextStyle::subheadline, QFont::DemiBold));
        painter->setPen(style::color(style::SystemColor::secondary, palette));
        const QRect text = option.rect.adjusted(leading, 0, -trailing, -style::points(4));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(row.title, Qt::ElideRight, text.width()));
        painter->restore();
        return;
    }

    // A row that can't be selected is never drawn as selected, whatever state the view passes.
    const bool selected = row.isSelectable() && option.state.testFlag(QStyle::State_Selected);
    if (row.isSelectable()) {
        // The style's own selection and hover background.
        QStyleOptionViewItem background = option;
        // initStyleOption takes the hover and selection state from the index; the text is dropped
        // so the style draws only the background.
        initStyleOption(&background, index);
        background.text.clear();
        background.features &= ~QStyleOptionViewItem::HasDisplay;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    }

    const bool isCommand = row.kind == SidebarRow::Kind::command;
    const QColor highlighted = palette.color(QPalette::HighlightedText);
    // Selected rows use the highlighted text colour; commands use secondary, other rows use the
    // accent for the symbol and primary for the title.
    const QColor symbolColour = selected ? highlighted
        : isCommand                      ? style::color(style::SystemColor::secondary, palette)
                                         : style::color(style::SystemColor::accent, palette);
    const QColor textColour = selected ? highlighted
        : isCommand                    ? style::color(style::SystemColor::secondary, palette)
                                       : style::color(style::SystemColor::primary, palette);

    const QRect rect = option.rect;
    const QRect symbol(rect.left() + leading, rect.center().y() - symbolSize / 2, symbolSize, symbolSize);
    symbols::paint(*painter, symbol, row.symbol, symbolColour);

    int textRight = rect.right() - trailing;
    if (const std::optional<QRect> badge = badgeRect(row, rect)) {
        QColor fill = selected ? highlighted : style::color(style::SystemColor::secondary, palette);
        // The fill is the badge colour at 18% of that colour's own alpha.
        fill.setAlphaF(0.18f * fill.alphaF());
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(*badge), badge->height() / 2.0, badge->height() / 2.0);
        painter->setFont(badgeFont());
        painter->setPen(selected ? highlighted : style::color(style::SystemColor::secondary, palette));
        painter->drawText(*badge, Qt::AlignCenter, QString::number(row.badge));
        // The title then ends a gap before the badge instead of at the trailing padding.
        textRight = badge->left() - gap;
    }

    painter->setFont(style::font(style::TextStyle::body));
    painter->setPen(textColour);
    // Clamped at zero so a very narrow row never yields a negative width.
    const QRect text(symbol.right() + 1 + gap, rect.top(), std::max(0, textRight - symbol.right() - gap), rect.height());
    // Titles of setups, taps and kits come from data: drawn as plain text.
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(plainText::forLine(row.title), Qt::ElideRight, text.width()));
    painter->restore();
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Heights are in points, scaled by style::points: 30 for headers, 26 for every other row.
    const int height = rowOf(index).kind == SidebarRow::Kind::header ? headerHeight : rowHeight;
    // At least 1 wide, so a row with no width yet still gets a valid size.
    return {std::max(option.rect.width(), 1), style::points(height)};
}

} // namespace tolva
