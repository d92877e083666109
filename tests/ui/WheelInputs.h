#pragma once

#include <QList>
#include <QPoint>

#include <functional>

class QWidget;

namespace tolva::testing {

// A turn of the wheel or a touchpad's scroll with the pointer at a point of
// a window, as the window system delivers it, and which way a form that
// takes it scrolls: -1 up, 1 down, 0 not at all.
struct WheelInput {
    const char* name;
    std::function<bool(QWidget& window, QPoint at)> send; // whether some widget kept it
    int scroll;
};

// Which way a scroll bar that moved by `moved` went, as `scroll` says it.
inline int direction(int moved)
{
    return (moved > 0) - (moved < 0);
}

// Notches up and down, one by one and several in one event, the halves of
// a fine wheel, a notch to the side, and touchpad gestures with and
// without a glide after the fingers lift.
QList<WheelInput> wheelInputs();

} // namespace tolva::testing
