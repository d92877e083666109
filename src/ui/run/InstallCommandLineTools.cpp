/*
 * Passes startTask a lambda that starts the model's Command Line Tools installer through a
 * captured pointer.
 */
#include "ui/run/InstallCommandLineTools.h"

#include "app/AppModel.h"
#include "ui/common/StartTask.h"

namespace tolva {

void installCommandLineToolsTask(AppModel& model)
{
    AppModel* target = &model;
    startTask(model, [target]() { return target->startCommandLineToolsInstaller(); });
}

} // namespace tolva
