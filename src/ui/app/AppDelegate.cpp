#include "ui/app/AppDelegate.h"

namespace tolva::AppDelegate {

bool applicationShouldTerminateAfterLastWindowClosed(const UserDefaults& defaults, bool systemTrayAvailable)
{
    // Without a tray the app would run on with no window and no icon, out of
    // the user's reach.
    if (!systemTrayAvailable)
        return true;
    return defaults.boolean(UserDefaults::showsMenuBarItemKey) == false;
}

} // namespace tolva::AppDelegate
