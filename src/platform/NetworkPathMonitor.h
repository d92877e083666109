#pragma once

#include <QNetworkInformation>

#include <functional>
#include <memory>

namespace tolva::platform {

// Watches whether the network offers a usable path to the outside.
class NetworkPathMonitor {
public:
    // Called with whether the path is usable, on the thread that started
    // the monitor.
    using Handler = std::function<void(bool usable)>;

    virtual ~NetworkPathMonitor() = default;

    // Starts reporting: the current path soon after (never from inside this
    // call), then every change. Called once.
    virtual void start(Handler handler) = 0;
};

// The layer of this system, over Qt's network information. The path counts
// as usable unless the system knows there is no connection or only the
// local network; without a backend, or while it cannot tell, it is usable,
// so that a machine that can't say never counts as offline.
std::shared_ptr<NetworkPathMonitor> makeSystemNetworkPathMonitor();

// Whether a path of this reachability counts as usable.
bool isUsable(QNetworkInformation::Reachability reachability);

// A monitor for tests: reports only what the test hands it.
class FakeNetworkPathMonitor : public NetworkPathMonitor {
public:
    void start(Handler handler) override
    {
        ++starts;
        m_handler = std::move(handler);
    }

    // Hands one report to the handler, when started.
    void report(bool usable)
    {
        if (m_handler)
            m_handler(usable);
    }

    int starts = 0;

private:
    Handler m_handler;
};

} // namespace tolva::platform
