/*
 * Tests PresetRow, the editor row that shows a preset preference as a menu of choices, with a
 * number field for custom numbers. Each test builds rows from presets found by domain and key,
 * then sets, picks or types a Choice. It then checks the menu's entries and selection, whether
 * custom mode shows the number field, the title's colour, and the choices sent through
 * choiceChanged. Table-driven cases run in loops, and SCOPED_TRACE names each case in failures.
 * Widget tests show a window and wait for it to be active or exposed before they send keys, clicks
 * or wheel turns.
 */
#include "../Screenshots.h"

#include "WaitUntil.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/editors/PresetRow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Value = MacPreferenceValue;

// Looks a preset up by domain and key. A preset missing from the table is reported as a non-fatal
// test failure that names the key.
const MacPreference::Preset& presetFor(const char* domain, const char* key)
{
    const MacPreference::Preset* preset = MacPreference::Preset::find(QString::fromUtf8(domain), QString::fromUtf8(key));
    EXPECT_NE(preset, nullptr) << key;
    return *preset;
}

// Each of these helpers looks its preset up again on every call. The trailing comments list the
// presets' options, and the range where there is one.
const MacPreference::Preset& dockSize()
{
    return presetFor("com.apple.dock", "tilesize"); // 32, 48, 64, 96; 16–128
}
const MacPreference::Preset& autohide()
{
    return presetFor("com.apple.dock", "autohide"); // On, Off
}
const MacPreference::Preset& screenshotFormat()
{
    return presetFor("com.apple.screencapture", "type"); // png, jpg, heic, pdf, tiff
}
const MacPreference::Preset& keyRepeat()
{
    return presetFor("NSGlobalDomain", "KeyRepeat"); // 120, 60, 30, 6, 2; 1–300
}

// Builds a readable label for gtest failure messages and traces. It gives the held value's kind
// for a value choice, otherwise the choice's own kind, both as plain numbers.
std::string describe(const Choice& choice)
{
    if (const Value* value = choice.heldValue())
        return "value of kind " + std::to_string(int(value->kind()));
    return "kind " + std::to_string(int(choice.kind()));
}

// What the row's menu shows selected.
QString selectedTitle(const PresetRow& row)
{
    return row.menu()->currentText();
}

} // namespace

// Equal choices must hash equally, as QHash requires for keys. An integer and a decimal of the
// same number are different choices, and so are the distinct non-value kinds.
TEST(PresetRow, ChoicesCompareByCaseAndValue)
{
    EXPECT_EQ(Choice::value(Value::integer(48)), Choice::value(Value::integer(48)));
    EXPECT_NE(Choice::value(Value::integer(48)), Choice::value(Value::decimal(48)));
    EXPECT_NE(Choice::unchanged(), Choice::systemDefault());
    EXPECT_NE(Choice::custom(), Choice::unchanged());
    EXPECT_EQ(qHash(Choice::value(Value::integer(48))), qHash(Choice::value(Value::integer(48))));
    EXPECT_NE(qHash(Choice::unchanged()), qHash(Choice::systemDefault()));
}

// integerValue rounds decimals half away from zero: 47.5 gives 48, -47.5 gives -48 and 2.49 gives
// 2. It yields nullopt for a decimal that doesn't fit qint64 (2^63 itself is one above its largest
// value), for a Boolean, for a string even when it reads as a number, and for the non-value
// choices.
TEST(PresetRow, IntegerValueRoundsHalvesAwayFromZero)
{
    const struct {
        const char* name;
        Choice choice;
        std::optional<qint64> expected;
    } cases[] = {
        {"an integer", Choice::value(Value::integer(-7)), -7},
        {"a half up", Choice::value(Value::decimal(47.5)), 48},
        {"a half below zero", Choice::value(Value::decimal(-47.5)), -48},
        {"below a half", Choice::value(Value::decimal(2.49)), 2},
        {"too large", Choice::value(Value::decimal(1e300)), std::nullopt},
        {"2^63 itself", Choice::value(Value::decimal(9223372036854775808.0)), std::nullopt},
        {"a Boolean", Choice::value(Value::boolean(true)), std::nullopt},
        {"a text", Choice::value(Value::string(QStringLiteral("12"))), std::nullopt},
        {"system default", Choice::systemDefault(), std::nullopt},
        {"unchanged", Choice::unchanged(), std::nullopt},
    };
    // The case name is streamed into the failure message, so a failing row of the table can be
    // identified.
    for (const auto& c : cases)
        EXPECT_EQ(PresetRow::integerValue(c.choice), c.expected) << c.name;
}

