#pragma once

#include "app/AppModel.h"

#include <QIcon>

namespace tolva {

// The icon of the menu-bar extra. For now one symbol; the label that shows
// what the model is doing comes later.
QIcon menuBarLabel(const AppModel& model);

} // namespace tolva
