/*
 * Sends desktop notifications over D-Bus to the freedesktop notification service. connection()
 * takes the session bus on first use unless a connection was given. requestAuthorization() only
 * checks that the service answers GetServerInformation. add() sends Notify and remembers the id
 * the service returns for each request identifier, so a later add() with the same identifier
 * passes that id and replaces the notification on screen. Bodies are escaped as markup first.
 */
#include "platform/DesktopNotifications.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace tolva::platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage methodCall(const QString& method)
{
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace

DesktopNotifications::DesktopNotifications()
    : m_applicationName(QStringLiteral("Tolva"))
{
}

DesktopNotifications::DesktopNotifications(QDBusConnection connection, QString applicationName)
    : m_connection(std::move(connection))
    , m_applicationName(std::move(applicationName))
{
}

QDBusConnection& DesktopNotifications::connection()
{
    // Deferred until first use, so constructing one touches no bus.
    if (!m_connection)
        m_connection = QDBusConnection::sessionBus();
    return *m_connection;
}

QCoro::Task<bool> DesktopNotifications::requestAuthorization()
{
    if (!connection().isConnected())
        co_return false;
    const QDBusPendingCall call = connection().asyncCall(methodCall(QStringLiteral("GetServerInformation")));
    const QDBusMessage reply = co_await call;
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<void> DesktopNotifications::add(Request request)
{
    if (!connection().isConnected())
        throw Refused("no session bus");
    QDBusMessage message = methodCall(QStringLiteral("Notify"));
    // 0 asks for a new notification; a stored id asks the service to replace that one.
    const uint replacing = m_shown.value(request.identifier, 0);
    // Notify takes, in order: application name, id to replace, icon (none), summary, body, actions
    // (none), hints (none), and a timeout of -1, which leaves the timeout to the server.
    message << m_applicationName << replacing << QString() << request.title << escapedBody(request.body)
            << QStringList() << QVariantMap() << qint32(-1);
    const QDBusPendingCall call = connection().asyncCall(message);
    const QDBusMessage reply = co_await call;
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw Refused(reply.errorMessage().toStdString());
    const QList<QVariant> arguments = reply.arguments();
    // A reply without an id leaves the old mapping as it was, so the next request for this
    // identifier names the earlier id again.
    if (!arguments.isEmpty() && arguments.first().canConvert<uint>())
        m_shown.insert(request.identifier, arguments.first().toUInt());
}

QString DesktopNotifications::escapedBody(const QString& body)
{
    QString escaped;
    escaped.reserve(body.size());
    for (const QChar c : body) {
        if (c == u'&')
            escaped += QLatin1String("&amp;");
        else if (c == u'<')
            escaped += QLatin1String("&lt;");
        else if (c == u'>')
            escaped += QLatin1String("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

std::shared_ptr<UserNotifications> makeSystemUserNotifications()
{
    return std::make_shared<DesktopNotifications>();
}

} // namespace tolva::platform
