#pragma once

#include "app/AppModel.h"

#include <functional>

class QMenu;
class QWidget;

namespace tolva {

// The menu of the menu-bar extra (the tray icon). For now it only leads to
// the main window and quits; the menu of its own comes later.
// `openMainWindow` shows the main window, making it again if it was closed.
QMenu* makeMenuBarView(AppModel& model, std::function<void()> openMainWindow, QWidget* parent = nullptr);

} // namespace tolva
