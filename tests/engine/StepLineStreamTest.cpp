/*
 * StepLineStream carries a step's output lines from sinks, which any thread may use, to a single
 * coroutine reader. The reader's next() yields each line and then nullopt at the end. Tests cover
 * order, an end that ignores later sends, a cap of one thousand waiting lines that keeps the
 * newest, a reader woken by lines from other threads, lines read as they arrive, and a sink that
 * outlives its stream.
 */
#include "engine/StepLineStream.h"

#include "JoinedThread.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <thread>

using namespace tolva;
using namespace tolva::testing;

namespace {

QStringList numbered(int first, int last, const QString& prefix = QStringLiteral("line "))
{
    QStringList lines;
    for (int n = first; n <= last; ++n)
        lines.append(prefix + QString::number(n));
    return lines;
}

// Takes lines until the stream ends.
QCoro::Task<QStringList> readAll(StepLineStream& stream)
{
    QStringList lines;
    // The loop stops at nullopt, the end of the stream.
    while (std::optional<QString> line = co_await stream.next())
        lines.append(*line);
    co_return lines;
}

} // namespace

TEST(StepLineStream, GivesTheLinesInOrderThenTheEnd)
{
    StepLineStream stream;
    const auto sink = stream.sink();
    sink->send(QStringLiteral("first"));
    sink->send(QStringLiteral("second"));
    sink->finish();
    // Once the stream has ended, a further send is dropped and a second finish does nothing.
    sink->send(QStringLiteral("after the end"));
    sink->finish();
    EXPECT_EQ(QCoro::waitFor(readAll(stream)), (QStringList{"first", "second"}));
}

TEST(StepLineStream, KeepsTheNewestThousandWaitingLines)
{
    StepLineStream stream;
    const auto sink = stream.sink();
    for (const QString& line : numbered(1, 1500))
        sink->send(line);
    sink->finish();
    // All 1500 lines wait before reading starts, so only the last thousand, 501 to 1500, are left.
    EXPECT_EQ(QCoro::waitFor(readAll(stream)), numbered(501, 1500));
}

TEST(StepLineStream, AWaitingReaderWakesForLinesFromOtherThreads)
{
    StepLineStream stream;
    QCoro::Task<QStringList> reading = readAll(stream); // waits at once: nothing sent yet

    // Two threads send in turns of their own; the reader waits in between.
    std::deque<JoinedThread> producers;
    for (const QString& prefix : {QStringLiteral("a"), QStringLiteral("b")}) {
        // Each thread takes its own sink from stream.sink().
        producers.emplace_back([sink = stream.sink(), prefix] {
            for (const QString& line : numbered(1, 300, prefix))
                sink->send(line);
        });
    }
    for (JoinedThread& producer : producers)
        producer.join();
    // The end also comes from another thread.
    std::thread([sink = stream.sink()] { sink->finish(); }).join();

    const QStringList lines = QCoro::waitFor(std::move(reading));
    // Each thread's lines keep their order; none is lost below the limit.
    EXPECT_EQ(lines.size(), 600);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^a"))), numbered(1, 300, QStringLiteral("a")));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^b"))), numbered(1, 300, QStringLiteral("b")));
}

TEST(StepLineStream, ReaderTakesLinesAsTheyComeNotAtTheEnd)
{
    StepLineStream stream;
    const auto sink = stream.sink();
    QStringList seen;
    bool endSeen = false;
    auto reader = [&]() -> QCoro::Task<> {
        while (std::optional<QString> line = co_await stream.next())
            seen.append(*line);
        endSeen = true;
    };
    QCoro::Task<> reading = reader();

    sink->send(QStringLiteral("one"));
    // Processing events delivers the wake, and the reader takes "one" before the stream has ended.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, QStringList{"one"});
    EXPECT_FALSE(endSeen);

    sink->send(QStringLiteral("two"));
    sink->finish();
    QCoro::waitFor(std::move(reading));
    EXPECT_EQ(seen, (QStringList{"one", "two"}));
    EXPECT_TRUE(endSeen);
}

TEST(StepLineStream, LinesAfterTheReaderHasGoneAreDropped)
{
    std::shared_ptr<StepLineStream::Sink> sink;
    {
        StepLineStream stream;
        sink = stream.sink();
        // The sink outlives the stream, and the wake for this line is still queued.
        sink->send(QStringLiteral("queued a wake")); // its wake is still on its way
    }
    // A child still printing after the step has gone, from its reading thread.
    std::thread([sink] {
        for (const QString& line : numbered(1, 2000))
            sink->send(line);
        sink->finish();
    }).join();
    // The pending wake runs after the stream is gone. Reaching SUCCEED without a crash is the
    // whole check.
    QCoreApplication::processEvents(); // the wake finds nobody to wake
    SUCCEED();
}
