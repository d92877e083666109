/*
 * Lists the app folders named in the settings and collects the app bundle names found directly
 * inside them. The names are lower-cased so that names from different folders can be compared and
 * merged in one set.
 */
#include "catalog/ApplicationFolders.h"

#include "model/Settings.h"

#include <QDir>

namespace tolva {

QStringList applicationFolders()
{
    // Read from the settings each time, so that a test's folders are used.
    QStringList folders;
    for (const QString& folder : Settings::current().applicationFolders)
        folders.append(Settings::expandHome(folder));
    return folders;
}

QStringList appNames(const QString& folder)
{
    const QDir directory(folder);
    QStringList names;
    const QStringList entries =
        directory.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& entry : entries) {
        // The suffix test is case-sensitive and runs before lower-casing, so "Tool.APP" is skipped
        // while "Tool.app" becomes "tool.app".
        if (entry.endsWith(QLatin1String(".app"), Qt::CaseSensitive))
            names.append(entry.toLower());
    }
    return names;
}

QSet<QString> installedAppNames(const QStringList& folders)
{
    QSet<QString> names;
    // A name found in several folders ends up in the set once.
    for (const QString& folder : folders) {
        for (const QString& name : appNames(folder))
            names.insert(name);
    }
    return names;
}

} // namespace tolva
