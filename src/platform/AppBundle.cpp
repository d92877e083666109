/*
 * Finds named resources in the executable's folder, or in a folder set in its place, with a mutex
 * guarding that override so lookups and changes may come from different threads.
 */
#include "platform/AppBundle.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <mutex>

namespace tolva::platform::AppBundle {
namespace {

std::mutex lock;
QString overriddenFolder;

} // namespace

QString resourceFolder()
{
    {
        std::lock_guard guard(lock);
        if (!overriddenFolder.isEmpty())
            return overriddenFolder;
    }
    return QCoreApplication::applicationDirPath();
}

void setResourceFolder(const QString& folder)
{
    std::lock_guard guard(lock);
    overriddenFolder = folder;
}

std::optional<QString> resourcePath(const QString& name)
{
    const QString folder = resourceFolder();
    // A name with a slash is refused, so the lookup stays inside the folder.
    if (folder.isEmpty() || name.isEmpty() || name.contains(u'/'))
        return std::nullopt;
    const QFileInfo info(folder + u'/' + name);
    if (!info.isFile())
        return std::nullopt;
    return info.absoluteFilePath();
}

} // namespace tolva::platform::AppBundle
