/*
 * Derives the app's fonts and colours from the application font and a palette, and applies them to
 * widgets. Fonts scale the application font by a per-style factor against a body size of 13.
 * Colours are mostly the palette's window text at a set alpha, chosen by whether the window colour
 * is dark, with fixed RGB values for green, orange and red. The make* helpers restyle buttons and
 * actions through palettes, dynamic properties and style sheets.
 */
#include "ui/common/Style.h"

#include "ui/common/Symbols.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace tolva::style {
namespace {

// Sizes of the styles against a body of 13, as the Mac lays them out.
double relativeSize(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle:
        return 26.0 / 13.0;
    case TextStyle::title:
        return 22.0 / 13.0;
    case TextStyle::title2:
        return 17.0 / 13.0;
    case TextStyle::title3:
        return 15.0 / 13.0;
    case TextStyle::headline:
    case TextStyle::body:
        return 1.0;
    case TextStyle::callout:
        return 12.0 / 13.0;
    case TextStyle::subheadline:
        return 11.0 / 13.0;
    case TextStyle::footnote:
    case TextStyle::caption:
    case TextStyle::caption2:
        return 10.0 / 13.0;
    }
    // Reached only with a value outside the enumeration.
    return 1.0;
}

QFont::Weight ownWeight(TextStyle style)
{
    // Only headline has a weight of its own; every other style is normal weight unless the caller
    // passes a weight.
    return style == TextStyle::headline ? QFont::DemiBold : QFont::Normal;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

QFont font(TextStyle style)
{
    return font(style, ownWeight(style));
}

QFont font(TextStyle style, QFont::Weight weight)
{
    QFont result = QApplication::font();
    const double factor = relativeSize(style);
    // A font set in pixels reports a point size of -1, so the factor goes to the pixel size
    // instead, rounded and kept at least 1. For example, 13 px as a large title becomes 13 × 2 +
    // 0.5, truncated to 26.
    if (result.pointSizeF() > 0)
        result.setPointSizeF(result.pointSizeF() * factor);
    else
        result.setPixelSize(std::max(1, static_cast<int>(result.pixelSize() * factor + 0.5)));
    result.setWeight(weight);
    return result;
}

bool isDark(const QPalette& palette)
{
    // Lightness runs from 0 to 255; a window colour below the middle counts as dark, and that
    // choice picks every appearance-dependent value below.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor color(SystemColor which)
{
    return color(which, QApplication::palette());
}

QColor color(SystemColor which, const QPalette& palette)
{
    const bool dark = isDark(palette);
    const QColor text = palette.color(QPalette::WindowText);
    switch (which) {
    case SystemColor::primary:
        return text;
    case SystemColor::secondary:
        // Secondary and tertiary text are the window text faded by alpha, with a separate value
        // for each appearance, so they follow whatever text colour the palette has.
        return withAlpha(text, dark ? 0.55 : 0.5);
    case SystemColor::tertiary:
        return withAlpha(text, dark ? 0.25 : 0.26);
    case SystemColor::accent:
        return palette.color(QPalette::Highlight);
    case SystemColor::green:
        return dark ? QColor(50, 215, 75) : QColor(40, 205, 65);
    case SystemColor::orange:
        return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case SystemColor::red:
        return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case SystemColor::separator:
        return withAlpha(text, dark ? 0.15 : 0.1);
    }
    return text;
}

QColor fill(int level)
{
    return fill(level, QApplication::palette());
}

QColor fill(int level, const QPalette& palette)
{
    // A little stronger than the Mac's washes, which sit on a grey window.
    static const double light[] = {0.16, 0.12, 0.09, 0.065, 0.045};
    static const double dark[] = {0.28, 0.22, 0.16, 0.11, 0.07};
    // Levels outside 0 to 4 are clamped, so level 7 gives the faintest wash and a negative level
    // the strongest. For example, level 1 on a light window is the window text at 12% alpha.
    const int index = std::clamp(level, 0, 4);
    return withAlpha(palette.color(QPalette::WindowText), isDark(palette) ? dark[index] : light[index]);
}

namespace {

// Sets a colour role for the enabled states only, so that a disabled
// button keeps the style's disabled look.
void setEnabledColor(QPalette& palette, QPalette::ColorRole role, const QColor& color)
{
    palette.setColor(QPalette::Active, role, color);
    palette.setColor(QPalette::Inactive, role, color);
}

} // namespace

void setTextColor(QWidget& widget, SystemColor which)
{
    setTextColor(widget, which, widget.palette());
}

void setTextColor(QWidget& widget, SystemColor which, const QPalette& base)
{
    // Group by group: a widget coloured while it is disabled (its view at
    // work) must not keep the disabled colour once it is enabled again.
    QPalette palette = widget.palette();
    QPalette source = base;
    // Each group's colour is computed from the base palette with that group made current, so color
    // reads that group's window text and window colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        source.setCurrentColorGroup(group);
        palette.setColor(group, QPalette::WindowText, color(which, source));
    }
    widget.setPalette(palette);
    // With WindowText as the foreground role, a frame's plain line also takes this colour, which
    // divider relies on.
    widget.setForegroundRole(QPalette::WindowText);
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    setTextColor(*line, SystemColor::separator);
    return line;
}

void paintBar(QWidget& bar)
{
    QPainter painter(&bar);
    // Fills the bar with its window colour and draws a one-pixel separator along its top edge. It
    // paints on the widget itself, so it belongs in the bar's paintEvent.
    painter.fillRect(bar.rect(), bar.palette().color(QPalette::Window));
    painter.setPen(color(SystemColor::separator, bar.palette()));
    painter.drawLine(bar.rect().topLeft(), bar.rect().topRight());
}

void makeProminent(QAbstractButton& button)
{
    QPalette palette = button.palette();
    // The palette colours serve code that reads them. The style sheet below decides how a
    // QPushButton actually paints.
    setEnabledColor(palette, QPalette::Button, palette.color(QPalette::Highlight));
    setEnabledColor(palette, QPalette::ButtonText, palette.color(QPalette::HighlightedText));
    button.setPalette(palette);
    button.setProperty("prominent", true);
    // The style's bevel lightens the fill into a pale gradient that reads
    // as disabled; the accent itself, flat.
    const QColor accent = palette.color(QPalette::Active, QPalette::Highlight);
    // The border and pressed fill are the accent darkened to 115%, and the hover fill is the
    // accent lightened to 106%. When disabled, the button uses the level 2 wash and tertiary text,
    // written as HexArgb so that their alpha survives in the sheet.
    button.setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                       " padding: 3px 14px; }"
                       " QPushButton:hover { background-color: %5; }"
                       " QPushButton:pressed { background-color: %3; }"
                       " QPushButton:disabled { background-color: %6; color: %7; border-color: %6; }")
            .arg(accent.name(), palette.color(QPalette::Active, QPalette::HighlightedText).name(),
                 accent.darker(115).name(), QString::number(points(5)), accent.lighter(106).name(),
                 fill(2, palette).name(QColor::HexArgb), color(SystemColor::tertiary, palette).name(QColor::HexArgb)));
}

