#pragma once

#include <QCoroTask>

#include <functional>

namespace tolva {

class AppModel;

// Starts model work from a button, a menu entry or a key: `work` runs on the
// main thread from the next turn of the event loop, and nobody waits for it.
// Whatever it throws becomes the model's alert, so no failure is lost; a
// model gone by then runs nothing. The view keeps no handle and never
// cancels: the model refuses what it can't do at the time.
void startTask(AppModel& model, std::function<QCoro::Task<void>()> work);

} // namespace tolva
