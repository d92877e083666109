#pragma once

namespace tolva::itemListAccessible {

// Makes the rows of every item list reachable to assistive technology: the
// list's children are its rows (named by their titles), and each row's
// children are the controls the row paints, its checkbox ("Select " and the
// title, "Selected" or "Not selected", toggled by its action) and its Quick
// Look button ("Quick Look " and the title, pressed by its action). Installs
// itself once; later calls do nothing.
void install();

} // namespace tolva::itemListAccessible
