// The main window's speed targets over a catalogue of Homebrew's size:
// from a keystroke in the search field to the list holding its first page,
// the main thread stays busy for less than a frame; from process start to
// the browse list filled from the saved catalogue takes under 500 ms; the
// apply review of a 20,000-item setup and the run sheet of a 2,000-step plan
// draw their first frame in under 100 ms; and a full console of long lines
// takes new output in under a frame. Besides, how a registry's answer
// reaches an add sheet: a huge answer costs its reading and one page of
// rows, and replacing rows grows with their number.
#include "WindowBenchmarkHome.h"

#include "app/Translations.h"
#include "catalog/Catalog.h"
#include "catalog/CatalogFetch.h"
#include "catalog/DirectoryEntry.h"
#include "catalog/PackageDirectory.h"
#include "model/Kit.h"
#include "model/Settings.h"
#include "system/Homebrew.h"
#include "system/TapFetch.h"
#include "ui/common/ConsoleView.h"
#include "ui/editors/AddRow.h"
#include "ui/editors/AddSheet.h"
#include "ui/items/ItemList.h"
#include "ui/items/ItemListModel.h"
#include "ui/window/ApplySetupSheet.h"
#include "ui/window/RootView.h"
#include "ui/run/RunView.h"
#include "ui/run/StepRow.h"
#include "ui/window/SearchResults.h"
#include "ui/window/WindowPresenter.h"
#include "ui/window/WindowPresentations.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <memory>

#include <sys/resource.h>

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

// An npm search of a registry that answers with 450,000 tiny results (some
// 14 MB, just under the answer limit), served from a local server on a
// thread of its own: from the search's start to the sheet's rows of the
// first page, in main-thread time. The answer is read on the pool; the peak
// memory it cost is reported beside the time.
void hugeNpmSearchToAddSheet(benchmark::State& state)
{
    QByteArray answer = "{\"objects\":[";
    for (int index = 0; index < 450000; ++index) {
        if (index > 0)
            answer += ',';
        answer += "{\"package\":{\"name\":\"p" + QByteArray::number(index) + "\"}}";
    }
    answer += "]}";
    const QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                "Content-Length: "
        + QByteArray::number(answer.size()) + "\r\n\r\n" + answer;

    QSemaphore listening;
    std::atomic<quint16> port = 0;
    std::atomic<bool> stop = false;
    std::unique_ptr<QThread> serving(QThread::create([&] {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        port = server.serverPort();
        listening.release();
        while (!stop) {
            if (!server.waitForNewConnection(50))
                continue;
            const std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            QByteArray request;
            while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(5000))
                request += socket->readAll();
            socket->write(response);
            while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(5000)) {
            }
            socket->disconnectFromHost();
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(5000);
        }
    }));
    serving->start();
    listening.acquire();

    // A stand-in npm names the local server as the configured registry.
    QTemporaryDir tools;
    QFile npm(tools.filePath(QStringLiteral("npm")));
    npm.open(QIODevice::WriteOnly);
    npm.write("#!/bin/sh\necho http://127.0.0.1:" + QByteArray::number(port.load()) + "/\n");
    npm.close();
    npm.setPermissions(npm.permissions() | QFileDevice::ExeOwner);
    const Settings saved = Settings::current();
    Settings settings = saved;
    settings.packageManagerFolders = {tools.path()};
    Settings::replace(settings);

    QNetworkAccessManager manager;
    PackageDirectory directory(&manager);
    AddSheet sheet(QStringLiteral("Add Packages"), QStringLiteral("Search"), nullptr);
    sheet.setQuery(QStringLiteral("p"));
    sheet.show();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long peakBefore = usage.ru_maxrss;
    // Not timed: npm's registry setting, read once by the directory.
    QCoro::waitFor(directory.searchPackages(QStringLiteral("p"), PackageManager::npm));

    const QUrl registry(QStringLiteral("http://127.0.0.1:%1/-/v1/search").arg(port.load()));
    qsizetype shown = 0;
    double wall = 0;
    double delivery = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double busyBefore = threadSeconds();
        const QList<DirectoryEntry> results
            = QCoro::waitFor(directory.searchPackages(QStringLiteral("p"), PackageManager::npm));
        sheet.setRows(addRows(results));
        settleSheet();
        state.SetIterationTime(threadSeconds() - busyBefore);
        wall += double(clock.nsecsElapsed()) / 1e6;
        shown = sheet.rows().size();

        // Not timed: the same answer fetched and not read, for the share of
        // its delivery in the time above.
        const double fetchBefore = threadSeconds();
        QCoro::waitFor(PackageDirectory::get(directory.session(), registry));
        delivery += (threadSeconds() - fetchBefore) * 1000;
    }
    getrusage(RUSAGE_SELF, &usage);
    stop = true;
    serving->wait();
    Settings::replace(saved);
    state.counters["answer_MB"] = double(answer.size()) / (1 << 20);
    state.counters["rows"] = double(shown);
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
    state.counters["peak_rise_MB"] = double(usage.ru_maxrss - peakBefore) / 1024;
    state.counters["delivery_ms"] = benchmark::Counter(delivery, benchmark::Counter::kAvgIterations);
}

