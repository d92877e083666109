#include "ui/common/DialogStack.h"

#include <QDialog>

namespace tolva::dialogStack {
namespace {

// How many open dialogs lie between the dialog and its window.
int depth(const QWidget* dialog, const QWidget* window)
{
    int depth = 0;
    for (const QWidget* parent = dialog->parentWidget(); parent && parent != window; parent = parent->parentWidget()) {
        if (isOpenDialog(parent))
            ++depth;
    }
    return depth;
}

} // namespace

bool isOpenDialog(const QWidget* widget)
{
    return qobject_cast<const QDialog*>(widget) && widget->isWindow() && widget->isVisible();
}

QDialog* topmostDialog(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    // The main window, also from inside a dialog over it.
    const QWidget* window = widget->window();
    while (qobject_cast<const QDialog*>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    // Each dialog opens over the one before it, so the topmost is the deepest;
    // of two at one depth, the later one.
    QDialog* topmost = nullptr;
    int topmostDepth = -1;
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
        if (!isOpenDialog(dialog))
            continue;
        const int level = depth(dialog, window);
        if (level >= topmostDepth) {
            topmost = dialog;
            topmostDepth = level;
        }
    }
    return topmost;
}

QWidget* sheetParent(QWidget* widget)
{
    if (QDialog* dialog = topmostDialog(widget))
        return dialog;
    return widget ? widget->window() : nullptr;
}

} // namespace tolva::dialogStack