// The menu lists "Don't Change", the options, then "Custom…" for a range or
// the setup's own value when nothing else shows it, then "System Default".
TEST(PresetRow, MenuOffersTheOptionsAndWhatTheSetupHolds)
{
    // Here entries are the menu titles in order, and each "-" sits between the groups named above.
    // customMode says whether the row should show "Custom…" with its number field.
    const struct {
        const char* name;
        const MacPreference::Preset& preset;
        Choice choice;
        QStringList entries;
        QString selected;
        bool customMode;
    } cases[] = {
        {"Boolean, unchanged", autohide(), Choice::unchanged(),
         {"Don't Change", "-", "On", "Off", "-", "System Default"}, "Don't Change", false},
        {"Boolean, true", autohide(), Choice::value(Value::boolean(true)),
         {"Don't Change", "-", "On", "Off", "-", "System Default"}, "On", false},
        {"numeric, an option", dockSize(), Choice::value(Value::integer(48)),
         {"Don't Change", "-", "Small", "Medium", "Large", "Extra Large", "Custom\u2026", "-", "System Default"},
         "Medium", false},
        {"numeric, outside the options", dockSize(), Choice::value(Value::integer(50)),
         {"Don't Change", "-", "Small", "Medium", "Large", "Extra Large", "Custom\u2026", "-", "System Default"},
         "Custom\u2026", true},
        {"text, outside the options", screenshotFormat(), Choice::value(Value::string(QStringLiteral("gif"))),
         {"Don't Change", "-", "PNG", "JPEG", "HEIC", "PDF", "TIFF", plainText::forLine("gif"), "-", "System Default"},
         plainText::forLine("gif"), false},
        {"text, an empty value", screenshotFormat(), Choice::value(Value::string(QString())),
         {"Don't Change", "-", "PNG", "JPEG", "HEIC", "PDF", "TIFF", plainText::forLine("Empty"), "-",
          "System Default"},
         plainText::forLine("Empty"), false},
        {"text, system default", screenshotFormat(), Choice::systemDefault(),
         {"Don't Change", "-", "PNG", "JPEG", "HEIC", "PDF", "TIFF", "-", "System Default"}, "System Default", false},
    };
    // For a numeric preset, 50 is not among the options, so "Custom…" is selected. Text outside
    // the options instead gets an entry of its own, and an empty string shows as "Empty". System
    // Default adds no extra entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PresetRow row(c.preset, c.choice);
        EXPECT_EQ(row.entryTitles(), c.entries);
        EXPECT_EQ(selectedTitle(row), c.selected);
        EXPECT_EQ(row.isCustomMode(), c.customMode);
        // isVisibleTo(&row) holds before the row is ever shown, so the field's visibility can be
        // checked without showing a window.
        EXPECT_EQ(row.numberField()->isVisibleTo(&row), c.customMode);
        EXPECT_EQ(row.titleLabel()->text(), c.preset.title);
    }
}

