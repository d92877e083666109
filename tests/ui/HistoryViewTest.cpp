/*
 * Exercises the history screen in two layers: the pure helpers that turn a run record into a
 * summary line and each step into a label and symbol, then a shown HistoryView built on a test
 * model. Small builders make steps of each result kind and wrap them in records with a fixed date
 * and a fresh id. Most widget tests put history on the model before constructing the view, so they
 * check the first build. The last test replaces the history under a live view, checking that rows
 * are rebuilt and that which ones are open follows each record's id.
 */
#include "FixedLocale.h"
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/ConsoleView.h"
#include "ui/common/EmptyStateView.h"
#include "ui/common/Style.h"
#include "ui/items/HistoryStepRow.h"
#include "ui/items/HistoryView.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Step = RunRecord::Step;
using Result = RunRecord::Step::Result;
using Verb = RunRecord::Step::Verb;

// Passing std::nullopt as the verb gives a step with no verb, which the summary and label tables
// expect to read the same as installed.
Step installed(const QString& title, std::optional<Verb> verb = Verb::installed)
{
    return Step{title, Result::installed(), verb};
}

// A status of -1 stands for a failure that no process reported a status for, and the output lines
// become the lines of the step's console when the row is opened.
Step failed(const QString& title, qint32 status = 1, QStringList output = {})
{
    return Step{title, Result::failed(status, std::move(output)), Verb::installed};
}

// The reason is the text the outcome label shows after "Skipped:", wrapped in Unicode isolate
// marks.
Step skipped(const QString& title, const QString& reason = QStringLiteral("Didn't run"))
{
    return Step{title, Result::skipped(reason), Verb::installed};
}

// Every record gets a new random id, which is what lets the open-rows test tell runs apart after
// the list is replaced. The alreadyInstalled count adds "N already there" to the summary, and
// names, when given, feed the summary's tooltip.
RunRecord record(QList<Step> steps, qint64 alreadyInstalled = 0, std::optional<QStringList> names = std::nullopt)
{
    RunRecord result;
    result.id = QUuid::createUuid();
    // A fixed date keeps the date label's text predictable under FixedLocale in the rows test.
    result.date = Timestamp::fromDateTime(QDateTime(QDate(2024, 1, 5), QTime(15, 4)));
    result.steps = std::move(steps);
    result.alreadyInstalled = alreadyInstalled;
    result.alreadyInstalledNames = std::move(names);
    return result;
}

TEST(HistoryView, RunSummaries)
{
    // Summary rules shown by the rows: changed steps are counted per verb in the fixed order
    // installed, updated, uninstalled, done; then failures; then the already-there count. Skipped
    // steps are never counted, and "Nothing changed" appears only when no step installed or
    // failed, e.g. two skips with 4 already there give "Nothing changed, 4 already there".
    const struct {
        const char* name;
        RunRecord record;
        const char* summary;
    } rows[] = {
        {"installs and an update", record({installed("a"), installed("b"), installed("c", Verb::updated)}),
         "2 installed, 1 updated"},
        {"a step without a verb counts as installed", record({installed("a", std::nullopt), installed("b")}),
         "2 installed"},
        {"only skipped steps, some already there", record({skipped("a"), skipped("b")}, 4),
         "Nothing changed, 4 already there"},
        {"only skipped steps", record({skipped("a")}), "Nothing changed"},
        {"nothing at all", record({}), "Nothing changed"},
        {"one of each outcome", record({installed("a"), failed("b"), skipped("c")}), "1 installed, 1 failed"},
        {"all failed", record({failed("a"), failed("b")}), "2 failed"},
        {"every verb in table order",
         record({installed("d", Verb::done), installed("u", Verb::uninstalled), installed("p", Verb::updated),
                 installed("i")},
                1),
         "1 installed, 1 updated, 1 uninstalled, 1 done, 1 already there"},
    };
    // The row name is streamed into each failure so a broken row can be told apart in the output.
    for (const auto& row : rows)
        EXPECT_EQ(HistoryView::runSummary(row.record), QString::fromUtf8(row.summary)) << row.name;
}

