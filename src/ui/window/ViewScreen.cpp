/*
 * Fills the screen with a single view and no margins, and takes its heading from the view's window
 * title. When a filter function is given, it receives the current search text and then every
 * change.
 */
#include "ui/window/ViewScreen.h"

#include "ui/window/ListFilterText.h"

#include <QVBoxLayout>

namespace tolva {

ViewScreen::ViewScreen(AppModel& model, const ListFilterText& listFilter, ScreenArguments arguments, QWidget* view,
                       ApplyFilter applyFilter, QWidget* parent)
    : Screen(model, listFilter, std::move(arguments), parent)
    , m_view(view)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    setHeading(m_view->windowTitle());
    if (applyFilter) {
        // Applied once now, so text typed before this screen existed filters the view from the
        // start.
        applyFilter(listFilter.text());
        connect(&listFilter, &ListFilterText::changed, this, std::move(applyFilter));
    }
}

} // namespace tolva
