/*
 * Tests RunState, which hands out the steps of an install plan. A caller asks next with a lane
 * predicate and gets run, wait or done, then reports the result with finish, which records the
 * outcome and any log lines and frees dependants. Cases cover order within a lane, skipping
 * everything downstream of a failure with a reason naming the prerequisite, stopping, duplicate
 * actions, counting failures, and the program ending when a step that is not running is finished.
 * The PrintTo overloads sit in namespace tolva so gtest finds them by argument lookup when it
 * prints a failed comparison.
 */
#include "engine/RunState.h"

#include "PlanTesting.h"
#include "TestItems.h"

#include <gtest/gtest.h>

namespace tolva {

// How gtest shows answers and outcomes in a failed comparison.
void PrintTo(const RunState::Next& next, std::ostream* out)
{
    // The array is indexed by the kind's integer value, so it assumes the enum lists run, wait and
    // done in that order.
    static const char* const kinds[] = {"run", "wait", "done"};
    *out << kinds[static_cast<int>(next.kind())];
    // The step is printed only when the answer carries one.
    if (const InstallStep* step = next.step())
        *out << ' ' << testing::describe({*step});
}

void PrintTo(const RunState::Outcome& outcome, std::ostream* out)
{
    // Failed is tested first, then Skipped, and anything else is printed as installed.
    if (const auto* failed = std::get_if<RunState::Outcome::Failed>(&outcome.value))
        *out << "failed " << failed->status << ": " << failed->output.join(u'|').toStdString();
    else if (const auto* skipped = std::get_if<RunState::Outcome::Skipped>(&outcome.value))
        *out << "skipped: " << skipped->reason.toStdString();
    else
        *out << "installed";
}

} // namespace tolva

using namespace tolva;
using tolva::testing::Action;
using tolva::testing::app;
using tolva::testing::formula;
using tolva::testing::step;

