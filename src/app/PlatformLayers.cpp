#include "app/PlatformLayers.h"

#include "engine/MacPreferences.h"
#include "platform/ContinuousSleep.h"

namespace tolva {

namespace {

// A shared pointer to a layer that lives as long as the program and is
// never deleted through it.
template <typename Layer>
std::shared_ptr<Layer> unowned(Layer& layer)
{
    return std::shared_ptr<Layer>(std::shared_ptr<Layer>(), &layer);
}

} // namespace

PlatformLayers::PlatformLayers()
    : cloudDownloads(unowned(platform::CloudDownloads::system()))
    , preferencesStore(MacPreferences::systemStore())
    , computerName(unowned(platform::ComputerName::system()))
    , networkPath(platform::makeSystemNetworkPathMonitor())
    , applicationLaunches(platform::makeSystemApplicationLaunches())
    , runningApplications(platform::makeSystemRunningApplications())
    , applicationState(platform::makeSystemApplicationState())
    , userNotifications(platform::makeSystemUserNotifications())
    , continuousSleep(platform::continuousSleep)
{
}

} // namespace tolva
