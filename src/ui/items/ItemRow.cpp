/*
 * Lays out, hit-tests and paints one row of the item list, working from plain row values.
 * geometry() places parts from both ends toward the middle: the checkbox and icon from the left,
 * then Quick Look, kind, rule menu and status pill from the right. The title column gets whatever
 * width is left. areaAt() and paint() both call geometry() on the same rectangle, so a click lands
 * on the part drawn there. titlePills() and statusPill() choose the marks, and paint() indexes the
 * title pills in the same order that geometry() placed them.
 */
#include "ui/items/ItemRow.h"

#include "ui/common/DisplayVersion.h"
#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/items/ItemIcon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>

namespace tolva {
namespace {

using style::points;

constexpr int horizontalInset = points(10);
constexpr int spacing = points(12);
// The band every part is centred in; the band itself is centred vertically in the row's rectangle.
constexpr int contentHeight = points(36);
constexpr int checkboxSize = points(18);
constexpr int checkboxSymbol = points(15);
constexpr int lineSpacing = points(2);
constexpr int titleSpacing = points(8);
constexpr int minimumGap = points(16);
// Both the cap on the rule menu button's width and the slot geometry() always reserves for it, so
// rows with different menu labels keep their status pills and titles aligned.
constexpr int accessoryWidth = points(160);
constexpr int kindWidth = points(112);
constexpr int quickLookSize = points(20);
constexpr int quickLookSymbol = points(15);
// Room for the pop-up chevrons at the button's trailing end; accessorySize() and paint() both
// reserve it plus 4 points.
constexpr int menuChevron = points(10);

// Gives the free helpers below tr() under the "ItemRow" context, since ItemRow is a plain struct
// without Q_OBJECT.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(ItemRow)
};

QFont titleFont()
{
    return style::font(style::TextStyle::body, QFont::Medium);
}

QFont summaryFont()
{
    return style::font(style::TextStyle::callout);
}

QFont kindFont()
{
    return style::font(style::TextStyle::caption);
}

// With no widget, which is how geometry() measures, the option falls back to the application's
// palette, font and direction, and the symbol is rendered at a device pixel ratio of 1.0.
QStyleOptionButton accessoryOption(const setupRuleMenu::Face& face, const QWidget* widget)
{
    QStyleOptionButton option;
    if (widget) {
        option.initFrom(widget);
    } else {
        option.palette = QApplication::palette();
        option.fontMetrics = QFontMetrics(QApplication::font());
        option.direction = QApplication::layoutDirection();
    }
    option.text = face.text;
    if (face.symbol) {
        option.icon = QIcon(symbols::pixmap(*face.symbol, points(14), style::color(style::SystemColor::primary),
                                            widget ? widget->devicePixelRatioF() : 1.0));
        option.iconSize = QSize(points(14), points(14));
    }
    option.state |= QStyle::State_Enabled | QStyle::State_Raised;
    return option;
}

// The content is the text's advance, plus the icon and 4 points when there is a symbol, plus the
// chevron and 4 points; the style then adds its bevel. Counting points as pixels, a text 80 wide
// with a symbol gives 80 + 14 + 4 + 10 + 4 = 112 before the bevel.
QSize accessorySize(const setupRuleMenu::Face& face, const QWidget* widget)
{
    const QStyleOptionButton option = accessoryOption(face, widget);
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QFontMetrics metrics(option.fontMetrics);
    int width = metrics.horizontalAdvance(face.text);
    if (face.symbol)
        width += option.iconSize.width() + points(4);
    width += menuChevron + points(4);
    const QSize content(width, std::max(metrics.height(), option.iconSize.height()));
    QSize size = style->sizeFromContents(QStyle::CT_PushButton, &option, content, widget);
    // Clamped so the button never outgrows its slot or the content band; a longer label is drawn
    // within the smaller rectangle.
    size.setWidth(std::min(size.width(), accessoryWidth));
    size.setHeight(std::min(size.height(), contentHeight));
    return size;
}

} // namespace

