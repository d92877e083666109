/*
 * Holds a screen's model, list filter and arguments, and emits headingChanged only when setHeading
 * brings a different title or subtitle.
 */
#include "ui/window/Screen.h"

namespace tolva {

Screen::Screen(AppModel& model, const ListFilterText& listFilter, ScreenArguments arguments, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_listFilter(listFilter)
    , m_arguments(std::move(arguments))
{
}

void Screen::setArguments(const ScreenArguments& arguments)
{
    m_arguments = arguments;
}

void Screen::setHeading(const QString& title, const QString& subtitle)
{
    // Setting the same title and subtitle again emits nothing.
    if (title == m_title && subtitle == m_subtitle)
        return;
    m_title = title;
    m_subtitle = subtitle;
    emit headingChanged();
}

} // namespace tolva
