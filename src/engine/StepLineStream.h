#pragma once

#include <QString>
#include <QtGlobal>

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace tolva {

// The output lines of one running step, on their way from the threads that
// read the step's tools to the main thread, which shows them. Any thread may
// send; one coroutine on the main thread takes the lines in the order they
// were sent. At most `capacity` lines wait: a line sent while that many wait
// drops the oldest waiting one, so a flood costs bounded memory and the
// newest lines survive.
class StepLineStream final {
public:
    static constexpr qsizetype capacity = 1000;

    // The producer's end. Every thread that sends holds it through a shared
    // pointer, so a line that comes after the reader has gone (a child still
    // printing while the program quits) lands in memory that still exists,
    // and is dropped there.
    class Sink final : public std::enable_shared_from_this<Sink> {
    public:
        Sink() = default;
        Q_DISABLE_COPY_MOVE(Sink)

        // Queues a line; dropped once the sink is finished.
        void send(const QString& line);
        // No more lines: the reader gets the waiting ones, then the end.
        // Finishing twice is harmless.
        void finish();

    private:
        friend class StepLineStream;

        // Runs on the main thread, queued by a producer.
        void wake();
        // Queues one wake unless one is on its way or nobody reads. Called
        // with the lock held.
        void requestWake();
        bool hasLineOrEnd() const { return !m_lines.empty() || m_finished; }

        std::mutex m_mutex;
        std::deque<QString> m_lines;
        bool m_finished = false;
        bool m_readerPresent = true; // cleared when the stream goes
        bool m_wakePending = false;
        std::coroutine_handle<> m_reader; // the reader waiting for a line
    };

    // What `co_await stream.next()` gives: the next line, or none once the
    // sink is finished and every line has been taken.
    class NextLine {
    public:
        bool await_ready() const;
        bool await_suspend(std::coroutine_handle<> reader) const;
        std::optional<QString> await_resume() const;

    private:
        friend class StepLineStream;
        explicit NextLine(Sink& sink)
            : m_sink(sink)
        {
        }
        Sink& m_sink;
    };

    // Made and read on the main thread.
    StepLineStream();
    ~StepLineStream();
    Q_DISABLE_COPY_MOVE(StepLineStream)

    std::shared_ptr<Sink> sink() const { return m_sink; }

    // One reader at a time.
    NextLine next() { return NextLine(*m_sink); }

private:
    std::shared_ptr<Sink> m_sink;
};

} // namespace tolva
