/*
 * Checks how RunView builds, keeps and replaces its step rows when a plan holds thousands of
 * steps. Each test puts a TestModel into an install run with startInstalling, builds a RunView on
 * it and waits with waitUntil for madeAllRows or caughtUp. It then compares the rows with the plan
 * or with a freshly opened view, through rowSteps, shownStates and expectListOrder. Lists of
 * QPointer show that old rows get deleted, and settle lets layout and posted work run before any
 * geometry is read.
 */
#include "Screenshots.h"
#include "WaitUntil.h"
#include "WindowTestHome.h"

#include "ui/common/ConsoleView.h"
#include "ui/run/LimitedLinesLabel.h"
#include "ui/run/RunView.h"
#include "ui/run/StepDetails.h"
#include "ui/run/StepRow.h"

#include <QLabel>
#include <QLayout>
#include <QPoint>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Outcome = RunState::Outcome;

// A plan of `count` formula installs named "<prefix>-<index>".
QList<InstallStep> installs(const QString& prefix, int count)
{
    QList<InstallStep> steps;
    for (int index = 0; index < count; ++index)
        steps.append(InstallStep{InstallStep::Action::install(formula(QStringLiteral("%1-%2").arg(prefix).arg(index))), {}});
    return steps;
}

void startInstalling(TestModel& model, const RunState& run)
{
    // Sets an install run kind with no items, clears preparing and sets installing before handing
    // over the run, so the view opens in the installing phase rather than the preparing one.
    model.setLastRun(AppModel::RunKind::install({}));
    model.setIsPreparing(false);
    model.setIsInstalling(true);
    model.setRun(run);
}

QList<InstallStep> rowSteps(const RunView& view)
{
    QList<InstallStep> steps;
    // Reads the plan back in row order, so a test can compare it whole with the steps it set.
    for (const StepRow* row : view.stepRows())
        steps.append(row->step());
    return steps;
}

// The rows stand in the list in plan order, one below the other at their
// full height, the skipped note after them.
void expectListOrder(const RunView& view, const QList<StepRow*>& rows)
{
    QWidget* list = view.stepList()->widget();
    // Starts at -1 so that a first row whose top is at 0 still passes the strictly-greater check.
    int bottom = -1;
    for (const StepRow* row : rows) {
        // Tops are taken in the list widget's coordinates rather than the viewport's, so scrolling
        // does not change them.
        const int top = row->mapTo(list, QPoint(0, 0)).y();
        ASSERT_GT(top, bottom) << row->title().toStdString();
        ASSERT_TRUE(row->isVisible()) << row->title().toStdString();
        // A row lower than its own size hint would mean the layout squeezed it to fit.
        ASSERT_GE(row->height(), row->sizeHint().height()) << "squeezed: " << row->title().toStdString();
        // The last pixel line the row covers. For example, top 40 and height 30 give 69, so the
        // next row must start at 70 or lower down.
        bottom = top + row->height() - 1;
    }
    // The skipped note is only expected below the rows when the rows given are all of the view's
    // rows. For a partial list this check is left out.
    if (rows.size() == view.stepRows().size()) {
        EXPECT_GT(view.skippedNote()->mapTo(list, QPoint(0, 0)).y(), bottom);
    }
}

