/*
 * Builds, with libplist, a preferences tree shaped like the Dock's, which the plist benchmarks
 * encode or read back. The caller owns the returned root. Each node set into a dictionary or
 * appended to an array is owned by its parent, so freeing the root frees the whole tree. Counting
 * each dictionary, key and value as one object, an app comes to 51: the tile makes 6 (itself, 3
 * keys, 2 scalars), its data 40 (itself, 20 keys, 19 scalars) and the file 5.
 */
#pragma once

#include <plist/plist.h>

#include <string>
#include <utility>

namespace tolva::benchmarks {

// The Dock's preferences as libplist reads them from a file written the way
// the Dock writes it: each app a tile dictionary of three entries, its data
// of twenty and its file's of two, 51 objects once read.
inline plist_t dockTree(int apps)
{
    // Three scalar settings sit beside `persistent-apps`, which is attached only after every tile
    // is filled.
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "autohide", plist_new_bool(0));
    plist_dict_set_item(top, "tilesize", plist_new_uint(36));
    plist_dict_set_item(top, "orientation", plist_new_string("bottom"));
    plist_t tiles = plist_new_array();
    for (int app = 0; app < apps; ++app) {
        // The number makes each app's URL, identifier and label distinct, so no two tiles hold
        // equal strings.
        const std::string number = std::to_string(app);
        plist_t file = plist_new_dict();
        plist_dict_set_item(file, "_CFURLString",
                            plist_new_string(("file:///Applications/Example%20App%20" + number + ".app/").c_str()));
        plist_dict_set_item(file, "_CFURLStringType", plist_new_uint(15));

        plist_t data = plist_new_dict();
        plist_dict_set_item(data, "bundle-identifier", plist_new_string(("com.example.app" + number).c_str()));
        plist_dict_set_item(data, "file-label", plist_new_string(("Example App " + number).c_str()));
        plist_dict_set_item(data, "file-data", file);
        for (const char* key : {"dock-extra", "is-beta"})
            plist_dict_set_item(data, key, plist_new_bool(0));
        for (const char* key : {"showas", "displayas", "preferreditemsize", "book-kind", "launch-count"})
            plist_dict_set_item(data, key, plist_new_uint(0));
        // 3,600,000,000 is past the range of a signed 32-bit integer, and `plist_new_uint` takes
        // it as a 64-bit value.
        for (const char* key : {"file-mod-date", "parent-mod-date", "book-mod-date"})
            plist_dict_set_item(data, key, plist_new_uint(3'600'000'000));
        // These seven, with the two booleans, five zeros and three dates above, bring the data
        // dictionary to its twenty entries.
        const std::pair<const char*, int> numbers[] = {{"file-type", 41}, {"arrangement", 1}, {"tile-size", 64},
                                                       {"kind", 1},       {"section", 2},     {"dock-version", 1},
                                                       {"display-scale", 2}};
        for (const auto& [key, value] : numbers)
            plist_dict_set_item(data, key, plist_new_uint(value));

        plist_t tile = plist_new_dict();
        // The offset keeps every GUID distinct and of the same width: with 21,200 apps they run
        // from 100000000 to 100021199.
        plist_dict_set_item(tile, "GUID", plist_new_uint(100'000'000 + app));
        plist_dict_set_item(tile, "tile-type", plist_new_string("file-tile"));
        plist_dict_set_item(tile, "tile-data", data);
        plist_array_append_item(tiles, tile);
    }
    plist_dict_set_item(top, "persistent-apps", tiles);
    return top;
}

} // namespace tolva::benchmarks
