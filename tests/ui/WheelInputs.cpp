/*
 * Builds the wheel and touchpad inputs the scrolling tests replay, each with a name, a sender that
 * delivers it at a point of a window, and the way a form should scroll from it. Notch turns go as
 * separate wheel events through turnWheelAt, and touchpad scrolls go as one gesture through
 * scrollGestureAt, with a glide count after the fingers lift.
 */
#include "WheelInputs.h"

#include "SpontaneousInput.h"

namespace tolva::testing {

QList<WheelInput> wheelInputs()
{
    const auto turns = [](QList<QPoint> angles) {
        return [angles](QWidget& window, QPoint at) {
            bool kept = false;
            for (const QPoint& angle : angles)
                kept = turnWheelAt(window, at, angle) || kept;
            return kept;
        };
    };
    const auto gesture = [](QList<QPoint> pixels, int momentum) {
        return [pixels, momentum](QWidget& window, QPoint at) {
            return scrollGestureAt(window, at, pixels, momentum);
        };
    };
    // A negative y angle or pixel delta scrolls down (1), a positive one up (-1), and a sideways
    // turn moves no vertical form (0).
    return {
        {"a notch down", turns({{0, -wheelNotch}}), 1},
        {"a notch up", turns({{0, wheelNotch}}), -1},
        {"three notches one by one", turns({{0, -wheelNotch}, {0, -wheelNotch}, {0, -wheelNotch}}), 1},
        {"three notches in one event", turns({{0, -3 * wheelNotch}}), 1},
        {"two half notches of a fine wheel", turns({{0, wheelNotch / 2}, {0, wheelNotch / 2}}), -1},
        {"a notch to the side", turns({{-wheelNotch, 0}}), 0},
        {"a touchpad's scroll down", gesture({{0, -10}, {0, -30}, {0, -40}, {0, -20}}, 0), 1},
        {"a touchpad's scroll up that glides on", gesture({{0, 20}, {0, 40}}, 3), -1},
    };
}

} // namespace tolva::testing
