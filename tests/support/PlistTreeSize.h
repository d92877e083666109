/*
 * Measures a libplist tree without recursion, popping nodes from an explicit stack that pairs each
 * node with the count of containers above it. Every node counts once as it is popped. Every
 * dictionary key counts as one more object and adds its length to bytes, so a dictionary of n
 * entries adds 2n+1 objects plus whatever its values hold.
 */
#pragma once

#include <QtGlobal>

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace tolva::testing {

// What a tree libplist built holds, counted node by node: the nodes, a
// dictionary's keys included; the bytes of its texts and data; the
// containers along its deepest path.
struct PlistTreeSize {
    quint64 objects = 0;
    quint64 bytes = 0;
    int depth = 0;

    bool operator==(const PlistTreeSize&) const = default;

    static PlistTreeSize of(plist_t top)
    {
        PlistTreeSize size;
        std::vector<std::pair<plist_t, int>> waiting{{top, 0}};
        while (!waiting.empty()) {
            const auto [node, above] = waiting.back();
            waiting.pop_back();
            ++size.objects;
            uint64_t length = 0;
            switch (plist_get_node_type(node)) {
            case PLIST_STRING:
                plist_get_string_ptr(node, &length);
                size.bytes += length;
                break;
            case PLIST_DATA:
                plist_get_data_ptr(node, &length);
                size.bytes += length;
                break;
            case PLIST_ARRAY:
                // Only containers set depth: a top array holding one dictionary of strings gives
                // depth 2.
                size.depth = std::max(size.depth, above + 1);
                for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
                    waiting.push_back({plist_array_get_item(node, i), above + 1});
                break;
            case PLIST_DICT: {
                size.depth = std::max(size.depth, above + 1);
                plist_dict_iter entries = nullptr;
                plist_dict_new_iter(node, &entries);
                while (true) {
                    char* key = nullptr;
                    plist_t value = nullptr;
                    plist_dict_next_item(node, entries, &key, &value);
                    // A null key marks the end of the entries.
                    if (!key)
                        break;
                    ++size.objects;
                    size.bytes += std::strlen(key);
                    // The key and the iterator are handed to the caller and are freed here with
                    // free().
                    std::free(key);
                    waiting.push_back({value, above + 1});
                }
                std::free(entries);
                break;
            }
            default:
                break;
            }
        }
        return size;
    }
};

} // namespace tolva::testing
