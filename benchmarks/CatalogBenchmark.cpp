// Parsing, indexing, cache loading and searching a catalogue of the size of
// Homebrew's (about 7,500 formulae and 7,000 casks).
#include "catalog/Catalog.h"
#include "catalog/CatalogFetch.h"

#include "GeneratedCatalog.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tolva;

namespace {

struct Documents {
    QByteArray casks = benchmarks::generatedDocument("cask.json");
    QByteArray formulae = benchmarks::generatedDocument("formula.json");
    QByteArray caskCounts = benchmarks::generatedDocument("cask-analytics.json");
    QByteArray formulaCounts = benchmarks::generatedDocument("formula-analytics.json");
};

const Documents& documents()
{
    static const Documents loaded;
    return loaded;
}

const Catalog& catalog()
{
    static const Catalog built(Catalog::parse(documents().casks, documents().formulae, documents().caskCounts,
                                              documents().formulaCounts));
    return built;
}

void parseAndIndex(benchmark::State& state)
{
    const Documents& d = documents();
    for (auto _ : state) {
        Catalog built(Catalog::parse(d.casks, d.formulae, d.caskCounts, d.formulaCounts));
        benchmark::DoNotOptimize(built);
    }
    state.counters["entries"] = double(catalog().entries().size());
    state.counters["MB"] = double(d.casks.size() + d.formulae.size() + d.caskCounts.size() + d.formulaCounts.size())
        / 1e6;
}

void loadCache(benchmark::State& state)
{
    QTemporaryDir folder;
    const CatalogFetch fetch(nullptr, folder.filePath(QStringLiteral("tolva/catalog-v5.json")));
    fetch.writeCache(catalog().entries(), Timestamp::now());
    for (auto _ : state) {
        auto cached = fetch.readCache(Timestamp::now());
        if (!cached)
            state.SkipWithError("the cache did not read");
        benchmark::DoNotOptimize(cached);
    }
    state.counters["MB"] = double(QFile(fetch.cacheFile).size()) / 1e6;
}

void search(benchmark::State& state, const QString& query, std::optional<Item::Kind> kind)
{
    const Catalog& searched = catalog();
    qsizetype found = 0;
    for (auto _ : state) {
        const Catalog::Results result = searched.search(query, kind);
        found = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["results"] = double(found);
}

} // namespace

BENCHMARK(parseAndIndex)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(loadCache)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(search, empty query, QString(), std::nullopt)
    ->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(search, one letter, QStringLiteral("a"), std::nullopt)
    ->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(search, short, QStringLiteral("go"), std::nullopt)
    ->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(search, short casks, QStringLiteral("ba"), Item::Kind::cask)
    ->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(search, word, QStringLiteral("editor"), std::nullopt)
    ->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(search, long, QStringLiteral("command-line tool for image processing"), std::nullopt)
    ->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
