#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Numbers, sizes, dates, lists and language names as the user's current
// locale (QLocale's default) writes them.
namespace tolva::LocaleFormat {

// An integer with the locale's grouping separators: 12,345.
QString counted(qint64 value);

// A count in the locale's short compact notation, as registries' download
// figures are shown: 999, 1.2K, 1.5M in English.
QString compactCount(qint64 value);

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

// A moment as an abbreviated date in the local time zone: Jan 5, 2024.
// Empty for an invalid moment.
QString abbreviatedDate(const QDateTime& moment);

// A moment as an abbreviated date with a short time in the local time zone:
// Jan 5, 2024 at 3:04 PM. Empty for an invalid moment.
QString abbreviatedDateTime(const QDateTime& moment);

// Names as one list sentence joined with "and": "A, B, and C" in US
// English. English under the C locale, which knows no conjunctions.
QString andList(const QStringList& names);

// The name of a language given by its ISO code, in the user's language;
// nothing when the locale data has no name for it.
std::optional<QString> languageName(const QString& code);

} // namespace tolva::LocaleFormat
