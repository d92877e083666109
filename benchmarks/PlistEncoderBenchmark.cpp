// Writing a preferences file in the binary property-list form, our encoder
// against libplist's writer: a Dock file of 21,200 apps (about 1.08 million
// objects once read), and arrays of distinct strings whose djb2 hashes all
// collide, which libplist's writer compares pairwise.
#include "platform/PlistEncoder.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <memory>
#include <string>
#include <utility>

using namespace tolva::platform;

namespace {

struct PlistFree {
    void operator()(void* node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// The Dock's preferences as libplist reads them from a file written the way
// the Dock writes it: each app a tile dictionary of three entries, its data
// of twenty and its file's of two, 51 objects once read.
plist_t dockTree(int apps)
{
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "autohide", plist_new_bool(0));
    plist_dict_set_item(top, "tilesize", plist_new_uint(36));
    plist_dict_set_item(top, "orientation", plist_new_string("bottom"));
    plist_t tiles = plist_new_array();
    for (int app = 0; app < apps; ++app) {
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
        for (const char* key : {"file-mod-date", "parent-mod-date", "book-mod-date"})
            plist_dict_set_item(data, key, plist_new_uint(3'600'000'000));
        const std::pair<const char*, int> numbers[] = {{"file-type", 41}, {"arrangement", 1}, {"tile-size", 64},
                                                       {"kind", 1},       {"section", 2},     {"dock-version", 1},
                                                       {"display-scale", 2}};
        for (const auto& [key, value] : numbers)
            plist_dict_set_item(data, key, plist_new_uint(value));

        plist_t tile = plist_new_dict();
        plist_dict_set_item(tile, "GUID", plist_new_uint(100'000'000 + app));
        plist_dict_set_item(tile, "tile-type", plist_new_string("file-tile"));
        plist_dict_set_item(tile, "tile-data", data);
        plist_array_append_item(tiles, tile);
    }
    plist_dict_set_item(top, "persistent-apps", tiles);
    return top;
}

// Strings of 18 two-character blocks, each "aB" or "b!", which djb2 hashes
// alike.
plist_t collidingStrings(int count)
{
    plist_t strings = plist_new_array();
    for (int i = 0; i < count; ++i) {
        std::string text;
        for (int block = 0; block < 18; ++block)
            text += (i >> block) & 1 ? "aB" : "b!";
        plist_array_append_item(strings, plist_new_string(text.c_str()));
    }
    return strings;
}

// Built when first asked for, so that a filtered run builds only its own.
plist_t dock()
{
    static const Plist tree(dockTree(21'200));
    return tree.get();
}

plist_t collidingStrings40k()
{
    static const Plist tree(collidingStrings(40'000));
    return tree.get();
}

plist_t collidingStrings200k()
{
    static const Plist tree(collidingStrings(200'000));
    return tree.get();
}

void withEncoder(benchmark::State& state, plist_t (*tree)())
{
    const plist_t top = tree();
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray document = plistEncoder::binary(top);
        size = document.size();
        benchmark::DoNotOptimize(document);
    }
    state.counters["MB"] = double(size) / 1e6;
}

void withLibplist(benchmark::State& state, plist_t (*tree)())
{
    const plist_t top = tree();
    uint32_t size = 0;
    for (auto _ : state) {
        char* document = nullptr;
        plist_to_bin(top, &document, &size);
        benchmark::DoNotOptimize(document);
        plist_to_bin_free(document);
    }
    state.counters["MB"] = double(size) / 1e6;
}

} // namespace

// libplist's writer takes seconds for each, so it runs once.
BENCHMARK_CAPTURE(withEncoder, dock of 21200 apps, &dock)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(withLibplist, dock of 21200 apps, &dock)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(withEncoder, 40000 colliding strings, &collidingStrings40k)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(withLibplist, 40000 colliding strings, &collidingStrings40k)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(withEncoder, 200000 colliding strings, &collidingStrings200k)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
