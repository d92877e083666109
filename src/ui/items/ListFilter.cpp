/*
 * Matches catalog entries against the search text by title, display token or summary, and keeps
 * the filtered list and its count on one rule.
 */
#include "ui/items/ListFilter.h"

#include "model/Text.h"

namespace tolva::listFilter {
namespace {

bool containsText(const QString& haystack, const QString& needle)
{
    // Canonically equivalent forms ("é" composed or not) are the same text.
    return text::canonical(haystack).contains(needle, Qt::CaseInsensitive);
}

} // namespace

QString prepared(const QString& text)
{
    return text::canonical(text::trimmedSpaces(text));
}

bool matches(const CatalogEntry& entry, const QString& preparedText)
{
    if (preparedText.isEmpty())
        return true;
    return containsText(entry.title, preparedText) || containsText(entry.item.displayToken(), preparedText)
        || (entry.summary && containsText(*entry.summary, preparedText));
}

QList<CatalogEntry> apply(const QList<CatalogEntry>& entries, const QString& text)
{
    const QString needle = prepared(text);
    // An empty search returns the list as it is, without scanning it.
    if (needle.isEmpty())
        return entries;
    QList<CatalogEntry> result;
    for (const CatalogEntry& entry : entries) {
        if (matches(entry, needle))
            result.append(entry);
    }
    return result;
}

qsizetype count(const QList<CatalogEntry>& entries, const QString& text)
{
    const QString needle = prepared(text);
    if (needle.isEmpty())
        return entries.size();
    // Uses the same matches() as apply(), so the count equals the size of apply()'s result.
    return std::count_if(entries.cbegin(), entries.cend(),
                         [&needle](const CatalogEntry& entry) { return matches(entry, needle); });
}

} // namespace tolva::listFilter
