#include "ui/editors/RowPicker.h"

#include "ui/common/SavingControl.h"

#include <QAbstractItemView>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace tolva {
namespace {

// The keys with which a closed QComboBox opens its list; every other key
// it acts on moves its entry (the arrows, Home, End, the page keys, and a
// typed letter that searches the entries).
bool opensList(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Space:
    case Qt::Key_F4:
        return modifiers == Qt::NoModifier;
    case Qt::Key_Down:
        return modifiers == Qt::AltModifier;
    default:
        return false;
    }
}

} // namespace

RowPicker::RowPicker(QWidget* parent)
    : QComboBox(parent)
    , m_list(view()->window())
{
    // A turn over it, list open or not, is the form's (the open list is a
    // window of its own and takes its own turns).
    savingControl::leaveWheelToForm(*this);
    // The list is a pop-up of its own, hidden by the combo box, by Escape
    // or by a click elsewhere: its hiding is the one sign of them all.
    m_list->installEventFilter(this);
}

bool RowPicker::isListOpen() const
{
    return view()->isVisible();
}

void RowPicker::keyPressEvent(QKeyEvent* event)
{
    if (isListOpen() || opensList(*event))
        QComboBox::keyPressEvent(event);
    else
        event->ignore();
}

void RowPicker::inputMethodEvent(QInputMethodEvent* event)
{
    // Committed text searches the entries as a typed letter does.
    if (isListOpen())
        QComboBox::inputMethodEvent(event);
    else
        event->ignore();
}

bool RowPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::Hide)
        emit listClosed();
    return QComboBox::eventFilter(watched, event);
}

} // namespace tolva
