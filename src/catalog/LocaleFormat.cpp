/*
 * Formats numbers, byte counts, dates, lists and language names for the current QLocale, using ICU
 * where Qt has no such format. currentIcuLocale maps QLocale's default onto an ICU locale on every
 * call, so a change of the default takes effect at once. ICU results arrive as UTF-16 buffers, and
 * fromIcu copies them into a QString. When ICU reports failure or yields nothing, each ICU path
 * falls back to Qt's formatting or to no result.
 */
#include "catalog/LocaleFormat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace tolva::LocaleFormat {
namespace {

QString translate(const char* text)
{
    return QCoreApplication::translate("LocaleFormat", text);
}

QString fromIcu(const icu::UnicodeString& text)
{
    // This copies exactly length UTF-16 units from ICU's buffer, so no terminator is needed.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// ICU's locale for the one QLocale holds, so that both speak the same
// language; English for the C locale, whose ICU twin writes "2024 Jan 5".
icu::Locale currentIcuLocale()
{
    if (QLocale().language() == QLocale::C)
        return icu::Locale::getUS();
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray tag = QLocale().bcp47Name().toLatin1();
    // A tag that ICU can't parse, or one that yields a bogus locale, falls back to English.
    icu::Locale locale = icu::Locale::forLanguageTag(tag.constData(), status);
    if (U_FAILURE(status) || locale.isBogus())
        return icu::Locale::getEnglish();
    return locale;
}

// `value` with `digits` fraction digits, trailing zeros and a bare point dropped.
QString decimal(double value, int digits)
{
    const QLocale locale;
    QString text = locale.toString(value, 'f', digits);
    // With no fraction digits nothing is stripped, so 100 keeps its zeros. Otherwise 1.50 becomes
    // 1.5 and 2.00 becomes 2, using the locale's own zero digit and decimal point.
    if (digits == 0)
        return text;
    const QString zero = locale.zeroDigit();
    const QString point = locale.decimalPoint();
    while (text.endsWith(zero))
        text.chop(zero.size());
    if (text.endsWith(point))
        text.chop(point.size());
    return text;
}

// The locale's format of the given styles; none when ICU has no such format.
std::optional<QString> formatted(const QDateTime& moment, icu::DateFormat::EStyle dateStyle,
                                 icu::DateFormat::EStyle timeStyle)
{
    if (!moment.isValid())
        return std::nullopt;
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, currentIcuLocale()));
    if (!format)
        return std::nullopt;
    icu::UnicodeString text;
    format->format(UDate(moment.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

} // namespace

QString counted(qint64 value)
{
    return QLocale().toString(value);
}

QString compactCount(qint64 value)
{
    // status is shared by formatInt and toString, so a failure in either falls back to plain
    // grouped digits.
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber number = icu::number::NumberFormatter::withLocale(currentIcuLocale())
                                                    .notation(icu::number::Notation::compactShort())
                                                    .formatInt(value, status);
    const icu::UnicodeString text = number.toString(status);
    if (U_FAILURE(status))
        return counted(value);
    return fromIcu(text);
}

QString oneFractionDigit(double value)
{
    return QLocale().toString(value, 'f', 1);
}

QString byteCount(qint64 bytes)
{
    if (bytes == 0)
        return translate("Zero KB");
    const QString sign = bytes < 0 ? QLocale().negativeSign() : QString();
    // Through double so that the most negative count has a magnitude too.
    double magnitude = std::fabs(double(bytes));
    if (magnitude < 1000) {
        const QString number = QLocale().toString(qint64(magnitude));
        // Only a magnitude of exactly 1 takes the singular.
        return sign + (magnitude == 1 ? translate("%1 byte") : translate("%1 bytes")).arg(number);
    }
    static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
    static const int fractionDigits[] = {0, 0, 1, 2, 2, 2, 2};
    constexpr int lastUnit = 6;
    int unit = 0;
    // For example, 74,400,000 bytes divide twice to 74.4 in MB, which has one fraction digit,
    // giving 74.4 MB. EB is the last unit, so no count divides past it.
    while (magnitude >= 1000 && unit < lastUnit) {
        magnitude /= 1000;
        ++unit;
    }
    auto rounded = [&] {
        const double scale = std::pow(10.0, fractionDigits[unit]);
        return std::round(magnitude * scale) / scale;
    };
    // 999,999 bytes round to 1,000 KB; the Finder calls that 1 MB.
    if (rounded() >= 1000 && unit < lastUnit) {
        magnitude /= 1000;
        ++unit;
    }
    return sign + translate("%1 %2").arg(decimal(rounded(), fractionDigits[unit]), translate(units[unit]));
}

std::optional<QString> longDate(const QString& text)
{
    static const QRegularExpression internetDateTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    // The pattern demands seconds and either a Z or a numeric offset. Qt's parser then rejects
    // texts that match the pattern but aren't real dates, such as month 13.
    if (!internetDateTime.match(text).hasMatch())
        return std::nullopt;
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    if (!moment.isValid())
        return std::nullopt;
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kLong, currentIcuLocale()));
    if (!format)
        return std::nullopt;
    icu::UnicodeString formatted;
    format->format(UDate(moment.toMSecsSinceEpoch()), formatted);
    if (formatted.isEmpty())
        return std::nullopt;
    return fromIcu(formatted);
}

QString abbreviatedDate(const QDateTime& moment)
{
    // When ICU can't build the format or the moment is invalid, Qt's short format stands in.
    if (std::optional<QString> text = formatted(moment, icu::DateFormat::kMedium, icu::DateFormat::kNone))
        return *text;
    return QLocale().toString(moment.date(), QLocale::ShortFormat);
}

QString abbreviatedDateTime(const QDateTime& moment)
{
    if (std::optional<QString> text = formatted(moment, icu::DateFormat::kMedium, icu::DateFormat::kShort))
        return *text;
    return QLocale().toString(moment, QLocale::ShortFormat);
}

QString andList(const QStringList& names)
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return locale.createSeparatedList(names);
}

std::optional<QString> languageName(const QString& code)
{
    // The code is lowercased before ICU sees it, and an empty code gives nothing without asking
    // ICU.
    const QString lower = code.toLower();
    if (lower.isEmpty())
        return std::nullopt;
    const QByteArray name = lower.toLatin1();
    const icu::Locale language(name.constData());
    if (language.isBogus())
        return std::nullopt;
    icu::UnicodeString display;
    language.getDisplayLanguage(currentIcuLocale(), display);
    const QString result = fromIcu(display);
    // Without a name ICU hands the code back.
    if (result.isEmpty() || result.compare(lower, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return result;
}

} // namespace tolva::LocaleFormat
