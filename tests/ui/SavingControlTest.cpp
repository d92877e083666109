#include "Screenshots.h"
#include "SpontaneousInput.h"
#include "WheelInputs.h"

#include "WaitUntil.h"

#include "ui/common/SavingControl.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A kind of control that takes the wheel as Qt makes it, and how to read
// the value a change of it would save.
struct ControlKind {
    const char* name;
    std::function<QWidget*(QWidget* parent)> make;
    std::function<QString(QWidget&)> value;
};

QList<ControlKind> controlKinds()
{
    return {
        {"a spin box",
         [](QWidget* parent) {
             auto* field = new QSpinBox(parent);
             field->setRange(0, 100);
             field->setValue(50);
             return field;
         },
         [](QWidget& w) { return QString::number(static_cast<QSpinBox&>(w).value()); }},
        {"a spin box of decimals",
         [](QWidget* parent) {
             auto* field = new QDoubleSpinBox(parent);
             field->setRange(0, 10);
             field->setValue(2.5);
             return field;
         },
         [](QWidget& w) { return QString::number(static_cast<QDoubleSpinBox&>(w).value()); }},
        {"a date field",
         [](QWidget* parent) {
             return new QDateTimeEdit(QDateTime(QDate(2026, 12, 15), QTime(9, 0)), parent);
         },
         [](QWidget& w) { return static_cast<QDateTimeEdit&>(w).dateTime().toString(Qt::ISODate); }},
        {"a pop-up",
         [](QWidget* parent) {
             auto* picker = new QComboBox(parent);
             picker->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"),
                               QStringLiteral("Four"), QStringLiteral("Five")});
             picker->setCurrentIndex(2);
             return picker;
         },
         [](QWidget& w) { return static_cast<QComboBox&>(w).currentText(); }},
        {"an editable pop-up",
         [](QWidget* parent) {
             auto* picker = new QComboBox(parent);
             picker->setEditable(true);
             picker->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
             picker->setCurrentIndex(1);
             return picker;
         },
         [](QWidget& w) { return static_cast<QComboBox&>(w).currentText(); }},
        {"a slider",
         [](QWidget* parent) {
             auto* slider = new QSlider(Qt::Horizontal, parent);
             slider->setRange(0, 100);
             slider->setValue(50);
             return slider;
         },
         [](QWidget& w) { return QString::number(static_cast<QSlider&>(w).value()); }},
        {"a tab bar",
         [](QWidget* parent) {
             auto* tabs = new QTabBar(parent);
             for (const char* title : {"General", "Updates", "Advanced"})
                 tabs->addTab(QString::fromUtf8(title));
             tabs->setCurrentIndex(1);
             return tabs;
         },
         [](QWidget& w) { return QString::number(static_cast<QTabBar&>(w).currentIndex()); }},
    };
}

// A form that scrolls both ways around one guarded control, with a text
// field below it to hold the focus elsewhere.
struct FormFixture {
    explicit FormFixture(const ControlKind& kind)
    {
        form.setObjectName(QStringLiteral("form"));
        form.setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* above = new QLabel(QStringLiteral("Above"), content);
        above->setMinimumHeight(600);
        control = kind.make(content);
        savingControl::leaveWheelToForm(*control);
        elsewhere = new QLineEdit(content);
        auto* below = new QLabel(QStringLiteral("Below"), content);
        below->setMinimumHeight(600);
        column->addWidget(above);
        column->addWidget(control);
        column->addWidget(elsewhere);
        column->addWidget(below);
        form.setWidget(content);
        form.resize(360, 240);
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        // The control in the middle, with room to scroll both ways.
        form.ensureWidgetVisible(control, 0, 100);
    }

    QScrollBar& bar() { return *form.verticalScrollBar(); }

    QScrollArea form;
    QWidget* control;
    QLineEdit* elsewhere;
};

} // namespace