// Unchanged rows are secondary; a value from the editor redraws the row,
// the extra entry of a text value coming and going with it.
TEST(PresetRow, FollowsTheEditorsChoice)
{
    // An unchanged row's title uses the secondary system colour. Setting a value choice switches
    // it to another colour.
    PresetRow row(screenshotFormat(), Choice::unchanged());
    const QColor secondary = style::color(style::SystemColor::secondary);
    EXPECT_EQ(row.titleLabel()->palette().color(QPalette::WindowText), secondary);

    row.setChoice(Choice::value(Value::string(QStringLiteral("bmp"))));
    EXPECT_EQ(selectedTitle(row), plainText::forLine("bmp"));
    EXPECT_NE(row.titleLabel()->palette().color(QPalette::WindowText), secondary);
    // "pdf" matches the PDF option, so the menu selects that option, and the extra entry made for
    // "bmp" is dropped.
    row.setChoice(Choice::value(Value::string(QStringLiteral("pdf"))));
    EXPECT_EQ(selectedTitle(row), "PDF");
    EXPECT_FALSE(row.entryTitles().contains(plainText::forLine("bmp")));
}

// Each case starts a row from one choice, runs one action, and then checks what choiceChanged
// carried and how custom mode ended up.
TEST(PresetRow, PickingAndTypingWriteTheChoice)
{
    using Act = std::function<void(PresetRow&)>;
    // These wrap row calls as actions so that the case table can hold them. Boolean and System
    // Default cases need none, and the empty lambda below acts by construction alone.
    const auto pick = [](Choice entry) { return Act([entry](PresetRow& row) { row.pick(entry); }); };
    const auto type = [](qint64 number) { return Act([number](PresetRow& row) { row.enterNumber(number); }); };
    const struct {
        const char* name;
        const MacPreference::Preset& preset;
        Choice start;
        Act act;
        std::optional<Choice> written; // none: nothing written
        bool customMode;
        int shownNumber; // in custom mode
    } cases[] = {
        {"Custom… from Don't Change takes the middle of four", dockSize(), Choice::unchanged(), pick(Choice::custom()),
         Choice::value(Value::integer(64)), true, 64},
        {"Custom… from Don't Change takes the middle of five", keyRepeat(), Choice::unchanged(),
         pick(Choice::custom()), Choice::value(Value::integer(30)), true, 30},
        {"Custom… keeps a number", dockSize(), Choice::value(Value::integer(48)), pick(Choice::custom()), std::nullopt,
         true, 48},
        {"Custom… keeps a decimal, shown rounded", dockSize(), Choice::value(Value::decimal(47.5)),
         pick(Choice::custom()), std::nullopt, true, 48},
        {"a Boolean where a number belongs shows the lower bound", dockSize(), Choice::value(Value::boolean(true)),
         [](PresetRow&) {}, std::nullopt, true, 16},
        {"typing above the range stores the upper bound", dockSize(), Choice::value(Value::integer(50)), type(500),
         Choice::value(Value::integer(128)), true, 128},
        {"typing below the range stores the lower bound", dockSize(), Choice::value(Value::integer(50)), type(3),
         Choice::value(Value::integer(16)), true, 16},
        {"an option after a custom number", dockSize(), Choice::value(Value::integer(50)),
         pick(Choice::value(Value::integer(96))), Choice::value(Value::integer(96)), false, 0},
        {"System Default", autohide(), Choice::value(Value::boolean(true)), pick(Choice::systemDefault()),
         Choice::systemDefault(), false, 0},
        {"Don't Change", autohide(), Choice::value(Value::boolean(true)), pick(Choice::unchanged()),
         Choice::unchanged(), false, 0},
    };
    // Every emitted choice is collected. An expected write needs exactly one emission; ASSERT
    // stops the case before first() is read from an empty list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PresetRow row(c.preset, c.start);
        QList<Choice> written;
        QObject::connect(&row, &PresetRow::choiceChanged, [&written](const Choice& choice) { written.append(choice); });
        c.act(row);
        if (c.written) {
            ASSERT_EQ(written.size(), 1);
            EXPECT_EQ(written.first(), *c.written) << describe(written.first());
        } else {
            EXPECT_TRUE(written.isEmpty());
        }
        EXPECT_EQ(row.isCustomMode(), c.customMode);
        EXPECT_EQ(row.numberField()->isVisibleTo(&row), c.customMode);
        if (c.customMode) {
            EXPECT_EQ(row.numberField()->value(), c.shownNumber);
            EXPECT_EQ(selectedTitle(row), "Custom\u2026");
        }
    }
}

