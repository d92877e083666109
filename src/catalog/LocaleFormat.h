#pragma once

#include <QString>

#include <optional>

// Numbers, sizes, dates and language names as the user's current locale
// (QLocale's default) writes them.
namespace tolva::LocaleFormat {

// An integer with the locale's grouping separators: 12,345.
QString counted(qint64 value);

// A decimal with exactly one fraction digit: 4.5.
QString oneFractionDigit(double value);

// A byte count the way the Finder shows file sizes: decimal multiples, the
// unit chosen to fit (bytes, KB, MB, GB, TB, PB, EB), no digits after the
// point for KB, one for MB, two from GB on, trailing zeros dropped, and a
// zero spelled out: "Zero KB", "999 bytes", "74.4 MB", "1.23 GB".
QString byteCount(qint64 bytes);

// An internet date-time (2024-05-01T07:00:00Z, or with a +hh:mm offset)
// as a long date without the time in the local time zone: May 1, 2024.
// Nothing when the text is not such a date-time.
std::optional<QString> longDate(const QString& text);

// The name of a language given by its ISO code, in the user's language;
// nothing when the locale data has no name for it.
std::optional<QString> languageName(const QString& code);

} // namespace tolva::LocaleFormat
