#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace tolva::platform {

bool DesktopWorkspace::openFile(const QString& path)
{
    // The URL handlers belong to the GUI application; the command line has none.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

std::shared_ptr<Workspace> makeSystemWorkspace()
{
    return std::make_shared<DesktopWorkspace>();
}

} // namespace tolva::platform