// "Custom…" stays picked while the typed number equals an option; a row
// made again shows that option.
TEST(PresetRow, CustomStaysPickedUntilTheRowIsMadeAgain)
{
    // 48 equals the Medium option, yet the menu keeps "Custom…" and wantsCustom reports true. A
    // new row is built only from the choice, so it selects Medium and leaves custom mode.
    PresetRow row(dockSize(), Choice::unchanged());
    row.pick(Choice::custom());
    row.enterNumber(48);
    EXPECT_EQ(row.choice(), Choice::value(Value::integer(48)));
    EXPECT_EQ(selectedTitle(row), "Custom\u2026");
    EXPECT_TRUE(row.wantsCustom());

    PresetRow again(dockSize(), row.choice());
    EXPECT_EQ(selectedTitle(again), "Medium");
    EXPECT_FALSE(again.isCustomMode());
}

// The number field and the menu as the user works them.
TEST(PresetRow, TheControlsWriteThroughTheSameRules)
{
    // 50 lies outside the options, so the row starts in custom mode with its field visible. The
    // window must be active for key clicks to reach the field.
    PresetRow row(dockSize(), Choice::value(Value::integer(50)));
    row.show();
    row.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&row));
    QSpinBox& number = *row.numberField();
    // It takes keys only while it has the focus, as when the user typed.
    number.setFocus(Qt::OtherFocusReason);
    // The tooltip and rangeHelp both join the bounds with an en dash.
    EXPECT_EQ(number.toolTip(), "16\u2013128");
    EXPECT_EQ(PresetRow::rangeHelp({1, 300}), "1\u2013300");
    EXPECT_EQ(number.minimum(), 16);
    EXPECT_EQ(number.maximum(), 128);
    EXPECT_EQ(number.singleStep(), 1);
    // With keyboard tracking off, QSpinBox reports a new value only once editing finishes, so
    // typing alone writes nothing.
    EXPECT_FALSE(number.keyboardTracking());

    QList<Choice> written;
    QObject::connect(&row, &PresetRow::choiceChanged, [&written](const Choice& choice) { written.append(choice); });
    // The spin box edits through its inner QLineEdit; keys are sent there directly, as the user
    // would type them.
    auto* field = number.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, "500");
    EXPECT_TRUE(written.isEmpty()) << "nothing is written while typing";
    // Return finishes editing. The typed 500 lies above the maximum, and the row writes and shows
    // 128.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(written.last(), Choice::value(Value::integer(128)));
    EXPECT_EQ(number.value(), 128);

    written.clear();
    // At the maximum of 128, stepUp leaves the value alone, so nothing is written. stepDown then
    // writes 127.
    number.stepUp();
    EXPECT_TRUE(written.isEmpty()) << "the arrows never leave the range";
    number.stepDown();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.last(), Choice::value(Value::integer(127)));

    // The menu's entries carry their choice.
    const int large = row.menu()->findText("Large");
    ASSERT_GE(large, 0);
    EXPECT_EQ(row.menu()->itemData(large).value<Choice>(), Choice::value(Value::integer(64)));
    // setCurrentIndex does not emit activated, which QComboBox emits only for user picks. The test
    // emits it by hand to stand for a pick of Large, which carries 64.
    row.menu()->setCurrentIndex(large);
    emit row.menu()->activated(large);
    EXPECT_EQ(written.last(), Choice::value(Value::integer(64)));
    EXPECT_FALSE(row.isCustomMode());
    EXPECT_FALSE(number.isVisible());
}

