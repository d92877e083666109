#pragma once

#include <QList>
#include <QSet>

namespace tolva {

// Keeps the first occurrence of every distinct element, in order. Used
// wherever lists of items, names, addresses or records are merged.
template <typename T>
QList<T> uniqued(const QList<T>& list)
{
    QList<T> result;
    result.reserve(list.size());
    QSet<T> seen;
    seen.reserve(list.size());
    for (const T& element : list) {
        if (!seen.contains(element)) {
            seen.insert(element);
            result.append(element);
        }
    }
    return result;
}

} // namespace tolva
