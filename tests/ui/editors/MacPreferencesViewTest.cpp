/*
 * Tests the Mac preferences editor view against a real model that holds one setup, with a fake
 * preferences store standing in for this Mac, a scripted file panel and fake command-line tools.
 * The pure helpers (choice, setChoice, groupNames, shownPreferences) are checked directly on
 * lists. The other tests open the view through EditorFixture and drive it the way a user would:
 * picking choices, keys, clicks and wheel turns, and the custom-setting sheet. They then read the
 * result back from the model, from setups.json on disk and from the fake store. Apply, undo,
 * restore, use-values and restart work off the main thread, so each of these tests waits on
 * settled() before it checks anything.
 */
#include "../SpontaneousInput.h"
#include "../ScriptedFilePanel.h"
#include "../Screenshots.h"
#include "../UrlCatcher.h"
#include "../WindowTestHome.h"

#include "FixedLocale.h"

#include "engine/MacPreferences.h"
#include "engine/StepWork.h"
#include "model/Json.h"
#include "system/DataFile.h"
#include "ui/common/MenuButton.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/editors/MacPreferencesView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Value = MacPreferenceValue;
using Store = platform::FakePreferencesStore;

// Domains of the presets under test. Domains are compared exactly, so a domain with a leading
// space counts as a different one, as the last choice case shows.
const QString dock = QStringLiteral("com.apple.dock");
const QString finder = QStringLiteral("com.apple.finder");
const QString global = QStringLiteral("NSGlobalDomain");

// A setting built from a domain, a key and an optional value. A nullopt value is a setting without
// a value, which the view reads as "System Default".
MacPreference setting(const QString& domain, const char* key, std::optional<Value> value)
{
    return {domain, QString::fromUtf8(key), std::move(value)};
}

// Looks up the built-in preset for a domain and key. When none matches, the check records a
// non-fatal failure that names the key.
const MacPreference::Preset& preset(const QString& domain, const char* key)
{
    const MacPreference::Preset* found = MacPreference::Preset::find(domain, QString::fromUtf8(key));
    EXPECT_NE(found, nullptr) << key;
    return *found;
}

// The editor over a real model for a setup "Work", with this Mac's
// preferences in the home's fake store.
struct EditorFixture {
    // With withPreferences false, macPreferences stays as setupNamed left it, so the setup has
    // never held preferences. The model then holds only this setup, which is why saved() reads
    // setups().first().
    explicit EditorFixture(QList<MacPreference> preferences = {}, bool withPreferences = true)
    {
        setup = setupNamed(QStringLiteral("Work"));
        if (withPreferences)
            setup.macPreferences = std::move(preferences);
        model.setSetups({setup});
    }

    // Declared first so that the references below are bound after home is built, since members are
    // initialised in declaration order.
    WindowTestHome home;
    TestModel& model = home.m();
    // The fake store the view's work reads and writes. Tests seed values with mac() and inspect
    // values, writes, forced, unreadableManaged and unrewritable.
    Store& store = *home.modelHome.preferences;
    // Answers are queued by the tests, and each request the view makes is recorded in requests.
    ScriptedFilePanel panel;
    // The setup handed to the view. Its id keys folder(), heldValue and the model's deleteSetup.
    SavedSetup setup;
    // Created only by open(). Resetting it destroys the editor while its work may still be
    // running.
    std::unique_ptr<MacPreferencesView> view;

    // Replaces any earlier view and shows it at 820×900, so that visibility checks reflect a real
    // layout.
    MacPreferencesView& open()
    {
        view = std::make_unique<MacPreferencesView>(model, setup, panel);
        view->resize(820, 900);
        view->show();
        return *view;
    }

    // Seeds this Mac's value in the form storedValue gives it, which is the same form that
    // macValue is compared against.
    void mac(const QString& domain, const char* key, const Value& value)
    {
        store.values.insert({domain, QString::fromUtf8(key)}, MacPreferences::storedValue(value));
    }
    // Returns none when the store has no entry for the domain and key.
    std::optional<platform::PreferenceValue> macValue(const QString& domain, const char* key) const
    {
        const auto found = store.values.constFind({domain, QString::fromUtf8(key)});
        return found == store.values.constEnd() ? std::nullopt : std::optional(*found);
    }

    // An absent list reads as empty here, so a setup with no preferences and one with an empty
    // list look the same.
    QList<MacPreference> saved() const { return model.setups().first().macPreferences.value_or(QList<MacPreference>{}); }
    // The per-setup folder under the model's backups directory, keyed by the setup id.
    QString folder() const { return StepWork::setupFolder(model.preferencesBackupsDirectory(), setup.id); }
    // Only the file names, so tests use the size of this list as the number of backups written.
    QStringList backups() const { return QDir(folder()).entryList(QDir::Files); }

