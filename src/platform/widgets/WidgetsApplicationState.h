#pragma once

#include "platform/ApplicationState.h"

#include <memory>

namespace tolva::platform {

// The application state of the windowed program: asking for attention marks
// every window that is not the active one as urgent.
class WidgetsApplicationState : public GuiApplicationState {
public:
    void requestAttention() override;
};

// Needs a QApplication when asked for attention.
std::shared_ptr<ApplicationState> makeWidgetsApplicationState();

} // namespace tolva::platform
