/*
 * Lets coroutines on the main thread take turns: acquire() takes the gate at once when it is free
 * and otherwise waits its turn, and release() either frees the gate or hands it directly to the
 * first waiter.
 */
#include "engine/AdminGate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tolva {
namespace {

void checkMainThread()
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace

QCoro::Task<> AdminGate::acquire()
{
    checkMainThread();
    if (!m_isBusy) {
        m_isBusy = true;
        co_return;
    }
    // Resumed by release() with the gate already ours: it stays busy.
    Turn turn{*this};
    co_await turn;
}

void AdminGate::release()
{
    checkMainThread();
    if (m_waiting.isEmpty()) {
        m_isBusy = false;
        return;
    }
    // The earliest waiter goes first; m_isBusy stays true throughout the handover.
    const std::coroutine_handle<> next = m_waiting.takeFirst();
    // Queued, so the waiter resumes from the event loop rather than inside whoever called
    // release().
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}

} // namespace tolva
