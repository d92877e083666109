/*
 * Keeps the program's single Settings value in a function-local static, which current reads and
 * replace overwrites as a whole. Also expands a leading tilde in paths.
 */
#include "model/Settings.h"

#include <QDir>

namespace tolva {
namespace {

Settings& storage()
{
    static Settings settings;
    return settings;
}

} // namespace

const Settings& Settings::current()
{
    return storage();
}

void Settings::replace(const Settings& settings)
{
    storage() = settings;
}

QString Settings::expandHome(const QString& path)
{
    if (path == u'~')
        return QDir::homePath();
    // mid(1) keeps the slash, so "~/bin" becomes the home folder followed by "/bin". "~user/bin"
    // is returned unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace tolva
