#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <stop_token>
#include <utility>

class QIODevice;

// The one way the program talks HTTP: a request through the caller's
// network access manager, awaited as a coroutine. Every answer that arrives
// is returned whatever its status; only a failed transport throws (UrlError).
namespace tolva::http {

struct Request {
    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body; // sent with POST and other methods that carry one
    // Longest pause without progress before the request fails with timedOut;
    // none keeps the manager's own default (its transferTimeout), or the
    // settings' stalledTransferTimeout when the manager has none. It counts
    // from when the request is on the wire, not while Qt queues it.
    std::optional<std::chrono::milliseconds> timeout;
    // A window as long as the stall limit that moves fewer bytes than this
    // rate asks for stalls too, so a trickle ends like silence does; none
    // keeps defaultMinimumBytesPerSecond, 0 asks only for some progress.
    std::optional<qint64> minimumBytesPerSecond;
    // Longest time the whole transfer may take on the wire, however steadily
    // it moves, before it fails with timedOut; none sets no such limit.
    std::optional<std::chrono::milliseconds> deadline;
    // A larger answer fails with dataLengthExceedsMaximum as soon as it shows.
    std::optional<qint64> maximumBodySize;
    // When set, the body is written here as it arrives instead of being kept.
    QIODevice* bodySink = nullptr;

    static Request get(QUrl url);
    static Request head(QUrl url);
    static Request post(QUrl url, QByteArray body, QByteArray contentType);

    Request& header(QByteArray name, QByteArray value);
};

struct Response {
    QUrl url; // after any redirects
    std::optional<int> status; // absent when the answer is not HTTP (a file URL)
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    bool hasStatus(int code) const { return status == code; }
    // The value of a header, matched case-insensitively; empty when absent.
    QByteArray header(const QByteArray& name) const;
};

// Far below any line that is worth waiting on, far above a host that holds
// a connection open with a byte now and then.
inline constexpr qint64 defaultMinimumBytesPerSecond = 1024;

// The stall time-out that send enforces for a request, in milliseconds (0
// for none), as an attribute of the QNetworkRequest the manager is given.
// Qt's own transfer time-out is left unused: its abort is queued, may land
// between a failure and the end of the reply, and reports a second error.
inline constexpr QNetworkRequest::Attribute stallTimeoutAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);

// Sends the request. Throws UrlError when no answer arrives: no connection,
// a bad URL, a time-out, a body over the limit, or a stop request (cancelled),
// which ends the request in flight.
QCoro::Task<Response> send(QNetworkAccessManager& manager, Request request, std::stop_token stop = {});

QCoro::Task<Response> get(QNetworkAccessManager& manager, QUrl url, std::stop_token stop = {});

// A service's address: the base from the settings (scheme, host and port)
// with a fixed path and an already percent-encoded query.
QUrl endpoint(const QUrl& base, const QString& path, const QString& encodedQuery = {});

} // namespace tolva::http
