#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tolva::http {

// Watches one reply and calls `timedOut` once it stalls or overruns its
// deadline. The clocks count only while the request is on the wire: Qt keeps
// a few connections per host and queues the rest, and a queued request is
// not a stalled one. A stall is a pause without progress as long as the
// stall limit, or a window of that length that moves fewer bytes (up or
// down) than the minimum rate asks for, so a trickle ends like silence does.
class TransferWatch : public QObject {
public:
    struct Limits {
        std::chrono::milliseconds stall{0};
        qint64 minimumBytesPerSecond = 0;
        std::optional<std::chrono::milliseconds> deadline;
    };

    TransferWatch(QNetworkAccessManager& manager, QNetworkReply& reply, Limits limits,
                  std::function<void()> timedOut);
    ~TransferWatch() override;
    TransferWatch(const TransferWatch&) = delete;
    TransferWatch& operator=(const TransferWatch&) = delete;

private:
    void onTheWire();
    void leftTheWire(const QUrl& next);
    void newPhase();
    void moved(qint64 total, qint64& last);
    void windowEnded();
    void silenceEnded();
    bool queuedBehindOthers() const;
    void fail();

    const QNetworkAccessManager* m_manager;
    QUrl m_url; // of the current hop
    QString m_origin;
    Limits m_limits;
    qint64 m_minimumPerWindow;
    std::function<void()> m_timedOut;
    bool m_onTheWire = false;
    bool m_failed = false;
    qint64 m_moved = 0;
    qint64 m_movedAtWindowStart = 0;
    qint64 m_lastDownloaded = 0;
    qint64 m_lastUploaded = 0;
    // What is left of the deadline, and since when it runs down.
    std::chrono::milliseconds m_deadlineLeft{0};
    QElapsedTimer m_deadlineRunning;
    QTimer m_silence;
    QTimer m_window;
    QTimer m_deadline;
};

} // namespace tolva::http