    // Waits for the bar's work to end.
    ::testing::AssertionResult settled()
    {
        // qWaitFor polls with its default timeout, which is five seconds, and processes events
        // while it waits.
        if (QTest::qWaitFor([this] { return !view->isBusy(); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the editor stayed busy";
    }
};

// The value the setup holds for a preset: in the model, and in the setup
// store read back from the disk. None when it holds no such setting.
struct HeldValue {
    // The preset's value in the model's first setup.
    std::optional<Value> model;
    // The preset's value in the setup with the same id as decoded from setups.json.
    std::optional<Value> stored;
};

// Runs the same search over the model's list and over the list decoded from disk, so a test can
// tell a change that only reached memory from one that was written out.
HeldValue heldValue(const EditorFixture& f, const MacPreference::Preset& preset)
{
    // Returns the value of the first setting with the preset's id. Both an absent setting and a
    // setting without a value yield nullopt, so this helper cannot tell them apart.
    const auto find = [&preset](const QList<MacPreference>& list) -> std::optional<Value> {
        for (const MacPreference& each : list) {
            if (each.id() == preset.id())
                return each.value;
        }
        return std::nullopt;
    };
    // stored stays none when setups.json holds no setup with this id.
    HeldValue held{find(f.saved()), std::nullopt};
    // Reads the setups file under the default local data directory. The tests that compare stored
    // values call saveSetups() first, so the file holds the starting list.
    const QByteArray bytes = readFile(AppModel::defaultLocalDataDirectory() + QStringLiteral("/setups.json"));
    // Every decoded setup is checked, so when ids repeat the last match wins.
    for (const SavedSetup& setup : SavedSetup::decodeList(json::parse(bytes))) {
        if (setup.id == f.setup.id)
            held.stored = find(setup.macPreferences.value_or(QList<MacPreference>{}));
    }
    return held;
}

// Flattens each custom row to "display / role+1 = role+2". For example, the row for
// com.example.tool's ShowsHints set to true reads "ShowsHints / com.example.tool = On".
QStringList customRowTexts(const MacPreferencesView& view)
{
    QStringList texts;
    const QAbstractItemModel& rows = *view.customList()->model();
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QModelIndex index = rows.index(row, 0);
        // UserRole + 1 and UserRole + 2 carry the domain and the value text, as the expectations
        // below show.
        texts.append(index.data(Qt::DisplayRole).toString() + " / " + index.data(Qt::UserRole + 1).toString() + " = "
                     + index.data(Qt::UserRole + 2).toString());
    }
    return texts;
}

} // namespace

// choice maps a list to the preset's menu state. A missing setting gives unchanged, a setting
// without a value gives systemDefault, and otherwise the setting's value is returned. An integral
// decimal such as 48.0 is returned as integer 48, while 47.5 and 50 stay as they are.
TEST(MacPreferencesView, ChoiceReadsTheListAgainstThePresetsOptions)
{
    const auto& size = preset(dock, "tilesize");
    // A preset whose options are text, used to show that a value of another kind still comes back
    // as a value.
    const auto& format = preset(QStringLiteral("com.apple.screencapture"), "type");
    const struct {
        const char* name;
        const MacPreference::Preset& preset;
        QList<MacPreference> list;
        Choice expected;
    } cases[] = {
        {"absent", size, {setting(dock, "autohide", Value::boolean(true))}, Choice::unchanged()},
        {"no value", size, {setting(dock, "tilesize", std::nullopt)}, Choice::systemDefault()},
        {"decimal 48.0 against the integer option", size, {setting(dock, "tilesize", Value::decimal(48))},
         Choice::value(Value::integer(48))},
        {"integer 48", size, {setting(dock, "tilesize", Value::integer(48))}, Choice::value(Value::integer(48))},
        {"integer 50, no option", size, {setting(dock, "tilesize", Value::integer(50))},
         Choice::value(Value::integer(50))},
        {"decimal 47.5, no option", size, {setting(dock, "tilesize", Value::decimal(47.5))},
         Choice::value(Value::decimal(47.5))},
        {"a Boolean against text options", format, {setting(QStringLiteral("com.apple.screencapture"), "type",
                                                            Value::boolean(true))},
         Choice::value(Value::boolean(true))},
        {"a text option", format, {setting(QStringLiteral("com.apple.screencapture"), "type",
                                           Value::string(QStringLiteral("jpg")))},
         Choice::value(Value::string(QStringLiteral("jpg")))},
        {"a text that reads as a number matches no number", size, {setting(dock, "tilesize",
                                                                           Value::string(QStringLiteral("48")))},
         Choice::value(Value::string(QStringLiteral("48")))},
        {"the first of two", size, {setting(dock, "tilesize", Value::integer(64)), setting(dock, "tilesize",
                                                                                            Value::integer(32))},
         Choice::value(Value::integer(64))},
        {"the domain must match exactly", size, {setting(QStringLiteral(" com.apple.dock"), "tilesize",
                                                         Value::integer(64))},
         Choice::unchanged()},
    };
    // The case name is attached to each failure, so one bad case doesn't hide the others.
    for (const auto& c : cases)
        EXPECT_EQ(MacPreferencesView::choice(c.list, c.preset), c.expected) << c.name;
}

// setChoice edits a list for one preset. A value overwrites the first setting in place or is
// appended, systemDefault keeps the setting but drops its value, unchanged removes every copy, and
// custom leaves the list alone.
TEST(MacPreferencesView, SetChoiceReplacesInPlaceAppendsOrRemoves)
{
    const auto& size = preset(dock, "tilesize");
    // An unrelated setting whose position must survive every edit.
    const MacPreference other = setting(QStringLiteral("com.example"), "Key", Value::integer(1));
    const MacPreference small = setting(dock, "tilesize", Value::integer(32));
    const struct {
        const char* name;
        QList<MacPreference> list;
        Choice choice;
        QList<MacPreference> expected;
    } cases[] = {
        {"a value replaces at its place", {small, other}, Choice::value(Value::integer(96)),
         {setting(dock, "tilesize", Value::integer(96)), other}},
        {"a value is appended", {other}, Choice::value(Value::integer(96)),
         {other, setting(dock, "tilesize", Value::integer(96))}},
        {"system default keeps a setting without value", {small, other}, Choice::systemDefault(),
         {setting(dock, "tilesize", std::nullopt), other}},
        {"unchanged removes every one", {small, other, small}, Choice::unchanged(), {other}},
        {"custom changes nothing", {small, other}, Choice::custom(), {small, other}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MacPreferencesView::setChoice(c.list, size, c.choice), c.expected) << c.name;

    // The preset groups, in the order the form shows them.
    EXPECT_EQ(MacPreferencesView::groupNames(), (QStringList{"Dock", "Finder", "Keyboard", "Screenshots"}));
    // shownPreferences keeps only the settings that aren't presets. A preset key such as KeyRepeat
    // is dropped even when it holds no value.
    EXPECT_EQ(MacPreferencesView::shownPreferences({small, other, setting(global, "KeyRepeat", std::nullopt)}),
              QList<MacPreference>{other});
}

// A setup without preferences reads "Don't Change" everywhere and saves
// nothing until the user changes something; then each change saves once.
TEST(MacPreferencesView, EveryChangeSavesOnceAndNoneOnFirstDisplay)
{
    // The setup carries no preferences list at all.
    EditorFixture f({}, false);
    // setupsChanged fires once per successful save, so the spy counts saves.
    QSignalSpy saves(&f.model, &AppModel::setupsChanged);
    MacPreferencesView& view = f.open();
    // Opening the editor must not write anything.
    EXPECT_EQ(saves.count(), 0);
    // Each preset must have a row, and in a setup without preferences every row reads unchanged.
    for (const MacPreference::Preset& each : MacPreference::presets()) {
        PresetRow* row = view.presetRow(each.id());
        ASSERT_NE(row, nullptr) << each.key.toStdString();
        EXPECT_EQ(row->choice(), Choice::unchanged()) << each.key.toStdString();
    }
    // With no custom settings the list is hidden and only the add button shows.
    EXPECT_FALSE(view.customList()->isVisible());
    EXPECT_TRUE(view.addButton()->isVisible());
    EXPECT_EQ(view.statusLabel()->text(), "No settings chosen");
    // Apply and use-values need at least one setting, so both are disabled here.
    EXPECT_FALSE(view.applyButton()->isEnabled());
    EXPECT_FALSE(view.useValuesButton()->isEnabled());
    EXPECT_FALSE(view.errorSection()->isVisible());

    PresetRow& size = *view.presetRow(preset(dock, "tilesize").id());
    size.pick(Choice::value(Value::integer(64)));
    // The first pick saves once.
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(f.saved(), QList<MacPreference>{setting(dock, "tilesize", Value::integer(64))});
    // The status counts the settings in the list.
    EXPECT_EQ(view.statusLabel()->text(), "1 setting in this setup");
    EXPECT_TRUE(view.applyButton()->isEnabled());

    // The same choice again is no change.
    size.pick(Choice::value(Value::integer(64)));
    // A pick equal to the current choice emits no save, so the count stays at one.
    EXPECT_EQ(saves.count(), 1);

    // Two more saves: autohide gets a setting without a value, then a custom key is appended
    // through setPreferences.
    view.presetRow(preset(dock, "autohide").id())->pick(Choice::systemDefault());
    view.setPreferences(view.preferences() + QList<MacPreference>{setting(QStringLiteral("com.example"), "Key",
                                                                          std::nullopt)});
    // Three saves in all, one from each change so far.
    EXPECT_EQ(saves.count(), 3);
    EXPECT_EQ(view.statusLabel()->text(), "3 settings in this setup") << "settings without a value count too";
    // Picking unchanged removes tilesize and leaves the other two settings in their order.
    size.pick(Choice::unchanged());
    EXPECT_EQ(f.saved(), (QList<MacPreference>{setting(dock, "autohide", std::nullopt),
                                               setting(QStringLiteral("com.example"), "Key", std::nullopt)}));
    // Captures the editor with two settings without values held.
    saveScreenshot(view, QStringLiteral("mac-preferences-view"));
}

// The number field of a ranged preset in custom mode saves every step, so
// it takes keys only while it has the focus: unfocused, a key that reaches
// it stores nothing and goes on to the form, which scrolls, and the focus
// stays where it was. Once a click or Tab put the focus in it, the user
// aims at it: a key steps the number and saves it. A click on one of its
// arrows is aimed at it wherever the focus was: it focuses the field and
// steps it. (No turn of the wheel ever steps it: see WheelOverEditorsTest.)
TEST(MacPreferencesView, ANumberFieldTakesKeysWhileFocusedAndClicksOnItsArrows)
{
    // Held values and what each spin box shows. Decimal 47.5 shows as 48 in the integer field.
    const struct {
        QString domain;
        const char* key;
        Value held;
        int shown;
    } fields[] = {
        {dock, "tilesize", Value::decimal(47.5), 48},
        {global, "KeyRepeat", Value::integer(40), 40},
        {global, "InitialKeyRepeat", Value::integer(50), 50},
    };
    QList<MacPreference> held;
    for (const auto& field : fields)
        held.append(setting(field.domain, field.key, field.held));
    // A coverage guard: every ranged preset must be in the list above, so a new ranged preset
    // fails here until it is added.
    for (const MacPreference::Preset& each : MacPreference::presets()) {
        if (each.range) {
            EXPECT_TRUE(std::any_of(held.cbegin(), held.cend(),
                                    [&each](const MacPreference& setting) { return setting.id() == each.id(); }))
                << each.key.toStdString() << " is tried too";
        }
    }

    // Each sends its input and tells whether some widget kept it; a click
    // is the window's.
    const auto key = [](Qt::Key key) {
        // pressKeyOn reports whether some widget accepted the key.
        return std::function<bool(QSpinBox&)>([key](QSpinBox& field) { return pressKeyOn(field, key); });
    };
    // A click always reports true, because the window handles it. The kept result is only checked
    // for keys.
    const auto arrow = [](bool up) {
        return std::function<bool(QSpinBox&)>([up](QSpinBox& field) {
            clickArrow(field, up);
            return true;
        });
    };
    // Down steps the field by -1 and, past an unfocused field, scrolls the form down. Page Up
    // steps by +10 and scrolls up. A click on an arrow steps by one and never scrolls.
    const struct {
        const char* name;
        std::function<bool(QSpinBox&)> send;
        bool click;
        int step;   // of the focused field
        int scroll; // of the form past an unfocused field: -1 up, 1 down
    } inputs[] = {
        {"Down", key(Qt::Key_Down), false, -1, 1},
        {"Page Up", key(Qt::Key_PageUp), false, 10, -1},
        {"a click on the up arrow", arrow(true), true, 1, 0},
        {"a click on the down arrow", arrow(false), true, -1, 0},
    };

    // Where the focus is when the input comes, and whether it is the field's.
    const struct {
        const char* name;
        std::function<void(MacPreferencesView&, PresetRow&)> focus;
        bool focused;
    } focuses[] = {
        {"in the row's menu",
         [](MacPreferencesView&, PresetRow& row) { row.menu()->setFocus(Qt::OtherFocusReason); }, false},
        {"after a click in the field",
         [](MacPreferencesView& view, PresetRow& row) {
             QSpinBox& field = *row.numberField();
             // A real mouse click at the field's centre, mapped into the view's coordinates and
             // sent to its window.
             QTest::mouseClick(view.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                               field.mapTo(&view, field.rect().center()));
         },
         true},
        {"after Tab from the control before it",
         [](MacPreferencesView&, PresetRow& row) {
             // Walks back along the focus chain to the nearest visible, enabled widget that takes
             // Tab focus and has no focus proxy, so that Tab from it lands on the field.
             QWidget* before = row.numberField()->previousInFocusChain();
             while (!(before->focusPolicy() & Qt::TabFocus) || before->focusProxy() || !before->isVisible()
                    || !before->isEnabled())
                 before = before->previousInFocusChain();
             before->setFocus(Qt::TabFocusReason);
             QTest::keyClick(before, Qt::Key_Tab);
         },
         true},
    };

    // 3 fields × 3 focuses × 4 inputs gives 36 runs, each on a fresh fixture.
    for (const auto& field : fields) {
        const MacPreference::Preset& ranged = preset(field.domain, field.key);
        for (const auto& focus : focuses) {
            for (const auto& input : inputs) {
                SCOPED_TRACE(std::string(field.key) + ", focus " + focus.name + ", " + input.name);
                // The fixture holds all three ranged settings at once, so each run starts from the
                // same list.
                EditorFixture f(held);
                // Writes setups.json first, so the stored value can be compared both before and
                // after the input.
                f.model.saveSetups();
                MacPreferencesView& view = f.open();
                // A short window, so the form has room to scroll both ways around the field.
                view.resize(820, 420);
                // Key events reach widgets only in the active window.
                view.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
                PresetRow& row = *view.presetRow(ranged.id());
                QSpinBox& number = *row.numberField();
                // The held values are not among the preset's options, so the row is in custom mode
                // and shows its number field.
                ASSERT_TRUE(row.isCustomMode());
                ASSERT_EQ(number.value(), field.shown);

                // The field near the top of the form, which can scroll both ways.
                auto* form = view.findChild<QScrollArea*>(QStringLiteral("macPreferencesForm"));
                ASSERT_NE(form, nullptr);
                QScrollBar& bar = *form->verticalScrollBar();
                // Sets the scroll bar so that the field's top sits 40 pixels below the top of the
                // visible form.
                bar.setValue(number.mapTo(form->widget(), QPoint()).y() - 40);
                ASSERT_GT(bar.value(), bar.minimum());
                ASSERT_LT(bar.value(), bar.maximum());

                focus.focus(view, row);
                // Remembered so the test can check that keys leave the focus where it was.
                QWidget* focusedBefore = QApplication::focusWidget();
                ASSERT_EQ(number.hasFocus(), focus.focused);
                ASSERT_EQ(number.value(), field.shown) << "focusing changed nothing";
                // Created after focusing, so only saves caused by the input are counted.
                QSignalSpy saves(&f.model, &AppModel::setupsChanged);
                const int scrolledBefore = bar.value();

                const bool kept = input.send(number);

                // The input is aimed at the field when the field has the focus or when the input
                // is a click on an arrow.
                const bool aimed = focus.focused || input.click;
                const int step = aimed ? input.step : 0;
                // An input that is not aimed leaves the held value as it was, including decimal
                // 47.5. An aimed one stores an integer: focused tilesize with Down stores 48 - 1 =
                // 47, not 46.5.
                const std::optional<Value> expected
                    = step == 0 ? field.held : Value::integer(field.shown + step);
                const HeldValue after = heldValue(f, ranged);
                EXPECT_EQ(after.model, expected);
                EXPECT_EQ(after.stored, expected);
                // Exactly one save per aimed input, and none otherwise.
                EXPECT_EQ(saves.count(), step == 0 ? 0 : 1);
                EXPECT_EQ(number.value(), field.shown + step);
                EXPECT_EQ(QApplication::focusWidget(), input.click ? &number : focusedBefore)
                    << "only a click moves the focus, into the field";
                // An aimed input must not scroll the form. Otherwise the sign of the scroll bar's
                // change must match the input's direction.
                const int scroll = aimed ? 0 : input.scroll;
                const int scrolled = bar.value() - scrolledBefore;
                EXPECT_EQ((scrolled > 0) - (scrolled < 0), scroll) << "the form scrolled by " << scrolled;
                // For both keys this expects kept in every case: the field takes the key when it
                // is focused, and the form takes it otherwise.
                if (!input.click) {
                    EXPECT_EQ(kept, focus.focused || scroll != 0) << "the field or the form kept it";
                }
            }
        }
    }
}

// What a tester did: a number set by typing or by a click on an arrow, then
// turns of the wheel to scroll the form with the pointer still, which bring
// the field under it. The setup keeps the number, and every notch scrolls
// the form until it ends.
TEST(MacPreferencesView, ANumberSetStaysAsTheFormScrollsItUnderThePointer)
{
    // Each story sets a number through the field, then turns the wheel over the form a given
    // number of notches.
    const struct {
        const char* name;
        const char* key;
        qint64 held;
        std::function<void(QSpinBox&)> set;
        qint64 setTo;
        int notches;
    } stories[] = {
        {"Delay until repeat typed", "InitialKeyRepeat", 40,
         [](QSpinBox& field) {
             // Clicks the field to focus it, selects its text, types the new number and commits it
             // with Return.
             QTest::mouseClick(field.window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                               field.mapTo(field.window(), field.rect().center()));
             QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(&field, QStringLiteral("46"));
             QTest::keyClick(&field, Qt::Key_Return);
         },
         46, 7},
        {"Key repeat rate stepped by its up arrow", "KeyRepeat", 7,
         [](QSpinBox& field) { clickArrow(field, true); }, 8, 6},
    };
    for (const auto& story : stories) {
        SCOPED_TRACE(story.name);
        const MacPreference::Preset& ranged = preset(global, story.key);
        // The fixture holds only the one ranged setting.
        EditorFixture f({setting(global, story.key, Value::integer(story.held))});
        // Writes setups.json so the stored value can be checked after the number is set.
        f.model.saveSetups();
        MacPreferencesView& view = f.open();
        view.resize(820, 420);
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        PresetRow& row = *view.presetRow(ranged.id());
        QSpinBox& number = *row.numberField();
        auto* form = view.findChild<QScrollArea*>(QStringLiteral("macPreferencesForm"));
        ASSERT_NE(form, nullptr);
        QScrollBar& bar = *form->verticalScrollBar();
        // The field low in the form.
        bar.setValue(bar.value() + number.mapTo(form->viewport(), QPoint()).y() - form->viewport()->height()
                     + 2 * number.height());

        story.set(number);
        // Setting the number writes it through to setups.json.
        ASSERT_EQ(heldValue(f, ranged).stored, Value::integer(story.setTo));
        ASSERT_TRUE(number.hasFocus());

        // The pointer where four notches bring the field.
        const int notch = QApplication::wheelScrollLines() * bar.singleStep();
        const QPoint inView = number.mapTo(&view, number.rect().center());
        // The pointer stays four notches above the field. Each notch scrolls the content up by one
        // notch, so the field reaches the pointer after about four turns.
        const QPoint pointer(inView.x(), inView.y() - 4 * notch);
        // The pointer must still lie inside the form's viewport, or the wheel would go elsewhere.
        ASSERT_GT(pointer.y(), form->viewport()->mapTo(&view, QPoint()).y()) << "the pointer is over the form";
        QSignalSpy saves(&f.model, &AppModel::setupsChanged);
        int overTheField = 0;
        for (int turn = 1; turn <= story.notches; ++turn) {
            SCOPED_TRACE(turn);
            // Counts the turns that begin with the field under the pointer. These are the turns a
            // field that takes the wheel would have stepped.
            if (number.rect().contains(number.mapFrom(&view, pointer)))
                ++overTheField;
            const int before = bar.value();
            // A negative y delta turns the wheel toward the user, which scrolls the form down.
            turnWheelAt(view, pointer, {0, -wheelNotch});
            // Each notch scrolls the form by exactly one notch, capped at the scroll bar's
            // maximum, so no notch goes to the field.
            EXPECT_EQ(bar.value(), std::min(before + notch, bar.maximum())) << "the notch scrolled the form";
        }
        EXPECT_GT(overTheField, 0) << "a notch came with the field under the pointer";
        // No turn saved anything, and both the model and the disk still hold the number that was
        // set.
        EXPECT_EQ(saves.count(), 0);
        EXPECT_EQ(heldValue(f, ranged).model, Value::integer(story.setTo));
        EXPECT_EQ(heldValue(f, ranged).stored, Value::integer(story.setTo));
        EXPECT_EQ(number.value(), story.setTo);
        // The row stays in custom mode, and the focus stays in the field it was given.
        EXPECT_TRUE(row.isCustomMode());
        EXPECT_TRUE(number.hasFocus());
        saveScreenshot(view, QStringLiteral("mac-preferences-after-wheel-%1").arg(QString::fromUtf8(story.key)));
    }
}

// Custom settings are listed under "Other Settings" until one takes a
// preset's domain and key; the sheet adds and edits them in place.
TEST(MacPreferencesView, CustomSettingsAreAddedEditedAndRemoved)
{
    // hints is not a preset, so it is listed, while tilesize at 48 is shown in its preset row as
    // "Medium".
    const MacPreference hints = setting(QStringLiteral("com.example.tool"), "ShowsHints", Value::boolean(true));
    const MacPreference size = setting(dock, "tilesize", Value::integer(48));
    EditorFixture f({hints, size});
    MacPreferencesView& view = f.open();
    EXPECT_EQ(customRowTexts(view), QStringList{"ShowsHints / com.example.tool = On"});
    EXPECT_EQ(view.presetRow(preset(dock, "tilesize").id())->menu()->currentText(), "Medium");

    // Adding: an empty draft, the ids of the whole list taken.
    view.addCustomSetting();
    CustomSettingSheet* sheet = view.customSheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet is a window-modal child of the editor's window.
    EXPECT_EQ(sheet->parentWidget(), view.window());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(view.editing());
    // An empty draft with no original id means the sheet is adding a setting, not editing one.
    EXPECT_EQ(view.editing()->draft, PreferenceDraft{});
    EXPECT_FALSE(view.editing()->original);
    EXPECT_EQ(sheet->draft(), PreferenceDraft{});
    sheet->domainField()->setText(QStringLiteral("com.apple.dock"));
    // setText emits no textEdited signal, so the test emits it by hand to reach the sheet's
    // handlers.
    emit sheet->domainField()->textEdited(sheet->domainField()->text());
    sheet->keyField()->setText(QStringLiteral("tilesize"));
    emit sheet->keyField()->textEdited(sheet->keyField()->text());
    // The dock's tilesize is already in the setup, so submitting is refused and the sheet stays
    // open.
    sheet->submit();
    EXPECT_EQ(sheet->error(), "This setting is already in the setup.");
    sheet->keyField()->setText(QStringLiteral("orientation"));
    emit sheet->keyField()->textEdited(sheet->keyField()->text());
    // The value "left" is held as a string.
    sheet->setKind(MacPreferenceValue::Kind::string);
    sheet->valueField()->setText(QStringLiteral("left"));
    emit sheet->valueField()->textEdited(QStringLiteral("left"));
    sheet->submit();
    // The sheet closes after submit returns, so the test waits for it to go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.customSheet(); }));
    EXPECT_FALSE(view.editing());
    const MacPreference orientation = setting(dock, "orientation", Value::string(QStringLiteral("left")));
    // A new setting is appended after the existing ones.
    EXPECT_EQ(f.saved(), (QList<MacPreference>{hints, size, orientation}));
    // orientation is not a preset key, so it is listed with the custom rows.
    EXPECT_EQ(customRowTexts(view), (QStringList{"ShowsHints / com.example.tool = On", "orientation / com.apple.dock = left"}));

    // Editing keeps the setting's place; a preset's domain and key move it
    // into that preset's row.
    view.editSetting(hints.id());
    sheet = view.customSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(view.editing()->original, hints.id());
    EXPECT_EQ(sheet->draft(), draftText(hints));
    sheet->domainField()->setText(QStringLiteral("com.apple.finder"));
    emit sheet->domainField()->textEdited(sheet->domainField()->text());
    sheet->keyField()->setText(QStringLiteral("ShowPathbar"));
    emit sheet->keyField()->textEdited(sheet->keyField()->text());
    // The edited setting now has a preset's domain and key. It keeps first place in the list,
    // leaves the custom rows and shows "On" in that preset's menu.
    sheet->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.customSheet(); }));
    EXPECT_EQ(f.saved(), (QList<MacPreference>{setting(finder, "ShowPathbar", Value::boolean(true)), size, orientation}));
    EXPECT_EQ(customRowTexts(view), QStringList{"orientation / com.apple.dock = left"});
    EXPECT_EQ(view.presetRow(preset(finder, "ShowPathbar").id())->menu()->currentText(), "On");

    // A click on a row's options symbol pops up its menu.
    QListView& list = *view.customList();
    // Clicks six pixels inside the right edge of the first row, where the options symbol is.
    const QRect row = list.visualRect(list.model()->index(0, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(row.right() - 6, row.center().y()));
    // The pop-up is found by its object name.
    QMenu* popped = view.findChild<QMenu*>(QStringLiteral("customSettingMenu"));
    ASSERT_NE(popped, nullptr);
    EXPECT_TRUE(popped->isVisible());
    popped->close();

    // The row's menu edits or removes it.
    std::unique_ptr<QMenu> menu(view.customMenu(orientation.id()));
    EXPECT_EQ(menuEntries(*menu), (QStringList{"Edit\u2026", "Remove"}));
    // Remove saves at once. The last custom row is gone, so the list is hidden.
    findAction(*menu, QStringLiteral("Remove"))->trigger();
    EXPECT_EQ(f.saved(), (QList<MacPreference>{setting(finder, "ShowPathbar", Value::boolean(true)), size}));
    EXPECT_FALSE(view.customList()->isVisible());
}

