#pragma once

#include "platform/KeychainSecretStore.h"
#include "platform/LoginPasswordCheck.h"
#include "platform/OwnerAuthentication.h"
#include "platform/PasswordDialog.h"
#include "platform/UserAccount.h"
#include "platform/widgets/WidgetsPasswordDialog.h"

#include <memory>

namespace tolva::platform {

// The real layers behind administrator approval on this system: the desktop
// keyring, PAM, and Qt dialogs (so a QApplication must exist).
struct SystemAdminLayers {
    KeychainSecretStore secrets;
    PamLoginPasswordCheck loginCheck;
    std::unique_ptr<PasswordDialog> dialog = makeWidgetsPasswordDialog();
    PasswordOwnerAuthentication owner{*dialog, loginCheck, UserAccount::loginName()};
};

} // namespace tolva::platform
