/*
 * Drives DesktopNotifications over a private peer-to-peer D-Bus connection. The other end exports
 * NotificationService at the notifications object path, so each Notify call lands in that object's
 * shown list. Each test awaits the program's coroutines with awaitOutcome or awaitError, then
 * reads back what the service recorded. A connection named 'no such connection' gives a bus with
 * nobody at the other end.
 */
#include "platform/DesktopNotifications.h"

#include "AwaitOutcome.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServer>
#include <QObject>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

using namespace tolva::platform;
using namespace tolva::testing;

namespace {

// The desktop's notification service as far as the program uses it: it
// records each Notify and answers with a new id unless it replaces one.
class NotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One recorded Notify call. Its id is what the service answered, so a later call's replaces
    // can be compared with it.
    struct Shown {
        QString application;
        uint replaces;
        QString summary;
        QString body;
        qint32 timeout;
        uint id;
    };

    QList<Shown> shown;
    // When this is set, Notify answers with an AccessDenied error instead of an id and records
    // nothing.
    bool refuses = false;

public slots:
    // The parameters follow the order of the freedesktop Notify call; the unnamed ones are
    // ignored.
    uint Notify(const QString& application, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, qint32 timeout)
    {
        if (refuses) {
            // sendErrorReply comes from QDBusContext and is what the caller receives; QtDBus
            // ignores the returned 0 once an error reply is sent.
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not now"));
            return 0;
        }
        // A nonzero replaces keeps its id. Otherwise ids count up, so the first new one is 41.
        const uint id = replaces != 0 ? replaces : ++m_lastId;
        shown.append({application, replaces, summary, body, timeout, id});
        return id;
    }

    // The out-parameters travel as extra reply arguments after the returned name.
    QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion)
    {
        vendor = QStringLiteral("Test");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("test-notifications");
    }

private:
    uint m_lastId = 40;
};

// A private peer-to-peer bus: the service on one end, the program's
// notifications on the other. Its socket has an abstract name, which no
// file holds: a path under a long TMPDIR would pass the 108 bytes a
// socket's path may have.
struct PeerBus {
    // A fresh UUID for each bus keeps the abstract names of buses running at the same time apart.
    QDBusServer server{QStringLiteral("unix:abstract=tolva-notifications-")
                       + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    NotificationService service;
    std::optional<QDBusConnection> client;

    PeerBus()
    {
        // Each new peer connection has the service registered on its end as it arrives. The lambda
        // copies the connection because registerObject is not const.
        QObject::connect(&server, &QDBusServer::newConnection, &service, [this](const QDBusConnection& connection) {
            QDBusConnection serviceEnd = connection;
            serviceEnd.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                      QDBusConnection::ExportAllSlots);
        });
        // client is optional because QDBusConnection has no default constructor, and it can only
        // be built once the server's address exists.
        client = QDBusConnection::connectToPeer(server.address(), QStringLiteral("notifications-test"));
    }
    // Dropping the named peer connection frees the name for the next test's bus.
    ~PeerBus() { QDBusConnection::disconnectFromPeer(QStringLiteral("notifications-test")); }
};

// Every request made here shares the identifier 'updates', so a second one replaces the first.
UserNotifications::Request updates(const QString& title, const QString& body)
{
    return {QStringLiteral("updates"), title, body};
}

} // namespace

TEST(DesktopNotifications, AuthorizationIsGrantedWhenTheServiceAnswers)
{
    PeerBus bus;
    // The error message shows why the peer connection failed.
    ASSERT_TRUE(bus.client->isConnected()) << bus.client->lastError().message().toStdString();
    DesktopNotifications notifications(*bus.client, QStringLiteral("Tolva"));
    EXPECT_EQ(awaitOutcome(notifications.requestAuthorization()).value, true);

    // Nobody at the other end.
    DesktopNotifications unanswered(QDBusConnection(QStringLiteral("no such connection")), QStringLiteral("Tolva"));
    // With nobody answering, authorization comes back as false rather than as an error.
    EXPECT_EQ(awaitOutcome(unanswered.requestAuthorization()).value, false);
}

TEST(DesktopNotifications, TheSameIdentifierReplacesTheShownNotification)
{
    PeerBus bus;
    DesktopNotifications notifications(*bus.client, QStringLiteral("Tolva"));
    EXPECT_FALSE(awaitError(notifications.add(updates(QStringLiteral("Update available"), QStringLiteral("Lumen")))));
    EXPECT_FALSE(awaitError(notifications.add(updates(QStringLiteral("2 updates available"), QStringLiteral("A and B")))));
    const UserNotifications::Request other{QStringLiteral("other"), QStringLiteral("Other"), QString()};
    EXPECT_FALSE(awaitError(notifications.add(other)));

    ASSERT_EQ(bus.service.shown.size(), 3);
    const auto& first = bus.service.shown[0];
    EXPECT_EQ(first.application, QStringLiteral("Tolva"));
    // The first notification replaces nothing and asks for timeout -1, the server's default
    // expiry.
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_EQ(first.summary, QStringLiteral("Update available"));
    EXPECT_EQ(first.body, QStringLiteral("Lumen"));
    EXPECT_EQ(first.timeout, -1);
    // The second request has the same identifier, so it sends the id the service gave the first.
    EXPECT_EQ(bus.service.shown[1].replaces, first.id);
    EXPECT_EQ(bus.service.shown[1].summary, QStringLiteral("2 updates available"));
    EXPECT_EQ(bus.service.shown[2].replaces, 0u);
    // A different identifier starts a new notification with an id of its own.
    EXPECT_NE(bus.service.shown[2].id, first.id);
}

TEST(DesktopNotifications, TheBodyIsEscapedAndTheTitleIsNot)
{
    PeerBus bus;
    DesktopNotifications notifications(*bus.client, QStringLiteral("Tolva"));
    EXPECT_FALSE(awaitError(notifications.add(
        updates(QStringLiteral("Tom & Jerry <b>"), QStringLiteral("Tom & Jerry, <b>Bold</b> and a > b")))));
    ASSERT_EQ(bus.service.shown.size(), 1);
    EXPECT_EQ(bus.service.shown[0].summary, QStringLiteral("Tom & Jerry <b>"));
    // Only &, < and > are escaped in the body, while the title passes through raw.
    EXPECT_EQ(bus.service.shown[0].body, QStringLiteral("Tom &amp; Jerry, &lt;b&gt;Bold&lt;/b&gt; and a &gt; b"));
    // An existing entity is escaped again: its ampersand becomes &amp;.
    EXPECT_EQ(DesktopNotifications::escapedBody(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
}

TEST(DesktopNotifications, ARefusalIsThrown)
{
    PeerBus bus;
    bus.service.refuses = true;
    DesktopNotifications notifications(*bus.client, QStringLiteral("Tolva"));
    const std::exception_ptr error
        = awaitError(notifications.add(updates(QStringLiteral("Update available"), QStringLiteral("Lumen"))));
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), UserNotifications::Refused);

    DesktopNotifications unconnected(QDBusConnection(QStringLiteral("no such connection")), QStringLiteral("Tolva"));
    // Without a connection add fails as well; this check asks only that some error comes back, not
    // which type.
    EXPECT_TRUE(awaitError(unconnected.add(updates(QStringLiteral("Update available"), QStringLiteral("Lumen")))));
}

#include "DesktopNotificationsTest.moc"