// A failed save shows its text at the top; the editor keeps the edited
// list while the model keeps its own.
TEST(MacPreferencesView, AFailedSaveShowsItsErrorAndKeepsTheEdit)
{
    const MacPreference size = setting(dock, "tilesize", Value::integer(48));
    EditorFixture f({size});
    MacPreferencesView& view = f.open();
    // From here on, the model's saves fail with this text.
    f.model.setSetupsLoadError(QStringLiteral("The setups file is damaged."));
    view.presetRow(preset(dock, "autohide").id())->pick(Choice::value(Value::boolean(true)));
    EXPECT_EQ(view.error(), "The setups file is damaged.");
    EXPECT_TRUE(view.errorSection()->isVisible());
    // The label wraps the text in Unicode first-strong-isolate and pop-directional-isolate marks.
    EXPECT_EQ(view.errorLabel()->text(), QStringLiteral("\u2068The setups file is damaged.\u2069"));
    // The editor keeps the edit, tilesize plus autohide, while the model still holds only
    // tilesize.
    EXPECT_EQ(view.preferences(), (QList<MacPreference>{size, setting(dock, "autohide", Value::boolean(true))}));
    EXPECT_EQ(f.saved(), QList<MacPreference>{size});

    // A setup that is gone, then a save that works again.
    f.model.setSetupsLoadError(std::nullopt);
    f.model.deleteSetup(f.setup.id);
    view.removeSetting(size.id());
    EXPECT_EQ(view.error(), "This setup no longer exists.");
    // Putting the setup back lets the next pick save.
    f.model.setSetups({f.setup});
    view.presetRow(preset(dock, "autohide").id())->pick(Choice::value(Value::boolean(false)));
    EXPECT_FALSE(view.error());
    EXPECT_FALSE(view.errorSection()->isVisible());
    // The saved list is the editor's whole list, so the removal refused earlier is written out
    // along with the new pick.
    EXPECT_EQ(f.saved(), QList<MacPreference>{setting(dock, "autohide", Value::boolean(false))});
}

