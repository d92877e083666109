#pragma once

#include "catalog/CatalogEntry.h"

#include <QList>
#include <QString>

// The search text of the main window applied to a list of entries: the item
// list's rows and the installed screen's count use this one rule, so the
// count agrees with the rows shown.
namespace tolva::listFilter {

// The text as the lists compare it: spaces and tabs trimmed from both ends.
// Empty means no filter.
QString prepared(const QString& text);

// Whether the entry's title, its item's display token or its summary
// contains the prepared text, ignoring case. A prepared text that is empty
// matches every entry.
bool matches(const CatalogEntry& entry, const QString& preparedText);

// The entries that match `text`, in their order.
QList<CatalogEntry> apply(const QList<CatalogEntry>& entries, const QString& text);

// How many entries match `text`.
qsizetype count(const QList<CatalogEntry>& entries, const QString& text);

} // namespace tolva::listFilter
