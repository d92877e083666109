#pragma once

#include <QDialog>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace tolva {

// Awaits the end of a dialog shown with open(): the result code it finished
// with, or Rejected when the dialog went away first (its window closed).
// The awaiting coroutine resumes exactly once, so nothing waits for ever on
// a dialog that is gone. A dialog that went away resumes it from inside its
// own destructor, before a QPointer to it reads null: `wentAway()` says so,
// and then nothing may touch the dialog.
class DialogFinished {
public:
    explicit DialogFinished(QDialog* dialog)
        : m_dialog(dialog)
    {
    }

    bool await_ready() const noexcept { return !m_dialog; }
    void await_suspend(std::coroutine_handle<> awaiting);
    int await_resume() const noexcept { return m_ending->result; }
    bool wentAway() const { return m_ending->wentAway; }

private:
    struct Wait;
    // Shared by copies: the compiler may await a copy of a named awaiter.
    struct Ending {
        int result = QDialog::Rejected;
        bool wentAway = false;
    };

    QPointer<QDialog> m_dialog;
    std::shared_ptr<Ending> m_ending = std::make_shared<Ending>();
};

} // namespace tolva