// A function-local static, so it is built, and its text translated, once on first use.
const Pill& ItemRow::deprecatedPill()
{
    static const Pill pill{Texts::tr("Deprecated"), QStringLiteral("exclamationmark.triangle"),
                           style::SystemColor::orange};
    return pill;
}

// The order matters: geometry() places these in order, and paint() pairs each pill with
// g.titlePills by index. An unknown retired state counts as not retired.
QList<std::pair<ItemRow::Area, Pill>> ItemRow::titlePills() const
{
    QList<std::pair<Area, Pill>> pills;
    if (entry.needsAdmin)
        pills.append({Area::needsAdmin, Pill::needsAdmin()});
    if (entry.retired.value_or(false))
        pills.append({Area::deprecated, deprecatedPill()});
    return pills;
}

// A held update wins over any other pill; an installed item shows its pill only when no update is
// pending.
std::optional<Pill> ItemRow::statusPill() const
{
    if (update) {
        if (update->isHeld)
            return Pill::onHold();
        if (showsUpdateVersions) {
            // For example, installed 1.0 and latest 1.2 give "1.0 → 1.2", each passed through
            // displayVersion().
            const QString versions
                = QStringLiteral("%1 \u2192 %2").arg(displayVersion(update->installed), displayVersion(update->latest));
            return Pill{versions, QStringLiteral("arrow.down"), style::SystemColor::accent};
        }
        return Pill::update();
    }
    if (isInstalled)
        return Pill::installed();
    return std::nullopt;
}

QString ItemRow::kindLabel(const Item& item)
{
    switch (item.kind()) {
    case Item::Kind::formula:
        return Texts::tr("Command-line tool");
    case Item::Kind::cask:
        return Texts::tr("App");
    case Item::Kind::mas:
        return Texts::tr("App Store");
    }
    // Only reached for a kind outside the three cases, which gives an empty label.
    return {};
}

ItemRow::Geometry ItemRow::geometry(const QRect& rect) const
{
    Geometry g;
    // Centres the band in the row. A rectangle 52 high with a band of 36 gives top = rect.top() +
    // 8.
    const int top = rect.top() + (rect.height() - contentHeight) / 2;
    const auto centred = [&](int left, int width, int height) {
        return QRect(left, top + (contentHeight - height) / 2, width, height);
    };

    int left = rect.left() + horizontalInset;
    g.checkbox = centred(left, checkboxSize, checkboxSize);
    left += checkboxSize + spacing;
    g.icon = centred(left, iconSize, iconSize);
    left += iconSize + spacing;

    // An exclusive edge: QRect::right() is left + width - 1, hence the + 1.
    int right = rect.right() + 1 - horizontalInset;
    if (hasPreview) {
        g.quickLook = centred(right - quickLookSize, quickLookSize, quickLookSize);
        right -= quickLookSize + spacing;
    }
    // The kind always takes its slot, whether or not the optional parts are present.
    g.kind = centred(right - kindWidth, kindWidth, contentHeight);
    right -= kindWidth + spacing;
    if (accessory) {
        // Measured with the application's style and font, not the view's; paint() draws the button
        // in this same rectangle.
        const QSize size = accessorySize(*accessory, nullptr);
        // Trailing in its frame.
        g.accessory = centred(right - size.width(), size.width(), size.height());
        // Steps past the full accessoryWidth, not the button's own width, so the columns to its
        // left do not shift with the label.
        right -= accessoryWidth + spacing;
    }
    if (const std::optional<Pill> pill = statusPill()) {
        const QSize size = pill->sizeHint();
        g.statusPill = centred(right - size.width(), size.width(), size.height());
        right -= size.width() + spacing;
    }
    // Keeps the text column at least this far from the trailing parts.
    right -= minimumGap;

    // Clamped at zero so a very narrow row gets an empty column rather than a negative width.
    g.text = QRect(left, top, std::max(0, right - left), contentHeight);
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics summaryMetrics(summaryFont());
    const bool hasSummary = entry.summary.has_value();
    // The title alone, or title, gap and summary; the block is then centred in the band.
    const int textHeight
        = titleMetrics.height() + (hasSummary ? lineSpacing + summaryMetrics.height() : 0);
    const int textTop = top + (contentHeight - textHeight) / 2;

    // The marks keep their width; the title gets what is left.
    const QList<std::pair<Area, Pill>> pills = titlePills();
    int pillsWidth = 0;
    for (const auto& [area, pill] : pills)
        pillsWidth += titleSpacing + pill.sizeHint().width();
    // A point of slack: the painted text may run a little past its advance.
    const int titleWidth
        = std::clamp(titleMetrics.horizontalAdvance(plainText::forLine(entry.title)) + 1, 0, std::max(0, g.text.width() - pillsWidth));
    g.title = QRect(left, textTop, titleWidth, titleMetrics.height());
    // Pills follow the title's exclusive right edge. They can run past g.text only when the column
    // is narrower than the pills themselves.
    int pillLeft = g.title.right() + 1;
    for (const auto& [area, pill] : pills) {
        const QSize size = pill.sizeHint();
        pillLeft += titleSpacing;
        // Each pill is centred on the title's vertical centre, not on the band's.
        g.titlePills.append({area, QRect(QPoint(pillLeft, g.title.center().y() + 1 - size.height() / 2), size)});
        pillLeft += size.width();
    }
    if (hasSummary)
        g.summary = QRect(left, g.title.bottom() + 1 + lineSpacing, g.text.width(), summaryMetrics.height());
    return g;
}

