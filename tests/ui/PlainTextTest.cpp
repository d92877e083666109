/*
 * Tests the plainText helpers that prepare untrusted names for single lines, kept lines, menus,
 * tooltips and lists. Characters that move or break text must become U+FFFD, or a line feed where
 * lines are kept. Single-line and list forms must wrap each name in U+2068…U+2069. Joined names
 * are laid out with QTextLayout to check that each one is still drawn left of the next.
 */
#include "ui/common/PlainText.h"

#include <QFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace tolva;

namespace {

const QChar replacement(QChar::ReplacementCharacter);

std::string shown(const QString& text)
{
    QString escaped;
    for (const QChar c : text)
        escaped += c.unicode() < 0x80 ? QString(c) : QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QChar(u'0'));
    return escaped.toStdString();
}

// Where each name of a list drawn on one line left to right lands: the
// leftmost and rightmost cursor positions of its characters.
struct Extent {
    // Starts at the extremes so the first min and max take the first position. A name that was not
    // drawn keeps left above right.
    qreal left = std::numeric_limits<qreal>::max();
    qreal right = std::numeric_limits<qreal>::lowest();
};

QList<Extent> extentsOf(const QString& drawn, const QStringList& names)
{
    // Lays the text out on one left-to-right line, with wrapping off and a 100,000 width, so that
    // every position has one x.
    QTextLayout layout(drawn, QFont());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    QList<Extent> extents;
    qsizetype from = 0;
    for (const QString& name : names) {
        // Each name as drawn: its controls replaced.
        const QString cleaned = plainText::withoutControls(name);
        // Searches from the end of the previous match so that repeated names map to successive
        // occurrences in list order.
        const qsizetype start = drawn.indexOf(cleaned, from);
        Extent extent;
        if (start < 0) {
            ADD_FAILURE() << "not drawn: " << shown(cleaned);
        } else {
            for (qsizetype index = start; index < start + cleaned.size(); ++index) {
                // Takes the cursor x before each character of the name; the position after its
                // last character is not taken.
                const qreal x = line.cursorToX(int(index));
                extent.left = std::min(extent.left, x);
                extent.right = std::max(extent.right, x);
            }
            from = start + cleaned.size();
        }
        extents.append(extent);
    }
    return extents;
}

} // namespace

