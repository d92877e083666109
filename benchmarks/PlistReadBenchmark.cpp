// Reading a preferences file through PropertyList: the shape is measured
// before libplist builds anything. An ordinary Dock file of 50 apps and
// one of 21,200 (about 1.08 million objects once read) are read; each of
// the files that would cost libplist far more than they hold is refused,
// which should take about the time of an ordinary file's read.
#include "platform/PlistEncoder.h"
#include "platform/PlistShape.h"
#include "platform/PropertyList.h"

#include "CostlyPlists.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <string>
#include <utility>

using namespace tolva::platform;
using namespace tolva::testing;

namespace {

// The Dock's preferences in the binary form, written by our encoder from a
// tree of `apps` tiles shaped as the Dock writes them.
QByteArray dockDocument(int apps)
{
    PropertyList top(plist_new_dict());
    plist_dict_set_item(top.root(), "autohide", plist_new_bool(0));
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
        for (const char* key : {"showas", "displayas", "preferreditemsize", "book-kind", "launch-count",
                                "file-mod-date", "parent-mod-date", "book-mod-date", "file-type", "arrangement",
                                "tile-size", "kind", "section", "dock-version", "display-scale"})
            plist_dict_set_item(data, key, plist_new_uint(1));
        plist_t tile = plist_new_dict();
        plist_dict_set_item(tile, "GUID", plist_new_uint(100'000'000 + app));
        plist_dict_set_item(tile, "tile-type", plist_new_string("file-tile"));
        plist_dict_set_item(tile, "tile-data", data);
        plist_array_append_item(tiles, tile);
    }
    plist_dict_set_item(top.root(), "persistent-apps", tiles);
    return plistEncoder::binary(top.root());
}

// Made when first asked for, so that a filtered run makes only its own.
using Document = const QByteArray& (*)();

const QByteArray& smallDock()
{
    static const QByteArray document = dockDocument(50);
    return document;
}

const QByteArray& largeDock()
{
    static const QByteArray document = dockDocument(21'200);
    return document;
}

const QList<CostlyPlist>& costlyPlists()
{
    static const QList<CostlyPlist> all = CostlyPlist::all();
    return all;
}

void readDocument(benchmark::State& state, const QByteArray& document, bool readable)
{
    for (auto _ : state) {
        const PropertyList read = PropertyList::parse(document);
        if (read.isNull() == readable)
            state.SkipWithError("read otherwise than expected");
        benchmark::DoNotOptimize(read.root());
    }
    state.counters["KB"] = double(document.size()) / 1e3;
}

void readOrdinary(benchmark::State& state, Document document)
{
    readDocument(state, document(), true);
}

// Only the measuring, for the ordinary files.
void measureOrdinary(benchmark::State& state, Document document)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PlistShape::isReadable(document()));
    state.counters["KB"] = double(document().size()) / 1e3;
}

void readCostly(benchmark::State& state, int index)
{
    readDocument(state, costlyPlists().at(index).document, false);
}

const bool registered = [] {
    const std::pair<const char*, Document> ordinary[] = {{"a Dock of 50 apps", &smallDock},
                                                         {"a Dock of 21,200 apps", &largeDock}};
    for (const auto& [name, document] : ordinary) {
        benchmark::RegisterBenchmark((std::string("readPreferences/") + name).c_str(), readOrdinary, document)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("measurePreferences/") + name).c_str(), measureOrdinary, document)
            ->Unit(benchmark::kMillisecond);
    }
    // These are small or quick to make: a few megabytes in all.
    for (int index = 0; index < int(costlyPlists().size()); ++index)
        benchmark::RegisterBenchmark((std::string("readPreferences/refused: ") + costlyPlists().at(index).what).c_str(),
                                     readCostly, index)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