ItemRow::Area ItemRow::areaAt(const QRect& rect, const QPoint& point) const
{
    // Checked in order, and the first hit wins. The checkbox and Quick Look get slack; the
    // accessory and the pills need an exact hit.
    const Geometry g = geometry(rect);
    // Small targets get a few points of slack.
    const QMargins slack(points(4), points(4), points(4), points(4));
    if (g.checkbox.marginsAdded(slack).contains(point))
        return Area::checkbox;
    if (g.quickLook && g.quickLook->marginsAdded(slack).contains(point))
        return Area::quickLook;
    if (g.accessory && g.accessory->contains(point))
        return Area::accessory;
    for (const auto& [area, pillRect] : g.titlePills) {
        // A pill that sticks out of the text column is clipped by paint(), so it is only a target
        // when it is wholly inside.
        if (pillRect.contains(point) && pillRect.right() <= g.text.right())
            return area;
    }
    return Area::none;
}

std::optional<QString> ItemRow::toolTip(Area area) const
{
    switch (area) {
    case Area::needsAdmin:
        return Texts::tr("Installs with the system installer, so macOS asks for Touch ID or your password.");
    case Area::deprecated:
        return Texts::tr("Homebrew no longer maintains this. It keeps working, but gets no more updates.");
    case Area::quickLook:
        return Texts::tr("Quick Look (Space)");
    case Area::checkbox:
    case Area::accessory:
    case Area::none:
        break;
    }
    // The checkbox, the accessory and empty space have no text of their own here.
    return std::nullopt;
}

