#pragma once

#include <QString>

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
// elided heading): every C0 and C1 control becomes U+FFFD, so U+009C can't
// cut the text short (Qt reads it as the separator of length variants) and
// no control draws as a box of its own width, and the whole is wrapped in a
// first-strong isolate (U+2068 ... U+2069), so a right-to-left override
// inside stays inside. Draw and elide this form; keep the stored text as it is.
QString forLine(const QString& text);
// The same for a text of several lines: line feeds and tabs are kept.
QString forLines(const QString& text);
// Only the controls replaced, no isolate: for texts that are compared or
// built on further (a menu's or tooltip's text).
QString withoutControls(const QString& text, bool keepsLineBreaks = false);

// A menu entry's or a button's text: "&" doubled, so "Fish & Chips" shows
// its ampersand instead of underlining " "; controls as in forLine.
QString forMenu(const QString& text);

// A tooltip's text: escaped into rich text, line breaks kept, so that a
// name holding "<b>" shows as written; controls as in forLines.
QString forToolTip(const QString& text);

// A label that shows its text as plain text.
QLabel* label(const QString& text, QWidget* parent = nullptr);
void makePlain(QLabel& label);

// A message box that shows its texts as plain text, at least messageWidth
// points wide so that a confirmation reads in lines, not scraps; call it
// after setting them.
void makePlain(QMessageBox& box);
inline constexpr int messageWidth = 360;

} // namespace tolva::plainText