TEST(HistoryView, StepOutcomes)
{
    // Success uses one green check whatever the verb, a failure one red octagon, a skip a
    // secondary-coloured minus. Only the failure label carries the exit status, and a status of -1
    // drops it to a bare "Failed".
    const struct {
        Step step;
        const char* label;
        QString symbol;
        style::SystemColor color;
    } rows[] = {
        {failed("a", 1), "Failed (exit 1)", "xmark.octagon.fill", style::SystemColor::red},
        // Failed with an error: no process returned a status to show.
        {failed("a", -1), "Failed", "xmark.octagon.fill", style::SystemColor::red},
        {skipped("a"), "Skipped: \u2068Didn't run\u2069", "minus.circle", style::SystemColor::secondary},
        {skipped("a", "Needs wget, which failed"), "Skipped: \u2068Needs wget, which failed\u2069", "minus.circle",
         style::SystemColor::secondary},
        {installed("a", Verb::updated), "Updated", "checkmark.circle.fill", style::SystemColor::green},
        {installed("a", Verb::uninstalled), "Uninstalled", "checkmark.circle.fill", style::SystemColor::green},
        {installed("a", Verb::done), "Done", "checkmark.circle.fill", style::SystemColor::green},
        {installed("a", Verb::installed), "Installed", "checkmark.circle.fill", style::SystemColor::green},
        {installed("a", std::nullopt), "Installed", "checkmark.circle.fill", style::SystemColor::green},
    };
    for (const auto& row : rows) {
        // outcomeLabel needs the whole step because the verb picks the success wording, while
        // outcomeSymbol takes only the result, which is why every verb maps to the same symbol.
        EXPECT_EQ(HistoryStepRow::outcomeLabel(row.step), QString::fromUtf8(row.label));
        EXPECT_EQ(HistoryStepRow::outcomeSymbol(row.step.result), (HistoryStepRow::Symbol{row.symbol, row.color}))
            << row.label;
    }
}

TEST(HistoryView, ContentInAFixedOrder)
{
    // Content is chosen with the list first: any runs show the list even with a load error, the
    // error state needs no runs plus an error, and only no runs and no error give the empty state.
    const struct {
        const char* name;
        QList<RunRecord> history;
        std::optional<QString> loadError;
        HistoryView::Content content;
    } rows[] = {
        {"no runs", {}, std::nullopt, HistoryView::Content::empty},
        {"no runs and a load error", {}, QStringLiteral("The data couldn't be read."), HistoryView::Content::error},
        {"runs and a load error", {record({installed("wget")})}, QStringLiteral("The data couldn't be read."),
         HistoryView::Content::list},
    };
    for (const auto& row : rows) {
        WindowTestHome home;
        home.m().setHistory(row.history);
        home.m().setHistoryLoadError(row.loadError);
        // The view is built after the model is set, so this checks what it picks on construction.
        HistoryView view(home.m());
        EXPECT_EQ(view.content(), row.content) << row.name;
        EXPECT_EQ(view.windowTitle(), QStringLiteral("History"));
        if (row.content == HistoryView::Content::error) {
            auto* error = view.findChild<EmptyStateView*>(QStringLiteral("historyError"));
            EXPECT_EQ(error->title(), QStringLiteral("Couldn't read the install history"));
            // The load error message is shown inside U+2068 and U+2069 isolates, so text of either
            // direction can't reorder the words around it.
            EXPECT_EQ(error->description(), row.loadError ? QChar(0x2068) + *row.loadError + QChar(0x2069) : row.loadError);
        }
        if (row.content == HistoryView::Content::empty) {
            auto* empty = view.findChild<EmptyStateView*>(QStringLiteral("historyEmpty"));
            EXPECT_EQ(empty->title(), QStringLiteral("No installs yet"));
            EXPECT_EQ(empty->description(), QStringLiteral("Each time Tolva installs something, it's listed here."));
        }
    }
}

