#pragma once

#include "platform/UserNotifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QString>

#include <optional>

namespace tolva::platform {

// Notifications through the desktop's notification service
// (org.freedesktop.Notifications) on a D-Bus connection. The service keeps
// one notification per request identifier: a later request replaces the
// shown one by naming its id.
class DesktopNotifications : public UserNotifications {
public:
    // On the session bus, connected at the first request.
    DesktopNotifications();
    DesktopNotifications(QDBusConnection connection, QString applicationName);

    // Granted when the service answers at all.
    QCoro::Task<bool> requestAuthorization() override;
    QCoro::Task<void> add(Request request) override;

    // Servers may read the body as markup: "&", "<" and ">" are escaped so
    // that names holding them show as written.
    static QString escapedBody(const QString& body);

private:
    QDBusConnection& connection();

    std::optional<QDBusConnection> m_connection;
    QString m_applicationName;
    QHash<QString, uint> m_shown; // request identifier to the service's id
};

} // namespace tolva::platform
