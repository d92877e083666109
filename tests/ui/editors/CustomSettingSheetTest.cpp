/*
 * Tests draftText, which turns a MacPreference into an editable PreferenceDraft of domain, key,
 * kind and text, and tests the sheet that adds or edits one custom setting from such a draft. Each
 * sheet test builds a SheetHarness, whose callback collects every setting the sheet saves, so a
 * save and a refusal differ by whether saved is empty. The cases cover writing each value kind as
 * text and parsing it back, switching kinds, keyboard input on the type picker, save-time checks
 * against ids already taken, and the fields and buttons a user works. Kind and Value are short
 * names for MacPreferenceValue::Kind and MacPreferenceValue.
 */
#include "../SpontaneousInput.h"
#include "../Screenshots.h"

#include "model/MacPreferencesError.h"
#include "ui/editors/CustomSettingSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Kind = MacPreferenceValue::Kind;
using Value = MacPreferenceValue;

// Makes an id from a domain and key with MacPreference::makeId. The tests use it to fill the taken
// set and the original id.
QString id(const char* domain, const char* key)
{
    return MacPreference::makeId(QString::fromUtf8(domain), QString::fromUtf8(key));
}

// A sheet with what it saved.
struct SheetHarness {
    // The callback captures this, so each save lands in this harness's saved list.
    explicit SheetHarness(const PreferenceDraft& draft, std::optional<QString> original = std::nullopt,
                          QSet<QString> taken = {})
        : sheet(draft, std::move(original), std::move(taken), [this](const MacPreference& setting) {
            saved.append(setting);
        })
    {
    }

    // Declared before sheet, so it is built before the sheet's callback can run and is destroyed
    // after the sheet, since members are destroyed in reverse order.
    QList<MacPreference> saved;
    CustomSettingSheet sheet;
};

} // namespace

