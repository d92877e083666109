#pragma once

#include "platform/CloudDownloads.h"

#include <memory>

namespace tolva {

// The platform layers that the application model's operations use, each
// this system's own unless a test puts a fake in its place. A layer joins
// the bundle with the first operation that needs it.
struct PlatformLayers {
    PlatformLayers();

    // Asks iCloud Drive for the data files it holds only as placeholders.
    std::shared_ptr<platform::CloudDownloads> cloudDownloads;
};

} // namespace tolva
