#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Facts about the user this process runs as.
namespace tolva::platform::UserAccount {

// The login name of the current user; empty if the system has no record.
QString loginName();

// A folder that only this user can reach: the session's runtime folder, or
// a private folder inside the temporary folder. None when no such folder can
// be found or made safely (a link, another owner, or open to others).
std::optional<QString> privateFolder();

// A text that tells one process apart from an earlier one that had the same
// id (its start time); empty when the system does not say.
QByteArray processIdentity(qint64 pid);

// The variables through which a process reaches the user's desktop session
// (display, session bus, runtime folder): what a helper that shows a dialog
// and reads the keyring needs besides a plain tool environment.
QStringList desktopSessionVariables();

} // namespace tolva::platform::UserAccount
