/*
 * Shows an optional body widget and keeps the screen's heading in step with the model and the
 * arguments through a function supplied by the caller. The heading is computed again at
 * construction and on every new set of arguments.
 */
#include "ui/window/PlaceholderScreen.h"

#include <QVBoxLayout>

namespace tolva {

PlaceholderScreen::PlaceholderScreen(AppModel& model, const ListFilterText& listFilter, ScreenArguments arguments,
                                     HeadingOf heading, QWidget* body, QWidget* parent)
    : Screen(model, listFilter, std::move(arguments), parent)
    , m_heading(std::move(heading))
    , m_body(body)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_body)
        layout->addWidget(m_body);
    else
        layout->addStretch(1);
    follow();
}

void PlaceholderScreen::setArguments(const ScreenArguments& arguments)
{
    Screen::setArguments(arguments);
    follow();
}

void PlaceholderScreen::follow()
{
    // Without a heading function the title and subtitle are set to empty.
    const Heading heading = m_heading ? m_heading(model(), arguments()) : Heading{};
    setHeading(heading.title, heading.subtitle);
}

} // namespace tolva
