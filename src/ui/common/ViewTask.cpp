/*
 * Runs one coroutine at a time for an owner. Each run gets a fresh stop source, and a shared flag
 * reports when the run has ended.
 */
#include "ui/common/ViewTask.h"

namespace tolva {
namespace {

// The flag is shared per run, so a run that outlives a restart clears only its own flag and never
// the newer run's.
QCoro::Task<void> runWork(ViewTask::Work work, ViewTask::Run run, std::shared_ptr<bool> running)
{
    try {
        co_await work(run);
    } catch (...) {
        // A stopped or failed run has no result.
    }
    *running = false;
}

} // namespace

ViewTask::ViewTask(QObject* owner)
    : m_owner(owner)
{
}

ViewTask::~ViewTask()
{
    m_stop.request_stop();
}

void ViewTask::start(const QString& identity, Work work)
{
    if (m_identity == identity)
        return;
    restart(identity, std::move(work));
}

void ViewTask::restart(const QString& identity, Work work)
{
    stop();
    m_identity = identity;
    m_stop = std::stop_source();
    m_running = std::make_shared<bool>(true);
    const Run run(m_owner, m_stop.get_token());
    QCoro::Task<void> task = runWork(std::move(work), run, m_running);
    Q_UNUSED(task);
}

void ViewTask::stop()
{
    m_stop.request_stop();
    m_identity.reset();
}

} // namespace tolva
