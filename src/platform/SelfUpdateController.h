#pragma once

namespace tolva::platform {

// How the app itself gets new versions: one controller per process, made
// when the windowed app starts. The user asks it for a check from the menu
// or from Settings, and Settings switches its automatic checks.
class SelfUpdateController {
public:
    virtual ~SelfUpdateController() = default;

    // A check the user asked for; the controller answers the user itself.
    virtual void checkForUpdates() = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
};

// The controller for tests: counts the checks and keeps the setting.
class FakeSelfUpdateController : public SelfUpdateController {
public:
    void checkForUpdates() override { ++checks; }
    bool automaticallyChecksForUpdates() const override { return automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool on) override { automaticChecks = on; }

    int checks = 0;
    bool automaticChecks = true;
};

} // namespace tolva::platform