// The title's style follows the row's choice, whatever the row's enabled
// state was when the choice was set: a row that the editor disabled while
// it worked looks like any other once enabled again.
TEST(PresetRow, TitleStyleFollowsTheChoiceWhateverTheEnabledState)
{
    // Compares a title colour of one colour group with that of a fresh reference row made with the
    // same choice. The row under test had its choice set while its parent was disabled.
    const auto titleColor = [](const PresetRow& row, QPalette::ColorGroup group) {
        return row.titleLabel()->palette().color(group, QPalette::WindowText);
    };
    const Choice choices[] = {Choice::value(Value::boolean(true)), Choice::systemDefault(), Choice::unchanged(),
                              Choice::value(Value::boolean(false))};
    QWidget editor;
    auto* row = new PresetRow(autohide(), Choice::unchanged(), &editor);
    for (const Choice& choice : choices) {
        SCOPED_TRACE(describe(choice));
        const PresetRow reference(autohide(), choice);
        editor.setEnabled(false);
        row->setChoice(choice);
        EXPECT_EQ(titleColor(*row, QPalette::Disabled), titleColor(reference, QPalette::Disabled));
        editor.setEnabled(true);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            EXPECT_EQ(titleColor(*row, group), titleColor(reference, group));
    }
    const PresetRow unchanged(autohide(), Choice::unchanged());
    const PresetRow held(autohide(), Choice::systemDefault());
    // These checks keep the comparisons above meaningful. Unchanged and held titles differ when
    // active, and a held title's active and disabled colours differ.
    EXPECT_NE(titleColor(unchanged, QPalette::Active), titleColor(held, QPalette::Active));
    EXPECT_NE(titleColor(held, QPalette::Active), titleColor(held, QPalette::Disabled));
}

