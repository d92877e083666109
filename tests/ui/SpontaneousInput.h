#pragma once

#include <QList>
#include <QPoint>

class QAbstractSpinBox;
class QWidget;

// Input as the window system delivers it, where a test's sendEvent would
// stay with its receiver and move no focus.
namespace tolva::testing {

// One notch of a mouse wheel.
inline constexpr int wheelNotch = 120;

// Turns the wheel with the pointer at `inWindow`, a point of `window`, as
// the window system delivers it: to the widget under the pointer (a field
// inside a spin box, say), on to each parent that leaves it, after the
// focus went to the first of them that takes it by wheel. `angle` is
// positive up and to the left. Whether some widget kept the turn.
bool turnWheelAt(QWidget& window, QPoint inWindow, QPoint angle);
// The same with the pointer over the middle of `control`.
bool turnWheel(QWidget& control, QPoint angle);

// A touchpad's two-finger scroll with the pointer at `inWindow`, as a Mac
// reports one: a begin, an update of each of `pixels` (positive up and to
// the left), `momentum` more updates of the last after the fingers lifted,
// and an end. Qt sends the whole gesture where it began, and on to the
// parents from there. Whether some widget kept the updates.
bool scrollGestureAt(QWidget& window, QPoint inWindow, const QList<QPoint>& pixels, int momentum = 0);
// The same with the pointer over the middle of `control`.
bool scrollGesture(QWidget& control, const QList<QPoint>& pixels, int momentum = 0);

// Clicks the up or down arrow of `field` through its window, as the window
// system delivers a click: it gives the field the focus first.
void clickArrow(QAbstractSpinBox& field, bool up);

// Presses `key` on `control` as a key that a focused child left reaches it:
// on to each parent that leaves it in turn. Whether some widget kept it.
bool pressKeyOn(QWidget& control, int key);

} // namespace tolva::testing
