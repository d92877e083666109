#pragma once

#include "app/AppModel.h"

#include <QString>

// Importing a Brewfile the user dropped on the main window or opened from
// the menu: its items join the selection and the import summary opens.
namespace tolva::brewfileImport {

// Larger files are refused unread: a Brewfile is a few kilobytes.
constexpr qint64 maximumSize = 4 * 1024 * 1024;

// Reads the local file at `path` and imports it. Only a regular file of at
// most maximumSize that is UTF-8 text is read; anything else becomes the
// alert "Couldn't read <name>: <reason>" and changes nothing else. On
// success every imported item not yet selected is selected (after the
// earlier ones, in the file's order), `lastImportName` becomes the file's
// name without its extension and `lastImport` the import. Returns whether
// the file was read.
bool importFile(AppModel& model, const QString& path);

// A file's name without its last extension: "work.Brewfile" gives "work",
// "Brewfile" stays "Brewfile".
QString nameWithoutExtension(const QString& fileName);

} // namespace tolva::brewfileImport
