/*
 * Installs a process-wide message handler for its lifetime, restoring the earlier handler on
 * destruction. The handler appends every Qt message above debug and info level to a static,
 * mutex-guarded list, which construction clears. messages() returns a copy taken under the same
 * lock.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace tolva::testing {

// Collects what Qt warns, from any thread, while it lives.
class QtWarnings {
public:
    QtWarnings()
        : m_previous(qInstallMessageHandler(&QtWarnings::collect))
    {
        std::lock_guard guard(store().lock);
        store().messages.clear();
    }
    ~QtWarnings() { qInstallMessageHandler(m_previous); }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    QStringList messages() const
    {
        std::lock_guard guard(store().lock);
        return store().messages;
    }

private:
    struct Store {
        std::mutex lock;
        QStringList messages;
    };
    static Store& store()
    {
        static Store collected;
        return collected;
    }
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Debug and info output is dropped; warnings and more severe messages are kept.
        if (type == QtDebugMsg || type == QtInfoMsg)
            return;
        std::lock_guard guard(store().lock);
        store().messages.append(message);
    }

    QtMessageHandler m_previous;
};

} // namespace tolva::testing
