#include "engine/StepLineStream.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tolva {

void StepLineStream::Sink::send(const QString& line)
{
    const std::lock_guard lock(m_mutex);
    if (m_finished)
        return;
    if (qsizetype(m_lines.size()) >= capacity)
        m_lines.pop_front();
    m_lines.push_back(line);
    requestWake();
}

void StepLineStream::Sink::finish()
{
    const std::lock_guard lock(m_mutex);
    if (m_finished)
        return;
    m_finished = true;
    requestWake();
}

void StepLineStream::Sink::requestWake()
{
    // While the reader is present the stream exists, and with it the
    // application object that the wake is queued on.
    if (m_wakePending || !m_readerPresent)
        return;
    m_wakePending = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self = shared_from_this()] { self->wake(); }, Qt::QueuedConnection);
}

void StepLineStream::Sink::wake()
{
    std::coroutine_handle<> reader;
    {
        const std::lock_guard lock(m_mutex);
        m_wakePending = false;
        // A reader that took the lines this wake was for without waiting may
        // be waiting again for lines that have not come yet.
        if (m_reader && hasLineOrEnd())
            reader = std::exchange(m_reader, {});
    }
    if (reader)
        reader.resume();
}

bool StepLineStream::NextLine::await_ready() const
{
    const std::lock_guard lock(m_sink.m_mutex);
    return m_sink.hasLineOrEnd();
}

bool StepLineStream::NextLine::await_suspend(std::coroutine_handle<> reader) const
{
    const std::lock_guard lock(m_sink.m_mutex);
    if (m_sink.hasLineOrEnd())
        return false;
    m_sink.m_reader = reader;
    return true;
}

std::optional<QString> StepLineStream::NextLine::await_resume() const
{
    const std::lock_guard lock(m_sink.m_mutex);
    if (m_sink.m_lines.empty())
        return std::nullopt;
    QString line = std::move(m_sink.m_lines.front());
    m_sink.m_lines.pop_front();
    return line;
}

StepLineStream::StepLineStream()
    : m_sink(std::make_shared<Sink>())
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
}

StepLineStream::~StepLineStream()
{
    const std::lock_guard lock(m_sink->m_mutex);
    m_sink->m_readerPresent = false;
    m_sink->m_reader = {};
}

} // namespace tolva
