/*
 * Checks that LocaleFormat's date, compact count and list helpers follow whatever
 * QLocale::setDefault last chose, by walking table rows of locale and expected text. Each test
 * creates a FixedLocale before it changes the default, and every date row formats the one moment
 * from afternoon(), so the locale is all that varies between rows.
 */
#include "DetailsTestSupport.h"

#include "catalog/LocaleFormat.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// 5 January 2024, 15:04 local time.
QDateTime afternoon()
{
    // No time spec is given, so this is a local-time value; the expected rows read 3:04 PM or
    // 15:04 because the helpers are expected to show it in that same local time.
    return QDateTime(QDate(2024, 1, 5), QTime(15, 4));
}

// ICU writes a narrow no-break space before AM and PM.
QString plainSpaces(QString text)
{
    text.replace(QChar(0x202F), u' ');
    text.replace(QChar(0x00A0), u' ');
    return text;
}

TEST(LocaleFormatDates, AbbreviatedForms)
{
    // Each row pairs a locale with its short date and its short date-time; the C locale row
    // expects the same output as US English.
    const struct {
        const char* name;
        QLocale locale;
        QString date;
        QString dateTime;
    } rows[] = {
        {"US English", QLocale(QLocale::English, QLocale::UnitedStates), "Jan 5, 2024", "Jan 5, 2024, 3:04 PM"},
        {"German", QLocale(QLocale::German, QLocale::Germany), "05.01.2024", "05.01.2024, 15:04"},
        {"the C locale reads as English", QLocale::c(), "Jan 5, 2024", "Jan 5, 2024, 3:04 PM"},
    };
    FixedLocale fixed;
    for (const auto& row : rows) {
        QLocale::setDefault(row.locale);
        EXPECT_EQ(LocaleFormat::abbreviatedDate(afternoon()), row.date) << row.name;
        // The date-time goes through plainSpaces because the space before PM may not be an
        // ordinary space, while the date alone is compared as returned.
        EXPECT_EQ(plainSpaces(LocaleFormat::abbreviatedDateTime(afternoon())), row.dateTime) << row.name;
    }
}

TEST(LocaleFormatCompactCount, ShortensThousandsAndMillions)
{
    // Rows run from plain digits (0 and 999 stay as written) to shortened forms: 1234 rounds to
    // one decimal as 1.2K and 1500000 as 1.5M, and German writes the decimal comma and a no-break
    // space before its unit.
    const struct {
        QLocale locale;
        qint64 value;
        QString text;
    } rows[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 0, "0"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 999, "999"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1234, "1.2K"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1500000, "1.5M"},
        {QLocale::c(), 1234, "1.2K"},
        {QLocale(QLocale::German, QLocale::Germany), 1500000, "1,5\u00a0Mio."},
    };
    FixedLocale fixed;
    for (const auto& row : rows) {
        QLocale::setDefault(row.locale);
        EXPECT_EQ(LocaleFormat::compactCount(row.value), row.text) << row.locale.name().toStdString() << " " << row.value;
    }
}

TEST(LocaleFormatDates, InvalidMomentsAreEmpty)
{
    FixedLocale fixed;
    // A default-constructed QDateTime is invalid, and both helpers are expected to give an empty
    // string for it rather than any placeholder text.
    EXPECT_EQ(LocaleFormat::abbreviatedDate(QDateTime()), QString());
    EXPECT_EQ(LocaleFormat::abbreviatedDateTime(QDateTime()), QString());
}

TEST(LocaleFormatAndList, JoinsWithTheLocalesConjunction)
{
    // Rows walk list lengths zero to three: no names give an empty string, one name stands alone,
    // two are joined by the conjunction only, and three use commas, with US English and C keeping
    // a comma before "and" and German not.
    const struct {
        QLocale locale;
        QStringList names;
        QString text;
    } rows[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), {}, ""},
        {QLocale(QLocale::English, QLocale::UnitedStates), {"A"}, "A"},
        {QLocale(QLocale::English, QLocale::UnitedStates), {"A", "B"}, "A and B"},
        {QLocale(QLocale::English, QLocale::UnitedStates), {"A", "B", "C"}, "A, B, and C"},
        {QLocale::c(), {"A", "B", "C"}, "A, B, and C"},
        {QLocale(QLocale::German, QLocale::Germany), {"A", "B", "C"}, "A, B und C"},
    };
    FixedLocale fixed;
    for (const auto& row : rows) {
        QLocale::setDefault(row.locale);
        // Names are joined with '|' in the failure message, so an empty list and a one-name list
        // are still told apart.
        EXPECT_EQ(LocaleFormat::andList(row.names), row.text) << row.names.join(u'|').toStdString();
    }
}

} // namespace