// A plan of thousands of steps: the sheet makes the rows it shows at once
// and the others on later turns, each showing the run as it is when made.
TEST(RunViewLongPlan, TheFirstRowsFillTheListAtOnceAndTheRestFollowAsTheRunIs)
{
    WindowTestHome home;
    TestModel& model = home.m();
    // Two thousand steps, more than the view makes before its first draw, as the check after show
    // proves.
    const QList<InstallStep> steps = installs(QStringLiteral("longplan-a"), 2000);
    // One item already present, so the skipped note has something to show; the last check expects
    // it visible.
    RunState run(InstallPlan{steps, {formula(QStringLiteral("longplan-a-there"))}});
    // Step 0 has ended and step 1 runs, which the first batch of rows must already show.
    run.outcomes.insert(steps[0].action, Outcome::installed());
    run.running = {steps[1]};
    startInstalling(model, run);

    RunView view(model);
    view.show();
    // Taken right after show, before any turn of the event loop, so only the rows made at once are
    // here.
    const QList<StepRow*> first = view.stepRows();
    ASSERT_FALSE(first.isEmpty());
    // Fewer rows than steps proves the rest are left for later turns.
    EXPECT_LT(first.size(), steps.size()) << "every row made before the sheet could draw";
    // The rows made at once reach past the bottom of the list.
    settle();
    const QWidget& viewport = *view.stepList()->viewport();
    // The bottom edge of the last row made at once lies below the viewport's bottom, so the first
    // batch fills the visible list.
    EXPECT_GT(first.last()->mapTo(&viewport, QPoint(0, first.last()->height())).y(), viewport.height());
    expectListOrder(view, first);
    EXPECT_EQ(first[0]->status(), QStringLiteral("Installed"));
    EXPECT_EQ(first[1]->status(), QStringLiteral("Installing\u2026"));

    // The run goes on before the later rows exist: they show it as it is.
    run.outcomes.insert(steps[1].action, Outcome::installed());
    run.outcomes.insert(steps[1500].action, Outcome::installed());
    run.logs.insert(steps[1500].action, {QStringLiteral("==> Pouring longplan-a-1500")});
    run.outcomes.insert(steps[1998].action, Outcome::failed(1, {QStringLiteral("Error: longplan-a-1998 broke")}));
    run.running = {steps[1999]};
    model.setRun(run);
    model.setStepOutput({{steps[1999].action, {QStringLiteral("==> Downloading longplan-a-1999")}}});

    // Waits up to 30 seconds for the remaining rows to be made.
    ASSERT_TRUE(waitUntil([&] { return view.madeAllRows(); }, 30000));
    EXPECT_EQ(rowSteps(view), steps);
    // Compares pointers, so the rows made at once must be the very same objects, not rebuilt
    // copies.
    EXPECT_EQ(view.stepRows().mid(0, first.size()), first) << "the first rows stay";
    settle();
    expectListOrder(view, view.stepRows());
    // Row 1 was made before its step ended, so the test waits for the update to reach it.
    ASSERT_TRUE(waitUntil([&] { return view.stepRows()[1]->status() == QStringLiteral("Installed"); }));
    const QList<StepRow*> rows = view.stepRows();
    // Row 1000 got no outcome and is not running, so it still waits.
    EXPECT_EQ(rows[1000]->status(), QStringLiteral("Waiting"));
    EXPECT_EQ(rows[1500]->status(), QStringLiteral("Installed"));
    // The log set for step 1500 gives its row a Details part.
    EXPECT_NE(rows[1500]->details(), nullptr);
    EXPECT_EQ(rows[1998]->status(), QStringLiteral("Failed (exit 1)"));
    ASSERT_NE(rows[1998]->details(), nullptr);
    EXPECT_EQ(rows[1998]->details()->lines(), QStringList{QStringLiteral("Error: longplan-a-1998 broke")});
    EXPECT_EQ(rows[1999]->status(), QStringLiteral("Installing\u2026"));
    // The live console holds the output given through setStepOutput, not a log in the run.
    ASSERT_NE(rows[1999]->liveConsole(), nullptr);
    EXPECT_EQ(rows[1999]->liveConsole()->text(), QStringLiteral("==> Downloading longplan-a-1999"));
    EXPECT_FALSE(view.skippedNote()->isHidden());
}

