#pragma once

#include "app/AppModel.h"

#include <functional>

class QMenu;
class QWidget;

namespace tolva {

// The menu of the menu-bar extra (the tray icon): what the app is doing, the
// pending updates by name (the first 8, then how many more), Update All,
// Check for Updates, Open Tolva and Quit Tolva. It is filled again whenever
// the updates, the held items, a run or a check change, so it is right
// whenever it opens. `openMainWindow` shows the main window, making it again
// if it was closed, and brings it to the front.
QMenu* makeMenuBarView(AppModel& model, std::function<void()> openMainWindow, QWidget* parent = nullptr);

namespace menuBarView {

// How many pending updates the menu names.
inline constexpr int listedUpdates = 8;
// The most characters of an update's title its entry shows; a longer title
// ends in "…", so that one title can't make the menu as wide as the screen.
inline constexpr int updateTitleLength = 60;

// An update's entry: its title, cut to updateTitleLength characters, as a
// menu shows it.
QString updateLine(const QString& title);

// The menu's first line: "Installing…", "Checking for updates…", "3 updates
// available" or "Everything is up to date".
QString statusLine(const AppModel& model, qsizetype pending);

} // namespace menuBarView

} // namespace tolva