// Whatever kind of control takes it, a turn of the wheel or a touchpad's
// scroll over a guarded one changes nothing there, focused or not, moves no
// focus, and scrolls the form as it would over a label.
TEST(SavingControl, EveryTurnOverItScrollsTheForm)
{
    for (const ControlKind& kind : controlKinds()) {
        for (const bool focused : {false, true}) {
            for (const WheelInput& input : wheelInputs()) {
                SCOPED_TRACE(std::string(kind.name) + (focused ? ", focused, " : ", unfocused, ") + input.name);
                FormFixture f(kind);
                QWidget& control = *f.control;
                if (focused)
                    control.setFocus(Qt::TabFocusReason);
                else
                    f.elsewhere->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(waitUntil([&] { return control.hasFocus() == focused; }));
                ASSERT_GT(f.bar().value(), f.bar().minimum());
                ASSERT_LT(f.bar().value(), f.bar().maximum());
                const QString value = kind.value(control);
                QWidget* focusedBefore = QApplication::focusWidget();
                const int scrolledBefore = f.bar().value();

                QWidget& window = *control.window();
                const bool kept = input.send(window, control.mapTo(&window, control.rect().center()));

                EXPECT_EQ(kind.value(control), value);
                EXPECT_EQ(QApplication::focusWidget(), focusedBefore) << "the turn moved no focus";
                const int scrolled = f.bar().value() - scrolledBefore;
                EXPECT_EQ(direction(scrolled), input.scroll) << "the form scrolled by " << scrolled;
                if (input.scroll != 0) {
                    EXPECT_TRUE(kept) << "the form kept what it scrolled by";
                }
            }
        }
    }
}

// A turn never gives a guarded control the focus, which would take the keys
// from where the user typed, even where its kind takes the focus from the
// wheel.
TEST(SavingControl, ATurnNeverFocusesIt)
{
    for (const ControlKind& kind : controlKinds()) {
        SCOPED_TRACE(kind.name);
        FormFixture f(kind);
        f.elsewhere->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&f] { return f.elsewhere->hasFocus(); }));
        // Tab and a click reach it as before.
        const std::unique_ptr<QWidget> plain(kind.make(nullptr));
        EXPECT_EQ(f.control->focusPolicy(),
                  plain->focusPolicy() == Qt::WheelFocus ? Qt::StrongFocus : plain->focusPolicy());
        turnWheel(*f.control, {0, -wheelNotch});
        EXPECT_TRUE(f.elsewhere->hasFocus());
    }
}

// Keys reach a guarded control only while it has the focus; then its keys
// and arrow buttons step it as the user aims them.
TEST(SavingControl, KeysAndArrowsStepItOnlyWhileFocused)
{
    const ControlKind number = controlKinds().first();
    const struct {
        const char* name;
        std::function<void(QSpinBox&)> send;
        bool focusesFirst; // a click does, as the window system delivers it
        int step;          // of the focused field
    } inputs[] = {
        {"Up", [](QSpinBox& field) { pressKeyOn(field, Qt::Key_Up); }, false, 1},
        {"Down", [](QSpinBox& field) { pressKeyOn(field, Qt::Key_Down); }, false, -1},
        {"Page Up", [](QSpinBox& field) { pressKeyOn(field, Qt::Key_PageUp); }, false, 10},
        {"a click on the up arrow", [](QSpinBox& field) { clickArrow(field, true); }, true, 1},
        {"a click on the down arrow", [](QSpinBox& field) { clickArrow(field, false); }, true, -1},
    };
    for (const auto& input : inputs) {
        for (const bool focused : {false, true}) {
            SCOPED_TRACE(std::string(input.name) + (focused ? ", focused" : ", unfocused"));
            FormFixture f(number);
            auto& field = static_cast<QSpinBox&>(*f.control);
            if (focused)
                field.setFocus(Qt::TabFocusReason);
            else
                f.elsewhere->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitUntil([&] { return field.hasFocus() == focused; }));

            input.send(field);

            const bool aimed = focused || input.focusesFirst;
            EXPECT_EQ(field.value(), 50 + (aimed ? input.step : 0));
            EXPECT_EQ(field.hasFocus(), aimed);
        }
    }
}

TEST(SavingControl, Screenshots)
{
    for (const ControlKind& kind : controlKinds()) {
        FormFixture f(kind);
        f.control->setFocus(Qt::TabFocusReason);
        for (int notch = 0; notch < 2; ++notch)
            turnWheel(*f.control, {0, -wheelNotch});
        saveScreenshot(f.form, QStringLiteral("saving-control-%1").arg(QString::fromUtf8(kind.name).replace(u' ', u'-')));
    }
}
