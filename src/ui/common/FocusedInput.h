#pragma once

class QWidget;

// For a control that acts at once on what it changes (saves it, or
// replaces what the user typed): it takes the wheel and the keys only
// while it has the keyboard focus, so that a pointer passing over it while
// the form scrolls changes nothing. Unfocused, it leaves a turn of the
// wheel to what holds it (the form scrolls on), and a turn never gives it
// the focus; a click or Tab does.
namespace tolva::focusedInput {

void require(QWidget& control);

} // namespace tolva::focusedInput
