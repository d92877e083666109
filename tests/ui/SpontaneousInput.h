#pragma once

#include <QPoint>

class QWidget;

// Input as the window system delivers it, where a test's sendEvent would
// stay with its receiver and move no focus.
namespace tolva::testing {

// One notch of a mouse wheel.
inline constexpr int wheelNotch = 120;

// Turns the wheel with the pointer over the middle of `control` as the
// window system delivers it: to the widget under the pointer (a field
// inside a spin box, say), on to each parent that leaves it, after the
// focus went to the first of them that takes it by wheel. `angle` is
// positive up and to the left. Whether some widget kept the turn.
bool turnWheel(QWidget& control, QPoint angle);
// Presses `key` on `control` as a key that a focused child left reaches it:
// on to each parent that leaves it in turn. Whether some widget kept it.
bool pressKeyOn(QWidget& control, int key);

} // namespace tolva::testing
