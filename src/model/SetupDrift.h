#pragma once

#include "model/Item.h"
#include "model/SavedSetup.h"
#include "model/SetupDriftModel.h"

#include <QList>
#include <QString>

namespace tolva {

// How a saved setup differs from what is installed on this Mac. Every list
// keeps the order of its source; nothing is de-duplicated.
struct SetupDrift {
    QList<Item> missing;  // listed, not ruled remove, not installed
    QList<Item> extra;    // installed, not listed
    QList<Item> toRemove; // ruled remove and still installed

    // Compares `setup` with `installedItems` (the installed state's items),
    // asking `model` for each setup item's entry and installed state. Runs
    // where the model lives.
    static SetupDrift make(const SavedSetup& setup, const QList<Item>& installedItems, const SetupDriftModel& model);

    // The key an installed item matches a setup item by: kind and
    // lower-cased reference, or the App Store identifier whatever the name.
    static QString comparisonKey(const Item& item);

    bool operator==(const SetupDrift&) const = default;
};

} // namespace tolva
