#pragma once

#include "platform/LoginPasswordCheck.h"
#include "platform/PasswordDialog.h"

#include <QString>
#include <QStringList>

namespace tolva::platform {

// The system's check that the person at the computer is its owner (a
// fingerprint, or the account password) before a saved secret is used.
class OwnerAuthentication {
public:
    virtual ~OwnerAuthentication() = default;
    // Whether a fingerprint reader can take part; only changes wording.
    virtual bool biometricsAvailable() = 0;
    // Blocks until the owner has answered; false when it failed or was
    // cancelled. `reason` completes "… is trying to <reason>".
    virtual bool evaluate(const QString& reason) = 0;
};

// There is no fingerprint check here, so the owner proves it with the
// account password, in a dialog of the same kind as the password prompt.
class PasswordOwnerAuthentication : public OwnerAuthentication {
public:
    PasswordOwnerAuthentication(PasswordDialog& dialog, LoginPasswordCheck& check, QString loginName);

    bool biometricsAvailable() override { return false; }
    bool evaluate(const QString& reason) override;

private:
    PasswordDialog& m_dialog;
    LoginPasswordCheck& m_check;
    QString m_loginName;
};

// Answers with `succeeds` and records every reason it was given.
class FakeOwnerAuthentication : public OwnerAuthentication {
public:
    explicit FakeOwnerAuthentication(bool succeeds = true, bool biometrics = false)
        : succeeds(succeeds)
        , biometrics(biometrics)
    {
    }

    bool biometricsAvailable() override { return biometrics; }
    bool evaluate(const QString& reason) override
    {
        reasons.append(reason);
        return succeeds;
    }

    bool succeeds;
    bool biometrics;
    QStringList reasons;
};

} // namespace tolva::platform
