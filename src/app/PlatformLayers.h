#pragma once

#include "platform/CloudDownloads.h"
#include "platform/ComputerName.h"
#include "platform/PreferencesStore.h"

#include <memory>

namespace tolva {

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
};

} // namespace tolva
