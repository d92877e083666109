#pragma once

#include "app/AppModel.h"
#include "model/Kit.h"
#include "model/SavedSetup.h"
#include "ui/items/FilePanel.h"

#include <QString>

class QMenu;
class QWidget;

// The context menus of the sidebar's rows. Each entry acts on the value of
// the row the menu was opened on; the caller owns the menu.
namespace tolva::sidebarMenus {

// "Rename…", "Export Setup…", "Export Brewfile…", a divider, "Delete Setup"
// (at once, without asking).
QMenu* setupMenu(AppModel& model, FilePanel& panel, const SavedSetup& setup, QWidget* parent = nullptr);

// "Refresh" (lists the tap again), a divider, "Remove Tap" (at once).
QMenu* tapMenu(AppModel& model, const QString& tapName, QWidget* parent = nullptr);

// "Duplicate as My Kit": a copy at the top of the user's kits, shown.
QMenu* builtInKitMenu(AppModel& model, const Kit& kit, QWidget* parent = nullptr);

} // namespace tolva::sidebarMenus
