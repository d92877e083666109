/*
 * Implements the shared text rules by walking strings one code point at a time. scalarAt and
 * scalarBefore decode a surrogate pair, or a single unit, reading forwards or backwards. The trim,
 * contain and split helpers build on them with a character-class predicate. messageLines counts
 * "\r\n" as one break and treats a lone return specially, leftGraphemes uses Qt's grapheme
 * boundary finder, and parseInteger checks overflow digit by digit. No function keeps state
 * between calls.
 */
#include "model/Text.h"

#include <QChar>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <limits>

namespace tolva::text {
namespace {

// Decodes the scalar that starts at `index`, or ends at `index` when reading
// backwards; a lone surrogate counts as itself.
char32_t scalarAt(const QString& text, qsizetype index, qsizetype* length)
{
    const QChar c = text.at(index);
    // A high surrogate pairs only when a low one follows inside the string; otherwise it comes
    // back alone with length 1, so callers always advance at least one unit.
    if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text.at(index + 1));
    }
    *length = 1;
    return c.unicode();
}

char32_t scalarBefore(const QString& text, qsizetype end, qsizetype* length)
{
    const QChar c = text.at(end - 1);
    // This mirrors the forward check, with end >= 2 guarding the look-back; callers must pass end
    // > 0.
    if (c.isLowSurrogate() && end >= 2 && text.at(end - 2).isHighSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(text.at(end - 2), c);
    }
    *length = 1;
    return c.unicode();
}

template <typename Predicate>
QString trimmedBy(const QString& text, Predicate shouldTrim)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    qsizetype length = 0;
    while (begin < end && shouldTrim(scalarAt(text, begin, &length)))
        begin += length;
    // This loop stops at begin, so a string made only of trimmable scalars comes out empty: for "
    // \t ", begin reaches 3 and this loop never runs.
    while (end > begin && shouldTrim(scalarBefore(text, end, &length)))
        end -= length;
    return text.mid(begin, end - begin);
}

template <typename Predicate>
bool containsScalar(const QString& text, Predicate matches)
{
    qsizetype length = 0;
    // i advances by the length scalarAt reports, so a surrogate pair is tested as one code point.
    for (qsizetype i = 0; i < text.size(); i += length) {
        if (matches(scalarAt(text, i, &length)))
            return true;
    }
    return false;
}

} // namespace

bool isLineBreak(char32_t scalar)
{
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

bool isSpaceOrTab(char32_t scalar)
{
    return scalar == 0x09 || QChar::category(scalar) == QChar::Separator_Space;
}

bool isWhitespaceOrLineBreak(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return scalar == 0x09 || isLineBreak(scalar);
    }
}

bool isControlOrFormat(char32_t scalar)
{
    const auto category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

QString trimmedSpaces(const QString& text)
{
    return trimmedBy(text, isSpaceOrTab);
}

QString trimmedWhitespace(const QString& text)
{
    return trimmedBy(text, isWhitespaceOrLineBreak);
}

bool containsLineBreak(const QString& text)
{
    return containsScalar(text, isLineBreak);
}

bool containsControlOrFormat(const QString& text)
{
    return containsScalar(text, isControlOrFormat);
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); i += length) {
        if (isLineBreak(scalarAt(text, i, &length))) {
            // Adjacent breaks leave i == start, so no empty piece is appended: "a\n\nb" gives
            // ["a", "b"].
            if (i > start)
                lines.append(text.mid(start, i - start));
            start = i + length;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QStringList messageLines(const QString& message)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype length = 0;
    for (qsizetype i = 0; i < message.size(); i += length) {
        const char32_t scalar = scalarAt(message, i, &length);
        if (!isLineBreak(scalar))
            continue;
        // The "\n" of a CRLF pair belongs to this break and must not start a second one.
        const bool crlf = scalar == u'\r' && i + 1 < message.size() && message.at(i + 1) == u'\n';
        // A lone carriage return ends a line as the tool runner ends it: the
        // next piece is a line of its own, and nothing is left of an empty one.
        const bool loneReturn = scalar == u'\r' && !crlf;
        // A lone return adds a piece only when it is non-empty, while other breaks always add one.
        // So "a\r\rb" gives ["a", "b"], but "a\n\nb" gives ["a", "", "b"].
        if (i > start || !loneReturn)
            lines.append(message.mid(start, i - start));
        // The length becomes 2 so that the loop skips the '\n' and start moves past both units.
        if (crlf)
            length = 2;
        start = i + length;
    }
    // An empty message still yields [""], which keeps the promise of at least one line.
    if (start < message.size() || lines.isEmpty())
        lines.append(message.mid(start));
    // Only trailing blank lines go, and the size check keeps the last remaining one.
    while (lines.size() > 1 && trimmedWhitespace(lines.last()).isEmpty())
        lines.removeLast();
    return lines;
}

QString canonical(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QString leftGraphemes(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // toNextBoundary returns -1 once the text is used up, so a text with fewer than count
    // graphemes comes back whole. A count of 0 or less gives an empty string.
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

std::optional<qint64> parseInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    // An empty text, or a sign on its own, is not a number.
    if (i == text.size())
        return std::nullopt;
    // Accumulate towards the negative side so that the minimum fits.
    qint64 value = 0;
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // This checks value * 10 - digit >= min without overflowing. Because min + digit is
        // negative, the division truncates towards zero, which rounds the bound up, as an integer
        // comparison needs. For example, "-9223372036854775808" reaches min exactly and passes.
        if (value < (min + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The unsigned text "9223372036854775808" also accumulates to min, but its positive form
        // doesn't fit.
        if (value == min)
            return std::nullopt;
        value = -value;
    }
    return value;
}

QCollator standardCollator()
{
    QLocale locale;
    // Under the C locale, numeric collation wouldn't compare digits by value, so US English is
    // used instead.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

} // namespace tolva::text
