/*
 * Runs one shell command with administrator rights through pkexec, or, in the test variant,
 * directly as this user, and reduces the run's outcome to none on success or to a message. Both
 * variants go through runToEnd, which starts the program with the reduced environment built by
 * shellEnvironment and turns a thrown ToolError into text. system() always returns the pkexec
 * variant.
 */
#include "system/AdministratorShell.h"

#include "model/Settings.h"
#include "platform/UserAccount.h"
#include "system/ToolError.h"
#include "system/ToolRunner.h"

#include <QCoreApplication>

namespace tolva {

namespace {

const QString shell = QStringLiteral("/bin/sh");

// A plain environment: who the user is, the language and the system's
// search path, and the desktop session through which the password is asked.
ToolRunner::Environment shellEnvironment()
{
    ToolRunner::Environment environment;
    QStringList copied{QStringLiteral("HOME"), QStringLiteral("USER"), QStringLiteral("LOGNAME"),
                       QStringLiteral("LANG")};
    copied += platform::UserAccount::desktopSessionVariables();
    for (const QString& name : std::as_const(copied)) {
        // Only variables set in this process are copied; an unset one is left out rather than
        // passed as empty.
        if (qEnvironmentVariableIsSet(name.toLatin1().constData()))
            environment.insert(name, qEnvironmentVariable(name.toLatin1().constData()));
    }
    // PATH is always the configured system search path, never the user's own.
    environment.insert(QStringLiteral("PATH"), Settings::current().systemSearchPath);
    return environment;
}

QString unknownError()
{
    return QCoreApplication::translate("AdministratorShell", "Unknown error");
}

// Runs the program to its end; none when it exited with 0.
QCoro::Task<std::optional<QString>> runToEnd(QString executable, QStringList arguments)
{
    try {
        QCoro::Task<QByteArray> running = ToolRunner::run(executable, arguments, shellEnvironment());
        co_await std::move(running);
    } catch (const ToolError& error) {
        // A run that failed yields what it wrote to standard error, or "Unknown error" when that
        // was empty; every other kind of ToolError yields its own user message.
        if (error.kind == ToolError::Case::failed)
            co_return error.stderrText.isEmpty() ? unknownError() : error.stderrText;
        co_return error.userMessage();
    }
    co_return std::nullopt;
}

} // namespace

std::shared_ptr<AdministratorShell> AdministratorShell::system()
{
    return std::make_shared<PkexecAdministratorShell>();
}

QCoro::Task<std::optional<QString>> PkexecAdministratorShell::run(QString command)
{
    // The whole command is a single argument after -c, so the shell that pkexec starts interprets
    // it.
    return runToEnd(Settings::current().pkexec, {shell, QStringLiteral("-c"), command});
}

QCoro::Task<std::optional<QString>> FakeAdministratorShell::run(QString command)
{
    // The command is recorded before it runs, so a failing command is still listed.
    commands.append(command);
    return runToEnd(shell, {QStringLiteral("-c"), command});
}

} // namespace tolva