void makeDestructive(QAbstractButton& button)
{
    QPalette palette = button.palette();
    setEnabledColor(palette, QPalette::ButtonText, color(SystemColor::red, palette));
    button.setPalette(palette);
    button.setProperty("destructive", true);
}

void makeDestructive(QAction& action)
{
    // The trash symbol in red at 16 points, at the application's pixel ratio, or at 1 when no
    // application object exists.
    action.setIcon(QIcon(symbols::pixmap(QStringLiteral("trash"), points(16), color(SystemColor::red),
                                         qApp ? qApp->devicePixelRatio() : 1.0)));
    action.setProperty("destructive", true);
}

void makeLink(QAbstractButton& button)
{
    // Only push buttons can be made flat; other button kinds keep just the colours, style sheet
    // and cursor.
    if (auto* push = qobject_cast<QPushButton*>(&button))
        push->setFlat(true);
    QPalette palette = button.palette();
    const QColor accent = palette.color(QPalette::Highlight);
    setEnabledColor(palette, QPalette::ButtonText, accent);
    button.setPalette(palette);
    // No frame and no padding: the text alone, where a link would be.
    button.setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px; background: transparent; "
                                        "text-align: left; color: %1; } QPushButton:disabled { color: %2; }")
                             .arg(accent.name(), color(SystemColor::tertiary, palette).name(QColor::HexArgb)));
    button.setCursor(Qt::PointingHandCursor);
}

void makeLarge(QWidget& control)
{
    // Only a minimum height of 30 points is set; the width and the maximum height stay the
    // control's own.
    control.setMinimumHeight(points(30));
}

} // namespace tolva::style
