#include "engine/AdminGate.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>

using namespace tolva;

namespace {

// A lane that takes the gate and notes when it has it.
QCoro::Task<> takeGate(AdminGate& gate, QStringList& holders, QString name)
{
    co_await gate.acquire();
    holders.append(name);
}

// Runs what the event loop has queued, as the lanes' thread would.
void runQueued()
{
    QCoreApplication::processEvents();
}

TEST(AdminGate, AFreeGateIsTakenWithoutWaiting)
{
    AdminGate gate;
    EXPECT_FALSE(gate.isBusy());
    QStringList holders;
    QCoro::Task<> a = takeGate(gate, holders, "A");
    EXPECT_TRUE(a.isReady());
    EXPECT_EQ(holders, QStringList{"A"});
    EXPECT_TRUE(gate.isBusy());

    gate.release();
    EXPECT_FALSE(gate.isBusy());
    QCoro::Task<> again = takeGate(gate, holders, "A again");
    EXPECT_TRUE(again.isReady());
    gate.release();
}

TEST(AdminGate, HandsTheGateOverInTheOrderOfAsking)
{
    AdminGate gate;
    QStringList holders;
    QCoro::Task<> a = takeGate(gate, holders, "A");
    QCoro::Task<> b = takeGate(gate, holders, "B");
    QCoro::Task<> c = takeGate(gate, holders, "C");
    EXPECT_EQ(holders, QStringList{"A"});
    EXPECT_EQ(gate.waitingCount(), 2);
    runQueued();
    EXPECT_EQ(holders, QStringList{"A"});

    gate.release();
    // B resumes from the event loop, after the releasing lane's own work.
    EXPECT_EQ(holders, QStringList{"A"});
    EXPECT_TRUE(gate.isBusy());
    EXPECT_EQ(gate.waitingCount(), 1);
    runQueued();
    EXPECT_EQ(holders, (QStringList{"A", "B"}));
    EXPECT_TRUE(b.isReady());
    EXPECT_FALSE(c.isReady());
    EXPECT_TRUE(gate.isBusy());

    gate.release();
    runQueued();
    EXPECT_EQ(holders, (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(c.isReady());
    EXPECT_TRUE(gate.isBusy());
    EXPECT_EQ(gate.waitingCount(), 0);

    gate.release();
    EXPECT_FALSE(gate.isBusy());
}

TEST(AdminGate, ALaneAskingRightAfterAReleaseQueuesBehindTheResumedOne)
{
    AdminGate gate;
    QStringList holders;
    QCoro::Task<> a = takeGate(gate, holders, "A");
    QCoro::Task<> b = takeGate(gate, holders, "B");

    gate.release();
    QCoro::Task<> d = takeGate(gate, holders, "D");
    EXPECT_FALSE(d.isReady());
    runQueued();
    EXPECT_EQ(holders, (QStringList{"A", "B"}));
    EXPECT_FALSE(d.isReady());

    gate.release();
    runQueued();
    EXPECT_EQ(holders, (QStringList{"A", "B", "D"}));
    gate.release();
    EXPECT_FALSE(gate.isBusy());
}

// A lane whose administrator step takes a turn of the event loop, while a
// lane without one goes on beside it.
QCoro::Task<> adminStep(AdminGate& gate, QStringList& log, QString name)
{
    co_await gate.acquire();
    log.append(name + " starts");
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    log.append(name + " ends");
    gate.release();
}

QCoro::Task<> plainSteps(QStringList& log)
{
    for (int i = 0; i < 3; ++i) {
        log.append(QStringLiteral("plain step %1").arg(i));
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
}

QCoro::Task<> runLanes(AdminGate& gate, QStringList& log)
{
    QCoro::Task<> a = adminStep(gate, log, "A");
    QCoro::Task<> b = adminStep(gate, log, "B");
    QCoro::Task<> plain = plainSteps(log);
    QCoro::Task<> c = adminStep(gate, log, "C");
    co_await std::move(a);
    co_await std::move(b);
    co_await std::move(plain);
    co_await std::move(c);
}

TEST(AdminGate, RunsOneAdministratorStepAtATimeWhileOtherLanesGoOn)
{
    AdminGate gate;
    QStringList log;
    QCoro::waitFor(runLanes(gate, log));

    EXPECT_EQ(log.filter(QRegularExpression("^[ABC] ")),
              (QStringList{"A starts", "A ends", "B starts", "B ends", "C starts", "C ends"}));
    // The plain lane did not wait for the gate: it began while A held it.
    EXPECT_LT(log.indexOf("plain step 0"), log.indexOf("A ends"));
    EXPECT_EQ(log.filter("plain").size(), 3);
    EXPECT_FALSE(gate.isBusy());
}

} // namespace
