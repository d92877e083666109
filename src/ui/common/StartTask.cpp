#include "ui/common/StartTask.h"

#include "app/AppModel.h"
#include "model/Error.h"

#include <QMetaObject>
#include <QPointer>

namespace tolva {
namespace {

// Owns `work` until its task has ended, so that a coroutine lambda's
// captures outlive the coroutine.
QCoro::Task<void> runGuarded(QPointer<AppModel> model, std::function<QCoro::Task<void>()> work)
{
    std::exception_ptr failure;
    try {
        co_await work();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && model)
        model->setAlertMessage(userMessage(failure));
}

} // namespace

void startTask(AppModel& model, std::function<QCoro::Task<void>()> work)
{
    QPointer<AppModel> target(&model);
    auto start = [target, work = std::move(work)]() mutable {
        if (!target)
            return;
        // The task runs to its end on its own; dropping the handle leaves it
        // running.
        QCoro::Task<void> running = runGuarded(target, std::move(work));
        Q_UNUSED(running);
    };
    QMetaObject::invokeMethod(&model, std::move(start), Qt::QueuedConnection);
}

void startRun(AppModel& model, AppModel::RunKind kind)
{
    QPointer<AppModel> target(&model);
    startTask(model, [target, kind]() -> QCoro::Task<void> {
        if (target)
            co_await target->startRun(kind);
    });
}

void startDeveloperStateRefresh(AppModel& model)
{
    QPointer<AppModel> target(&model);
    startTask(model, [target]() -> QCoro::Task<void> {
        if (target)
            co_await target->refreshDeveloperState();
    });
}

} // namespace tolva
