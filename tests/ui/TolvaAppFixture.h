#pragma once

#include "ScriptedFilePanel.h"
#include "WindowTestHome.h"

#include "platform/SelfUpdateController.h"
#include "ui/app/TolvaApp.h"

#include <memory>

namespace tolva::testing {

// The windowed app over a real model in a private home: the test's file
// panel in every main window, a fake self-update controller, and a system
// tray as the test says. The first-run assistant is done unless the test
// says otherwise. The quit rule of the application is put back afterwards.
struct TolvaAppFixture {
    TolvaAppFixture();
    ~TolvaAppFixture();

    // Makes the app and launches it, and lets the model's start run.
    TolvaApp& launch();
    // Makes the app without launching it.
    TolvaApp& make();

    // The main window, which must be open.
    MainWindow& window() const;

    WindowTestHome home;
    TestModel& model;
    UserDefaults& defaults;
    std::shared_ptr<ScriptedFilePanel> panel = std::make_shared<ScriptedFilePanel>();
    platform::FakeSelfUpdateController* updater = nullptr; // the app's
    bool trayAvailable = true;
    std::unique_ptr<TolvaApp> app;

private:
    bool m_savedQuitRule;
};

} // namespace tolva::testing
