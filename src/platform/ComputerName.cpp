/*
 * Finds the computer's name. name() reads the machine-info file with a size limit, takes the last
 * PRETTY_HOSTNAME value after shell-style unquoting, and falls back to the trimmed host name.
 * system() hands out one shared instance that reads /etc/machine-info and asks the system for the
 * host name.
 */
#include "platform/ComputerName.h"

#include "platform/BoundedRead.h"

#include <QStringList>
#include <QSysInfo>

namespace tolva::platform {

namespace {

// A few lines of KEY=value; anything far larger is not that file.
constexpr qint64 machineInfoByteLimit = 64 * 1024;

// A value as a shell would read it: double quotes with backslash escapes,
// single quotes taken literally, backslash escapes outside quotes.
QString unquoted(const QString& raw)
{
    QString value;
    // Holds the quote that is open, or a null QChar outside quotes.
    QChar quote;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // Inside single quotes a backslash is literal, so this branch is checked before the escape
        // branch.
        if (quote == u'\'') {
            if (c == u'\'')
                quote = QChar();
            else
                value.append(c);
        } else if (c == u'\\' && i + 1 < raw.size()) {
            // Keeps the escaped character as it is, inside double quotes or outside: the text a\"b
            // gives a"b. A lone backslash at the very end falls to the last branch and is kept.
            value.append(raw[++i]);
        } else if (quote == u'"') {
            if (c == u'"')
                quote = QChar();
            else
                value.append(c);
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else {
            value.append(c);
        }
    }
    // An unclosed quote just ends with the text: 'abc gives abc.
    return value;
}

} // namespace

ComputerName& ComputerName::system()
{
    static MachineInfoComputerName layer;
    return layer;
}

// An empty host-name function is replaced by one that asks QSysInfo.
MachineInfoComputerName::MachineInfoComputerName(QString machineInfoFile, HostName hostName)
    : m_machineInfoFile(std::move(machineInfoFile))
    , m_hostName(hostName ? std::move(hostName) : HostName([] { return QSysInfo::machineHostName(); }))
{
}

std::optional<QString> MachineInfoComputerName::name() const
{
    const BoundedRead file = BoundedRead::whole(m_machineInfoFile, machineInfoByteLimit);
    // A file that can't be read, or that holds no usable value, falls through to the host name.
    if (file.isRead()) {
        if (std::optional<QString> pretty = prettyHostName(file.bytes))
            return pretty;
    }
    const QString host = m_hostName().trimmed();
    // A blank host name means there is no name at all.
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

std::optional<QString> MachineInfoComputerName::prettyHostName(const QByteArray& machineInfo)
{
    std::optional<QString> found;
    const QStringList lines = QString::fromUtf8(machineInfo).split(u'\n');
    for (const QString& line : lines) {
        const QString assignment = line.trimmed();
        if (assignment.isEmpty() || assignment.startsWith(u'#') || assignment.startsWith(u';'))
            continue;
        const qsizetype equals = assignment.indexOf(u'=');
        // Only the exact key counts, with spaces around it allowed: " PRETTY_HOSTNAME = x"
        // matches, PRETTY_HOSTNAMES does not.
        if (equals < 0 || assignment.left(equals).trimmed() != QLatin1String("PRETTY_HOSTNAME"))
            continue;
        // The last assignment wins, as in a shell.
        found = unquoted(assignment.mid(equals + 1).trimmed()).trimmed();
    }
    // A blank last assignment, such as PRETTY_HOSTNAME="", hides any earlier ones and gives none.
    if (!found || found->isEmpty())
        return std::nullopt;
    return found;
}

} // namespace tolva::platform
