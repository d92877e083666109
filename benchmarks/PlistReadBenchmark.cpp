// Reading a preferences file through PropertyList: the shape is measured
// before libplist builds anything. An ordinary Dock file of 50 apps and
// one of 21,200 (about 1.08 million objects once read) are read, and files
// of the costly ones' sizes in ordinary shapes; each of the files that would
// cost libplist far more than they hold is refused, which should take about
// the time of an ordinary file's read. Before the store first rewrites a
// file, and again for what it writes, it tells whether libplist's tree holds
// the document exactly; that is timed for the ordinary files too.
#include "platform/PlistEncoder.h"
#include "platform/PlistFidelity.h"
#include "platform/PlistShape.h"
#include "platform/PropertyList.h"

#include "CostlyPlists.h"
#include "DockPreferences.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <string>
#include <utility>

using namespace tolva::platform;
using namespace tolva::testing;

namespace {

// The Dock's preferences in the binary form, as our encoder writes them.
QByteArray dockDocument(int apps)
{
    const PropertyList tree(tolva::benchmarks::dockTree(apps));
    return plistEncoder::binary(tree.root());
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

// The same Dock in the XML form, as libplist writes it.
const QByteArray& largeDockXml()
{
    static const QByteArray document = [] {
        const PropertyList tree(tolva::benchmarks::dockTree(21'200));
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(tree.root(), &xml, &length);
        const QByteArray text(xml, qsizetype(length));
        plist_to_xml_free(xml);
        return text;
    }();
    return document;
}

// 7.2 MB: 1,800 keys of 4,000 bytes, in the binary form's top dictionary
// or an XML one, whose hashes spread over libplist's table.
const QByteArray& spreadBinaryKeys()
{
    static const QByteArray document = CostlyPlist::binaryTopOfCollidingKeys(1800, 4000, false);
    return document;
}

const QByteArray& spreadXmlKeys()
{
    static const QByteArray document = "<plist version=\"1.0\">" + CostlyPlist::xmlDictionaryOfKeys(1800, 4000, false)
        + "</plist>";
    return document;
}

// 1 MB: a million references 4 levels deep.
const QByteArray& shallowReferences()
{
    static const QByteArray document = CostlyPlist::deepReferences(4, 1'000'000);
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

// Whether the tree read holds the document, as the store asks before a
// rewrite.
void checkOrdinary(benchmark::State& state, Document document)
{
    const PropertyList tree = PropertyList::parse(document());
    for (auto _ : state) {
        if (!plistFidelity::holdsExactly(document(), tree.root()))
            state.SkipWithError("the tree doesn't hold the document");
    }
    state.counters["KB"] = double(document().size()) / 1e3;
}

void readCostly(benchmark::State& state, int index)
{
    readDocument(state, costlyPlists().at(index).document, false);
}

const bool registered = [] {
    const std::pair<const char*, Document> ordinary[] = {
        {"a Dock of 50 apps", &smallDock},
        {"a Dock of 21,200 apps", &largeDock},
        {"XML, a Dock of 21,200 apps", &largeDockXml},
        {"1,000,000 references 4 levels deep", &shallowReferences},
        {"a top dictionary of 1,800 keys of 4,000 bytes spread over the chains", &spreadBinaryKeys},
        {"XML, 1,800 keys of 4,000 bytes spread over the chains", &spreadXmlKeys},
    };
    for (const auto& [name, document] : ordinary) {
        benchmark::RegisterBenchmark((std::string("readPreferences/") + name).c_str(), readOrdinary, document)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("measurePreferences/") + name).c_str(), measureOrdinary, document)
            ->Unit(benchmark::kMillisecond);
    }
    for (const auto& [name, document] : {ordinary[0], ordinary[1], ordinary[2]})
        benchmark::RegisterBenchmark((std::string("checkPreferences/") + name).c_str(), checkOrdinary, document)
            ->Unit(benchmark::kMillisecond);
    // These are quick to make: some 40 megabytes in all.
    for (int index = 0; index < int(costlyPlists().size()); ++index)
        benchmark::RegisterBenchmark((std::string("readPreferences/refused: ") + costlyPlists().at(index).what).c_str(),
                                     readCostly, index)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