void ItemRow::paint(QPainter& painter, const QStyleOptionViewItem& option, bool separator) const
{
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QPalette& palette = option.palette;
    const bool highlighted = option.state & QStyle::State_Selected;
    const bool active = option.state & QStyle::State_Active;

    // Matched by the restore at the end, so the font, pen and clip set below do not leak into the
    // next row the view paints.
    painter.save();
    // The style draws the background and the selection highlight; the delegate has already cleared
    // the option's text.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &painter, widget);

    const Geometry g = geometry(option.rect);
    const QColor onHighlight = palette.color(active ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText);
    // On a highlighted row every colour becomes the highlight's text colour; secondary and
    // tertiary keep a step down at 80% alpha.
    const auto colour = [&](style::SystemColor which) {
        if (!highlighted)
            return style::color(which, palette);
        QColor text = onHighlight;
        if (which == style::SystemColor::secondary || which == style::SystemColor::tertiary)
            text.setAlphaF(0.8f);
        return text;
    };

    // Drawn on the row's bottom pixel row, from the text column's left edge to the row's end;
    // skipped under the highlight.
    if (separator && !highlighted) {
        painter.fillRect(QRect(g.text.left(), option.rect.bottom(), option.rect.right() + 1 - g.text.left(), 1),
                         style::color(style::SystemColor::separator, palette));
    }

    // Checkbox
    const QRect checkSymbol(g.checkbox.center().x() + 1 - checkboxSymbol / 2,
                            g.checkbox.center().y() + 1 - checkboxSymbol / 2, checkboxSymbol, checkboxSymbol);
    // A ticked box uses the accent colour, but on a highlighted row it takes the highlight's text
    // colour so it is not accent on accent.
    if (isSelected)
        symbols::paint(painter, checkSymbol, QStringLiteral("checkmark.square.fill"),
                       highlighted ? onHighlight : style::color(style::SystemColor::accent, palette));
    else
        symbols::paint(painter, checkSymbol, QStringLiteral("square"), colour(style::SystemColor::tertiary));

    // Icon; a placeholder on the highlight takes the highlight's text colour.
    QPalette iconPalette = palette;
    if (highlighted)
        iconPalette.setColor(QPalette::WindowText, onHighlight);
    ItemIcon::paint(painter, g.icon, entry.item, icon, iconPalette);

    // Title, its marks, the summary
    painter.setFont(titleFont());
    painter.setPen(colour(style::SystemColor::primary));
    const QFontMetrics titleMetrics(painter.font());
    // Elided to the width that geometry() left, so the marks still fit after the title.
    painter.drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     titleMetrics.elidedText(plainText::forLine(entry.title), Qt::ElideRight, g.title.width()));
    painter.save();
    // Clips pills that run past the column, which is also why areaAt() skips them.
    painter.setClipRect(g.text);
    const QList<std::pair<Area, Pill>> pills = titlePills();
    for (qsizetype i = 0; i < pills.size(); ++i)
        pills[i].second.paint(painter, g.titlePills[i].second.topLeft(), palette);
    painter.restore();
    if (g.summary) {
        painter.setFont(summaryFont());
        painter.setPen(colour(style::SystemColor::secondary));
        const QFontMetrics summaryMetrics(painter.font());
        painter.drawText(*g.summary, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         summaryMetrics.elidedText(plainText::forLine(*entry.summary), Qt::ElideRight, g.summary->width()));
    }

    // Status pill
    if (const std::optional<Pill> pill = statusPill(); pill && g.statusPill)
        pill->paint(painter, g.statusPill->topLeft(), palette);

    // The rule menu's button
    if (accessory && g.accessory) {
        QStyleOptionButton button = accessoryOption(*accessory, widget);
        button.rect = *g.accessory;
        button.palette = palette;
        // The bevel fills the whole button. The label is then drawn in a rectangle shortened by
        // the chevron room, so it never runs under the chevrons.
        style->drawControl(QStyle::CE_PushButtonBevel, &button, &painter, widget);
        // The label, then the pop-up menu's chevrons at the trailing end.
        const int chevronRight = g.accessory->right() - points(6);
        button.rect = g.accessory->adjusted(0, 0, -(menuChevron + points(4)), 0);
        style->drawControl(QStyle::CE_PushButtonLabel, &button, &painter, widget);
        const QRect chevron(chevronRight - menuChevron, g.accessory->center().y() + 1 - menuChevron / 2, menuChevron,
                            menuChevron);
        symbols::paint(painter, chevron, QStringLiteral("chevron.up.chevron.down"),
                       palette.color(QPalette::ButtonText));
    }

    // Kind
    painter.setFont(kindFont());
    painter.setPen(colour(style::SystemColor::secondary));
    // Right-aligned, so the kind labels line up against the trailing parts.
    painter.drawText(g.kind, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, kindLabel(entry.item));

    // Quick Look
    if (g.quickLook) {
        // The symbol is centred in the larger Quick Look target, the same rectangle that areaAt()
        // widens by its slack.
        const QRect symbol(g.quickLook->center().x() + 1 - quickLookSymbol / 2,
                           g.quickLook->center().y() + 1 - quickLookSymbol / 2, quickLookSymbol, quickLookSymbol);
        symbols::paint(painter, symbol, QStringLiteral("info.circle"), colour(style::SystemColor::secondary));
    }
    painter.restore();
}

} // namespace tolva