// An apply that changes only the Dock's size: a backup first, then the
// value; the bar names the change, offers Undo and restarts the Dock.
TEST(MacPreferencesView, ApplyWritesABackupThenTheChangesAndOffersUndoAndRestart)
{
    // The setup wants tilesize 64 and autohide on. This Mac has 48 and on, so only tilesize
    // differs.
    EditorFixture f({setting(dock, "tilesize", Value::integer(64)), setting(dock, "autohide", Value::boolean(true))});
    f.mac(dock, "tilesize", Value::integer(48));
    f.mac(dock, "autohide", Value::boolean(true));
    // The fake killall fails with status 1 when asked for Finder, so the test would show an error
    // if the restart named Finder.
    f.home.tools.add(QStringLiteral("killall")).on(QStringLiteral("Finder"), {{}, "Finder: no process found\n", 1});
    f.home.tools.write();
    // Points the app's killall setting at the fake tool.
    TestHome::changeSettings([&](Settings& settings) { settings.killall = f.home.tools.path(QStringLiteral("killall")); });
    MacPreferencesView& view = f.open();
    std::unique_ptr<QMenu> menu(view.backupsMenu());
    // The second entry carries a "!" mark until the backups folder exists and the menu is
    // refreshed.
    EXPECT_EQ(menuEntries(*menu), (QStringList{"Restore from Backup\u2026", "!Show Backups in Finder"}));

    // The view turns busy and disabled at once, before the work ends.
    view.applyToThisMac();
    EXPECT_TRUE(view.isBusy());
    EXPECT_FALSE(view.isEnabled()) << "the whole editor, bar included";
    EXPECT_TRUE(view.progress()->isVisible());
    ASSERT_TRUE(f.settled());
    EXPECT_TRUE(view.isEnabled());
    EXPECT_FALSE(view.progress()->isVisible());
    EXPECT_FALSE(view.error());
    // Only tilesize is written. autohide already matched, so the write log holds a single "domain
    // key" entry.
    EXPECT_EQ(f.macValue(dock, "tilesize"), MacPreferences::storedValue(Value::integer(64)));
    EXPECT_EQ(f.store.writes, QStringList{"com.apple.dock tilesize"});
    // One backup file is written before the change.
    ASSERT_EQ(f.backups().size(), 1);
    // While an outcome shows, it takes the place of the status text.
    EXPECT_FALSE(view.statusLabel()->isVisible());
    EXPECT_EQ(view.outcomeLabel()->text(), "Applied 1 change");
    EXPECT_TRUE(view.undoButton()->isVisible());
    EXPECT_TRUE(view.restartButton()->isVisible());
    EXPECT_EQ(view.restartButton()->text(), "Restart Dock");
    EXPECT_EQ(view.restartButton()->toolTip(), "Changes to these show after they restart");
    saveScreenshot(*view.bar(), QStringLiteral("mac-preferences-bar-applied"));

    // The backups folder is there now, as the menu opens.
    emit menu->aboutToShow();
    EXPECT_EQ(menuEntries(*menu), (QStringList{"Restore from Backup\u2026", "Show Backups in Finder"}));
    // Catches the URLs the app asks to open, so nothing actually opens.
    UrlCatcher urls;
    findAction(*menu, QStringLiteral("Show Backups in Finder"))->trigger();
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl::fromLocalFile(f.folder())});

    // The restart quits the Dock; the message and Undo stay.
    view.restartApps();
    ASSERT_TRUE(f.settled());
    EXPECT_EQ(f.home.tools.commandLines(QStringLiteral("killall")), QStringList{"Dock"});
    // After a restart that works, its button hides while the outcome and Undo stay.
    EXPECT_FALSE(view.restartButton()->isVisible());
    EXPECT_EQ(view.outcomeLabel()->text(), "Applied 1 change");
    EXPECT_TRUE(view.undoButton()->isVisible());
    EXPECT_FALSE(view.error());

    // An edit of the list forgets the outcome.
    view.presetRow(preset(dock, "magnification").id())->pick(Choice::value(Value::boolean(true)));
    EXPECT_FALSE(view.outcome());
    EXPECT_TRUE(view.statusLabel()->isVisible());
    EXPECT_EQ(view.statusLabel()->text(), "3 settings in this setup");
    EXPECT_FALSE(view.undoButton()->isVisible());
}

