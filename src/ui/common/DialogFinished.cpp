/*
 * Resumes a waiting coroutine from whichever signal comes first: finished with the dialog's code,
 * or destroyed with Rejected. Both lambdas share one Wait, which lives as long as either
 * connection holds it.
 */
#include "ui/common/DialogFinished.h"

namespace tolva {

// Shared by the two connections; the first one to fire resumes.
struct DialogFinished::Wait {
    std::coroutine_handle<> awaiting;
    std::shared_ptr<Ending> ending; // written only before resuming
    bool resumed = false;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;

    void resume(int code, bool wentAway)
    {
        // The later signal is ignored, for example destroyed after finished; both connections are
        // also cut before resuming.
        if (resumed)
            return;
        resumed = true;
        QObject::disconnect(finished);
        QObject::disconnect(destroyed);
        ending->result = code;
        ending->wentAway = wentAway;
        awaiting.resume();
    }
};

void DialogFinished::await_suspend(std::coroutine_handle<> awaiting)
{
    auto wait = std::make_shared<Wait>();
    wait->awaiting = awaiting;
    wait->ending = m_ending;
    // Read once from the QPointer; when it was already null, await_ready let the coroutine go on
    // without suspending.
    QDialog* dialog = m_dialog;
    wait->finished = QObject::connect(dialog, &QDialog::finished, [wait](int code) { wait->resume(code, false); });
    wait->destroyed
        = QObject::connect(dialog, &QObject::destroyed, [wait] { wait->resume(QDialog::Rejected, true); });
}

} // namespace tolva
