/*
 * Sorts catalogue entries by title with the shared standard collator, using a stable sort so equal
 * titles keep their incoming order.
 */
#include "ui/items/TitleOrder.h"

#include "model/Text.h"

#include <algorithm>

namespace tolva::titleOrder {

QList<CatalogEntry> sorted(QList<CatalogEntry> entries)
{
    const QCollator collator = text::standardCollator();
    std::stable_sort(entries.begin(), entries.end(), [&collator](const CatalogEntry& a, const CatalogEntry& b) {
        return collator.compare(a.title, b.title) < 0;
    });
    return entries;
}

} // namespace tolva::titleOrder
