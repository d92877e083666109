#include "platform/UserAccount.h"

#include "platform/BoundedRead.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tolva::platform::UserAccount {
namespace {

// A real folder (not a link) owned by this user and closed to everyone else.
bool isPrivateFolder(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(u'/'))
        return false;
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

QString loginName()
{
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result)
        return {};
    return QString::fromLocal8Bit(result->pw_name);
}

std::optional<QString> privateFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return runtime;
    const QString sessionRuntime = QStringLiteral("/run/user/%1").arg(::getuid());
    if (isPrivateFolder(sessionRuntime))
        return sessionRuntime;

    // The temporary folder may be shared, so a folder of our own is made in
    // it; one that someone else made first is not used.
    const QString own = QDir::tempPath() + QStringLiteral("/tolva-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(own);
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return std::nullopt;
    if (isPrivateFolder(own))
        return own;
    return std::nullopt;
}

QByteArray processIdentity(qint64 pid)
{
    // One line of numbers and the command's name: a few hundred bytes,
    // though the file's size says 0.
    constexpr qint64 statByteLimit = 64 * 1024;
    const QByteArray line = BoundedRead::whole(QStringLiteral("/proc/%1/stat").arg(pid), statByteLimit).bytes;
    // The command name in parentheses may hold spaces; fields count on from
    // the last closing parenthesis, which is followed by field 3.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    constexpr qsizetype startTimeField = 22 - 3;
    return fields.size() > startTimeField ? fields.at(startTimeField) : QByteArray();
}

QStringList desktopSessionVariables()
{
    return {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("XAUTHORITY"),
            QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("DBUS_SESSION_BUS_ADDRESS")};
}

} // namespace tolva::platform::UserAccount
