#include "system/TransferWatch.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <algorithm>
#include <climits>

namespace tolva::http {
namespace {

// The watches of this thread's requests still awaited, so that a request
// can tell whether others hold its host's connections.
thread_local QList<TransferWatch*> openWatches;

// What Qt pools connections by: scheme, host and port.
QString originOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded).toLower() + u':'
        + QString::number(url.port(defaultPort));
}

int clampedMilliseconds(std::chrono::milliseconds duration)
{
    return int(std::clamp<qint64>(duration.count(), 1, INT_MAX));
}

} // namespace

TransferWatch::TransferWatch(QNetworkAccessManager& manager, QNetworkReply& reply, Limits limits,
                             std::function<void()> timedOut)
    : m_manager(&manager)
    , m_url(reply.url())
    , m_origin(originOf(m_url))
    , m_limits(limits)
    , m_minimumPerWindow(limits.minimumBytesPerSecond > 0
                             ? std::max<qint64>(1, limits.minimumBytesPerSecond * limits.stall.count() / 1000)
                             : 0)
    , m_timedOut(std::move(timedOut))
    , m_deadlineLeft(limits.deadline.value_or(std::chrono::milliseconds(0)))
{
    openWatches.append(this);
    for (QTimer* timer : {&m_silence, &m_window, &m_deadline}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    if (m_limits.stall.count() > 0) {
        m_silence.setInterval(clampedMilliseconds(m_limits.stall));
        m_window.setInterval(clampedMilliseconds(m_limits.stall));
    }
    connect(&m_silence, &QTimer::timeout, this, &TransferWatch::silenceEnded);
    connect(&m_window, &QTimer::timeout, this, &TransferWatch::windowEnded);
    connect(&m_deadline, &QTimer::timeout, this, &TransferWatch::fail);

    // Not socketStartedConnecting nor encrypted: Qt may tell them to another
    // reply queued for the same host than the one the connection is for.
    connect(&reply, &QNetworkReply::requestSent, this, [this] {
        onTheWire();
        newPhase();
    });
    connect(&reply, &QNetworkReply::metaDataChanged, this, [this] {
        onTheWire();
        newPhase();
    });
    connect(&reply, &QNetworkReply::redirected, this, &TransferWatch::leftTheWire);
    connect(&reply, &QNetworkReply::readyRead, this, [this] {
        onTheWire();
        if (m_silence.isActive())
            m_silence.start();
    });
    // A report of nothing moved yet may come while the request is queued.
    connect(&reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > 0)
            onTheWire();
        moved(received, m_lastDownloaded);
    });
    connect(&reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        if (sent > 0)
            onTheWire();
        moved(sent, m_lastUploaded);
        // The body is out: what follows is the server's time to answer.
        if (total > 0 && sent == total)
            newPhase();
    });

    if (m_limits.stall.count() > 0)
        m_silence.start();
}

TransferWatch::~TransferWatch()
{
    openWatches.removeOne(this);
    // The queue moved: those behind this request get a whole stall limit to
    // be sent.
    for (TransferWatch* other : std::as_const(openWatches)) {
        if (other->m_manager == m_manager && other->m_origin == m_origin && !other->m_onTheWire
            && other->m_silence.isActive())
            other->m_silence.start();
    }
}

void TransferWatch::onTheWire()
{
    if (m_onTheWire || m_failed)
        return;
    m_onTheWire = true;
    if (m_limits.deadline) {
        m_deadline.start(clampedMilliseconds(std::max(m_deadlineLeft, std::chrono::milliseconds(1))));
        m_deadlineRunning.start();
    }
    newPhase();
}

// A followed redirect is a new request, queued again if its host is busy;
// the deadline keeps what it has used up.
void TransferWatch::leftTheWire(const QUrl& next)
{
    if (m_failed)
        return;
    if (m_onTheWire && m_deadline.isActive()) {
        m_deadlineLeft -= std::chrono::milliseconds(m_deadlineRunning.elapsed());
        m_deadline.stop();
    }
    m_onTheWire = false;
    m_url = m_url.resolved(next);
    m_origin = originOf(m_url);
    m_window.stop();
    if (m_limits.stall.count() > 0)
        m_silence.start();
}

// The request entered a new stage (sent, answered, redirected): the server
// gets a whole stall limit for it.
void TransferWatch::newPhase()
{
    if (m_failed || m_limits.stall.count() <= 0)
        return;
    m_silence.start();
    if (m_onTheWire && m_minimumPerWindow > 0) {
        m_movedAtWindowStart = m_moved;
        m_window.start();
    }
}

void TransferWatch::moved(qint64 total, qint64& last)
{
    // Each hop of a redirect counts from zero again.
    const qint64 delta = total >= last ? total - last : total;
    last = total;
    if (delta <= 0)
        return;
    m_moved += delta;
    if (m_silence.isActive())
        m_silence.start();
}

void TransferWatch::windowEnded()
{
    if (m_moved - m_movedAtWindowStart >= m_minimumPerWindow) {
        m_movedAtWindowStart = m_moved;
        m_window.start();
        return;
    }
    fail();
}

void TransferWatch::silenceEnded()
{
    if (!m_onTheWire && queuedBehindOthers()) {
        m_silence.start();
        return;
    }
    fail();
}

// Others to the same host through the same manager that are on the wire
// may hold every connection Qt keeps for it (Qt does not send in the order
// asked). Each of them is bounded by its own clocks, so the wait is too;
// requests that all wait with none on the wire are stalled, not queued.
bool TransferWatch::queuedBehindOthers() const
{
    return std::any_of(openWatches.cbegin(), openWatches.cend(), [this](const TransferWatch* other) {
        return other != this && other->m_manager == m_manager && other->m_origin == m_origin
            && other->m_onTheWire;
    });
}

void TransferWatch::fail()
{
    if (m_failed)
        return;
    m_failed = true;
    m_silence.stop();
    m_window.stop();
    m_deadline.stop();
    m_timedOut();
}

} // namespace tolva::http
