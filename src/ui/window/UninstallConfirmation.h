#pragma once

#include "app/AppModel.h"
#include "ui/window/WindowPresenter.h"

#include <QList>
#include <QString>

// Asks before items are removed from this Mac, while `itemsToRemove` is set.
// "Cancel" is the default button, so Return never uninstalls.
namespace tolva::uninstallConfirmation {

Presentation presentation();

QString title(const AppModel& model, const QList<Item>& items);
QString message(qsizetype count);

} // namespace tolva::uninstallConfirmation
