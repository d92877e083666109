#pragma once

#include "catalog/CatalogEntry.h"

#include <QList>

// The order of the lists a screen sorts: ascending by title in the user's
// language, case-insensitive, digit runs compared by value ("App 9" before
// "App 10"). Entries with equal titles keep their order.
namespace tolva::titleOrder {

QList<CatalogEntry> sorted(QList<CatalogEntry> entries);

} // namespace tolva::titleOrder
