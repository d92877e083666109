#pragma once

#include "platform/AutoUpdateAgent.h"
#include "system/SystemdAutoUpdateAgent.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

// The daily upgrade of the Homebrew apps that runs also while the app is
// closed: the agent that Settings switches, and the log it leaves.
namespace tolva::AutoUpdate {

// The agent's name; its units are this with ".timer" and ".service".
inline const QString agentName = QStringLiteral("app.quorvel.Tolva.updater");

// The job the agent starts: "auto-update" beside the executable.
QString jobScript();

// "tolva/update.log" in the user's state folder ($XDG_STATE_HOME, else
// ~/.local/state), where the job appends what it did.
QString autoUpdateLogPath();

// When the job last wrote its log; none before it has ever run, or when the
// log can't be read.
std::optional<QDateTime> lastAutoUpdateRun();

// What the agent runs, as it stands now: the job script with the log and
// the places of brew, the one chosen in Settings ("homebrewPath") first.
SystemdAutoUpdateAgent::Job job();

// The process's agent, made on first use: a systemd user timer in the
// user's unit folder that runs the job.
platform::AutoUpdateAgent& autoUpdateAgent();

// Registers the agent (on) or unregisters it. Throws the system's refusal
// unchanged; the caller reads the agent's status again either way.
QCoro::Task<void> setAutoUpdate(bool on);
QCoro::Task<void> setAutoUpdate(bool on, platform::AutoUpdateAgent& agent);

} // namespace tolva::AutoUpdate
