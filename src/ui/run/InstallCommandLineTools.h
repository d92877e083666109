#pragma once

namespace tolva {

class AppModel;

// Starts Apple's installer of the Command Line Tools from a button: nothing
// waits for it and nothing is reported. A failed step's hint and the
// assistant's tools page both offer it; pressing again starts it again.
void installCommandLineToolsTask(AppModel& model);

} // namespace tolva
