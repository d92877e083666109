/*
 * Builds a binary Dock preferences document with `apps` file tiles by numbering each object by
 * hand and handing it to BinaryPlistWriter. Object 0 is the top dictionary, and the counter `next`
 * hands out every other number. The keys and values that all tiles share are therefore written
 * once before the loop and afterwards only referenced by number. Each app then takes a block of
 * seven consecutive numbers at fixed offsets. The persistent-apps array is reserved early and
 * written last, once every tile's number is known.
 */
#pragma once

#include "BinaryPlistWriter.h"

#include <QByteArray>
#include <QList>

#include <utility>

namespace tolva::testing {

// A Dock preferences file of `apps` apps, shaped as the Dock writes it, in
// the binary form with equal strings and numbers written once and shared:
// each app is a tile dictionary of three entries, its data of twenty and its
// file's of two, 51 objects once read, seven of them its own.
inline QByteArray dockPlist(int apps)
{
    BinaryPlistWriter writer;
    int next = 1;
    const auto string = [&](const QByteArray& text) {
        writer.string(next, text);
        return next++;
    };
    const auto integer = [&](quint64 value) {
        writer.integer(next, value);
        return next++;
    };
    // One false value, shared by autohide and by every tile's dock-extra and is-beta entries.
    const int no = next++;
    writer.boolean(no, false);
    // Reserved here so the top dictionary can name it; it is filled at the end with the tile
    // numbers.
    const int tiles = next++;
    writer.dictionary(0, {{string("autohide"), no},
                          {string("tilesize"), integer(36)},
                          {string("orientation"), string("bottom")},
                          {string("persistent-apps"), tiles}});

    const int guid = string("GUID");
    const int tileType = string("tile-type");
    const int fileTile = string("file-tile");
    const int tileData = string("tile-data");
    const int bundle = string("bundle-identifier");
    const int label = string("file-label");
    const int fileData = string("file-data");
    const int url = string("_CFURLString");
    const int urlType = string("_CFURLStringType");
    const int fileUrl = integer(15);
    QList<std::pair<int, int>> sharedData;
    const int zero = integer(0);
    const int modified = integer(3'600'000'000);
    for (const char* key : {"dock-extra", "is-beta"})
        sharedData.append({string(key), no});
    for (const char* key : {"showas", "displayas", "preferreditemsize", "book-kind", "launch-count"})
        sharedData.append({string(key), zero});
    for (const char* key : {"file-mod-date", "parent-mod-date", "book-mod-date"})
        sharedData.append({string(key), modified});
    sharedData.append({string("file-type"), integer(41)});
    sharedData.append({string("arrangement"), integer(1)});
    sharedData.append({string("tile-size"), integer(64)});
    sharedData.append({string("kind"), integer(1)});
    sharedData.append({string("section"), integer(2)});
    sharedData.append({string("dock-version"), integer(1)});
    sharedData.append({string("display-scale"), integer(2)});

    QList<int> tileList;
    for (int app = 0; app < apps; ++app) {
        const QByteArray name = "Example App " + QByteArray::number(app);
        // Offsets from next within an app's block: 0 tile, 1 GUID, 2 data, 3 bundle identifier, 4
        // label, 5 file data, 6 URL; with next at 40, the data dictionary is 42 and the URL is 46.
        const int tile = next;
        const int data = next + 2;
        const int file = next + 5;
        // Each app gets its own GUID: app 3 gets 100000003.
        writer.integer(next + 1, 100'000'000 + quint64(app));
        writer.string(next + 3, "com.example.app" + QByteArray::number(app));
        writer.string(next + 4, name);
        writer.string(next + 6, "file:///Applications/" + QByteArray(name).replace(' ', "%20") + ".app/");
        writer.dictionary(tile, {{guid, next + 1}, {tileType, fileTile}, {tileData, data}});
        QList<std::pair<int, int>> entries{{bundle, next + 3}, {label, next + 4}, {fileData, file}};
        entries.append(sharedData);
        writer.dictionary(data, entries);
        writer.dictionary(file, {{url, next + 6}, {urlType, fileUrl}});
        tileList.append(tile);
        next += 7;
    }
    writer.array(tiles, tileList);
    return writer.document();
}

} // namespace tolva::testing
