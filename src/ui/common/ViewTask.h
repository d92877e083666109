#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace tolva {

// Work tied to a widget's life: an icon load, a details download, a
// search. It runs on the main thread, restarts when its identity changes
// (the old run gets a stop request), and gets a stop request when the
// owner goes. After every co_await the work asks its Run whether it is
// still live and ends at once when it is not, touching nothing.
//
// Keep the ViewTask as a member of the widget it serves.
class ViewTask {
public:
    // What one run of the work may ask.
    class Run {
    public:
        // The owner still exists and no stop was requested.
        bool live() const { return m_owner && !m_token.stop_requested(); }
        std::stop_token token() const { return m_token; }

    private:
        friend class ViewTask;
        Run(QPointer<QObject> owner, std::stop_token token)
            : m_owner(std::move(owner))
            , m_token(std::move(token))
        {
        }
        QPointer<QObject> m_owner;
        std::stop_token m_token;
    };

    // Errors the work lets escape count as no result; a view shows its own
    // failures.
    using Work = std::function<QCoro::Task<void>(Run)>;

    explicit ViewTask(QObject* owner);
    ~ViewTask();
    ViewTask(const ViewTask&) = delete;
    ViewTask& operator=(const ViewTask&) = delete;

    // Starts `work` for `identity` unless that identity has run already;
    // another identity stops the current run first.
    void start(const QString& identity, Work work);
    // Stops the current run and starts `work` again for `identity`.
    void restart(const QString& identity, Work work);
    // Requests a stop and forgets the identity.
    void stop();

    const std::optional<QString>& identity() const { return m_identity; }
    // The current run has not ended yet.
    bool isRunning() const { return m_running && *m_running; }

private:
    QPointer<QObject> m_owner;
    std::optional<QString> m_identity;
    std::stop_source m_stop;
    std::shared_ptr<bool> m_running;
};

} // namespace tolva
