/*
 * Keeps the daily upgrade as two systemd user units and drives systemctl for it. status asks
 * is-enabled about the timer. registerAgent checks the job script and any mask, writes the service
 * and timer files, then enables the timer. unregisterAgent disables the timer, deletes only
 * regular unit files and reloads the manager. The job is fetched from m_job on each call, so the
 * units always use its current paths.
 */
#include "system/SystemdAutoUpdateAgent.h"

#include "model/Settings.h"
#include "system/DataFile.h"
#include "system/ToolError.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <memory>

namespace tolva {

namespace {

// What systemctl needs to reach the user's service manager: the session's
// bus and runtime folder, and where the user's units live.
ToolRunner::Environment systemctlEnvironment()
{
    ToolRunner::Environment environment;
    // Only the variables set in this process are copied, and PATH always comes from the settings
    // rather than the inherited environment.
    QStringList copied{QStringLiteral("HOME"), QStringLiteral("USER"), QStringLiteral("LOGNAME"),
                       QStringLiteral("LANG"), QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_RUNTIME_DIR"),
                       QStringLiteral("DBUS_SESSION_BUS_ADDRESS")};
    for (const QString& name : std::as_const(copied)) {
        if (qEnvironmentVariableIsSet(name.toLatin1().constData()))
            environment.insert(name, qEnvironmentVariable(name.toLatin1().constData()));
    }
    environment.insert(QStringLiteral("PATH"), Settings::current().systemSearchPath);
    return environment;
}

// Lines handed over by the reading thread.
class LineCollector {
public:
    // Guarded by a mutex because the handler may run on the reading thread while another thread
    // reads collected().
    void append(const QString& line)
    {
        const QMutexLocker lock(&m_mutex);
        m_lines.append(line);
    }
    QStringList collected() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// A unit file the agent wrote, as opposed to nothing or the link to
// /dev/null with which a unit is masked.
bool isWrittenUnit(const QString& path)
{
    const QFileInfo info(path);
    // A symlink does not count even when it points to a regular file, so a masked unit's link is
    // never treated as the agent's own file.
    return info.isFile() && !info.isSymLink();
}

// One word of a unit's command line; see commandLine.
QString quotedWord(const QString& argument, bool isProgram)
{
    // For example, the argument a"b%c$d gives "a\"b%%c$$d" as an argument, and "a\"b%%c$d" as the
    // program.
    QString quoted = QStringLiteral("\"");
    for (const QChar character : argument) {
        switch (character.unicode()) {
        case u'\\':
            quoted += QStringLiteral("\\\\");
            break;
        case u'"':
            quoted += QStringLiteral("\\\"");
            break;
        case u'%':
            quoted += QStringLiteral("%%");
            break;
        case u'$':
            quoted += isProgram ? QStringLiteral("$") : QStringLiteral("$$");
            break;
        case u'\n':
            quoted += QStringLiteral("\\n");
            break;
        case u'\t':
            quoted += QStringLiteral("\\t");
            break;
        default:
            // Any other control character becomes a two-digit hex escape, e.g. 0x1b becomes \x1b
            // and DEL becomes \x7f.
            if (character.unicode() < 0x20 || character.unicode() == 0x7f)
                quoted += QStringLiteral("\\x%1").arg(character.unicode(), 2, 16, QLatin1Char('0'));
            else
                quoted += character;
        }
    }
    return quoted + u'"';
}

} // namespace

SystemdAutoUpdateAgent::SystemdAutoUpdateAgent(QString name, QString unitFolder, std::function<Job()> job)
    : m_name(std::move(name))
    , m_unitFolder(std::move(unitFolder))
    , m_job(std::move(job))
{
}

QString SystemdAutoUpdateAgent::defaultUnitFolder()
{
    // The user's generic configuration folder with "/systemd/user" appended.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user");
}

QString SystemdAutoUpdateAgent::timerUnit() const
{
    return m_name + QStringLiteral(".timer");
}

QString SystemdAutoUpdateAgent::timerPath() const
{
    return m_unitFolder + u'/' + timerUnit();
}

QString SystemdAutoUpdateAgent::servicePath() const
{
    return m_unitFolder + u'/' + m_name + QStringLiteral(".service");
}

QString SystemdAutoUpdateAgent::timerText()
{
    return QStringLiteral("[Unit]\n"
                          "Description=Tolva: upgrade the Homebrew apps every day at 9:00\n"
                          "\n"
                          "[Timer]\n"
                          "OnCalendar=*-*-* 09:00:00\n"
                          "Persistent=true\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=timers.target\n");
}

QString SystemdAutoUpdateAgent::serviceText(const Job& job)
{
    // The script comes first and the log path is always its first argument; the brew locations
    // follow in the order the job gives.
    QStringList words{job.script, job.logPath};
    words.append(job.brewLocations);
    return QStringLiteral("[Unit]\n"
                          "Description=Tolva: upgrade the Homebrew apps\n"
                          "\n"
                          "[Service]\n"
                          "Type=oneshot\n"
                          "StandardInput=null\n"
                          "ExecStart=")
        + commandLine(words) + u'\n';
}

QString SystemdAutoUpdateAgent::commandLine(const QStringList& words)
{
    QStringList quoted;
    for (qsizetype index = 0; index < words.size(); ++index)
        quoted.append(quotedWord(words.at(index), index == 0));
    return quoted.join(u' ');
}

platform::AutoUpdateAgent::Status SystemdAutoUpdateAgent::statusFromState(const QString& state)
{
    // The runtime variants map to the same status as the persistent ones.
    if (state == QLatin1String("enabled") || state == QLatin1String("enabled-runtime"))
        return Status::enabled;
    if (state == QLatin1String("masked") || state == QLatin1String("masked-runtime"))
        return Status::requiresApproval;
    // "disabled", or a message that the unit doesn't exist.
    return Status::notRegistered;
}

QCoro::Task<QStringList> SystemdAutoUpdateAgent::systemctl(QStringList arguments) const
{
    // The collector is shared so that it stays alive as long as any copy of the line handler does,
    // whatever the runner does with that copy.
    auto collector = std::make_shared<LineCollector>();
    ToolRunner::LineHandler append = [collector](const QString& line) { collector->append(line); };
    const QString executable = Settings::current().systemctl;
    co_await ToolRunner::stream(executable, std::move(arguments), systemctlEnvironment(), std::move(append));
    co_return collector->collected();
}

QCoro::Task<void> SystemdAutoUpdateAgent::runSystemctl(QStringList arguments) const
{
    const QString executable = Settings::current().systemctl;
    co_await ToolRunner::run(executable, std::move(arguments), systemctlEnvironment());
}

QCoro::Task<platform::AutoUpdateAgent::Status> SystemdAutoUpdateAgent::status()
{
    const Job job = m_job();
    // A missing or non-executable script gives notFound without running systemctl at all.
    if (!QFileInfo(job.script).isExecutable())
        co_return Status::notFound;
    QStringList lines;
    try {
        const QStringList arguments{QStringLiteral("--user"), QStringLiteral("is-enabled"), timerUnit()};
        // A non-zero exit from is-enabled does not throw here, so "disabled" or an error message
        // still arrives as lines.
        lines = co_await systemctl(arguments);
    } catch (const ToolError&) {
        co_return Status::notFound; // systemctl can't run
    }
    // When nothing was printed, value(0) is empty and the status is notRegistered.
    co_return statusFromState(lines.value(0).trimmed());
}

QCoro::Task<void> SystemdAutoUpdateAgent::registerAgent()
{
    const Job job = m_job();
    if (!QFileInfo(job.script).isExecutable())
        throw ToolError::missing(QFileInfo(job.script).fileName());
    // A mask is the user's own choice; writing the units would lift it.
    if (co_await status() == Status::requiresApproval)
        co_return;
    // Both files are written before enabling, so systemctl sees both units; a failed write throws
    // before anything is enabled.
    dataFile::write(servicePath(), serviceText(job).toUtf8());
    dataFile::write(timerPath(), timerText().toUtf8());
    const QStringList enable{QStringLiteral("--user"), QStringLiteral("enable"), QStringLiteral("--now"), timerUnit()};
    co_await runSystemctl(enable);
}

QCoro::Task<void> SystemdAutoUpdateAgent::unregisterAgent()
{
    // Nothing of ours to switch off; a mask stays as the user made it.
    if (!isWrittenUnit(timerPath()) && !isWrittenUnit(servicePath()))
        co_return;
    const QStringList disable{QStringLiteral("--user"), QStringLiteral("disable"), QStringLiteral("--now"),
                              timerUnit()};
    co_await runSystemctl(disable);
    // The units are deleted only after disabling, and a path that is a symlink is left in place.
    for (const QString& unit : {timerPath(), servicePath()}) {
        if (isWrittenUnit(unit))
            QFile::remove(unit);
    }
    const QStringList reload{QStringLiteral("--user"), QStringLiteral("daemon-reload")};
    // Reloads so that the user's service manager drops the deleted units.
    co_await runSystemctl(reload);
}

} // namespace tolva
