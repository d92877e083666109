#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The folders apps are installed in, and the app bundles they hold.
namespace tolva {

// /Applications, /Applications/Utilities and the Applications folder in the
// user's home, in this order, as the settings name them with "~/" expanded.
QStringList applicationFolders();

// The lower-cased names of the entries of `folder` (not recursive) whose
// name ends with ".app" in exactly that case, in the file system's order;
// empty when the folder can't be read.
QStringList appNames(const QString& folder);

// Every app bundle name in any of `folders`, lower-cased.
QSet<QString> installedAppNames(const QStringList& folders);

} // namespace tolva
