/*
 * Builds wheel turns, touchpad scroll gestures, spin box arrow clicks and key presses that Qt
 * treats as coming from the window system, so a test sees them travel on to parents and move the
 * focus as real input would. deliverWheel finds the widget under a point of the window and maps
 * the point into it. It then marks the event spontaneous and hands it to QApplication::notify. The
 * public helpers take either a window point or the centre of a control mapped into its window. A
 * gesture is a begin, its updates, its momentum updates and an end, each delivered on its own.
 */
#include "SpontaneousInput.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QSpontaneKeyEvent>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

namespace tolva::testing {
namespace {

// A touchpad reports a quarter of a degree a pixel (eight to a degree).
constexpr int anglePerPixel = 2;

// The control's centre in the coordinates of its top-level window, the frame the *At helpers take.
QPoint middleInWindow(QWidget& control)
{
    return control.mapTo(control.window(), control.rect().center());
}

bool deliverWheel(QWidget& window, QPoint inWindow, QPoint pixels, QPoint angle, Qt::ScrollPhase phase)
{
    // childAt gives the deepest visible child under the point; where there is none, the window
    // itself takes the event.
    QWidget* target = window.childAt(inWindow);
    if (!target)
        target = &window;
    // The position is relative to the target, and the global one is derived from it.
    const QPointF at = target->mapFrom(&window, inWindow);
    QWheelEvent event(at, target->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, false);
    // Only a spontaneous event goes on to the parents, moves the focus and
    // keeps a gesture with one widget; sendEvent would clear the mark, so it
    // goes to notify as QTest's keys do.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
    // After notify, acceptance tells whether any receiver on the way kept the event.
    return event.isAccepted();
}

} // namespace

bool turnWheelAt(QWidget& window, QPoint inWindow, QPoint angle)
{
    // A plain wheel turn carries no pixel delta and no phase.
    return deliverWheel(window, inWindow, QPoint(), angle, Qt::NoScrollPhase);
}

bool turnWheel(QWidget& control, QPoint angle)
{
    return turnWheelAt(*control.window(), middleInWindow(control), angle);
}

bool scrollGestureAt(QWidget& window, QPoint inWindow, const QList<QPoint>& pixels, int momentum)
{
    // The begin and the end carry no delta, and their acceptance is not counted.
    deliverWheel(window, inWindow, QPoint(), QPoint(), Qt::ScrollBegin);
    bool kept = false;
    for (const QPoint& step : pixels)
        kept = deliverWheel(window, inWindow, step, step * anglePerPixel, Qt::ScrollUpdate) || kept;
    // With no pixels, the momentum updates carry zero deltas.
    const QPoint last = pixels.isEmpty() ? QPoint() : pixels.last();
    for (int more = 0; more < momentum; ++more)
        kept = deliverWheel(window, inWindow, last, last * anglePerPixel, Qt::ScrollMomentum) || kept;
    deliverWheel(window, inWindow, QPoint(), QPoint(), Qt::ScrollEnd);
    return kept;
}

bool scrollGesture(QWidget& control, const QList<QPoint>& pixels, int momentum)
{
    return scrollGestureAt(*control.window(), middleInWindow(control), pixels, momentum);
}

void clickArrow(QAbstractSpinBox& field, bool up)
{
    QStyleOptionSpinBox option;
    option.initFrom(&field);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = field.buttonSymbols();
    option.frame = field.hasFrame();
    // Both steps are claimed enabled, whatever the field's value.
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect arrow = field.style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                      up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, &field);
    QWidget* window = field.window();
    // The click goes to the window handle, not the widget, so Qt routes it as window-system input
    // at the arrow's centre mapped into the window.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, field.mapTo(window, arrow.center()));
}

bool pressKeyOn(QWidget& control, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // Marked like the wheel events, so a key the control leaves goes on to its parents.
    QSpontaneKeyEvent::setSpontaneous(&press);
    QApplication::instance()->notify(&control, &press);
    return press.isAccepted();
}

} // namespace tolva::testing