TEST(MacPreferencesView, ApplyWhenThisMacAlreadyMatchesWritesNothing)
{
    // autohide already matches. show-recents has no value in the setup and none on this Mac, so it
    // also counts as matching.
    EditorFixture f({setting(dock, "autohide", Value::boolean(true)), setting(dock, "show-recents", std::nullopt)});
    f.mac(dock, "autohide", Value::boolean(true));
    MacPreferencesView& view = f.open();
    view.applyToThisMac();
    ASSERT_TRUE(f.settled());
    EXPECT_EQ(view.outcomeLabel()->text(), "This Mac already matches");
    EXPECT_FALSE(view.undoButton()->isVisible());
    EXPECT_FALSE(view.restartButton()->isVisible());
    // Nothing differs, so no backup folder is created.
    EXPECT_FALSE(QFileInfo::exists(f.folder())) << "no backup";
    EXPECT_TRUE(f.store.writes.isEmpty());
}

// A forced key stops the apply before anything is written; the summary
// counts every change and names both apps, Dock first.
TEST(MacPreferencesView, ApplySummariesAndRefusals)
{
    // Pins the locale, so counts and the joined app names come out in the expected form.
    FixedLocale locale;
    {
        // None of the three keys is in the store, so all three count as changes. Both apps are
        // named with Dock first, although Finder's setting is listed first, and the global key
        // adds no app name.
        EditorFixture f({setting(finder, "ShowPathbar", Value::boolean(true)), setting(dock, "autohide",
                                                                                       Value::boolean(true)),
                         setting(global, "AppleShowAllExtensions", Value::boolean(true))});
        MacPreferencesView& view = f.open();
        view.applyToThisMac();
        ASSERT_TRUE(f.settled());
        EXPECT_EQ(view.outcomeLabel()->text(), "Applied 3 changes");
        EXPECT_EQ(view.restartButton()->text(), "Restart Dock and Finder");
    }
    {
        EditorFixture f({setting(dock, "autohide", Value::boolean(true))});
        // Marks the key as managed. The apply must stop before the backup and before any write.
        f.store.forced.insert({dock, QStringLiteral("autohide")});
        MacPreferencesView& view = f.open();
        view.applyToThisMac();
        ASSERT_TRUE(f.settled());
        EXPECT_EQ(view.error(), "autohide is managed by your organization and can't be changed here.");
        EXPECT_TRUE(view.errorSection()->isVisible());
        EXPECT_FALSE(view.outcome());
        EXPECT_TRUE(f.store.writes.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(f.folder()));

        // Applied once the key is free: the old error goes.
        f.store.forced.clear();
        view.applyToThisMac();
        ASSERT_TRUE(f.settled());
        EXPECT_FALSE(view.error());
        EXPECT_FALSE(view.errorSection()->isVisible());
        EXPECT_EQ(view.errorLabel()->text(), QString());
        EXPECT_EQ(view.outcomeLabel()->text(), "Applied 1 change");
        EXPECT_TRUE(view.outcomeLabel()->isVisible());
        EXPECT_EQ(f.store.writes, QStringList{"com.apple.dock autohide"});
    }
    // Managed preferences that can't be read, and a file that a rewrite
    // would change, stop it the same way, each saying why.
    const struct {
        // setUp is a plain function pointer; the lambdas below capture nothing, so they convert to
        // one.
        const char* name;
        void (*setUp)(platform::FakePreferencesStore&);
        const char* error;
    } refusals[] = {
        {"managed-unreadable", [](platform::FakePreferencesStore& store) { store.unreadableManaged.insert(dock); },
         "The managed preferences of com.apple.dock couldn't be read, so autohide can't be changed here."},
        {"unrewritable", [](platform::FakePreferencesStore& store) { store.unrewritable.insert(dock); },
         "Couldn't save com.apple.dock / autohide: the file holds values that can't be written back exactly as they "
         "are, so it was left unchanged."},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        EditorFixture f({setting(dock, "autohide", Value::boolean(true))});
        // The refusal condition is set before the view opens, and each run uses a fresh fixture.
        refusal.setUp(f.store);
        MacPreferencesView& view = f.open();
        view.applyToThisMac();
        ASSERT_TRUE(f.settled());
        EXPECT_EQ(view.error(), refusal.error);
        EXPECT_TRUE(view.errorSection()->isVisible());
        EXPECT_TRUE(f.store.writes.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(f.folder()));
        saveScreenshot(view, QStringLiteral("mac-preferences-refused-%1").arg(QString::fromUtf8(refusal.name)));
    }
}

