#pragma once

class QDialog;
class QWidget;

// The dialogs open over a window, each over the one before it: where a new
// sheet goes so that it is never hidden under an earlier one.
namespace tolva::dialogStack {

// A dialog shown as a window of its own.
bool isOpenDialog(const QWidget* widget);
// The topmost open dialog over the window that `widget` is in (over the
// main window when `widget` is inside a dialog on it), whoever opened it;
// null when none is open. Every sheet opens over it.
QDialog* topmostDialog(const QWidget* widget);
// The parent for a new sheet: the topmost open dialog, else the window.
QWidget* sheetParent(QWidget* widget);

} // namespace tolva::dialogStack