// A model whose run the benchmark sets, as the engine would.
class RunSheetModel : public AppModel {
public:
    using AppModel::AppModel;
    using AppModel::setIsInstalling;
    using AppModel::setIsPreparing;
    using AppModel::setLastRun;
    using AppModel::setRun;
};

// The run sheet, open while the run prepares, given a plan of 2,000
// installs: from the plan's arrival to the sheet's first frame drawn with
// it, in main-thread time. The rows the first frame doesn't need follow in
// slices on later turns; the longest of those turns is reported too.
void runSheetOfALongPlan(benchmark::State& state)
{
    Window& shown = window();
    InstallPlan plan;
    for (const CatalogEntry& entry : shown.model->catalogState().catalog()->search(QString(), std::nullopt, 2000))
        plan.steps.append(InstallStep{InstallStep::Action::install(entry.item), {}});
    RunSheetModel model(CatalogFetch(&shown.session, CatalogFetch::defaultCacheFile()), TapFetch(&shown.session),
                        AppModel::defaultLocalDataDirectory(), shown.defaults, &Homebrew::locate,
                        Settings::current().applicationFolders, Kit::builtIn());
    const Presentation sheetOf = windowPresentations::runSheet();

    double longestTurn = 0;
    double allRows = 0;
    double redraw = 0;
    double retry = 0;
    for (auto _ : state) {
        // Not timed: the sheet as a run opens it.
        model.setLastRun(AppModel::RunKind::install({}));
        model.setIsInstalling(true);
        model.setIsPreparing(true);
        model.setRun(RunState());
        QDialog* sheet = sheetOf.build(model, shown.root.get());
        sheet->open();
        QCoreApplication::processEvents();
        RunView* view = sheet->findChild<RunView*>();

        const double busyBefore = threadSeconds();
        model.setIsPreparing(false);
        model.setRun(RunState(plan));
        view->refresh(); // what its timer does on the next turn
        // Until the list has shown and laid out its first rows.
        const QList<StepRow*> rows = view->stepRows();
        const auto firstRowsShown = [view, &rows] {
            return !rows.isEmpty() && rows.last()->isVisible()
                && rows.last()->height() >= rows.last()->sizeHint().height()
                && rows.last()->mapTo(view, QPoint(0, 0)).y() > rows.first()->mapTo(view, QPoint(0, 0)).y();
        };
        do
            QCoreApplication::processEvents();
        while (!firstRowsShown());
        sheet->repaint();
        const double firstFrame = threadSeconds() - busyBefore;
        state.SetIterationTime(firstFrame);

        // Not timed: the rest of the rows, a turn at a time.
        while (!view->madeAllRows()) {
            const double turnBefore = threadSeconds();
            QCoreApplication::processEvents();
            longestTurn = std::max(longestTurn, (threadSeconds() - turnBefore) * 1000);
        }
        QCoreApplication::processEvents();
        allRows += (threadSeconds() - busyBefore) * 1000;
        // A redraw once every row is there, as each of the run's changes brings.
        const double redrawBefore = threadSeconds();
        view->refresh();
        QCoreApplication::processEvents();
        redraw += (threadSeconds() - redrawBefore) * 1000;
        // Retrying the last twenty steps: the rows go and others come.
        const double retryBefore = threadSeconds();
        model.setRun(RunState(InstallPlan{plan.steps.mid(plan.steps.size() - 20), {}}));
        view->refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        sheet->repaint();
        retry += (threadSeconds() - retryBefore) * 1000;

        model.setIsInstalling(false);
        model.setRun(std::nullopt);
        delete sheet;
        QCoreApplication::processEvents();
    }
    state.counters["steps"] = double(plan.steps.size());
    state.counters["longest_turn_ms"] = longestTurn;
    state.counters["all_rows_ms"] = benchmark::Counter(allRows, benchmark::Counter::kAvgIterations);
    state.counters["redraw_ms"] = benchmark::Counter(redraw, benchmark::Counter::kAvgIterations);
    state.counters["retry_ms"] = benchmark::Counter(retry, benchmark::Counter::kAvgIterations);
}

