/*
 * Builds each case of ToolError through its own factory, which fills only the fields that case
 * uses and leaves the rest empty or zero. userMessage then picks its text by kind, so the fields a
 * factory left unset are never read for that case.
 */
#include "system/ToolError.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tolva {

ToolError ToolError::missing(QString displayName)
{
    ToolError error;
    error.kind = Case::missing;
    error.displayName = std::move(displayName);
    return error;
}

ToolError ToolError::launchFailed(QString command, QString reason)
{
    ToolError error;
    error.kind = Case::launchFailed;
    error.command = std::move(command);
    error.reason = std::move(reason);
    return error;
}

ToolError ToolError::failed(QString command, qint32 status, QString standardError)
{
    ToolError error;
    error.kind = Case::failed;
    error.command = std::move(command);
    error.status = status;
    error.stderrText = std::move(standardError);
    return error;
}

QString ToolError::commandText(const QString& executable, const QStringList& arguments)
{
    QStringList parts{QFileInfo(executable).fileName()};
    parts.append(arguments);
    return parts.join(u' ');
}

QString ToolError::description() const
{
    return genericDescription();
}

QString ToolError::userMessage() const
{
    switch (kind) {
    case Case::missing:
        return displayName + QCoreApplication::translate("ToolError", " is not installed");
    case Case::launchFailed:
        return command + QStringLiteral(": ") + reason;
    case Case::failed:
        // When the tool wrote to standard error, that text alone is the message; the command and
        // the exit status are left out.
        if (!stderrText.isEmpty())
            return stderrText;
        return command + QCoreApplication::translate("ToolError", " failed");
    }
    // Reached only when kind holds a value outside the three cases.
    return description();
}

} // namespace tolva