namespace {

using Next = RunState::Next;
using Outcome = RunState::Outcome;

// A two-lane plan: Homebrew installs the App Store client and wget; the App
// Store lane installs Xcode (after the client), Pages, and holds Xcode.
const Item xcode = app(497799835, "Xcode");
const InstallStep installMas = step(Action::install(formula("mas")));
const InstallStep installWget = step(Action::install(formula("wget")));
// The second argument is a prerequisite action: installing Xcode needs mas installed, and holding
// Xcode needs Xcode installed.
const InstallStep installXcode = step(Action::install(xcode), Action::install(formula("mas")));
const InstallStep installPages = step(Action::install(app(409201541, "Pages")));
const InstallStep holdXcode = step(Action::hold(xcode), Action::install(xcode));

RunState twoLaneRun()
{
    // Lanes take their steps in the order of this list, which the tests below depend on.
    return RunState(InstallPlan{{installMas, installWget, installXcode, installPages, holdXcode}, {}});
}

bool homebrewLane(const InstallStep& step)
{
    // A step whose action has no item, such as a tap, belongs to neither lane.
    const Item* item = step.action.item();
    return item && !item->isMas();
}

bool appStoreLane(const InstallStep& step)
{
    const Item* item = step.action.item();
    return item && item->isMas();
}

TEST(RunState, AnEmptyPlanIsDoneAtOnce)
{
    RunState run{InstallPlan{}};
    // A predicate that accepts every step still gets done at once, and nothing is started.
    EXPECT_EQ(run.next([](const InstallStep&) { return true; }), Next::done());
    EXPECT_TRUE(run.outcomes.isEmpty());
    EXPECT_TRUE(run.started.isEmpty());
    EXPECT_EQ(run.failures(), 0);
}

TEST(RunState, ALaneWaitsInOrderForAPrerequisiteRunningInAnotherLane)
{
    RunState run = twoLaneRun();
    // mas is first in the Homebrew lane and has no prerequisite.
    EXPECT_EQ(run.next(homebrewLane), Next::run(installMas));
    // Pages could run, but the lane keeps its order behind Xcode.
    EXPECT_EQ(run.next(appStoreLane), Next::wait());
    // Asking again keeps waiting and does not mark Xcode as started.
    EXPECT_EQ(run.next(appStoreLane), Next::wait());
    EXPECT_EQ(run.running, QList<InstallStep>{installMas});
    EXPECT_FALSE(run.started.contains(installXcode.action));

    // Finishing mas frees Xcode, so the App Store lane gets it on its next call.
    run.finish(installMas, Outcome::installed(), {});
    EXPECT_EQ(run.next(appStoreLane), Next::run(installXcode));
    EXPECT_EQ(run.next(homebrewLane), Next::run(installWget));
    // running lists steps from both lanes in the order they were handed out.
    EXPECT_EQ(run.running, (QList<InstallStep>{installXcode, installWget}));

    // The lines passed to finish are kept in logs, apart from the outcome.
    run.finish(installXcode, Outcome::installed(), {"Installed Xcode"});
    EXPECT_EQ(run.next(appStoreLane), Next::run(installPages));
    run.finish(installPages, Outcome::installed(), {});
    EXPECT_EQ(run.next(appStoreLane), Next::run(holdXcode));
    run.finish(holdXcode, Outcome::installed(), {});
    EXPECT_EQ(run.next(appStoreLane), Next::done());
    // wget is still running; nothing else is left for its lane.
    EXPECT_EQ(run.next(homebrewLane), Next::done());
    run.finish(installWget, Outcome::failed(1, {"Error: no bottle"}), {"Error: no bottle"});

    EXPECT_TRUE(run.running.isEmpty());
    // Each of the five plan steps now has an outcome.
    EXPECT_EQ(run.outcomes.size(), 5);
    EXPECT_EQ(run.outcome(installWget.action), Outcome::failed(1, {"Error: no bottle"}));
    EXPECT_EQ(run.outcome(installXcode.action), Outcome::installed());
    // Only steps that finished with lines keep them.
    const QHash<Action, QStringList> logs = {{installXcode.action, {"Installed Xcode"}},
                                             {installWget.action, {"Error: no bottle"}}};
    // mas and Pages finished with no lines, so they have no entry in logs.
    EXPECT_EQ(run.logs, logs);
    EXPECT_EQ(run.failures(), 1);
}

TEST(RunState, AFailureSkipsTheStepsThatNeedItAndTheirDependants)
{
    RunState run = twoLaneRun();
    EXPECT_EQ(run.next(homebrewLane), Next::run(installMas));
    // mas fails, which leaves Xcode without its prerequisite.
    run.finish(installMas, Outcome::failed(1, {"sudo: no password"}), {});

    // Xcode is skipped and Pages handed out in the same call.
    EXPECT_EQ(run.next(appStoreLane), Next::run(installPages));
    EXPECT_EQ(run.outcome(installXcode.action), Outcome::skipped("mas didn't install"));
    EXPECT_FALSE(run.running.contains(installXcode));
    // A skipped step counts as started although it never ran.
    EXPECT_TRUE(run.started.contains(installXcode.action));

    run.finish(installPages, Outcome::installed(), {});
    EXPECT_EQ(run.next(appStoreLane), Next::done());
    // The skip passes on to holdXcode, and its reason names its own direct prerequisite, not mas.
    EXPECT_EQ(run.outcome(holdXcode.action), Outcome::skipped("Xcode didn't install"));
    // Skipped steps are not failures, so only mas counts.
    EXPECT_EQ(run.failures(), 1);
}

TEST(RunState, AFailedPrerequisiteWinsOverAPendingOne)
{
    const InstallStep tap = step(Action::tap("acme/tools"));
    const InstallStep jq = step(Action::install(formula("jq")));
    // widget needs both the tap and jq.
    const InstallStep widget{Action::install(formula("acme/tools/widget")), {tap.action, jq.action}};
    RunState run(InstallPlan{{tap, jq, widget}, {}});
    auto only = [](const InstallStep& wanted) {
        return [wanted](const InstallStep& step) { return step == wanted; };
    };

    EXPECT_EQ(run.next(only(tap)), Next::run(tap));
    EXPECT_EQ(run.next(only(jq)), Next::run(jq));
    // Both prerequisites are still running, so widget waits.
    EXPECT_EQ(run.next(only(widget)), Next::wait());
    // jq ends skipped rather than failed, and that is still enough to skip widget.
    run.finish(jq, Outcome::skipped("Stopped"), {});
    // widget is settled as skipped while the tap is still running, so the lane gets done instead
    // of wait.
    EXPECT_EQ(run.next(only(widget)), Next::done());
    EXPECT_EQ(run.outcome(widget.action), Outcome::skipped("jq didn't install"));
}

TEST(RunState, AStopMarksEveryStepNotStartedAndLeavesRunningOnes)
{
    RunState run = twoLaneRun();
    EXPECT_EQ(run.next(homebrewLane), Next::run(installMas));
    run.finish(installMas, Outcome::failed(1, {}), {});
    EXPECT_EQ(run.next(homebrewLane), Next::run(installWget));

    // The flag is set directly; the next call to next reacts to it.
    run.stopRequested = true;
    // One call ends the lane, even for a step whose prerequisite failed.
    EXPECT_EQ(run.next(appStoreLane), Next::done());
    for (const InstallStep& skipped : {installXcode, installPages, holdXcode})
        EXPECT_EQ(run.outcome(skipped.action), Outcome::skipped("Stopped"));
    EXPECT_EQ(run.next(homebrewLane), Next::done());
    // A step still running gets no outcome from a stop; only its own finish gives it one.
    EXPECT_EQ(run.outcome(installWget.action), std::nullopt);
    EXPECT_EQ(run.running, QList<InstallStep>{installWget});

    run.finish(installWget, Outcome::installed(), {});
    EXPECT_EQ(run.outcome(installWget.action), Outcome::installed());
    EXPECT_TRUE(run.running.isEmpty());
    EXPECT_EQ(run.outcomes.size(), 5);
    // Of the five outcomes, only mas failed.
    EXPECT_EQ(run.failures(), 1);
}

TEST(RunState, ARepeatedActionIsHandedOutOnce)
{
    // The same wget action appears again, this time with a prerequisite.
    const InstallStep again = step(Action::install(formula("wget")), Action::install(formula("mas")));
    RunState run(InstallPlan{{installWget, again}, {}});
    EXPECT_EQ(run.next(homebrewLane), Next::run(installWget));
    // Steps are marked started by action, so the repeat is never handed out.
    EXPECT_EQ(run.next(homebrewLane), Next::done());
    // Finishing the repeat clears the running wget step, so finish matches running steps by
    // action.
    run.finish(again, Outcome::installed(), {});
    EXPECT_TRUE(run.running.isEmpty());
}

TEST(RunState, CountsOnlyFailuresAsFailures)
{
    RunState run(InstallPlan{{installMas, installWget, installXcode, installPages, holdXcode}, {}});
    // Outcomes are set directly, without running anything.
    run.outcomes = {{installMas.action, Outcome::failed(1, {})},
                    {installWget.action, Outcome::failed(-1, {"launch failed"})},
                    {installXcode.action, Outcome::skipped("mas didn't install")},
                    {installPages.action, Outcome::skipped("Stopped")},
                    {holdXcode.action, Outcome::skipped("Stopped")}};
    // Both failed outcomes count, whatever their status, including -1; the three skips do not.
    EXPECT_EQ(run.failures(), 2);
}

TEST(RunStateDeathTest, FinishingAStepThatIsNotRunningStopsTheProgram)
{
    // The threadsafe style runs the death test in a fresh process, which suits a program that may
    // already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RunState run = twoLaneRun();
    // Nothing has been handed out yet, so finishing mas ends the program with a message containing
    // "not running".
    EXPECT_DEATH(run.finish(installMas, Outcome::installed(), {}), "not running");
    EXPECT_EQ(run.next(homebrewLane), Next::run(installMas));
    run.finish(installMas, Outcome::installed(), {});
    // After a finish the step is no longer running, so a second finish ends the program too.
    EXPECT_DEATH(run.finish(installMas, Outcome::installed(), {}), "not running");
}

} // namespace
