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

// A menu entry's or a button's text: "&" doubled, so "Fish & Chips" shows
// its ampersand instead of underlining " ".
QString forMenu(const QString& text);

// A tooltip's text: escaped into rich text, line breaks kept, so that a
// name holding "<b>" shows as written.
QString forToolTip(const QString& text);

// A label that shows its text as plain text.
QLabel* label(const QString& text, QWidget* parent = nullptr);
void makePlain(QLabel& label);

// A message box that shows its texts as plain text; call it after setting
// them.
void makePlain(QMessageBox& box);

} // namespace tolva::plainText
