#pragma once

#include "platform/LoginPasswordCheck.h"
#include "platform/OwnerAuthentication.h"
#include "platform/PasswordDialog.h"
#include "platform/SecretStore.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tolva {

// Administrator approval for plan steps that run through `sudo -A`: the
// saved administrator password, the prompt that asks for it, and the askpass
// mode that hands it to sudo.
class AdminApproval {
public:
    // One askpass request: what sudo's environment and parent say.
    struct AskpassRequest {
        std::optional<QString> item;         // TOLVA_ASKPASS_ITEM
        qint64 parentPid = 0;                // the asking sudo
        QByteArray parentIdentity;           // tells it from an earlier process with its id
        std::optional<QString> markerFolder; // none: requests are not told apart
    };
    // Receives exactly the bytes for standard output.
    using Output = std::function<void(const QByteArray&)>;

    static inline const QString keychainService = QStringLiteral("app.quorvel.tolva.admin");
    static inline const QString keychainLabel = QStringLiteral("Tolva admin approval");

    AdminApproval(platform::SecretStore& secrets, platform::OwnerAuthentication& owner,
                  platform::LoginPasswordCheck& loginCheck, platform::PasswordDialog& dialog,
                  QString loginName);

    // The keychain item: a generic password of this service and account.
    platform::SecretQuery adminPasswordQuery() const;
    bool hasSavedAdminPassword() const;
    std::optional<QString> savedAdminPassword() const;
    void saveAdminPassword(const QString& password) const;
    void forgetAdminPassword() const;
    bool verifyLoginPassword(const QString& password) const;
    // Asks until the typed password passes the check; none on cancel.
    std::optional<QString> promptForAdminPassword(const QString& item, bool passwordChanged) const;
    // Whether Touch ID (a fingerprint reader) is there; asked once.
    bool touchIDAvailable() const;

    // Answers one request from sudo: prints the password and a line feed and
    // returns 0, or prints nothing and returns 1.
    int runAskpass(const AskpassRequest& request, const Output& output) const;
    // The same for this process: its environment, its parent, standard output.
    int runAskpass() const;

private:
    platform::SecretStore& m_secrets;
    platform::OwnerAuthentication& m_owner;
    platform::LoginPasswordCheck& m_loginCheck;
    platform::PasswordDialog& m_dialog;
    QString m_loginName;
    mutable std::optional<bool> m_touchID;
};

} // namespace tolva
