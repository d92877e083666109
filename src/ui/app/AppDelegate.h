#pragma once

#include "app/UserDefaults.h"

// The application's answer to the desktop about its windows.
namespace tolva::AppDelegate {

// Whether closing the last window quits the app. It runs on only while the
// menu-bar extra can bring a window back: the user hasn't turned the extra
// off (a stored false; nothing stored, true or anything that isn't a
// Boolean shows it) and the desktop has a system tray to show it in.
bool applicationShouldTerminateAfterLastWindowClosed(const UserDefaults& defaults, bool systemTrayAvailable);

} // namespace tolva::AppDelegate
