#pragma once

#include <memory>

namespace tolva::platform {

// This program as the desktop sees it: whether it runs as a windowed
// application, whether that application is the active one, and asking for
// the user's attention.
class ApplicationState {
public:
    virtual ~ApplicationState() = default;

    // Whether the process has a windowed application object; the command
    // line has none.
    virtual bool hasApplication() const = 0;
    // Whether that application is the one the user works in now; false
    // without one.
    virtual bool isActive() const = 0;
    // Asks for the user's attention (the window's urgency hint) while the
    // application is in the background; nothing without windows.
    virtual void requestAttention() = 0;
};

// The layer of this system without Qt Widgets: reads the Qt GUI application
// object when there is one, and has no windows to ask for attention with.
// The windowed program uses the Widgets form, which adds them.
class GuiApplicationState : public ApplicationState {
public:
    bool hasApplication() const override;
    bool isActive() const override;
    void requestAttention() override { }
};

std::shared_ptr<ApplicationState> makeSystemApplicationState();

// The state for tests: whatever the test sets, and a count of the requests.
class FakeApplicationState : public ApplicationState {
public:
    bool hasApplication() const override { return application; }
    bool isActive() const override { return application && active; }
    void requestAttention() override { ++attentionRequests; }

    bool application = true;
    bool active = false;
    int attentionRequests = 0;
};

} // namespace tolva::platform
