#pragma once

#include "ui/window/Screen.h"

#include <functional>

namespace tolva {

// The screen of a place that one view of its own fills: the installed,
// updates and history screens. It names itself after the view's window
// title and hands a view with a list the window's search text as it
// changes.
class ViewScreen : public Screen {
    Q_OBJECT
public:
    // Gives the view the text the lists on screen filter by, as typed.
    using ApplyFilter = std::function<void(const QString& text)>;

    // Takes `view` as its child. Without `applyFilter` the view gets no text.
    ViewScreen(AppModel& model, const ListFilterText& listFilter, ScreenArguments arguments, QWidget* view,
               ApplyFilter applyFilter = {}, QWidget* parent = nullptr);

    QWidget* view() const { return m_view; }

private:
    QWidget* m_view;
};

} // namespace tolva