// The setup's own value, of any length, is cut to the menu's widest: the
// row, and the form of rows around it, stay as wide as the other rows.
TEST(PresetRow, ALongValueOfItsOwnIsCutToTheMenu)
{
    // Widest is the largest menu size hint over all presets with System Default, which adds no
    // extra entry. A menu showing a long value of its own must stay within this.
    const int widest = [] {
        int width = 0;
        for (const MacPreference::Preset& preset : MacPreference::presets())
            width = std::max(width, PresetRow(preset, Choice::systemDefault()).menu()->sizeHint().width());
        return width;
    }();
    const struct {
        const char* name;
        const MacPreference::Preset& preset;
        MacPreferenceValue value;
    } cases[] = {
        {"10,000 letters", screenshotFormat(), Value::string(QString(10000, u'w'))},
        {"10,000 letters in words", screenshotFormat(), Value::string(QStringLiteral("wide words ").repeated(910))},
        {"10,000 wide characters", screenshotFormat(), Value::string(QString(10000, QChar(0x6F22)))},
        {"10,000 letters over lines", screenshotFormat(), Value::string(QStringLiteral("line\n").repeated(2000))},
        {"a long text where a Boolean belongs", autohide(), Value::string(QString(10000, u'w'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        auto* rows = new QVBoxLayout(&form);
        auto* row = new PresetRow(c.preset, Choice::value(c.value));
        rows->addWidget(row);
        rows->addWidget(new PresetRow(dockSize(), Choice::unchanged()));
        // The form is 720 wide, and a second, ordinary row sits beside the long one. Neither the
        // form's size hints nor the menu may push past that width.
        form.resize(720, form.sizeHint().height());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

        QComboBox& menu = *row->menu();
        EXPECT_LE(menu.width(), std::max(widest, menu.maximumWidth()));
        EXPECT_LE(form.minimumSizeHint().width(), 720);
        EXPECT_LE(form.sizeHint().width(), 720);
        EXPECT_TRUE(form.rect().contains(menu.geometry())) << "on screen";
        const QString shown = menu.currentText();
        // The shown text carries an ellipsis and fits the menu's width, while the item data and
        // the entry titles still hold the full value.
        EXPECT_TRUE(shown.contains(u'\u2026')) << "cut, not clipped";
        EXPECT_LE(menu.fontMetrics().horizontalAdvance(shown), menu.width());
        EXPECT_EQ(menu.itemData(menu.currentIndex()).value<Choice>(), Choice::value(c.value)) << "still its value";
        EXPECT_TRUE(row->entryTitles().contains(
            plainText::forLine(MacPreference::displayText(c.value, c.preset.domain, c.preset.key))));
        // Only the first case saves a screenshot.
        if (QString(c.name) == "10,000 letters")
            saveScreenshot(form, QStringLiteral("preset-row-long-value"));
    }
}

// The menu stores an entry only when it is picked in its open list: keys and
// wheel turns after the list closed, however it closed, leave the choice.
TEST(PresetRow, OnlyAnEntryPickedInTheOpenListIsWritten)
{
    // Runs every way of closing the open list against every later input. Only Return on an entry
    // writes; keys and wheel turns after the list has closed leave the choice at 48.
    const struct {
        const char* name;
        std::function<void(QComboBox&, QWidget& beside)> close;
        std::optional<Choice> written;
    } closes[] = {
        {"Escape", [](QComboBox& m, QWidget&) { QTest::keyClick(m.view(), Qt::Key_Escape); }, std::nullopt},
        {"a click beside it",
         [](QComboBox&, QWidget& beside) {
             // Through the window, so that the open list has it first.
             QTest::mouseClick(beside.window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                               beside.mapTo(beside.window(), beside.rect().center()));
         },
         std::nullopt},
        {"Return on Large",
         [](QComboBox& m, QWidget&) {
             // From Medium, Down moves to Large, and Return picks it, writing 64.
             QTest::keyClick(m.view(), Qt::Key_Down);
             QTest::keyClick(m.view(), Qt::Key_Return);
         },
         Choice::value(Value::integer(64))},
    };
    const struct {
        const char* name;
        std::function<void(QComboBox&)> send;
    } afters[] = {
        {"Up", [](QComboBox& m) { QTest::keyClick(&m, Qt::Key_Up); }},
        {"Down", [](QComboBox& m) { QTest::keyClick(&m, Qt::Key_Down); }},
        {"Home", [](QComboBox& m) { QTest::keyClick(&m, Qt::Key_Home); }},
        {"End", [](QComboBox& m) { QTest::keyClick(&m, Qt::Key_End); }},
        {"Page Down", [](QComboBox& m) { QTest::keyClick(&m, Qt::Key_PageDown); }},
        {"the letter s, as in Small and System Default", [](QComboBox& m) { QTest::keyClick(&m, Qt::Key_S); }},
        {"the wheel",
         [](QComboBox& m) {
             const QPointF at = QRectF(m.rect()).center();
             // An angle delta of -120 is one wheel notch downward, delivered straight to the menu.
             QWheelEvent event(at, m.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(&m, &event);
         }},
    };
    for (const auto& close : closes) {
        for (const auto& after : afters) {
            SCOPED_TRACE(std::string(close.name) + ", then " + after.name);
            QWidget form;
            // The label stands to the side, never under the open list.
            auto* line = new QHBoxLayout(&form);
            auto* beside = new QLabel(QStringLiteral("beside"));
            auto* row = new PresetRow(dockSize(), Choice::value(Value::integer(48)));
            line->addWidget(beside);
            line->addWidget(row);
            form.show();
            form.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            QComboBox& menu = *row->menu();
            menu.setFocus();
            QList<Choice> written;
            QObject::connect(row, &PresetRow::choiceChanged, [&written](const Choice& choice) { written.append(choice); });

            // Space opens the list, and the test waits for its view to show before closing it.
            QTest::keyClick(&menu, Qt::Key_Space);
            ASSERT_TRUE(waitUntil([&menu] { return menu.view()->isVisible(); }));
            close.close(menu, *beside);
            ASSERT_TRUE(waitUntil([&menu] { return !menu.view()->isVisible(); }));
            // The later input is sent twice, once more after settle(), so that a delayed reaction
            // would also be caught.
            after.send(menu);
            settle();
            after.send(menu);
            const QList<Choice> expected = close.written ? QList<Choice>{*close.written} : QList<Choice>{};
            EXPECT_EQ(written, expected);
            EXPECT_EQ(row->choice(), close.written.value_or(Choice::value(Value::integer(48))));
            EXPECT_EQ(selectedTitle(*row), close.written ? "Large" : "Medium");
        }
    }
}
