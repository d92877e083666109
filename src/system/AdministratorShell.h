#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tolva {

// Runs one shell command with administrator rights, after the system has
// asked the user for an administrator's password.
class AdministratorShell {
public:
    virtual ~AdministratorShell() = default;

    // Runs `command` with /bin/sh and waits for it however long the user
    // takes. None when it succeeded; otherwise the message of why not (the
    // user's refusal included), "Unknown error" when there is none.
    virtual QCoro::Task<std::optional<QString>> run(QString command) = 0;

    // The layer of this system: pkexec, which asks through the desktop's
    // authentication agent.
    static std::shared_ptr<AdministratorShell> system();
};

// `pkexec /bin/sh -c <command>`; the message is what pkexec or the command
// wrote to standard error.
class PkexecAdministratorShell : public AdministratorShell {
public:
    QCoro::Task<std::optional<QString>> run(QString command) override;
};

// For tests: runs the command as this user, without asking anybody, and
// remembers it.
class FakeAdministratorShell : public AdministratorShell {
public:
    QCoro::Task<std::optional<QString>> run(QString command) override;

    QStringList commands;
};

} // namespace tolva