// The editor is disabled while it works; its preset titles keep the style
// of their choice through it: a row holding a value never looks like a
// "Don't Change" row.
TEST(MacPreferencesView, PresetTitlesKeepTheirStyleThroughTheBarsWork)
{
    // tilesize holds a value and differs from this Mac, so the apply, restore and undo steps below
    // each change it.
    EditorFixture f({setting(dock, "tilesize", Value::integer(64))});
    f.mac(dock, "tilesize", Value::integer(48));
    MacPreferencesView& view = f.open();
    // Reads a row title's active text colour, which is the style the test tracks.
    const auto title = [&view](const char* key) {
        return view.presetRow(preset(dock, key).id())->titleLabel()->palette().color(QPalette::Active,
                                                                                      QPalette::WindowText);
    };
    const QColor held = title("tilesize");
    const QColor unchanged = title("magnification");
    // The two titles must start out looking different, or the checks below would prove nothing.
    ASSERT_NE(held, unchanged);

    // Filled after the apply step with the path of the backup it wrote. The lambda captures it by
    // reference, so the restore step reads it after it has been set.
    QString backup;
    const struct {
        const char* name;
        std::function<bool()> work;
        QString outcome;
    } steps[] = {
        {"apply", [&] { view.applyToThisMac(); return f.settled(); }, QStringLiteral("Applied 1 change")},
        {"restore from backup",
         [&] {
             f.panel.answers = {backup};
             view.chooseBackup();
             return QTest::qWaitFor([&] { return !f.panel.requests.isEmpty(); }) && f.settled();
         },
         QStringLiteral("Restored 1 change")},
        {"undo", [&] { view.undo(); return f.settled(); }, QStringLiteral("Undone")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The steps run in order: apply, then restore from that apply's backup, then undo.
        ASSERT_TRUE(step.work());
        EXPECT_FALSE(view.error());
        EXPECT_EQ(view.outcomeLabel()->text(), step.outcome);
        EXPECT_EQ(title("tilesize"), held);
        EXPECT_EQ(title("magnification"), unchanged);
        // Only the first step that leaves a backup sets the path.
        if (backup.isEmpty() && !f.backups().isEmpty())
            backup = QDir(f.folder()).filePath(f.backups().first());
    }
    saveScreenshot(view, QStringLiteral("mac-preferences-after-restore"));
}

// Undo puts the old values back with a backup of its own; a value changed
// elsewhere meanwhile stops it and keeps "Undo" for another try.
TEST(MacPreferencesView, UndoPutsTheOldValuesBackUnlessTheyChangedElsewhere)
{
    {
        // Apply writes 64 over 48, then Undo writes 48 back.
        EditorFixture f({setting(dock, "tilesize", Value::integer(64))});
        f.mac(dock, "tilesize", Value::integer(48));
        MacPreferencesView& view = f.open();
        view.applyToThisMac();
        ASSERT_TRUE(f.settled());
        view.undo();
        ASSERT_TRUE(f.settled());
        EXPECT_FALSE(view.error());
        EXPECT_EQ(view.outcomeLabel()->text(), "Undone");
        EXPECT_FALSE(view.undoButton()->isVisible());
        // The outcome is kept but marked as not applied, and the restart button is still offered.
        EXPECT_FALSE(view.outcome()->applied);
        EXPECT_EQ(view.restartButton()->text(), "Restart Dock");
        EXPECT_EQ(f.macValue(dock, "tilesize"), MacPreferences::storedValue(Value::integer(48)));
        // Undo writes a backup of its own, so there are now two.
        EXPECT_EQ(f.backups().size(), 2);
    }
    {
        EditorFixture f({setting(dock, "tilesize", Value::integer(64))});
        f.mac(dock, "tilesize", Value::integer(48));
        MacPreferencesView& view = f.open();
        view.applyToThisMac();
        ASSERT_TRUE(f.settled());
        const auto applied = view.outcome();
        // Another value reaches this Mac between the apply and the undo.
        f.mac(dock, "tilesize", Value::integer(80));
        // The write log is cleared, so an empty log afterwards shows that Undo wrote nothing.
        f.store.writes.clear();
        view.undo();
        ASSERT_TRUE(f.settled());
        EXPECT_EQ(view.error(), "tilesize changed since the preview. Close this preview and check again.");
        // The apply's outcome, Undo included, is kept so the user can try again.
        EXPECT_EQ(view.outcome(), applied);
        EXPECT_TRUE(view.undoButton()->isVisible());
        EXPECT_TRUE(f.store.writes.isEmpty());
        EXPECT_EQ(f.backups().size(), 1);
    }
}

// "Restore from Backup…" reads the chosen file whole when it is a small
// regular file holding a backup, and changes nothing on the Mac otherwise.
TEST(MacPreferencesView, RestoreFromBackupReadsOnlyASmallBackup)
{
    EditorFixture f({setting(dock, "tilesize", Value::integer(64))});
    f.mac(dock, "tilesize", Value::integer(48));
    MacPreferencesView& view = f.open();
    view.applyToThisMac();
    ASSERT_TRUE(f.settled());
    const QString backup = QDir(f.folder()).filePath(f.backups().first());
    const auto applied = view.outcome();

    // A file that is not JSON.
    const QString notJson = f.home.modelHome.home.path(QStringLiteral("notes.txt"));
    QFile text(notJson);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("these are not preferences\n");
    text.close();
    // A 2 MiB file of spaces. The expected errors below use a limit of 1024 × 1024 bytes.
    const QString large = f.home.modelHome.home.path(QStringLiteral("large.json"));
    QFile big(large);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(2 * 1024 * 1024, ' '));
    big.close();

    // The expected text is taken from the same parser on the same bytes, so the test does not
    // depend on the parser's wording.
    QString notJsonError;
    try {
        json::parse("these are not preferences\n");
    } catch (const std::exception& error) {
        notJsonError = localizedDescription(error);
    }
    ASSERT_FALSE(notJsonError.isEmpty());

    // Picks the file in the panel and waits for the restore to end.
    const auto restore = [&](const std::optional<QString>& file) {
        const qsizetype asked = f.panel.requests.size();
        f.panel.answers = {file};
        view.chooseBackup();
        return QTest::qWaitFor([&] { return f.panel.requests.size() > asked; }) && f.settled();
    };

    const struct {
        const char* name;
        QString file;
        QString error;
    } refused[] = {
        {"not JSON", notJson, notJsonError},
        {"2 MiB", large, dataFile::notARegularFile(large, 1024 * 1024).description()},
        {"a folder", f.folder(), dataFile::notARegularFile(f.folder(), 1024 * 1024).description()},
    };
    // Each refused file leaves the apply's outcome, writes nothing and adds no backup.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        f.store.writes.clear();
        ASSERT_TRUE(restore(c.file));
        EXPECT_EQ(view.error(), c.error);
        EXPECT_EQ(view.outcome(), applied);
        EXPECT_TRUE(f.store.writes.isEmpty());
        EXPECT_EQ(f.backups().size(), 1);
    }
    // The first request shows the panel's title and options: it opens in the setup's backups
    // folder with a "Restore" button.
    EXPECT_EQ(f.panel.requests.first(),
              ScriptedFilePanel::open(QStringLiteral("Restore Mac Preferences Backup"),
                                      FilePanel::OpenOptions{false, f.folder(), false, QStringLiteral("Restore")}));

    // A cancelled panel changes nothing.
    ASSERT_TRUE(restore(std::nullopt));
    EXPECT_EQ(view.outcome(), applied);

    // The backup of the apply puts the old size back.
    ASSERT_TRUE(restore(backup));
    EXPECT_FALSE(view.error());
    EXPECT_EQ(view.outcomeLabel()->text(), "Restored 1 change");
    EXPECT_TRUE(view.undoButton()->isVisible());
    EXPECT_EQ(f.macValue(dock, "tilesize"), MacPreferences::storedValue(Value::integer(48)));
    EXPECT_EQ(f.backups().size(), 2);

    // Again: this Mac already matches it.
    ASSERT_TRUE(restore(backup));
    EXPECT_EQ(view.outcomeLabel()->text(), "This Mac already matches the backup");
    EXPECT_FALSE(view.undoButton()->isVisible());
    EXPECT_EQ(f.backups().size(), 2);
}