// A new plan (a retry) while the rows of a long one are still being made:
// the list holds the new plan's rows only, and the old ones go.
TEST(RunViewLongPlan, ANewPlanReplacesTheRowsStillBeingMade)
{
    // Two retries, one of 3 steps and one of 1200, each replacing a 2000-step plan.
    const struct {
        const char* name;
        int count;
    } plans[] = {
        {"a short retry", 3},
        {"a long retry", 1200},
    };
    for (const auto& plan : plans) {
        SCOPED_TRACE(plan.name);
        WindowTestHome home;
        TestModel& model = home.m();
        // The first plan has 2000 steps and none has ended.
        startInstalling(model, RunState(InstallPlan{installs(QStringLiteral("longplan-b"), 2000), {}}));
        RunView view(model);
        view.show();
        // Precondition: the old plan's rows are still being made when the retry arrives.
        ASSERT_FALSE(view.madeAllRows());
        // A QPointer becomes null when its row is deleted, which the last loop relies on.
        QList<QPointer<StepRow>> before;
        for (StepRow* row : view.stepRows())
            before.append(row);

        const QList<InstallStep> retried = installs(QStringLiteral("longplan-c"), plan.count);
        model.setRun(RunState(InstallPlan{retried, {formula(QStringLiteral("longplan-c-there"))}}));
        // First waits until the first row belongs to the retry, then waits again for all of its
        // rows.
        ASSERT_TRUE(waitUntil([&] { return rowSteps(view).mid(0, 1) == retried.mid(0, 1); }));
        ASSERT_TRUE(waitUntil([&] { return view.madeAllRows(); }, 30000));
        settle();
        // Runs the pending deleteLater calls now, so rows the view scheduled for deletion are gone
        // and their QPointers are null before the counts below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(rowSteps(view), retried);
        expectListOrder(view, view.stepRows());
        // Counts every StepRow child still under the list widget, which would also find old rows
        // that stepRows no longer lists.
        EXPECT_EQ(view.stepList()->widget()->findChildren<StepRow*>().size(), plan.count)
            << "no row of the first plan is left";
        for (const QPointer<StepRow>& row : before)
            EXPECT_TRUE(row.isNull());
    }
}

// The state each row of `view` shows, as text.
QStringList shownStates(const RunView& view)
{
    QStringList states;
    for (const StepRow* row : view.stepRows()) {
        // A row with no symbol is written as "spinner".
        const auto symbol = row->shownSymbol();
        // One line per row joins title, status, symbol and whether Details and a live console
        // exist, so two views can be compared row by row with one equality.
        states.append(QStringLiteral("%1 | %2 | %3 | details %4 | live %5")
                          .arg(row->title(), row->status(), symbol ? symbol->name : QStringLiteral("spinner"))
                          .arg(row->details() != nullptr)
                          .arg(row->liveConsole() != nullptr));
    }
    return states;
}

// A change that reaches every row of a long plan: the rows in view show it
// on the turn of the redraw, and soon every row shows what a sheet opened
// afresh on the changed run shows.
TEST(RunViewLongPlan, AChangeToEveryRowShowsInViewAtOnceAndSoonOnEveryRow)
{
    // stopNow ends every remaining step as skipped, everyStepEnds ends them all as installed, and
    // stopAfter only asks the run to stop.
    enum class Change { stopNow, everyStepEnds, stopAfter };
    const struct {
        const char* name;
        Change change;
    } changes[] = {
        {"stop now", Change::stopNow},
        {"every step ends", Change::everyStepEnds},
        {"stop after", Change::stopAfter},
    };
    for (const auto& row : changes) {
        SCOPED_TRACE(row.name);
        WindowTestHome home;
        TestModel& model = home.m();
        const QList<InstallStep> steps = installs(QStringLiteral("longplan-d"), 2000);
        RunState run(InstallPlan{steps, {}});
        // Steps 0 to 399 have ended and step 400 runs, so the later changes reach most of the
        // list.
        for (qsizetype index = 0; index < 400; ++index)
            run.outcomes.insert(steps[index].action, Outcome::installed());
        run.running = {steps[400]};
        startInstalling(model, run);
        RunView view(model);
        view.show();
        // Waits until every row has been made and shows the run.
        ASSERT_TRUE(waitUntil([&] { return view.caughtUp(); }, 30000));
        settle();
        // Somewhere in the middle of the list.
        view.stepList()->ensureWidgetVisible(view.stepRows()[1200]);
        settle();

        switch (row.change) {
        case Change::stopNow:
        case Change::everyStepEnds:
            // Each step from 400 on gets an outcome and a log, so every row after the first 400
            // has something new to show.
            for (qsizetype index = 400; index < steps.size(); ++index) {
                run.outcomes.insert(steps[index].action, row.change == Change::stopNow
                                                             ? Outcome::skipped(QStringLiteral("Stopped"))
                                                             : Outcome::installed());
                run.logs.insert(steps[index].action, {QStringLiteral("==> Pouring %1").arg(index)});
            }
            // With no step running, stopRequested set only for stopNow and installing cleared, the
            // run has ended.
            run.running.clear();
            run.stopRequested = row.change == Change::stopNow;
            model.setIsInstalling(false);
            break;
        case Change::stopAfter:
            // stopAfter changes no outcome: step 400 keeps running and only the stop request is
            // new.
            run.stopRequested = true;
            break;
        }
        model.setRun(run);
        // Refreshes on this turn, so the rows in view must already show the change when the next
        // lines read them.
        view.refresh();
        const QList<StepRow*> rows = view.stepRows();
        const QWidget& viewport = *view.stepList()->viewport();
        for (qsizetype index : {qsizetype(1200), qsizetype(1201)}) {
            // Precondition: the row's top is not above the viewport, so it counts as in view.
            ASSERT_GE(rows[index]->mapTo(&viewport, QPoint(0, 0)).y(), 0);
            // The expected text comes from StepRow::statusText for the step's outcome in the
            // changed run.
            EXPECT_EQ(rows[index]->status(),
                      StepRow::statusText(steps[index].action, run.outcome(steps[index].action), false))
                << "row " << index << " is in view";
        }

        // Waits until the view has applied the change to the rows outside the viewport too.
        ASSERT_TRUE(waitUntil([&] { return view.caughtUp(); }, 30000));
        // A view built on the changed model gives the reference for what every row should show.
        RunView fresh(model);
        fresh.show();
        ASSERT_TRUE(waitUntil([&] { return fresh.caughtUp(); }, 30000));
        EXPECT_EQ(shownStates(view), shownStates(fresh));
        // The same pointers prove the change was applied to the existing rows instead of making
        // new ones.
        EXPECT_EQ(view.stepRows(), rows) << "the same rows";
        EXPECT_EQ(view.headline(), fresh.headline());
        // Only the stopped state is kept as a screenshot.
        if (row.change == Change::stopNow)
            saveScreenshot(view, QStringLiteral("run-long-plan-stopped"));
    }
}