TEST(HistoryView, RowsShowDateSummaryAndHelp)
{
    // FixedLocale pins the locale so the date label formats the same on every machine.
    FixedLocale locale;
    WindowTestHome home;
    const QList<RunRecord> history{
        record({installed("wget"), failed("Firefox", 1, {"Error: Download failed", "curl: (6)"})}, 3,
               QStringList{"A", "B", "C"}),
        record({skipped("jq")}, 1, QStringList{}),
        record({installed("git", Verb::updated)}),
    };
    home.m().setHistory(history);
    HistoryView view(home.m());
    // The view is sized and shown before its rows are read so layout and the screenshot match.
    view.resize(640, 420);
    view.show();
    const QList<HistoryView::RunRow*> rows = view.runRows();
    ASSERT_EQ(rows.size(), 3);
    // Row 0 has one installed, one failed and alreadyInstalled = 3, giving "1 installed, 1 failed,
    // 3 already there"; a failure colours the summary red, while a run that changed nothing uses
    // the secondary colour.
    EXPECT_EQ(rows[0]->summaryLabel()->text(), QStringLiteral("1 installed, 1 failed, 3 already there"));
    EXPECT_EQ(rows[0]->summaryLabel()->palette().color(QPalette::WindowText), style::color(style::SystemColor::red));
    // The tooltip joins alreadyInstalledNames as a list with "and" before the last, each name
    // isolated.
    EXPECT_TRUE(rows[0]->summaryLabel()->toolTip().contains(
        QStringLiteral("Already there: \u2068A\u2069, \u2068B\u2069, and \u2068C\u2069")))
        << rows[0]->summaryLabel()->toolTip().toStdString();
    EXPECT_EQ(rows[1]->summaryLabel()->text(), QStringLiteral("Nothing changed, 1 already there"));
    EXPECT_EQ(rows[1]->summaryLabel()->palette().color(QPalette::WindowText),
              style::color(style::SystemColor::secondary));
    // An empty name list and a missing one both give no tooltip, even though row 1 still counts 1
    // already there.
    EXPECT_TRUE(rows[1]->summaryLabel()->toolTip().isEmpty()) << "an empty list of names";
    EXPECT_TRUE(rows[2]->summaryLabel()->toolTip().isEmpty()) << "no list of names";
    // Locale data can put a narrow no-break space (U+202F) before AM/PM; swapping it for a plain
    // space keeps the check independent of that.
    EXPECT_EQ(rows[2]->dateLabel()->text().replace(QChar(0x202F), u' '), QStringLiteral("Jan 5, 2024, 3:04 PM"));
    // Step rows are only built once a run row is opened, so a folded row reports none.
    EXPECT_TRUE(rows[0]->stepRows().isEmpty()) << "folded rows make no step rows";
    saveScreenshot(view, QStringLiteral("history-folded"));

    // Clicking the disclosure opens row 0 and builds one step row per step, here two.
    rows[0]->disclosure()->click();
    const QList<HistoryStepRow*> steps = rows[0]->stepRows();
    ASSERT_EQ(steps.size(), 2);
    // Only the failed step with output gets a console, sized to 140 pixels; the installed step has
    // none.
    EXPECT_EQ(steps[0]->console(), nullptr);
    ASSERT_TRUE(steps[1]->console());
    EXPECT_EQ(steps[1]->console()->lines(), (QStringList{"Error: Download failed", "curl: (6)"}));
    EXPECT_EQ(steps[1]->console()->height(), 140);
    EXPECT_EQ(steps[1]->findChild<QLabel*>(QStringLiteral("historyStepOutcome"))->text(),
              QStringLiteral("Failed (exit 1)"));
    // settle lets the opened row finish its layout before the screenshot is taken.
    settle();
    saveScreenshot(view, QStringLiteral("history-open"));
}

TEST(HistoryView, AFailedStepWithoutOutputHasNoConsole)
{
    // A failed step with an empty output list gets no console; one line of output is enough for
    // one.
    HistoryStepRow row(failed("wget", 2, {}));
    EXPECT_EQ(row.console(), nullptr);
    HistoryStepRow withOutput(failed("wget", 2, {"Error"}));
    EXPECT_NE(withOutput.console(), nullptr);
}

TEST(HistoryView, OpenRowsStayOpenWhenANewRunArrives)
{
    WindowTestHome home;
    const RunRecord first = record({installed("wget")});
    const RunRecord second = record({installed("jq")});
    // History is passed newest first, so index 1 is the older run `first`.
    home.m().setHistory({second, first});
    HistoryView view(home.m());
    view.runRows()[1]->setExpanded(true);

    const RunRecord newest = record({installed("git")});
    // After a newer run is prepended, `first` moves to index 2; its open state follows its id
    // rather than its index, and it still has its one step row built.
    home.m().setHistory({newest, second, first});
    const QList<HistoryView::RunRow*> rows = view.runRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->record().id, newest.id);
    EXPECT_FALSE(rows[0]->isExpanded());
    EXPECT_FALSE(rows[1]->isExpanded());
    EXPECT_TRUE(rows[2]->isExpanded());
    EXPECT_EQ(rows[2]->stepRows().size(), 1);
}

} // namespace