// The list takes this Mac's values, none where this Mac has none; a value
// of a kind a setting can't hold stops it and leaves the list as it was.
TEST(MacPreferencesView, UseThisMacsValuesTakesWhatThisMacHas)
{
    // tilesize and Ratio have values on this Mac; autohide has none.
    const QList<MacPreference> list{setting(dock, "tilesize", Value::integer(64)),
                                    setting(QStringLiteral("com.example"), "Ratio", Value::decimal(1.5)),
                                    setting(dock, "autohide", Value::boolean(true))};
    {
        EditorFixture f(list);
        f.mac(dock, "tilesize", Value::integer(36));
        f.mac(QStringLiteral("com.example"), "Ratio", Value::decimal(2.5));
        MacPreferencesView& view = f.open();
        QSignalSpy saves(&f.model, &AppModel::setupsChanged);
        // Reads this Mac's values in the background and saves the result once.
        view.useThisMacsValues();
        ASSERT_TRUE(f.settled());
        // autohide turns into a setting without a value, and the others take this Mac's values. 36
        // is not a tilesize option, so that row switches to custom mode.
        const QList<MacPreference> taken{setting(dock, "tilesize", Value::integer(36)),
                                         setting(QStringLiteral("com.example"), "Ratio", Value::decimal(2.5)),
                                         setting(dock, "autohide", std::nullopt)};
        EXPECT_EQ(view.preferences(), taken);
        EXPECT_EQ(f.saved(), taken);
        EXPECT_EQ(saves.count(), 1);
        EXPECT_EQ(view.presetRow(preset(dock, "autohide").id())->menu()->currentText(), "System Default");
        EXPECT_TRUE(view.presetRow(preset(dock, "tilesize").id())->isCustomMode());
        // This reads from this Mac only; nothing is written there.
        EXPECT_TRUE(f.store.writes.isEmpty());
    }
    {
        EditorFixture f(list);
        // Stores a value of a kind a Boolean setting can't hold.
        f.store.values.insert({dock, QStringLiteral("autohide")},
                              platform::PreferenceValue{platform::PreferenceValue::Other{QStringLiteral("array")}});
        MacPreferencesView& view = f.open();
        QSignalSpy saves(&f.model, &AppModel::setupsChanged);
        view.useThisMacsValues();
        ASSERT_TRUE(f.settled());
        ASSERT_TRUE(view.error());
        // The error starts with the key it is about.
        EXPECT_TRUE(view.error()->startsWith("autohide ")) << view.error()->toStdString();
        // The list is left as it was, and nothing is saved.
        EXPECT_EQ(view.preferences(), list);
        EXPECT_EQ(saves.count(), 0);
    }
}

