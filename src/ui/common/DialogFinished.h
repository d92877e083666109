#pragma once

#include <QDialog>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace tolva {

// Awaits the end of a dialog shown with open(): the result code it finished
// with, or Rejected when the dialog went away first (its window closed).
// The awaiting coroutine resumes exactly once, so nothing waits for ever on
// a dialog that is gone.
class DialogFinished {
public:
    explicit DialogFinished(QDialog* dialog)
        : m_dialog(dialog)
    {
    }

    bool await_ready() const noexcept { return !m_dialog; }
    void await_suspend(std::coroutine_handle<> awaiting);
    int await_resume() const noexcept { return m_result; }

private:
    struct Wait;

    QPointer<QDialog> m_dialog;
    int m_result = QDialog::Rejected;
};

} // namespace tolva
