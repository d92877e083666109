#pragma once

#include <QString>
#include <QStringList>

class QLabel;
class QMessageBox;
class QWidget;

// Texts that come from data (titles, names, summaries, error messages, tool
// output) are shown exactly as they are: never read as markup, never as a
// mnemonic. Each place that takes a text has its own rule; these are they.
//
// Fill a text with one multi-argument arg() ("%1 of %2" with arg(a, b)): a
// chain of arg() calls would replace a "%1" inside the first value too.
namespace tolva::plainText {

// A data text as painted on one line (a row's title, a sidebar name, an
// elided heading): every control becomes U+FFFD, and the whole is wrapped
// in a first-strong isolate (U+2068 ... U+2069), so that its own direction
// can't turn the texts around it. The controls are the C0 and C1 ones
// (U+009C would cut the text short, Qt reading it as the separator of
// length variants; others draw as boxes of their own width), the
// directional marks, embeddings, overrides and isolates (U+061C,
// U+200E-U+200F, U+202A-U+202E, U+2066-U+2069: "\u202Egnp.exe" would draw
// as "exe.png", a stray U+2069 would close the isolate), and the line and
// paragraph separators (U+2028, U+2029: a second line over the next row).
// Draw, measure and elide this form; keep the stored text as it is. An
// empty text stays empty, so a label without one still reads as empty.
QString forLine(const QString& text);
// The same for a text of several lines: tabs are kept, and every line
// break ("\r\n", a lone carriage return, NEL, the line and paragraph
// separators) becomes a line feed.
QString forLines(const QString& text);
// Names joined into one list sentence ("A, B, and C"), each cleaned and
// isolated on its own as forLine does: one name's direction can't reverse
// the names, commas and "and" after it, nor an Arabic name swap places
// with the digits of the next. Not to be passed through the others again,
// which would replace its isolates.
QString forList(const QStringList& names);
// Names joined with `separator` ("a, b, c"), each isolated as in forList.
QString joined(const QStringList& names, const QString& separator);
// Only the controls replaced, no isolate: for texts that are compared or
// built on further (a menu's or tooltip's text).
QString withoutControls(const QString& text, bool keepsLineBreaks = false);

// A menu entry's or a button's text: "&" doubled, so "Fish & Chips" shows
// its ampersand instead of underlining " "; controls as in forLine.
QString forMenu(const QString& text);

// A tooltip's text: escaped into rich text, line breaks kept, so that a
// name holding "<b>" shows as written; controls as in forLines.
QString forToolTip(const QString& text);

// A tooltip of our own `lead` followed by the names as forList joins them.
QString listForToolTip(const QString& lead, const QStringList& names);

// A label that shows its text as plain text.
QLabel* label(const QString& text, QWidget* parent = nullptr);
void makePlain(QLabel& label);

// A message box that shows its texts as plain text, at least messageWidth
// points wide so that a confirmation reads in lines, not scraps; call it
// after setting them.
void makePlain(QMessageBox& box);
inline constexpr int messageWidth = 360;

} // namespace tolva::plainText
