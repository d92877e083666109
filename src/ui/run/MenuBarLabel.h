#pragma once

#include "app/AppModel.h"

#include <QIcon>

namespace tolva {

// The icon of the menu-bar extra: filled while updates are pending, an
// outline otherwise.
QIcon menuBarLabel(const AppModel& model);
// Its symbol: "arrow.down.circle.fill" or "arrow.down.circle".
QString menuBarLabelSymbol(const AppModel& model);

} // namespace tolva
