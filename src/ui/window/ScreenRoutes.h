#pragma once

#include "ui/window/Screen.h"

#include <QString>

#include <functional>
#include <optional>

namespace tolva {

class FilePanel;
class ListFilterText;

// Which screen the main window's detail column shows for a place: the one
// table of places and screens. A place's screen joins by its case in
// route() in ScreenRoutes.cpp.
namespace screenRoutes {

struct Route {
    // The screen is built afresh when this changes; otherwise the shown one
    // gets the new arguments.
    QString identity;
    // The panel names the files the screen reads or writes.
    std::function<Screen*(AppModel& model, const ListFilterText& listFilter, FilePanel& panel,
                          const ScreenArguments& arguments)>
        build;
};

Route route(const AppModel& model, const ScreenArguments& arguments);

// The places' targets as the routing finds them: a kit among the user's
// kits, then the built-in ones; null when there is none.
const Kit* findKit(const AppModel& model, const QString& slug);
const TapListing* findTap(const AppModel& model, const QString& name);

} // namespace screenRoutes
} // namespace tolva
