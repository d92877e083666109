/*
 * Reads Qt's application object to tell whether a windowed application runs and is active.
 */
#include "platform/ApplicationState.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace tolva::platform {

bool GuiApplicationState::hasApplication() const
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool GuiApplicationState::isActive() const
{
    // hasApplication goes first, so without a GUI application object the answer is false without
    // asking applicationState.
    return hasApplication() && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

std::shared_ptr<ApplicationState> makeSystemApplicationState()
{
    return std::make_shared<GuiApplicationState>();
}

} // namespace tolva::platform
