#include "../SpontaneousInput.h"

#include "WaitUntil.h"

#include "ui/editors/RowPicker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QHBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// What holds a picker (the list, the form): takes the keys that the picker
// leaves, the modifiers pressed with them aside.
class Holder : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            break;
        default:
            keys.append(event->key());
        }
        event->accept();
    }
};

// A shown picker of three fruit, at the middle one, with a label beside it.
struct PickerFixture {
    PickerFixture()
    {
        // The label stands to the side, never under the open list.
        auto* layout = new QHBoxLayout(&holder);
        picker = new RowPicker(&holder);
        picker->addItems({QStringLiteral("Apple"), QStringLiteral("Banana"), QStringLiteral("Cherry")});
        picker->setCurrentIndex(1);
        beside = new QLabel(QStringLiteral("beside"), &holder);
        layout->addWidget(picker);
        layout->addWidget(beside);
        holder.resize(300, 200);
        holder.show();
        holder.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&holder));
        picker->setFocus();
    }

    void open()
    {
        QTest::keyClick(picker, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([this] { return picker->isListOpen(); }));
    }

    Holder holder;
    RowPicker* picker;
    QLabel* beside;
};

// A click on the label beside the picker as the window gets it, so that the
// open list has it first.
void clickBeside(PickerFixture& f)
{
    QTest::mouseClick(f.holder.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      f.beside->mapTo(&f.holder, f.beside->rect().center()));
}

// Turns the wheel over `widget`; whether the widget left the turn to what
// holds it.
bool wheelLeft(QWidget& widget, int delta)
{
    const QPointF at = QRectF(widget.rect()).center();
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
    return !event.isAccepted();
}

// A key on `picker`; whether it reached what holds it.
std::function<bool(PickerFixture&)> key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return [key, modifiers](PickerFixture& f) {
        QTest::keyClick(f.picker, Qt::Key(key), modifiers);
        return f.holder.keys == QList<int>{key};
    };
}

} // namespace

// Closed, the picker keeps its entry whatever key or wheel turn reaches it:
// each of those a QComboBox acts on goes to what holds it instead.
TEST(RowPicker, AClosedPickerLeavesItsStepsToWhatHoldsIt)
{
    const struct {
        const char* name;
        std::function<bool(PickerFixture&)> send; // whether what holds it had it
    } cases[] = {
        {"Up", key(Qt::Key_Up)},
        {"Down", key(Qt::Key_Down)},
        {"keypad Down", key(Qt::Key_Down, Qt::KeypadModifier)},
        {"Control+Down", key(Qt::Key_Down, Qt::ControlModifier)},
        {"Alt+Up", key(Qt::Key_Up, Qt::AltModifier)},
        {"Home", key(Qt::Key_Home)},
        {"End", key(Qt::Key_End)},
        {"Page Up", key(Qt::Key_PageUp)},
        {"Page Down", key(Qt::Key_PageDown)},
        {"a letter that starts an entry", key(Qt::Key_C)},
        {"a capital letter", key(Qt::Key_A, Qt::ShiftModifier)},
        {"text from an input method",
         [](PickerFixture& f) {
             QInputMethodEvent event;
             event.setCommitString(QStringLiteral("c"));
             QApplication::sendEvent(f.picker, &event);
             return !event.isAccepted();
         }},
        {"the wheel down", [](PickerFixture& f) { return wheelLeft(*f.picker, -120); }},
        {"the wheel up", [](PickerFixture& f) { return wheelLeft(*f.picker, 120); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PickerFixture f;
        QSignalSpy activated(f.picker, &QComboBox::activated);
        QSignalSpy changed(f.picker, &QComboBox::currentIndexChanged);
        EXPECT_TRUE(c.send(f)) << "left to what holds it";
        EXPECT_EQ(f.picker->currentIndex(), 1);
        EXPECT_EQ(activated.count(), 0);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_FALSE(f.picker->isListOpen());
    }
}

// A turn of the wheel over a picker, as the window system delivers it, goes
// on to what holds it and never gives the picker the focus, which would
// take the keys from where the user typed.
TEST(RowPicker, AWheelTurnNeverFocusesIt)
{
    for (const auto& [name, angle] : {std::pair("down", QPoint(0, -wheelNotch)), std::pair("up", QPoint(0, wheelNotch)),
                                      std::pair("to the side", QPoint(-wheelNotch, 0))}) {
        SCOPED_TRACE(name);
        PickerFixture f;
        f.picker->clearFocus();
        ASSERT_FALSE(f.picker->hasFocus());
        QWidget* focusedBefore = QApplication::focusWidget();
        QSignalSpy activated(f.picker, &QComboBox::activated);
        EXPECT_FALSE(turnWheel(*f.picker, angle)) << "nothing kept it";
        EXPECT_FALSE(f.picker->hasFocus());
        EXPECT_EQ(QApplication::focusWidget(), focusedBefore);
        EXPECT_EQ(f.picker->currentIndex(), 1);
        EXPECT_EQ(activated.count(), 0);
    }
}

// Space, F4 and Alt+Down open the list; an entry picked there is the one
// change, and every way the list closes is told.
TEST(RowPicker, OnlyTheOpenListChooses)
{
    for (const auto& [name, key, modifiers] :
         {std::tuple("Space", Qt::Key_Space, Qt::NoModifier), std::tuple("F4", Qt::Key_F4, Qt::NoModifier),
          std::tuple("Alt+Down", Qt::Key_Down, Qt::AltModifier)}) {
        SCOPED_TRACE(name);
        PickerFixture f;
        QTest::keyClick(f.picker, key, modifiers);
        EXPECT_TRUE(waitUntil([&f] { return f.picker->isListOpen(); }));
        EXPECT_TRUE(f.holder.keys.isEmpty());
        f.picker->hidePopup();
    }

    const struct {
        const char* name;
        std::function<void(PickerFixture&)> close;
        int chosen; // -1: nothing
    } closes[] = {
        {"Return on the next entry",
         [](PickerFixture& f) {
             QTest::keyClick(f.picker->view(), Qt::Key_Down);
             QTest::keyClick(f.picker->view(), Qt::Key_Return);
         },
         2},
        {"Escape", [](PickerFixture& f) { QTest::keyClick(f.picker->view(), Qt::Key_Escape); }, -1},
        {"a click beside it", [](PickerFixture& f) { clickBeside(f); }, -1},
        {"the picker hiding it", [](PickerFixture& f) { f.picker->hidePopup(); }, -1},
    };
    for (const auto& c : closes) {
        SCOPED_TRACE(c.name);
        PickerFixture f;
        QSignalSpy activated(f.picker, &QComboBox::activated);
        QSignalSpy closed(f.picker, &RowPicker::listClosed);
        f.open();
        c.close(f);
        ASSERT_TRUE(waitUntil([&f] { return !f.picker->isListOpen(); }));
        EXPECT_EQ(closed.count(), 1);
        if (c.chosen < 0) {
            EXPECT_EQ(activated.count(), 0);
            EXPECT_EQ(f.picker->currentIndex(), 1);
        } else {
            ASSERT_EQ(activated.count(), 1);
            EXPECT_EQ(activated.first().first().toInt(), c.chosen);
            EXPECT_EQ(f.picker->currentIndex(), c.chosen);
        }
    }
}
