// The main window's speed targets over a catalogue of Homebrew's size:
// from a keystroke in the search field to the list holding its first page,
// the main thread stays busy for less than a frame; from process start to
// the browse list filled from the saved catalogue takes under 500 ms; and
// the apply review of a 20,000-item setup opens in under 100 ms. Besides,
// how a registry's answer reaches an add sheet: a huge answer costs its
// reading and one page of rows, and replacing rows grows with their number.
#include "WindowBenchmarkHome.h"

#include "app/Translations.h"
#include "catalog/Catalog.h"
#include "catalog/DirectoryEntry.h"
#include "catalog/PackageDirectory.h"
#include "ui/editors/AddRow.h"
#include "ui/editors/AddSheet.h"
#include "ui/items/ItemList.h"
#include "ui/items/ItemListModel.h"
#include "ui/window/ApplySetupSheet.h"
#include "ui/window/RootView.h"
#include "ui/window/SearchResults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace tolva;

namespace {

QTemporaryDir& homeFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// The main window over the saved catalogue, shown, with the catalogue loaded.
struct Window {
    Window()
    {
        model = windowBenchmark::makeModel(session, defaults);
        root = std::make_unique<RootView>(*model);
        root->resize(1000, 640);
        root->show();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (browse() && browse()->list()->rows()->rowCount() > 0)
                loop.quit();
        });
        poll.start(10);
        loop.exec();
    }

    SearchResults* browse() const { return qobject_cast<SearchResults*>(root->screen()); }

    QNetworkAccessManager session;
    UserDefaults defaults;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<RootView> root;
};

Window& window()
{
    static Window* shown = new Window();
    return *shown;
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs the event loop, blocked while there is nothing to do, until `done`
// holds after a change of the browse screen's results.
template <typename Done>
void waitFor(SearchResults& browse, Done done)
{
    if (done())
        return;
    QEventLoop loop;
    const QMetaObject::Connection connection
        = QObject::connect(&browse, &SearchResults::resultsChanged, &loop, [&] {
              if (done())
                  loop.quit();
          });
    loop.exec();
    QObject::disconnect(connection);
}

// The list holds the first page of the search for `query`.
bool holdsFirstPage(const SearchResults& browse, const QString& query, qsizetype matches, const CatalogEntry& first)
{
    if (browse.homebrewQuery() != query || browse.homebrewResults().size() != matches)
        return false;
    const ItemListModel& rows = *browse.list()->rows();
    return rows.rowCount() == std::min<qsizetype>(SearchResults::pageSize, matches) && rows.entryAt(0) == first;
}

void keystroke(benchmark::State& state, const QString& query)
{
    Window& shown = window();
    SearchResults& browse = *shown.browse();
    QLineEdit& field = *shown.root->searchField();
    const Catalog& catalog = *shown.model->catalogState().catalog();
    const QString before = query.chopped(1);
    const qsizetype beforeMatches = catalog.search(before).size();
    const CatalogEntry beforeFirst = catalog.search(before).at(0);
    const qsizetype matches = catalog.search(query).size();
    const CatalogEntry first = catalog.search(query).at(0);
    const QChar key = query.back();

    double wall = 0;
    for (auto _ : state) {
        // Not timed: the text up to the last keystroke, searched.
        field.setText(before);
        waitFor(browse, [&] { return holdsFirstPage(browse, before, beforeMatches, beforeFirst); });

        QElapsedTimer clock;
        clock.start();
        const double busyBefore = threadSeconds();
        QTest::keyClick(&field, key.toLatin1());
        waitFor(browse, [&] { return holdsFirstPage(browse, query, matches, first); });
        state.SetIterationTime(threadSeconds() - busyBefore);
        wall += double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["matches"] = double(matches);
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}

void startToBrowseList(benchmark::State& state)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tolva_browse_startup");
    qint64 resident = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        child.start(program, {homeFolder().path()});
        QByteArray line;
        while (!line.endsWith('\n') && child.waitForReadyRead(30000))
            line += child.readAll();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!line.startsWith("shown ")) {
            child.kill();
            child.waitForFinished(-1);
            state.SkipWithError("the browse list was not shown");
            break;
        }
        resident = line.mid(6).trimmed().toLongLong();
        child.waitForFinished(-1);
    }
    state.counters["resident_MB"] = double(resident) / 1024;
}