// A run of the model disables only "Apply to This Mac".
TEST(MacPreferencesView, ARunDisablesOnlyApply)
{
    EditorFixture f({setting(dock, "autohide", Value::boolean(true))});
    MacPreferencesView& view = f.open();
    EXPECT_TRUE(view.applyButton()->isEnabled());
    // While the model installs, only Apply is disabled.
    f.model.setIsInstalling(true);
    EXPECT_FALSE(view.applyButton()->isEnabled());
    EXPECT_TRUE(view.useValuesButton()->isEnabled());
    EXPECT_TRUE(view.moreButton()->isEnabled());
    EXPECT_TRUE(view.addButton()->isEnabled());
    // The button turns back on when the install ends.
    f.model.setIsInstalling(false);
    EXPECT_TRUE(view.applyButton()->isEnabled());
}

// The work on the Mac finishes when the editor has gone meanwhile.
TEST(MacPreferencesView, WorkFinishesAfterTheEditorHasGone)
{
    EditorFixture f({setting(dock, "tilesize", Value::integer(64))});
    f.mac(dock, "tilesize", Value::integer(48));
    // Starts the apply and destroys the editor at once, while the work is still running.
    f.open().applyToThisMac();
    f.view.reset();
    // The store is read here only once the pool is done with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.backups().size() == 1; }));
    // Waits up to ten seconds for the global pool to finish, then settles the remaining events
    // before the store is read.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    settle();
    EXPECT_EQ(f.macValue(dock, "tilesize"), MacPreferences::storedValue(Value::integer(64)));
    // The finished work reaches this Mac and raises no alert in the model.
    EXPECT_FALSE(f.model.alertMessage());

    // An open sheet goes with its editor.
    MacPreferencesView& again = f.open();
    // Opens a sheet on a new editor to check that the sheet is destroyed with it.
    again.addCustomSetting();
    // QPointer becomes null when the sheet is destroyed, which is what the wait checks.
    QPointer<CustomSettingSheet> sheet = again.customSheet();
    ASSERT_TRUE(sheet);
    f.view.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet; }));
}

// A restart that fails shows the tool's own words and keeps its button.
TEST(MacPreferencesView, AFailedRestartShowsWhyAndKeepsItsButton)
{
    EditorFixture f({setting(dock, "tilesize", Value::integer(64))});
    // The fake killall fails with status 2 whatever it is asked.
    f.home.tools.add(QStringLiteral("killall")).otherwise({{}, "killall: operation not permitted\n", 2});
    f.home.tools.write();
    TestHome::changeSettings([&](Settings& settings) { settings.killall = f.home.tools.path(QStringLiteral("killall")); });
    MacPreferencesView& view = f.open();
    view.applyToThisMac();
    ASSERT_TRUE(f.settled());
    view.restartApps();
    ASSERT_TRUE(f.settled());
    // The error is the tool's own message, without the trailing newline.
    EXPECT_EQ(view.error(), "killall: operation not permitted");
    EXPECT_TRUE(view.restartButton()->isVisible());
    EXPECT_EQ(view.outcomeLabel()->text(), "Applied 1 change");
}

TEST(MacPreferencesView, Screenshots)
{
    // A list that fills both the preset groups and the custom rows: a decimal, a text value, a
    // custom Boolean and a setting without a value.
    EditorFixture f({setting(dock, "tilesize", Value::integer(50)), setting(dock, "autohide", Value::boolean(true)),
                     setting(QStringLiteral("com.apple.screencapture"), "type", Value::string(QStringLiteral("gif"))),
                     setting(QStringLiteral("com.example.tool"), "ShowsHints", Value::boolean(true)),
                     setting(QStringLiteral("com.example.editor"), "FontSize", Value::decimal(13.5)),
                     setting(global, "AppleInterfaceStyle", std::nullopt)});
    MacPreferencesView& view = f.open();
    // From here saves fail, so the removal below shows its error at the top of the editor.
    f.model.setSetupsLoadError(QStringLiteral("Couldn't read setups.json: the data isn't in the correct format."));
    view.removeSetting(MacPreference::makeId(global, QStringLiteral("AppleInterfaceStyle")));
    // A tall window, so the whole form fits in the screenshot.
    view.resize(820, 1320);
    saveScreenshot(view, QStringLiteral("mac-preferences-editor"));
}
