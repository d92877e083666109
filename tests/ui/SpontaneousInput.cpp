#include "SpontaneousInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace tolva::testing {

bool turnWheel(QWidget& control, QPoint angle)
{
    QWidget* window = control.window();
    const QPoint inWindow = control.mapTo(window, control.rect().center());
    QWidget* target = window->childAt(inWindow);
    if (!target)
        target = window;
    const QPointF at = target->mapFrom(window, inWindow);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Only a spontaneous turn goes on to the parents and moves the focus;
    // sendEvent would clear the mark, so it goes to notify as QTest's keys do.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
    return event.isAccepted();
}

bool pressKeyOn(QWidget& control, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&press);
    QApplication::instance()->notify(&control, &press);
    return press.isAccepted();
}

} // namespace tolva::testing
