#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QAbstractButton;
class QAction;
class QFrame;
class QWidget;

// The one place for the look of the views: text styles, system colours and
// lengths. Lengths are given in points, one point being one device-independent
// pixel; text styles are sized relative to the application font, which stands
// for the body text.
namespace tolva::style {

enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline, // body size, semibold
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2,
};

enum class SystemColor {
    primary,   // the normal text colour
    secondary, // supporting text
    tertiary,  // less important still: unticked checkboxes
    accent,    // the palette's highlight
    green,
    orange,
    red,
    separator,
};

// The font of a text style, in the given weight or the style's own.
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);

// The colour in the given palette (the application's by default); green,
// orange and red have a lighter form on dark backgrounds.
QColor color(SystemColor color);
QColor color(SystemColor color, const QPalette& palette);

// The system fill colour at a hierarchical level: 0 is the strongest, each
// level up a fainter wash of the text colour (placeholders use 2, cards 4).
QColor fill(int level);
QColor fill(int level, const QPalette& palette);

// Whether the palette has a dark window background.
bool isDark(const QPalette& palette);

// A length in points as device-independent pixels.
constexpr int points(double value)
{
    return static_cast<int>(value + (value >= 0 ? 0.5 : -0.5));
}

// Draws the widget's text (a label's) in the colour of its own palette,
// also where it sits on a button, whose text colour it would take otherwise.
// Every state gets its own colour, whichever state the widget is in now.
void setTextColor(QWidget& widget, SystemColor color);
// The same, with the colour taken from `base` (a parent's palette) rather
// than from the widget's own, which an earlier colour may have changed.
void setTextColor(QWidget& widget, SystemColor color, const QPalette& base);
// A thin horizontal line in the separator colour between parts of a view.
QFrame* divider(QWidget* parent = nullptr);
// Paints a bar along the bottom of a view from its paintEvent: its own
// surface, with a divider along its top edge.
void paintBar(QWidget& bar);

// The looks the system gives buttons by their role and size.
// The main action of a header, sheet or bar: filled flat with the accent
// itself, the label in the highlight's text colour; disabled, a grey wash.
void makeProminent(QAbstractButton& button);
// An action that removes something: the label in red.
void makeDestructive(QAbstractButton& button);
// A menu entry that deletes or removes something: a red trash symbol in
// front of it, so it stands apart from the entries beside it.
void makeDestructive(QAction& action);
// A button drawn as a link: no frame, the label in the accent colour.
void makeLink(QAbstractButton& button);
// The large control size of screen headers and action bars.
void makeLarge(QWidget& control);

} // namespace tolva::style
