/*
 * Unit tests for the helpers in the tolva::text namespace: trimming, splitting into lines,
 * splitting a tool's message into lines, grapheme-counted prefixes, strict integer parsing and a
 * collator that does not depend on the locale. Each test feeds fixed inputs and compares them with
 * the expected output. The collator test changes the process-wide default locale and restores it
 * at the end.
 */
#include "model/Text.h"

#include <gtest/gtest.h>

using namespace tolva;

TEST(TextTrim, SpacesLeaveLineBreaks)
{
    // Tab, the ideographic space and the no-break space are stripped from both ends while the
    // inner space stays; the second case shows a trailing line feed is not a space here.
    EXPECT_EQ(text::trimmedSpaces(QStringLiteral(" \t\u3000a b\u00a0")), QStringLiteral("a b"));
    EXPECT_EQ(text::trimmedSpaces(QStringLiteral("a\n")), QStringLiteral("a\n"));
}

TEST(TextTrim, WhitespaceTakesLineBreaksToo)
{
    // Unlike trimmedSpaces, CR, LF, the line separator and NEL are stripped too, and an input made
    // only of whitespace gives an empty string.
    EXPECT_EQ(text::trimmedWhitespace(QStringLiteral("\r\n\t a \u2028\u0085")), QStringLiteral("a"));
    EXPECT_EQ(text::trimmedWhitespace(QStringLiteral(" \n ")), QString());
}

TEST(TextLines, SplitAtEveryLineBreakDroppingEmptyPieces)
{
    // CRLF counts as one break, and the empty piece between the two line feeds is dropped, so
    // exactly three pieces remain.
    EXPECT_EQ(text::splitLines(QStringLiteral("a\r\nb\u2029\n\nc")), (QStringList{"a", "b", "c"}));
}

// A tool's error as lines: every line-break character ends one, so none is
// left inside a line for a terminal to show as a replacement mark.
TEST(TextLines, MessageLinesBreakWhereATerminalWould)
{
    const struct {
        const char* name;
        QString message;
        QStringList lines;
    } cases[] = {
        {"line feeds", "a\nb", {"a", "b"}},
        {"crlf is one break", "a\r\nb\r\n", {"a", "b"}},
        {"a progress line ends at its carriage return",
         "remote: Counting objects: 10%\rremote: Counting objects: 100%\nfatal: the end",
         {"remote: Counting objects: 10%", "remote: Counting objects: 100%", "fatal: the end"}},
        {"a carriage return leaves no empty line", "10%\r\r20%\r\n\rdone\r", {"10%", "20%", "done"}},
        {"next line", QStringLiteral("a\u0085b"), {"a", "b"}},
        {"line separator", QStringLiteral("a\u2028b"), {"a", "b"}},
        {"paragraph separator", QStringLiteral("a\u2029b"), {"a", "b"}},
        {"vertical tab and form feed", "a\vb\fc", {"a", "b", "c"}},
        {"inner blank lines stay", "a\n\nb\r\n\r\nc", {"a", "", "b", "", "c"}},
        {"blank lines at the end go", QStringLiteral("a\n \n\u2028\r\n"), {"a"}},
        {"one line always", "", {""}},
        {"only breaks", "\n\r\n", {""}},
        {"spaces inside a line stay", " a\tb ", {" a\tb "}},
    };
    // Each case's name is streamed into the failure message, so a mismatch shows which case broke.
    for (const auto& example : cases)
        EXPECT_EQ(text::messageLines(example.message), example.lines) << example.name;
}

TEST(TextGraphemes, CountUserPerceivedCharacters)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // The joiner-linked sequence in family counts as one grapheme, so taking two graphemes keeps
    // it whole and adds only "a".
    EXPECT_EQ(text::leftGraphemes(family + QStringLiteral("ab"), 2), family + QStringLiteral("a"));
    // Asking for more graphemes than the text has returns the whole text.
    EXPECT_EQ(text::leftGraphemes(QStringLiteral("ab"), 5), QStringLiteral("ab"));
}

TEST(TextInteger, SignAndDigitsOnlyWithinRange)
{
    EXPECT_EQ(text::parseInteger(u"+123"), 123);
    // Both bounds of qint64 must parse; the value one past the maximum in the loop below must give
    // nullopt rather than wrap.
    EXPECT_EQ(text::parseInteger(u"-9223372036854775808"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(text::parseInteger(u"9223372036854775807"), std::numeric_limits<qint64>::max());
    // Empty text, a bare sign, surrounding spaces, trailing letters, overflow and group separators
    // are all rejected.
    for (const char16_t* bad : {u"", u"+", u" 1", u"1 ", u"12a", u"9223372036854775808", u"1,000"})
        EXPECT_EQ(text::parseInteger(bad), std::nullopt);
}

TEST(TextStandardCollator, OrdersNamesAsTheFinderDoesWhateverTheLocale)
{
    // Copies the current default locale so that it can be put back after the loop changes it.
    const QLocale saved;
    for (const QLocale& locale : {QLocale(QLocale::C), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        QStringList names{"Zed", "Item 10", "beta", "Item 9", "Alpha"};
        const QCollator collator = text::standardCollator();
        // The collator serves as the comparison for std::sort; the expected order ignores case and
        // compares digit runs by value, so "Item 9" comes before "Item 10" in both locales.
        std::sort(names.begin(), names.end(), collator);
        EXPECT_EQ(names, (QStringList{"Alpha", "beta", "Item 9", "Item 10", "Zed"}));
    }
    // The loop uses EXPECT rather than ASSERT, so this line runs even after a failure, and later
    // tests in the process do not see the changed locale.
    QLocale::setDefault(saved);
}
