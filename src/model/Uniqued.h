#pragma once

#include <QList>
#include <QSet>

#include <functional>
#include <type_traits>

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

// `first` unchanged, then the elements of `second` whose key (a member
// pointer or a function of the element) no element of `first` has, in their
// order. Only `first`'s keys are tested: two elements of `second` with one
// key both stay. Merges the setups or kits of two folders by id or slug.
template <typename T, typename KeyOf>
QList<T> mergeKeepingFirst(const QList<T>& first, const QList<T>& second, KeyOf keyOf)
{
    using Key = std::decay_t<std::invoke_result_t<KeyOf&, const T&>>;
    QSet<Key> taken;
    taken.reserve(first.size());
    for (const T& element : first)
        taken.insert(std::invoke(keyOf, element));
    QList<T> result = first;
    for (const T& element : second) {
        if (!taken.contains(std::invoke(keyOf, element)))
            result.append(element);
    }
    return result;
}

} // namespace tolva
