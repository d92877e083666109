#pragma once

#include "app/AppModel.h"

#include <QString>

class QWidget;

namespace tolva {

// The settings window's content. For now the version and whether the
// menu-bar extra shows; the settings of their own come later.
QWidget* makeSettingsView(AppModel& model, const QString& version, QWidget* parent = nullptr);

} // namespace tolva
