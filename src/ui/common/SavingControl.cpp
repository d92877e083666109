#include "ui/common/SavingControl.h"

#include <QEvent>
#include <QWidget>

namespace tolva::savingControl {
namespace {

// Ignored and kept from the control, an event goes on to its parents.
class WheelToFormFilter : public QObject {
public:
    explicit WheelToFormFilter(QWidget& control)
        : QObject(&control)
        , m_control(control)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_control)
            return false;
        switch (event->type()) {
        case QEvent::Wheel:
            // Focused too: the form may have scrolled it under a pointer
            // that never moved.
            event->ignore();
            return true;
        case QEvent::KeyPress:
            if (m_control.hasFocus())
                return false;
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

void leaveWheelToForm(QWidget& control)
{
    // Spin boxes and combo boxes take the focus from the wheel by default.
    if (control.focusPolicy() == Qt::WheelFocus)
        control.setFocusPolicy(Qt::StrongFocus);
    control.installEventFilter(new WheelToFormFilter(control));
}

} // namespace tolva::savingControl
