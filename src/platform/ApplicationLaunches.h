#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace tolva::platform {

// Tells when an application of the user's session starts.
class ApplicationLaunches {
public:
    // Called on the main thread with the launched application's bundle
    // identifier (empty when it has none).
    using Handler = std::function<void(const QString& bundleIdentifier)>;

    virtual ~ApplicationLaunches() = default;

    // Starts reporting launches to `handler`. Called once.
    virtual void observe(Handler handler) = 0;
};

// The layer of this system, where applications carry no bundle identifier:
// it never reports.
std::shared_ptr<ApplicationLaunches> makeSystemApplicationLaunches();

// Launches for tests: reports what the test launches.
class FakeApplicationLaunches : public ApplicationLaunches {
public:
    void observe(Handler handler) override
    {
        ++observations;
        m_handler = std::move(handler);
    }

    // Reports one launch, when observed.
    void launch(const QString& bundleIdentifier)
    {
        if (m_handler)
            m_handler(bundleIdentifier);
    }

    int observations = 0;

private:
    Handler m_handler;
};

} // namespace tolva::platform
