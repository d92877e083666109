#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>

#include <optional>

// Text rules shared by the readers and validators. Two trims are used in
// different places: "spaces" (space separators and tabs, never line breaks)
// and "whitespace" (spaces, tabs and line breaks).
namespace tolva::text {

// U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isLineBreak(char32_t scalar);
// A Unicode space separator (category Zs) or a tab.
bool isSpaceOrTab(char32_t scalar);
// A space, a tab, any Unicode separator (category Z) or a line break.
bool isWhitespaceOrLineBreak(char32_t scalar);
// Unicode categories Cc and Cf.
bool isControlOrFormat(char32_t scalar);

// Removes spaces and tabs (not line breaks) from both ends.
QString trimmedSpaces(const QString& text);
// Removes spaces, tabs and line breaks from both ends.
QString trimmedWhitespace(const QString& text);

bool containsLineBreak(const QString& text);
bool containsControlOrFormat(const QString& text);

// Splits at every line-break character, dropping empty pieces.
QStringList splitLines(const QString& text);

// The lines of a message that may run over several (a tool's error): split
// at every line-break character, "\r\n" counting as one. A lone carriage
// return ends a line as it does in a tool's output (a progress line stays a
// line of its own) but never makes an empty one. Inner blank lines stay,
// blank lines at the end go; there is always at least one line.
QStringList messageLines(const QString& message);

// The composed form (NFC): texts that are canonically equivalent, such as
// "café" with a composed or a decomposed "é", give the same one.
QString canonical(const QString& text);

// The first `count` user-perceived characters (extended grapheme clusters).
QString leftGraphemes(const QString& text, int count);

// An optional sign followed by ASCII digits only, within the signed 64-bit
// range; anything else (blanks included) reads as nothing.
std::optional<qint64> parseInteger(QStringView text);

// The order in which lists of names are shown: the user's language,
// case-insensitive, digits compared by value ("Item 9" before "Item 10").
// Under the C locale, which knows no numbers, English is used instead.
QCollator standardCollator();

} // namespace tolva::text
