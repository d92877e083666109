#pragma once

#include <QUuid>

namespace tolva {

class AppModel;
struct SavedSetup;

// The stored setup with that id among the model's setups, as the setup
// screen and its editors find it; null when there is none (deleted).
const SavedSetup* findSetup(const AppModel& model, const QUuid& id);

} // namespace tolva
