#pragma once

#include "model/Error.h"

#include <QString>
#include <QStringList>

namespace tolva {

// The errors of running tools. `missing` is thrown by callers that need a
// tool that is not there; ToolRunner itself throws the other two.
class ToolError : public Error {
public:
    enum class Case { missing, launchFailed, failed };

    static ToolError missing(QString displayName);
    static ToolError launchFailed(QString command, QString reason);
    static ToolError failed(QString command, qint32 status, QString standardError);

    // The executable's last path component and the arguments, joined by
    // single spaces: "brew install --cask firefox".
    static QString commandText(const QString& executable, const QStringList& arguments);

    Case kind = Case::missing;
    QString displayName; // missing
    QString command;     // launchFailed, failed
    QString reason;      // launchFailed
    qint32 status = 0;   // failed
    QString stderrText;  // failed: trimmed standard error, possibly empty

    QString description() const override;
    QString userMessage() const override;
    bool operator==(const ToolError& other) const
    {
        return kind == other.kind && displayName == other.displayName && command == other.command
            && reason == other.reason && status == other.status && stderrText == other.stderrText;
    }
};

} // namespace tolva
