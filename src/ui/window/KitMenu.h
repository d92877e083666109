#pragma once

#include "app/AppModel.h"
#include "model/Kit.h"

class QMenu;
class QWidget;

// The actions on one of the user's own kits: rename, change its icon,
// delete. The kit screen's header menu and the sidebar's context menu of a
// user kit show them.
namespace tolva::kitMenu {

// Appends "Rename…", "Change Icon…", a divider and "Delete Kit" to `menu`.
// Each entry acts on the kit's slug when triggered; "Delete Kit" deletes at
// once, without asking.
void addEntries(QMenu& menu, AppModel& model, const Kit& kit);

// A new menu holding only those entries; the caller owns it.
QMenu* menu(AppModel& model, const Kit& kit, QWidget* parent = nullptr);

} // namespace tolva::kitMenu
