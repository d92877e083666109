#include "ui/common/FocusedInput.h"

#include <QEvent>
#include <QWidget>

namespace tolva::focusedInput {
namespace {

// Ignored and kept from the control, an event goes on to its parents.
class UnfocusedInputFilter : public QObject {
public:
    explicit UnfocusedInputFilter(QWidget& control)
        : QObject(&control)
        , m_control(control)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_control || m_control.hasFocus())
            return false;
        switch (event->type()) {
        case QEvent::Wheel:
        case QEvent::KeyPress:
            event->ignore();
            return true;
        default:
            return false;
        }
    }

private:
    QWidget& m_control;
};

} // namespace

void require(QWidget& control)
{
    // Spin boxes and combo boxes take the focus from the wheel by default,
    // and would then take the next turn too.
    if (control.focusPolicy() == Qt::WheelFocus)
        control.setFocusPolicy(Qt::StrongFocus);
    control.installEventFilter(new UnfocusedInputFilter(control));
}

} // namespace tolva::focusedInput
