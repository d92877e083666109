/*
 * Implements the system network monitor over Qt's network information. start() loads a backend
 * that reports reachability, passes each change to the handler, and posts the first report to the
 * event loop so that it never arrives inside start(). isUsable decides which reachability values
 * count as usable.
 */
#include "platform/NetworkPathMonitor.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace tolva::platform {

namespace {

class SystemNetworkPathMonitor : public QObject, public NetworkPathMonitor {
public:
    void start(Handler handler) override
    {
        m_handler = std::move(handler);
        // Stays null when no backend loads; the first report then says usable.
        QPointer<QNetworkInformation> information;
        if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            information = QNetworkInformation::instance();
        if (information) {
            connect(information, &QNetworkInformation::reachabilityChanged, this,
                    [this](QNetworkInformation::Reachability reachability) { m_handler(isUsable(reachability)); });
        }
        // A zero-delay timer holds back the first report until control returns to the event loop.
        QTimer::singleShot(0, this, [this, information] {
            m_handler(information ? isUsable(information->reachability()) : true);
        });
    }

private:
    Handler m_handler;
};

} // namespace

std::shared_ptr<NetworkPathMonitor> makeSystemNetworkPathMonitor()
{
    return std::make_shared<SystemNetworkPathMonitor>();
}

bool isUsable(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return false;
    case QNetworkInformation::Reachability::Unknown:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return true;
    }
    // Any value outside the listed cases also counts as usable.
    return true;
}

} // namespace tolva::platform