// The apply review of a setup of 20,000 items (the catalogue's and more),
// from building the sheet to its first frame drawn, in main-thread time.
void openApplyReview(benchmark::State& state)
{
    Window& shown = window();
    const Catalog& catalog = *shown.model->catalogState().catalog();
    QList<Item> items;
    for (const CatalogEntry& entry : catalog.search(QString()))
        items.append(entry.item);
    for (int index = 0; items.size() < 20000; ++index)
        items.append(Item::formula(Ref::parse(QStringLiteral("review-extra-%1").arg(index))));
    SavedSetup setup;
    setup.id = QUuid::createUuid();
    setup.name = QStringLiteral("Everything");
    setup.items = items;

    double closing = 0;
    for (auto _ : state) {
        const double busyBefore = threadSeconds();
        auto* sheet = new ApplySetupSheet(*shown.model, setup, shown.root.get());
        sheet->show();
        QCoreApplication::processEvents();
        sheet->repaint();
        state.SetIterationTime(threadSeconds() - busyBefore);

        const double closeBefore = threadSeconds();
        sheet->reject();
        delete sheet;
        QCoreApplication::processEvents();
        closing += (threadSeconds() - closeBefore) * 1000;
    }
    state.counters["items"] = double(items.size());
    state.counters["close_ms"] = benchmark::Counter(closing, benchmark::Counter::kAvgIterations);
}

// The rows of `entries` as an add sheet shows them.
QList<QWidget*> addRows(const QList<DirectoryEntry>& entries)
{
    QList<QWidget*> rows;
    rows.reserve(entries.size());
    for (const DirectoryEntry& entry : entries)
        rows.append(new AddRow(entry, QStringLiteral("terminal"), false));
    return rows;
}

QList<DirectoryEntry> numberedEntries(int count)
{
    QList<DirectoryEntry> entries;
    for (int index = 0; index < count; ++index) {
        const QString name = QStringLiteral("package-%1").arg(index);
        entries.append({name, name, QStringLiteral("One of many."), QStringLiteral("1.0.0"), std::nullopt, index});
    }
    return entries;
}

// Lets the sheet lay its rows out and the replaced ones go.
void settleSheet()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// An open add sheet's rows replaced by as many new ones (one search's
// results by the next one's), in main-thread time, building the new rows
// included.
void replaceAddSheetRows(benchmark::State& state)
{
    const QList<DirectoryEntry> entries = numberedEntries(int(state.range(0)));
    AddSheet sheet(QStringLiteral("Add Packages"), QStringLiteral("Search"), nullptr);
    sheet.setQuery(QStringLiteral("package"));
    sheet.show();
    sheet.setRows(addRows(entries));
    settleSheet();
    for (auto _ : state) {
        const double busyBefore = threadSeconds();
        sheet.setRows(addRows(entries));
        settleSheet();
        state.SetIterationTime(threadSeconds() - busyBefore);
    }
    state.SetComplexityN(state.range(0));
}

// An npm search answer of 20,000 results (some 2 MB, from a mirror that
// ignores the size asked for), from its bytes to the sheet's rows of the
// first page, in main-thread time.
void hugeAnswerToAddSheet(benchmark::State& state)
{
    QJsonArray objects;
    for (const DirectoryEntry& entry : numberedEntries(20000)) {
        objects.append(QJsonObject{{"package", QJsonObject{{"name", entry.id},
                                                           {"version", *entry.version},
                                                           {"description", *entry.summary}}},
                                   {"downloads", QJsonObject{{"monthly", *entry.popularity}}}});
    }
    const QByteArray answer = QJsonDocument(QJsonObject{{"objects", objects}}).toJson(QJsonDocument::Compact);
    AddSheet sheet(QStringLiteral("Add Packages"), QStringLiteral("Search"), nullptr);
    sheet.setQuery(QStringLiteral("package"));
    sheet.show();
    qsizetype shown = 0;
    for (auto _ : state) {
        const double busyBefore = threadSeconds();
        const QList<DirectoryEntry> results
            = DirectoryEntry::npmSearchResults(answer).first(PackageDirectory::searchLimit);
        sheet.setRows(addRows(results));
        settleSheet();
        state.SetIterationTime(threadSeconds() - busyBefore);
        shown = sheet.rows().size();
    }
    state.counters["answer_MB"] = double(answer.size()) / (1 << 20);
    state.counters["rows"] = double(shown);
}

} // namespace

BENCHMARK(replaceAddSheetRows)
    ->RangeMultiplier(4)->Range(40, 2560)->Complexity()->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(hugeAnswerToAddSheet)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(openApplyReview)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(keystroke, one letter, QStringLiteral("g"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(keystroke, short, QStringLiteral("go"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(keystroke, word, QStringLiteral("editor"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(startToBrowseList)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!homeFolder().isValid())
        qFatal("no temporary folder");
    windowBenchmark::useHome(homeFolder().path());
    windowBenchmark::prepareHome(windowBenchmark::generatedEntries());
    QApplication application(argc, argv);
    translations::install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The window's work ends with the process; the home goes first.
    homeFolder().remove();
    std::_Exit(0);
}