// A change to a run that reaches every row of a 2,000-step plan, on a sheet
// that has made all its rows: 400 steps installed, one running, the rest
// waiting. Reported is the longest turn of the event loop, in main-thread
// time, from the change until the rows show it and any earlier rows are
// gone.
enum class RunChange { stopNow, stopAfter, runEndsSkippingTheRest, everyStepEnds, retryUnfinished, retryOneStep };

void runSheetChange(benchmark::State& state, RunChange change)
{
    Window& shown = window();
    InstallPlan plan;
    for (const CatalogEntry& entry : shown.model->catalogState().catalog()->search(QString(), std::nullopt, 2000))
        plan.steps.append(InstallStep{InstallStep::Action::install(entry.item), {}});
    RunSheetModel model(CatalogFetch(&shown.session, CatalogFetch::defaultCacheFile()), TapFetch(&shown.session),
                        AppModel::defaultLocalDataDirectory(), shown.defaults, &Homebrew::locate,
                        Settings::current().applicationFolders, Kit::builtIn());
    const Presentation sheetOf = windowPresentations::runSheet();
    const qsizetype runningStep = 400;

    double longestTurn = 0;
    double turns = 0;
    for (auto _ : state) {
        // Not timed: the sheet with every row made, the run under way.
        RunState run(plan);
        for (qsizetype index = 0; index < runningStep; ++index)
            run.outcomes.insert(plan.steps[index].action, RunState::Outcome::installed());
        run.running = {plan.steps[runningStep]};
        model.setLastRun(AppModel::RunKind::install({}));
        model.setIsInstalling(true);
        model.setIsPreparing(false);
        model.setRun(run);
        QDialog* sheet = sheetOf.build(model, shown.root.get());
        sheet->open();
        RunView* view = sheet->findChild<RunView*>();
        while (!view->caughtUp())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        sheet->repaint();

        const double busyBefore = threadSeconds();
        switch (change) {
        case RunChange::stopNow:
        case RunChange::runEndsSkippingTheRest:
        case RunChange::everyStepEnds: {
            const bool skipped = change != RunChange::everyStepEnds;
            for (qsizetype index = runningStep; index < plan.steps.size(); ++index)
                run.outcomes.insert(plan.steps[index].action,
                                    skipped ? RunState::Outcome::skipped(QStringLiteral("Stopped"))
                                            : RunState::Outcome::installed());
            run.running.clear();
            run.stopRequested = change == RunChange::stopNow;
            model.setIsInstalling(false);
            model.setRun(run);
            break;
        }
        case RunChange::stopAfter:
            run.stopRequested = true;
            model.setRun(run);
            break;
        case RunChange::retryUnfinished:
            model.setIsPreparing(false);
            model.setRun(RunState(InstallPlan{plan.steps.mid(runningStep), {}}));
            break;
        case RunChange::retryOneStep:
            model.setRun(RunState(InstallPlan{plan.steps.mid(runningStep, 1), {}}));
            break;
        }
        view->refresh(); // what its timer does on the next turn
        QCoreApplication::processEvents();
        sheet->repaint();
        double longest = threadSeconds() - busyBefore;
        // The turns after it, until the rows have caught up.
        for (;;) {
            const bool last = view->caughtUp();
            const double turnBefore = threadSeconds();
            QCoreApplication::processEvents();
            sheet->repaint();
            longest = std::max(longest, threadSeconds() - turnBefore);
            turns += 1;
            if (last)
                break;
        }
        state.SetIterationTime(longest);
        longestTurn = std::max(longestTurn, longest * 1000);

        model.setIsInstalling(false);
        model.setRun(std::nullopt);
        delete sheet;
        QCoreApplication::processEvents();
    }
    state.counters["steps"] = double(plan.steps.size());
    state.counters["longest_turn_ms"] = longestTurn;
    state.counters["turns"] = benchmark::Counter(turns, benchmark::Counter::kAvgIterations);
}

// A line of a build's output, 10,000 characters long.
QString longLine(int number)
{
    QString line = QStringLiteral("%1: clang++ -std=c++20 -O2").arg(number);
    for (int part = 0; line.size() < 10000; ++part)
        line += QStringLiteral(" -I/opt/homebrew/Cellar/package-%1/include/part%2").arg(number).arg(part);
    line.truncate(10000);
    return line;
}

