#pragma once

#include "platform/AutoUpdateAgent.h"
#include "system/ToolRunner.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tolva {

// The daily upgrade as a systemd user timer: "<name>.timer" starts
// "<name>.service" every day at 9:00, or at the next start of the user's
// session when the computer was off then. The service runs the job script
// with the log file and the places where brew may be. Registering writes
// both units to the user's unit folder and enables the timer with
// `systemctl --user enable --now`; unregistering disables it with
// `disable --now` and removes the units.
class SystemdAutoUpdateAgent : public platform::AutoUpdateAgent {
public:
    // What the service runs, read when the units are written.
    struct Job {
        QString script;
        QString logPath;
        QStringList brewLocations; // best first
    };

    SystemdAutoUpdateAgent(QString name, QString unitFolder, std::function<Job()> job);

    // "systemd/user" in the user's configuration folder.
    static QString defaultUnitFolder();

    // The system's answer to `systemctl --user is-enabled` for the timer.
    // Masked (by the user or the administrator) requires approval: nothing
    // runs until they unmask it. Not found while the job script is missing
    // or systemctl can't run.
    QCoro::Task<Status> status() override;
    QCoro::Task<void> registerAgent() override;
    QCoro::Task<void> unregisterAgent() override;

    QString timerPath() const;
    QString servicePath() const;

    // The unit files' contents.
    static QString timerText();
    static QString serviceText(const Job& job);
    // A unit's command line: each word in double quotes, with "\" and the
    // quote escaped and control characters as C escapes; "%" doubled so
    // that systemd expands no specifiers, and in the arguments "$" doubled
    // so that it substitutes no variables (it substitutes none in the
    // program's path, which must stay as it is).
    static QString commandLine(const QStringList& words);
    // The status for the first word `is-enabled` printed.
    static Status statusFromState(const QString& state);

private:
    QCoro::Task<QStringList> systemctl(QStringList arguments) const;
    // Like systemctl, but a non-zero exit throws ToolError::failed.
    QCoro::Task<void> runSystemctl(QStringList arguments) const;
    QString timerUnit() const;

    QString m_name;
    QString m_unitFolder;
    std::function<Job()> m_job;
};

} // namespace tolva
