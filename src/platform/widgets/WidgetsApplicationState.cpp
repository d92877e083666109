/*
 * Asks for the user's attention only when a widgets QApplication exists; without one, as in a
 * command-line run, the request does nothing.
 */
#include "platform/widgets/WidgetsApplicationState.h"

#include <QApplication>

namespace tolva::platform {

void WidgetsApplicationState::requestAttention()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::alert(nullptr); // every top-level window that isn't active
}

std::shared_ptr<ApplicationState> makeWidgetsApplicationState()
{
    return std::make_shared<WidgetsApplicationState>();
}

} // namespace tolva::platform
