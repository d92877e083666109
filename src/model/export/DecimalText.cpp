/*
 * Formats a double with std::to_chars, which writes the shortest text that reads back exactly,
 * then adds ".0" when no point was written, before the exponent if there is one.
 */
#include "model/export/DecimalText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tolva {

QString decimalText(double value)
{
    const double magnitude = std::fabs(value);
    // Plain notation stays short and exact up to where doubles stop holding
    // every integer.
    const bool exponent = magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16);
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                            exponent ? std::chars_format::scientific : std::chars_format::fixed);
    // If to_chars fails, the fallback is 17 significant digits, which also read back as the same
    // double.
    QString text = error == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString::number(value, 'g', 17);
    if (text.contains(u'.'))
        return text;
    const qsizetype e = text.indexOf(u'e');
    // For example, 48 comes out as "48" and becomes "48.0", and 1e-05 comes out as "1e-05" and
    // becomes "1.0e-05".
    if (e < 0)
        return text + QLatin1String(".0");
    return text.insert(e, QLatin1String(".0"));
}

} // namespace tolva
