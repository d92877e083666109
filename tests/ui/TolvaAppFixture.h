#pragma once

#include "ScriptedFilePanel.h"
#include "WindowTestHome.h"

#include "platform/AutoUpdateAgent.h"
#include "platform/FakeSecretStore.h"
#include "platform/LoginPasswordCheck.h"
#include "platform/OwnerAuthentication.h"
#include "platform/PasswordDialog.h"
#include "platform/SelfUpdateController.h"
#include "system/AdminApproval.h"
#include "system/AdministratorShell.h"
#include "ui/app/TolvaApp.h"

#include <memory>

namespace tolva::testing {

// The windowed app over a real model in a private home: the test's file
// panel in every main window, a fake self-update controller, and a system
// tray as the test says, a fake agent of the daily upgrade, administrator
// approval over a fake keyring, and the command-line wrapper installed
// through a fake administrator shell. The first-run assistant is done unless the test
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
    platform::FakeAutoUpdateAgent agent;
    platform::FakeSecretStore secrets;
    platform::FakeOwnerAuthentication owner;
    platform::FakeLoginPasswordCheck loginCheck{QStringLiteral("right")};
    platform::FakePasswordDialog passwordDialog;
    AdminApproval approval{secrets, owner, loginCheck, passwordDialog, QStringLiteral("tester")};
    // Runs the wrapper's install; the test may put another in its place.
    std::shared_ptr<AdministratorShell> administratorShell = std::make_shared<FakeAdministratorShell>();
    std::unique_ptr<TolvaApp> app;

private:
    bool m_savedQuitRule;
};

} // namespace tolva::testing