// The live console of a running step that has filled its 500 lines with
// lines of 10,000 characters, taking the next ten (a hundred lines a
// second, at the run sheet's ten redraws a second): from the new lines to
// the frame drawn with them, in main-thread time.
void refreshFullConsole(benchmark::State& state)
{
    QStringList lines;
    for (int number = 0; number < 500; ++number)
        lines.append(longLine(number));
    QDialog window;
    auto* console = new ConsoleView(lines, 200, &window);
    console->setGeometry(0, 0, 600, 200);
    window.resize(600, 200);
    window.show();
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
    console->repaint();

    int next = int(lines.size());
    for (auto _ : state) {
        QStringList moved = lines.mid(10);
        for (int added = 0; added < 10; ++added)
            moved.append(longLine(next++));

        const double busyBefore = threadSeconds();
        console->setLines(moved);
        QCoreApplication::processEvents();
        console->repaint();
        state.SetIterationTime(threadSeconds() - busyBefore);
        lines = moved;
    }
    state.counters["line_length"] = double(lines.first().size());
}

// Lines a tool writes, by their number.
QString shortLine(int number)
{
    return QStringLiteral("==> Pouring package-%1--1.0.0.arm64_sonoma.bottle.tar.gz").arg(number);
}

QString millionCharacterLine(int number)
{
    return QStringLiteral("%1: ").arg(number).leftJustified(1000000, u'x');
}

// A download's progress drawn over itself: 200 states parted by carriage
// returns.
QString progressLine(int number)
{
    QString line;
    for (int step = 1; step <= 200; ++step)
        line += QStringLiteral("\r%1 %2%").arg(QString(step / 5, u'#'), -40).arg(number % 100 + step / 200.0, 0, 'f', 1);
    return line;
}

// A full console of 500 lines (what the model keeps of a running step)
// taking `perRefresh` new lines at each of the run sheet's redraws: the
// longest turn from the new lines to the frame drawn with them, in
// main-thread time. It starts full of lines of the same kind, or of short
// ones where 500 of them would take gigabytes.
void consoleFlood(benchmark::State& state, QString (*line)(int), int perRefresh)
{
    constexpr qsizetype kept = 500;
    QString (*first)(int) = line(0).size() > 100000 ? &shortLine : line;
    QStringList lines;
    int next = 0;
    while (lines.size() < kept)
        lines.append(first(next++));
    QDialog window;
    auto* console = new ConsoleView(lines, 200, &window);
    console->setGeometry(0, 0, 600, 200);
    window.resize(600, 200);
    window.show();
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
    console->repaint();

    double longest = 0;
    for (auto _ : state) {
        // Not timed: the tool's output and the model keeping its last lines.
        QStringList arrived;
        for (int added = 0; added < perRefresh; ++added)
            arrived.append(line(next++));
        QStringList moved = lines + arrived;
        moved = moved.mid(moved.size() - std::min(moved.size(), kept));

        const double busyBefore = threadSeconds();
        console->setLines(moved);
        QCoreApplication::processEvents();
        console->repaint();
        const double turn = threadSeconds() - busyBefore;
        state.SetIterationTime(turn);
        longest = std::max(longest, turn * 1000);
        lines = moved;
    }
    state.counters["line_length"] = double(lines.last().size());
    state.counters["longest_turn_ms"] = longest;
}

} // namespace

BENCHMARK(replaceAddSheetRows)
    ->RangeMultiplier(4)->Range(40, 2560)->Complexity()->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(hugeAnswerToAddSheet)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(hugeNpmSearchToAddSheet)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(runSheetOfALongPlan)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(runSheetChange, stop now, RunChange::stopNow)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(runSheetChange, stop after, RunChange::stopAfter)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(runSheetChange, run ends skipping the rest, RunChange::runEndsSkippingTheRest)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(runSheetChange, every step ends, RunChange::everyStepEnds)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(runSheetChange, retry unfinished, RunChange::retryUnfinished)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(runSheetChange, retry one step, RunChange::retryOneStep)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(refreshFullConsole)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(consoleFlood, 300 lines of 10000 characters, &longLine, 300)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(consoleFlood, 1000 lines of 10000 characters, &longLine, 1000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(consoleFlood, 5000 short lines, &shortLine, 5000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(consoleFlood, a line of a million characters, &millionCharacterLine, 1)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(consoleFlood, 100 progress lines, &progressLine, 100)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);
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
