#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

namespace tolva::platform {

// Notifications shown to the user by the desktop.
class UserNotifications {
public:
    struct Request {
        // A later request with the same identifier replaces the earlier one.
        QString identifier;
        QString title;
        QString body; // plain text
        bool operator==(const Request&) const = default;
    };

    // The desktop refused a notification.
    class Refused : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    virtual ~UserNotifications() = default;

    // Whether this program may show notifications with an alert and a sound.
    virtual QCoro::Task<bool> requestAuthorization() = 0;
    // Shows the notification at once. Throws Refused.
    virtual QCoro::Task<void> add(Request request) = 0;
};

// The layer of this system: the desktop's notification service on the
// session bus.
std::shared_ptr<UserNotifications> makeSystemUserNotifications();

// Notifications for tests: answers as set and records what was added.
class FakeUserNotifications : public UserNotifications {
public:
    QCoro::Task<bool> requestAuthorization() override
    {
        ++authorizationRequests;
        co_return grants;
    }

    QCoro::Task<void> add(Request request) override
    {
        if (refuses)
            throw Refused("refused");
        added.append(std::move(request));
        co_return;
    }

    bool grants = true;
    bool refuses = false;
    int authorizationRequests = 0;
    QList<Request> added;
};

} // namespace tolva::platform
