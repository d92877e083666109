#pragma once

#include <QString>
#include <QStringList>

namespace tolva::platform {

// Whether a password is the login password of a user account.
class LoginPasswordCheck {
public:
    virtual ~LoginPasswordCheck() = default;
    // Any error of the system counts as a wrong password.
    virtual bool verify(const QString& loginName, const QString& password) = 0;
};

// Asks PAM with sudo's own service, so a password passes here exactly when
// sudo would take it. For an unprivileged process PAM checks only the
// caller's own account (through its setuid helper). Runs off the calling
// thread; a caller with an event loop keeps serving it meanwhile.
class PamLoginPasswordCheck : public LoginPasswordCheck {
public:
    bool verify(const QString& loginName, const QString& password) override;
};

// Accepts one password; records what it was asked.
class FakeLoginPasswordCheck : public LoginPasswordCheck {
public:
    explicit FakeLoginPasswordCheck(QString correctPassword = {})
        : correctPassword(std::move(correctPassword))
    {
    }

    bool verify(const QString& loginName, const QString& password) override
    {
        tried.append(password);
        names.append(loginName);
        return !correctPassword.isEmpty() && password == correctPassword;
    }

    QString correctPassword;
    QStringList tried;
    QStringList names;
};

} // namespace tolva::platform