// The characters that move or break the text around them become U+FFFD in
// every form; format characters that only join, shape or mark stay.
TEST(PlainText, ControlsThatMoveOrBreakTextAreReplacedInEveryForm)
{
    // breaksLine marks the controls that become "\n" when lines are kept. Every other control
    // becomes U+FFFD in every form.
    const struct {
        const char* name;
        char16_t code;
        bool breaksLine = false; // a new line where lines are kept
    } controls[] = {
        {"NUL", 0x0000},
        {"escape", 0x001B},
        {"delete", 0x007F},
        {"carriage return", 0x000D, true},
        {"vertical tab", 0x000B, true},
        {"form feed", 0x000C, true},
        {"next line", 0x0085, true},
        {"string terminator", 0x009C},
        {"Arabic letter mark", 0x061C},
        {"left-to-right mark", 0x200E},
        {"right-to-left mark", 0x200F},
        {"line separator", 0x2028, true},
        {"paragraph separator", 0x2029, true},
        {"left-to-right embedding", 0x202A},
        {"right-to-left embedding", 0x202B},
        {"pop directional formatting", 0x202C},
        {"left-to-right override", 0x202D},
        {"right-to-left override", 0x202E},
        {"left-to-right isolate", 0x2066},
        {"right-to-left isolate", 0x2067},
        {"first strong isolate", 0x2068},
        {"pop directional isolate", 0x2069},
    };
    for (const auto& control : controls) {
        SCOPED_TRACE(control.name);
        // The control sits between "gnp" and "exe", so any reordering or break would show in the
        // result.
        const QString text = QStringLiteral("gnp") + QChar(control.code) + QStringLiteral("exe");
        const QString replaced = QStringLiteral("gnp") + replacement + QStringLiteral("exe");
        const QString kept = control.breaksLine ? QStringLiteral("gnp\nexe") : replaced;
        EXPECT_EQ(plainText::withoutControls(text), replaced);
        EXPECT_EQ(plainText::withoutControls(text, true), kept);
        // Single-line forms wrap the cleaned text in a first strong isolate and its pop.
        EXPECT_EQ(plainText::forLine(text), QChar(0x2068) + replaced + QChar(0x2069));
        EXPECT_EQ(plainText::forLines(text), QChar(0x2068) + kept + QChar(0x2069));
        // Menu text gets no isolate marks, only the replacement.
        EXPECT_EQ(plainText::forMenu(text), replaced);
        // The tooltip keeps lines, so each "\n" becomes "<br>" inside a <qt> rich-text wrapper.
        EXPECT_EQ(plainText::forToolTip(text),
                  QStringLiteral("<qt>") + QString(kept).replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</qt>"));
        // A one-name list is the same as forLine.
        EXPECT_EQ(plainText::forList({text}), QChar(0x2068) + replaced + QChar(0x2069));
    }

    // These join, shape or mark text without moving it, so every form returns them unchanged apart
    // from the isolates.
    const struct {
        const char* name;
        QString text;
    } kept[] = {
        {"zero-width joiner in an emoji", QStringLiteral("\U0001F469\u200D\U0001F4BB")},
        {"zero-width non-joiner", QStringLiteral("\u0645\u200C\u0627")},
        {"zero-width space", QStringLiteral("long\u200Bname")},
        {"word joiner", QStringLiteral("a\u2060b")},
        {"soft hyphen", QStringLiteral("Ver\u00ADsion")},
        {"byte order mark", QStringLiteral("\uFEFFname")},
        {"tags of a flag", QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F")},
        {"Arabic number sign", QStringLiteral("\u0600\u0661\u0662")},
        {"Arabic and Hebrew", QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u05E9\u05DC\u05D5\u05DD")},
    };
    for (const auto& text : kept) {
        SCOPED_TRACE(text.name);
        EXPECT_EQ(plainText::withoutControls(text.text), text.text);
        EXPECT_EQ(plainText::forLine(text.text), QChar(0x2068) + text.text + QChar(0x2069));
        EXPECT_EQ(plainText::forMenu(text.text), text.text);
    }

    // Line feeds and tabs stay where lines are kept, and only there; "\r\n"
    // is one break, as a tool's lines are split.
    EXPECT_EQ(plainText::forLines(QStringLiteral("a\nb\tc")), QStringLiteral("\u2068a\nb\tc\u2069"));
    // "a\r\nb\r\rc\n\rd" becomes a, \n, b, \n\n, c, \n\n, d: "\r\n" counts as one break, while a
    // lone "\r" and "\n\r" count separately.
    EXPECT_EQ(plainText::forLines(QStringLiteral("a\r\nb\r\rc\n\rd")), QStringLiteral("\u2068a\nb\n\nc\n\nd\u2069"));
    // In a single line, the line feed and the tab are both replaced.
    EXPECT_EQ(plainText::forLine(QStringLiteral("a\nb\tc")), QStringLiteral("\u2068a\ufffdb\ufffdc\u2069"));
}

// Joined names keep their places: each is isolated on its own, so that no
// name's direction, controls or digits reach into the next.
TEST(PlainText, EachNameOfAListKeepsItsPlace)
{
    // Each list starts with, or contains, a name whose direction, marks, digits or separator could
    // pull its neighbours out of order.
    const struct {
        const char* name;
        QStringList names;
    } lists[] = {
        {"plain", {QStringLiteral("Wget"), QStringLiteral("jq"), QStringLiteral("Fish & Chips")}},
        {"an override", {QStringLiteral("\u202Egnp.exe"), QStringLiteral("Wget"), QStringLiteral("jq")}},
        {"an embedding", {QStringLiteral("\u202B\u0645\u0631abc"), QStringLiteral("Wget"), QStringLiteral("jq")}},
        {"a closing isolate first", {QStringLiteral("\u2069\u2067ab"), QStringLiteral("cd"), QStringLiteral("ef")}},
        {"a right-to-left mark", {QStringLiteral("abc\u200F"), QStringLiteral("12"), QStringLiteral("x")}},
        {"an Arabic name before digits",
         {QStringLiteral("\u0645\u0631\u062D\u0628\u0627"), QStringLiteral("7zip"), QStringLiteral("Wget")}},
        {"two Arabic names", {QStringLiteral("\u0645\u0631\u062D\u0628\u0627"), QStringLiteral("\u0633\u0644\u0627\u0645"),
                              QStringLiteral("Wget")}},
        {"a line separator", {QStringLiteral("one\u2028two"), QStringLiteral("three")}},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        const QString drawn = plainText::forList(list.names);
        // There is exactly one isolate pair per name, so no name can close another's isolate
        // early.
        EXPECT_EQ(drawn.count(QChar(0x2068)), list.names.size()) << shown(drawn);
        EXPECT_EQ(drawn.count(QChar(0x2069)), list.names.size()) << shown(drawn);
        const QList<Extent> extents = extentsOf(drawn, list.names);
        for (qsizetype index = 1; index < extents.size(); ++index) {
            // Each name's rightmost position must be left of the next name's leftmost, so the
            // names are drawn in list order from left to right.
            EXPECT_LT(extents[index - 1].right, extents[index].left)
                << "name " << index << " drawn after name " << index - 1 << " in " << shown(drawn);
        }

        // Joined otherwise, the same.
        const QString commas = plainText::joined(list.names, QStringLiteral(", "));
        const QList<Extent> joinedExtents = extentsOf(commas, list.names);
        for (qsizetype index = 1; index < joinedExtents.size(); ++index)
            EXPECT_LT(joinedExtents[index - 1].right, joinedExtents[index].left) << shown(commas);
    }

    // Plain names read as the locale's list sentence.
    QString plainList = plainText::forList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // The isolates are stripped before the sentence is compared, since forList adds them.
    plainList.remove(QChar(0x2068));
    plainList.remove(QChar(0x2069));
    EXPECT_EQ(plainList, QStringLiteral("A, B, and C"));
    // The prefix is kept as written, while each name is HTML-escaped ("<b>" becomes "&lt;b&gt;"
    // and "&" becomes "&amp;") and isolated. Two names are joined with " and ".
    EXPECT_EQ(plainText::listForToolTip(QStringLiteral("Had: "), {QStringLiteral("<b>"), QStringLiteral("a & b")}),
              QStringLiteral("<qt>Had: \u2068&lt;b&gt;\u2069 and \u2068a &amp; b\u2069</qt>"));
}
