#pragma once

#include "model/Item.h"

#include <QString>

namespace tolva {

// One item that can go from the version on this Mac to a newer one.
struct AvailableUpdate {
    Item item;
    QString installed; // as the source reports it; empty when it reports none
    QString latest;
    // Installed through Homebrew or the App Store client, so updating means
    // upgrading; false for an app installed by other means.
    bool managed = true;
    // Held back: a pinned formula, or an item the user holds.
    bool isHeld = false;

    bool operator==(const AvailableUpdate&) const = default;
};

size_t qHash(const AvailableUpdate& update, size_t seed = 0) noexcept;

} // namespace tolva
