#pragma once

#include "app/AppModel.h"

#include <QCoroTask>

#include <functional>

namespace tolva {

// Starts model work from a button, a menu entry or a key: `work` runs on the
// main thread from the next turn of the event loop, and nobody waits for it.
// Whatever it throws becomes the model's alert, so no failure is lost; a
// model gone by then runs nothing. The view keeps no handle and never
// cancels: the model refuses what it can't do at the time.
void startTask(AppModel& model, std::function<QCoro::Task<void>()> work);

// Starts the run the user asked for (install, update, remove) in the same
// way. The model refuses it while another run is active, without Homebrew
// (except for a setup), and installs and updates while offline.
void startRun(AppModel& model, AppModel::RunKind kind);

// Looks at this Mac's tools and services again in the same way, for an
// editor that shows them when it comes back into view.
void startDeveloperStateRefresh(AppModel& model);

} // namespace tolva
