// Parsing, indexing, cache loading and searching a catalogue of the size of
// Homebrew's (about 7,500 formulae and 7,000 casks).
#include "catalog/Catalog.h"
#include "catalog/CatalogFetch.h"

#include "GeneratedCatalog.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace tolva;

namespace {

// The four input documents, each read from the build folder as the struct is built.
struct Documents {
    QByteArray casks = benchmarks::generatedDocument("cask.json");
    QByteArray formulae = benchmarks::generatedDocument("formula.json");
    QByteArray caskCounts = benchmarks::generatedDocument("cask-analytics.json");
    QByteArray formulaCounts = benchmarks::generatedDocument("formula-analytics.json");
};

const Documents& documents()
{
    // A function-local static is read only on the first call, so every benchmark shares a single
    // load of the files.
    static const Documents loaded;
    return loaded;
}

const Catalog& catalog()
{
    // The shared catalogue is built once, on first use. `parse` fills `aliases` through the
    // pointer, then both are moved into the catalogue.
    static const Catalog built = [] {
        Catalog::Aliases aliases;
        QList<CatalogEntry> entries = Catalog::parse(documents().casks, documents().formulae, documents().caskCounts,
                                                     documents().formulaCounts, &aliases);
        return Catalog(std::move(entries), std::move(aliases));
    }();
    return built;
}

// The heap a table of aliases takes: a copy that shares no text with the
// catalogue's, as the cache reading makes it.
double aliasTableBytes(const Catalog::Aliases& aliases)
{
    // `uordblks` is malloc's count of bytes in use, so the difference across building the copy is
    // the heap the copy holds.
    const size_t before = mallinfo2().uordblks;
    auto* copy = new Catalog::Aliases;
    copy->reserve(aliases.size());
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it) {
        const Ref& target = it.value();
        // Building each QString from its characters and size copies the text rather than sharing
        // it, so the text bytes count too.
        Ref ref{target.tap ? std::optional<QString>(QString(target.tap->constData(), target.tap->size()))
                           : std::nullopt,
                QString(target.name.constData(), target.name.size())};
        copy->insert(QString(it.key().constData(), it.key().size()), std::move(ref));
    }
    // Squeezing drops the spare capacity that `reserve` and the inserts left, so the figure is
    // what the table keeps.
    copy->squeeze();
    const double bytes = double(mallinfo2().uordblks - before);
    delete copy;
    return bytes;
}

void parseAndIndex(benchmark::State& state)
{
    const Documents& d = documents();
    // Each iteration parses and indexes from scratch; DoNotOptimize keeps the built catalogue from
    // being optimised away.
    for (auto _ : state) {
        Catalog::Aliases aliases;
        QList<CatalogEntry> entries = Catalog::parse(d.casks, d.formulae, d.caskCounts, d.formulaCounts, &aliases);
        Catalog built(std::move(entries), std::move(aliases));
        benchmark::DoNotOptimize(built);
    }
    // The counters are set after the timed loop, so building the shared catalogue here is not
    // timed.
    state.counters["entries"] = double(catalog().entries().size());
    state.counters["MB"] = double(d.casks.size() + d.formulae.size() + d.caskCounts.size() + d.formulaCounts.size())
        / 1e6;
}

void loadCache(benchmark::State& state)
{
    QTemporaryDir folder;
    const CatalogFetch fetch(nullptr, folder.filePath(QStringLiteral("tolva/catalog-v5.json")));
    // The cache is written once, before the loop, so each iteration times the reading alone.
    fetch.writeCache(catalog().entries(), Timestamp::now(), catalog().aliases());
    for (auto _ : state) {
        auto cached = fetch.readCache(Timestamp::now());
        // If a read fails, that iteration is marked as an error.
        if (!cached)
            state.SkipWithError("the cache did not read");
        benchmark::DoNotOptimize(cached);
    }
    state.counters["MB"] = double(QFile(fetch.cacheFile).size()) / 1e6;
    state.counters["aliases"] = double(catalog().aliases().size());
    state.counters["aliasKB"] = aliasTableBytes(catalog().aliases()) / 1e3;
}

void search(benchmark::State& state, const QString& query, std::optional<Item::Kind> kind)
{
    const Catalog& searched = catalog();
    // Holds the result count of the last iteration, reported as a counter.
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
// The queries range from empty to a long phrase; "short casks" passes `Item::Kind::cask` to limit
// the search to one kind.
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
    // Any argument the benchmark library did not consume ends the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
