#include "AppModelHarness.h"

#include "system/ToolError.h"
#include "ui/common/StartTask.h"
#include "ui/common/ViewTask.h"

#include <QCoroTimer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

using namespace tolva;
using namespace tolva::testing;
using namespace std::chrono_literals;

namespace {

// A button's model work: started later, never awaited, its failure shown
// as the alert.
TEST(StartTask, RunsLaterAndTurnsFailuresIntoTheAlert)
{
    ModelHome home;
    const auto model = home.build();

    bool started = false;
    const QString captured = QStringLiteral("kept until the end");
    QString seen;
    auto work = [&started, &seen, captured]() -> QCoro::Task<void> {
        started = true;
        co_await QCoro::sleepFor(20ms);
        // The lambda's captures live as long as its coroutine.
        seen = captured;
        throw ToolError::missing(QStringLiteral("brew"));
    };
    startTask(*model, work);
    EXPECT_FALSE(started); // not within the click
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->alertMessage().has_value(); }));
    EXPECT_TRUE(started);
    EXPECT_EQ(seen, captured);
    EXPECT_EQ(*model->alertMessage(), QStringLiteral("brew is not installed"));
}

TEST(StartTask, WorkThatSucceedsLeavesNoAlert)
{
    ModelHome home;
    const auto model = home.build();
    int runs = 0;
    startTask(*model, [&runs]() -> QCoro::Task<void> {
        ++runs;
        co_return;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }));
    QTest::qWait(20);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(model->alertMessage());
}

TEST(StartTask, AModelGoneBeforeTheStartRunsNothing)
{
    ModelHome home;
    auto model = home.build();
    bool started = false;
    startTask(*model, [&started]() -> QCoro::Task<void> {
        started = true;
        co_return;
    });
    model.reset();
    QTest::qWait(20);
    EXPECT_FALSE(started);
}

// A button's run reaches the model's run operation, which starts it.
TEST(StartTask, StartRunHandsTheRunToTheModel)
{
    ModelHome home;
    const auto model = home.build();
    QList<bool> installing;
    QObject::connect(model.get(), &AppModel::isInstallingChanged,
                     [&] { installing.append(model->isInstalling()); });
    // A setup that is gone: the run starts, then ends before planning.
    const AppModel::RunKind kind = AppModel::RunKind::setup(QUuid::createUuid());

    startRun(*model, kind);
    EXPECT_FALSE(model->lastRun()); // not within the click
    ASSERT_TRUE(QTest::qWaitFor([&] { return installing == (QList<bool>{true, false}); }));
    EXPECT_EQ(model->lastRun(), kind);
    EXPECT_FALSE(model->alertMessage());
}

// One run at a time per widget; a new identity stops the old run.
TEST(ViewTask, ANewIdentityStopsTheOldRun)
{
    QWidget owner;
    ViewTask task(&owner);
    QStringList finished;
    QStringList stopped;
    const auto work = [&finished, &stopped](QString name) {
        return [&finished, &stopped, name](ViewTask::Run run) -> QCoro::Task<void> {
            co_await QCoro::sleepFor(30ms);
            if (!run.live()) {
                stopped.append(name);
                co_return;
            }
            finished.append(name);
        };
    };

    task.start(QStringLiteral("a"), work(QStringLiteral("first")));
    EXPECT_TRUE(task.isRunning());
    task.start(QStringLiteral("a"), work(QStringLiteral("same identity")));
    task.start(QStringLiteral("b"), work(QStringLiteral("second")));
    EXPECT_EQ(task.identity(), QStringLiteral("b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == QStringList{QStringLiteral("second")}; }));
    EXPECT_EQ(stopped, QStringList{QStringLiteral("first")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !task.isRunning(); }));

    // The same identity, once finished, does not run again; restart does.
    task.start(QStringLiteral("b"), work(QStringLiteral("again")));
    EXPECT_FALSE(task.isRunning());
    task.restart(QStringLiteral("b"), work(QStringLiteral("restarted")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }));
    EXPECT_EQ(finished.last(), QStringLiteral("restarted"));
}

// A widget that goes while its work waits is never touched again.
TEST(ViewTask, TheOwnerGoingStopsTheRun)
{
    struct Owner : QWidget {
        ViewTask task{this};
        QString result;
    };
    auto* owner = new Owner;
    QPointer<Owner> watched(owner);
    bool stoppedSeen = false;
    bool failedRunEnded = false;
    owner->task.start(QStringLiteral("item"), [owner, &stoppedSeen](ViewTask::Run run) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(30ms);
        if (!run.live()) {
            stoppedSeen = true;
            co_return;
        }
        owner->result = QStringLiteral("written into a freed widget");
    });
    delete owner;
    ASSERT_TRUE(QTest::qWaitFor([&] { return stoppedSeen; }));
    EXPECT_FALSE(watched);

    // What a run lets escape counts as no result.
    QWidget other;
    ViewTask failing(&other);
    failing.start(QStringLiteral("x"), [&failedRunEnded](ViewTask::Run) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(5ms);
        failedRunEnded = true;
        throw ToolError::missing(QStringLiteral("brew"));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return failedRunEnded; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failing.isRunning(); }));
}

} // namespace