TEST(DraftText, WritesEachValueAsItsKindReadsIt)
{
    // Wraps a value, or no value, in a MacPreference for a fixed domain and key, and returns
    // draftText's result.
    const auto draftOf = [](std::optional<Value> value) {
        return draftText(MacPreference{QStringLiteral("com.example"), QStringLiteral("Key"), std::move(value)});
    };
    // Decimals print in plain form with at least one fractional digit, and the cases pin where
    // exponent form starts. 0.0001 stays plain but 0.00001 gives 1e-05, and 9007199254740991.0
    // stays plain but 2^53 gives 9.007199254740992e+15. Negative zero keeps its sign as -0.0, and
    // the smallest qint64 prints in full.
    const struct {
        const char* name;
        std::optional<Value> value;
        Kind kind;
        const char* text;
    } cases[] = {
        {"no value", std::nullopt, Kind::systemDefault, ""},
        {"true", Value::boolean(true), Kind::boolean, "true"},
        {"false", Value::boolean(false), Kind::boolean, "false"},
        {"a negative integer", Value::integer(-42), Kind::integer, "-42"},
        {"the smallest integer", Value::integer(std::numeric_limits<qint64>::min()), Kind::integer,
         "-9223372036854775808"},
        {"a whole decimal", Value::decimal(2), Kind::decimal, "2.0"},
        {"a quarter", Value::decimal(0.25), Kind::decimal, "0.25"},
        {"the smallest plain decimal", Value::decimal(0.0001), Kind::decimal, "0.0001"},
        {"below it", Value::decimal(0.00001), Kind::decimal, "1e-05"},
        {"digits below it", Value::decimal(-0.000015), Kind::decimal, "-1.5e-05"},
        {"a tenth", Value::decimal(0.1), Kind::decimal, "0.1"},
        {"zero", Value::decimal(0), Kind::decimal, "0.0"},
        {"negative zero", Value::decimal(-0.0), Kind::decimal, "-0.0"},
        {"long digits", Value::decimal(123456.789), Kind::decimal, "123456.789"},
        {"a large whole number", Value::decimal(1e15), Kind::decimal, "1000000000000000.0"},
        {"the last exact whole number", Value::decimal(9007199254740991.0), Kind::decimal, "9007199254740991.0"},
        {"2^53", Value::decimal(9007199254740992.0), Kind::decimal, "9.007199254740992e+15"},
        {"very large", Value::decimal(1e300), Kind::decimal, "1e+300"},
        {"a text", Value::string(QStringLiteral("Hello World")), Kind::string, "Hello World"},
        {"an empty text", Value::string(QString()), Kind::string, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PreferenceDraft draft = draftOf(c.value);
        EXPECT_EQ(draft.domain, "com.example");
        EXPECT_EQ(draft.key, "Key");
        EXPECT_EQ(draft.kind, c.kind);
        EXPECT_EQ(draft.text, QString::fromUtf8(c.text));
        // Saving the draft unchanged gives the same value back.
        EXPECT_EQ(Value::parse(draft.text, draft.kind), c.value);
    }
}

// The Type picker keeps the text when it reads as the new kind, and puts
// that kind's start in its place otherwise; the value row follows the kind.
TEST(CustomSettingSheet, SwitchingTheKindKeepsOnlyTextThatReads)
{
    // Each case starts at one kind and text and switches to another. Text that parses as the new
    // kind stays, such as 12 going from Integer to Decimal. Otherwise the new kind's start value
    // replaces it: 0 for numbers, false for Boolean, empty for System Default. So 12.5 becomes 0
    // as an Integer, and capitalised True fails as a Boolean while lowercase true is kept.
    const struct {
        const char* name;
        Kind from;
        const char* text;
        Kind to;
        const char* expected;
    } cases[] = {
        {"Integer to Decimal", Kind::integer, "12", Kind::decimal, "12"},
        {"Decimal to Integer", Kind::decimal, "12.5", Kind::integer, "0"},
        {"Text True to Boolean", Kind::string, "True", Kind::boolean, "false"},
        {"Text true to Boolean", Kind::string, "true", Kind::boolean, "true"},
        {"Integer to Boolean", Kind::integer, "12", Kind::boolean, "false"},
        {"Boolean to Text", Kind::boolean, "true", Kind::string, "true"},
        {"Text to Decimal", Kind::string, "abc", Kind::decimal, "0"},
        {"Decimal to System Default", Kind::decimal, "2.5", Kind::systemDefault, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SheetHarness h({QStringLiteral("com.example"), QStringLiteral("Key"), c.from, QString::fromUtf8(c.text)});
        // setKind changes the kind directly in code; the focus test below drives the picker itself
        // with keys.
        h.sheet.setKind(c.to);
        EXPECT_EQ(h.sheet.draft().kind, c.to);
        EXPECT_EQ(h.sheet.draft().text, QString::fromUtf8(c.expected));
        EXPECT_EQ(h.sheet.typePicker()->currentText(), MacPreferenceValue::label(c.to));
        // Only the widget for the new kind is checked: the note for System Default, the toggle for
        // Boolean and the text field for the rest. isVisibleTo works here even though the sheet
        // was never opened.
        switch (c.to) {
        case Kind::systemDefault:
            EXPECT_TRUE(h.sheet.defaultNote()->isVisibleTo(&h.sheet));
            EXPECT_EQ(h.sheet.defaultNote()->text(), "Removes your change");
            break;
        case Kind::boolean:
            EXPECT_TRUE(h.sheet.valueToggle()->isVisibleTo(&h.sheet));
            EXPECT_EQ(h.sheet.valueToggle()->isChecked(), QString::fromUtf8(c.expected) == "true");
            break;
        default:
            EXPECT_TRUE(h.sheet.valueField()->isVisibleTo(&h.sheet));
            EXPECT_EQ(h.sheet.valueField()->text(), QString::fromUtf8(c.expected));
            break;
        }
    }
}

// Another kind throws away a value that does not read as it, so the type
// picker takes keys only while it has the focus: a key that reaches it
// unfocused leaves the draft and the focus as they were. Tabbed into, it
// steps through the kinds as the user aims it. (It never takes the wheel:
// see WheelOverEditorsTest.)
TEST(CustomSettingSheet, TheTypePickerTakesKeysOnlyWhileFocused)
{
    // Each sends its input to the picker and tells whether some widget kept it.
    const auto key = [](Qt::Key key) {
        return std::function<bool(QComboBox&)>([key](QComboBox& picker) { return pressKeyOn(picker, key); });
    };
    // From Decimal, Down moves to Text, where 2.5 still reads and stays. Up moves to Integer,
    // where 2.5 does not read and becomes 0.
    const struct {
        const char* name;
        std::function<bool(QComboBox&)> send;
        Kind kind;         // the focused picker's, from Decimal
        const char* text;  // the draft's then, from "2.5"
    } inputs[] = {
        {"Down", key(Qt::Key_Down), Kind::string, "2.5"},
        {"Up", key(Qt::Key_Up), Kind::integer, "0"},
    };
    // The first focus leaves the picker unfocused. The second reaches the picker by Tab from the
    // key field, so the picker must come right after the key field in the tab order.
    const struct {
        const char* name;
        std::function<void(CustomSettingSheet&)> focus;
        bool focused;
    } focuses[] = {
        {"in the value field", [](CustomSettingSheet& s) { s.valueField()->setFocus(Qt::OtherFocusReason); }, false},
        {"after Tab from the key field",
         [](CustomSettingSheet& s) {
             s.keyField()->setFocus(Qt::OtherFocusReason);
             QTest::keyClick(s.keyField(), Qt::Key_Tab);
         },
         true},
    };
    // Every focus is paired with every input, each with a fresh harness, so no case sees another
    // case's draft.
    for (const auto& focus : focuses) {
        for (const auto& input : inputs) {
            SCOPED_TRACE(std::string("focus ") + focus.name + ", " + input.name);
            SheetHarness h({QStringLiteral("com.example"), QStringLiteral("Ratio"), Kind::decimal,
                            QStringLiteral("2.5")});
            CustomSettingSheet& sheet = h.sheet;
            // The sheet must be the active window before focus and key input can land, so the test
            // waits for that before setting the focus.
            sheet.open();
            sheet.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
            QComboBox& picker = *sheet.typePicker();
            focus.focus(sheet);
            ASSERT_EQ(picker.hasFocus(), focus.focused);
            // Recorded before the key, so the test can show that the key moved the focus neither
            // away nor in.
            QWidget* focusedBefore = QApplication::focusWidget();

            const bool kept = input.send(picker);

            // When the picker is unfocused, the expected state is still Decimal with 2.5, whatever
            // key was sent.
            const Kind kind = focus.focused ? input.kind : Kind::decimal;
            const QString text = focus.focused ? QString::fromUtf8(input.text) : QStringLiteral("2.5");
            EXPECT_EQ(sheet.draft().kind, kind);
            EXPECT_EQ(sheet.draft().text, text);
            EXPECT_EQ(picker.currentText(), MacPreferenceValue::label(kind));
            // Text and Integer both use the value field, so its text must match the draft's in
            // every case.
            EXPECT_EQ(sheet.valueField()->text(), text);
            EXPECT_EQ(QApplication::focusWidget(), focusedBefore) << "the input moved no focus";
            EXPECT_EQ(kept, focus.focused) << "only the focused picker keeps it";
            // Keys may change the draft but never save it.
            EXPECT_TRUE(h.saved.isEmpty());
        }
    }
}

// Saving parses and checks the draft and refuses a setting the setup holds
// under another id; a refusal keeps the sheet open with the draft as typed.
TEST(CustomSettingSheet, SavesAValidSettingOrSaysWhyNot)
{
    // Two ids already in the setup. The cases save new settings and an edit that keeps its own id,
    // and try others that collide with these.
    const QSet<QString> taken{id("com.apple.dock", "autohide"), id("com.example", "Key")};
    // Domain and key are trimmed of spaces, tabs and newlines before the checks, so "
    // com.apple.dock " collides with a taken id. A taken id counts against an edit only when it
    // differs from original. A blank domain, a space inside the domain, 12.5 as an Integer and
    // 1e999 as a Decimal each fail with their own message.
    const struct {
        const char* name;
        PreferenceDraft draft;
        std::optional<QString> original;
        std::optional<MacPreference> saved;
        const char* error;
    } cases[] = {
        {"a new setting, trimmed",
         {QStringLiteral(" com.example \n"), QStringLiteral("\tOther "), Kind::decimal, QStringLiteral("2.5")},
         std::nullopt,
         MacPreference{QStringLiteral("com.example"), QStringLiteral("Other"), Value::decimal(2.5)}, ""},
        {"System Default saves no value",
         {QStringLiteral("com.example"), QStringLiteral("Other"), Kind::systemDefault, QString()}, std::nullopt,
         MacPreference{QStringLiteral("com.example"), QStringLiteral("Other"), std::nullopt}, ""},
        {"a domain typed with blanks that the setup holds",
         {QStringLiteral("  com.apple.dock "), QStringLiteral("autohide"), Kind::boolean, QStringLiteral("true")},
         std::nullopt, std::nullopt, "This setting is already in the setup."},
        {"an edited setting keeping its id",
         {QStringLiteral("com.example"), QStringLiteral("Key"), Kind::integer, QStringLiteral("7")},
         id("com.example", "Key"), MacPreference{QStringLiteral("com.example"), QStringLiteral("Key"), Value::integer(7)},
         ""},
        {"an edited setting taking another's id",
         {QStringLiteral("com.apple.dock"), QStringLiteral("autohide"), Kind::boolean, QStringLiteral("false")},
         id("com.example", "Key"), std::nullopt, "This setting is already in the setup."},
        {"an integer that isn't one",
         {QStringLiteral("com.example"), QStringLiteral("Other"), Kind::integer, QStringLiteral("12.5")}, std::nullopt,
         std::nullopt, "Enter a valid integer value."},
        {"a domain of blanks",
         {QStringLiteral("   "), QStringLiteral("Other"), Kind::boolean, QStringLiteral("true")}, std::nullopt,
         std::nullopt, "Enter a preference domain, such as com.apple.finder, and a nonempty key."},
        {"a domain with a space inside",
         {QStringLiteral("com example"), QStringLiteral("Other"), Kind::boolean, QStringLiteral("true")}, std::nullopt,
         std::nullopt, "Enter a preference domain, such as com.apple.finder, and a nonempty key."},
        {"an infinite decimal",
         {QStringLiteral("com.example"), QStringLiteral("Other"), Kind::decimal, QStringLiteral("1e999")},
         std::nullopt, std::nullopt, "Enter a valid decimal value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SheetHarness h(c.draft, c.original, taken);
        h.sheet.open();
        // Save starts enabled in every case, even for the domain of spaces, so each refusal comes
        // from the click and not from the button's state.
        ASSERT_TRUE(h.sheet.saveButton()->isEnabled());
        QTest::mouseClick(h.sheet.saveButton(), Qt::LeftButton);
        if (c.saved) {
            // A successful save hands the setting to the callback exactly once, then hides and
            // accepts the sheet.
            EXPECT_EQ(h.saved, QList<MacPreference>{*c.saved});
            EXPECT_FALSE(h.sheet.isVisible());
            EXPECT_EQ(h.sheet.result(), QDialog::Accepted);
            EXPECT_FALSE(h.sheet.error());
        } else {
            EXPECT_TRUE(h.saved.isEmpty());
            EXPECT_TRUE(h.sheet.isVisible());
            EXPECT_EQ(h.sheet.error(), QString::fromUtf8(c.error));
            // The label wraps the error in the isolate marks U+2068 and U+2069, while error()
            // returns the bare text.
            EXPECT_EQ(h.sheet.errorLabel()->text(), QChar(0x2068) + QString::fromUtf8(c.error) + QChar(0x2069));
            EXPECT_TRUE(h.sheet.errorLabel()->isVisible());
            // PreferenceDraft is compared by value, so the trimmed fields must not have been
            // written back into the draft.
            EXPECT_EQ(h.sheet.draft(), c.draft) << "the draft stays as typed";
            h.sheet.reject();
        }
    }
}

// The user's way through: an empty domain or key disables the button,
// typing fills the draft, the toggle writes "true" or "false", Cancel
// saves nothing.
TEST(CustomSettingSheet, FieldsAndButtonsWorkTheDraft)
{
    // An empty draft is the add case. The heading and button say Add, the picker starts at Boolean
    // with the toggle on, and Save stays off until both the domain and the key hold text.
    SheetHarness adding(PreferenceDraft{});
    CustomSettingSheet& sheet = adding.sheet;
    sheet.open();
    EXPECT_EQ(sheet.width(), 480);
    EXPECT_EQ(sheet.heading()->text(), "Add a Custom Setting");
    EXPECT_EQ(sheet.saveButton()->text(), "Add");
    EXPECT_EQ(sheet.domainField()->placeholderText(), "com.apple.finder");
    EXPECT_EQ(sheet.keyField()->placeholderText(), "ShowPathbar");
    EXPECT_EQ(sheet.typePicker()->currentText(), "Boolean");
    EXPECT_TRUE(sheet.valueToggle()->isChecked());
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    EXPECT_FALSE(sheet.errorLabel()->isVisible());
    QStringList kinds;
    for (int index = 0; index < sheet.typePicker()->count(); ++index)
        kinds.append(sheet.typePicker()->itemText(index));
    EXPECT_EQ(kinds, (QStringList{"System Default", "Boolean", "Integer", "Decimal", "Text"}));

    QTest::keyClicks(sheet.domainField(), "com.example.tool");
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    QTest::keyClicks(sheet.keyField(), "ShowsHints");
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    sheet.valueToggle()->click();
    EXPECT_EQ(sheet.draft().text, "false");
    // setCurrentIndex does not emit activated, so the test emits it by hand to act as the user's
    // choice. The toggled-off false does not read as an Integer, so the field becomes 0.
    const int integer = sheet.typePicker()->findText("Integer");
    sheet.typePicker()->setCurrentIndex(integer);
    emit sheet.typePicker()->activated(integer);
    EXPECT_EQ(sheet.draft().kind, Kind::integer);
    EXPECT_EQ(sheet.valueField()->text(), "0");
    // Selecting all and typing replaces 0 with -3. Return in the value field then submits, which
    // saves the integer -3 and accepts the sheet.
    sheet.valueField()->selectAll();
    QTest::keyClicks(sheet.valueField(), "-3");
    QTest::keyClick(sheet.valueField(), Qt::Key_Return);
    EXPECT_EQ(adding.saved, (QList<MacPreference>{{"com.example.tool", "ShowsHints", Value::integer(-3)}}));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);

    // The edit case takes its draft from a saved Decimal 2, whose text is 2.0. Its own id is both
    // the original and the only taken id, so a save here would not collide.
    SheetHarness editing(draftText({"com.example", "Ratio", Value::decimal(2)}), id("com.example", "Ratio"),
                         {id("com.example", "Ratio")});
    editing.sheet.open();
    EXPECT_EQ(editing.sheet.heading()->text(), "Edit Setting");
    EXPECT_EQ(editing.sheet.saveButton()->text(), "Save");
    EXPECT_EQ(editing.sheet.typePicker()->currentText(), "Decimal");
    EXPECT_EQ(editing.sheet.valueField()->text(), "2.0");
    // Escape rejects the sheet, and the callback is never called.
    QTest::keyClick(&editing.sheet, Qt::Key_Escape);
    EXPECT_FALSE(editing.sheet.isVisible());
    EXPECT_TRUE(editing.saved.isEmpty());
}

// Submitting 12.5 as an Integer fails, so the first screenshot shows the error, and the note is
// checked to render as Markdown. Switching to System Default then shows the default note for the
// second screenshot.
TEST(CustomSettingSheet, Screenshots)
{
    SheetHarness h({QStringLiteral("com.example.tool"), QStringLiteral("ShowsHints"), Kind::integer,
                    QStringLiteral("12.5")});
    h.sheet.open();
    h.sheet.submit();
    ASSERT_TRUE(h.sheet.error());
    auto* note = h.sheet.findChild<QLabel*>(QStringLiteral("customSettingNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->textFormat(), Qt::MarkdownText);
    saveScreenshot(h.sheet, QStringLiteral("custom-setting-sheet"));
    h.sheet.setKind(Kind::systemDefault);
    saveScreenshot(h.sheet, QStringLiteral("custom-setting-sheet-default"));
}
