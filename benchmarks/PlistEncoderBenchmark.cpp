// Writing a preferences file in the binary property-list form, our encoder
// against libplist's writer: a Dock file of 21,200 apps (about 1.08 million
// objects once read), and arrays of distinct strings whose djb2 hashes all
// collide, which libplist's writer compares pairwise.
#include "platform/PlistEncoder.h"

#include "DockPreferences.h"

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
    static const Plist tree(tolva::benchmarks::dockTree(21'200));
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
