#pragma once

class QWidget;

// For a control that saves, applies or replaces something at every change
// (a number field, a picker). As on a Mac, where number fields and pop-up
// menus don't step with the wheel, it never takes a turn of the wheel or a
// touchpad's scroll, focused or not: the turn goes on to what holds it, so
// the form around it scrolls as it would over a label, and a turn never
// gives it the focus. It takes keys only while it has the focus: its keys
// step it once a click or Tab put the focus there, and a click on its
// arrows steps it.
namespace tolva::savingControl {

void leaveWheelToForm(QWidget& control);

} // namespace tolva::savingControl