// A retry after a long plan: every old row leaves the list at once, the new
// plan's rows take their place, and the old rows are all deleted soon after.
TEST(RunViewLongPlan, ARetryTakesEveryOldRowAwayAtOnceAndDeletesThemAll)
{
    // A retry of a single step and one of 1600 steps, each following a 2000-step plan whose rows
    // are all made.
    const struct {
        const char* name;
        int count;
    } plans[] = {
        {"one step", 1},
        {"the unfinished steps", 1600},
    };
    for (const auto& plan : plans) {
        SCOPED_TRACE(plan.name);
        WindowTestHome home;
        TestModel& model = home.m();
        startInstalling(model, RunState(InstallPlan{installs(QStringLiteral("longplan-e"), 2000), {}}));
        RunView view(model);
        view.show();
        // Every row of the first plan exists before the retry.
        ASSERT_TRUE(waitUntil([&] { return view.caughtUp(); }, 30000));
        QList<QPointer<StepRow>> before;
        for (StepRow* row : view.stepRows())
            before.append(row);

        const QList<InstallStep> retried = installs(QStringLiteral("longplan-f"), plan.count);
        model.setRun(RunState(InstallPlan{retried, {formula(QStringLiteral("longplan-f-there"))}}));
        // Refreshes on this turn, so the removal of the old rows is checked before any event loop
        // runs.
        view.refresh();
        // An old row passes if it is already deleted or not visible; no old row may still show in
        // the list.
        EXPECT_TRUE(std::none_of(before.cbegin(), before.cend(),
                                 [](const QPointer<StepRow>& row) { return row && row->isVisible(); }))
            << "an old row still in the list";
        ASSERT_FALSE(view.stepRows().isEmpty());
        // The first new row exists at once, even if the rest are still being made.
        EXPECT_EQ(view.stepRows().first()->step(), retried.first());

        ASSERT_TRUE(waitUntil([&] { return view.caughtUp(); }, 30000));
        settle();
        EXPECT_EQ(rowSteps(view), retried);
        expectListOrder(view, view.stepRows());
        // After the wait every old row has been deleted, not just hidden.
        EXPECT_TRUE(std::all_of(before.cbegin(), before.cend(), [](const QPointer<StepRow>& row) { return row.isNull(); }));
        // The list widget holds exactly the new plan's rows, so no old row stays parented there.
        EXPECT_EQ(view.stepList()->widget()->findChildren<StepRow*>().size(), plan.count);
        saveScreenshot(view, QStringLiteral("run-long-plan-retried-%1").arg(plan.count));
    }
}

} // namespace
