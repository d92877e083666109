#pragma once

#include "platform/ApplicationLaunches.h"
#include "platform/ApplicationState.h"
#include "platform/CloudDownloads.h"
#include "platform/ComputerName.h"
#include "platform/NetworkPathMonitor.h"
#include "platform/PreferencesStore.h"
#include "platform/RunningApplications.h"
#include "platform/UserNotifications.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

namespace tolva {

// Waits the given time on the clock that keeps counting while the computer
// sleeps; a stop request ends the wait early. Tests replace it so that they
// never wait hours.
using ContinuousSleep = std::function<QCoro::Task<void>(std::chrono::milliseconds, std::stop_token)>;

// The platform layers that the application model's operations use, each
// this system's own unless a test puts a fake in its place. A layer joins
// the bundle with the first operation that needs it.
struct PlatformLayers {
    PlatformLayers();

    // Asks iCloud Drive for the data files it holds only as placeholders.
    std::shared_ptr<platform::CloudDownloads> cloudDownloads;
    // The user's macOS preferences, which setups read, apply and restore.
    std::shared_ptr<platform::PreferencesStore> preferencesStore;
    // The computer's name, which a snapshot of this Mac is named after.
    std::shared_ptr<platform::ComputerName> computerName;
    // Whether the network offers a usable path, as it changes.
    std::shared_ptr<platform::NetworkPathMonitor> networkPath;
    // Applications of the session as they start.
    std::shared_ptr<platform::ApplicationLaunches> applicationLaunches;
    // The running applications, and bringing one to the front.
    std::shared_ptr<platform::RunningApplications> runningApplications;
    // Whether the windowed app runs and is active; asking for attention.
    // The windowed program puts the Widgets form here.
    std::shared_ptr<platform::ApplicationState> applicationState;
    // Notifications shown by the desktop.
    std::shared_ptr<platform::UserNotifications> userNotifications;
    // The waits of the periodic checks and of the back-online state.
    ContinuousSleep continuousSleep;
};

} // namespace tolva
