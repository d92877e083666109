#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

namespace tolva::testing {

// An HTTP server on 127.0.0.1 that serves fixtures, answers any status and
// counts what it was asked. With TLS it uses a certificate made when the
// tests run, trusted only by the managers from trustingManager().
class TestHttpServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QMap<QByteArray, QByteArray> headers;
        int delayMilliseconds = 0; // before answering
        // When above 0, the body is this many filler bytes made as they are
        // sent (with their Content-Length), in place of `body`.
        qint64 fillerBytes = 0;
        // When above 0, the body (or the filler) goes out one byte at a
        // time, each after a pause this long, like a host that trickles its
        // answer.
        int trickleMilliseconds = 0;
        // How many bytes go out after each of those pauses: more than one
        // makes a trickle that stays above a minimum rate.
        int trickleBytes = 1;
    };

    struct Request {
        QByteArray method;
        QString path;
        QString query; // percent-encoded, without "?"
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    enum class Transport { plain, tls };

    explicit TestHttpServer(Transport transport = Transport::plain);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // "http://127.0.0.1:port" or "https://127.0.0.1:port".
    QUrl baseUrl() const;
    QUrl url(const QString& pathAndQuery) const;

    // Answers `method` requests for `target`: a path, or a path and query
    // ("/search?term=x") that must match exactly. A path-and-query route wins
    // over a path route; anything unrouted answers 404.
    void route(const QByteArray& method, const QString& target, Response response);
    void get(const QString& target, Response response) { route("GET", target, std::move(response)); }
    void getFile(const QString& target, const QString& fixture, QByteArray contentType = "application/json");

    // Requests received so far, in order.
    QList<Request> requests() const;
    // Requests for one path (any method and query).
    int requestCount(const QString& path) const;

    // A network access manager that trusts this server's certificate.
    static QNetworkAccessManager* trustingManager(QObject* parent = nullptr);
    static QSslCertificate certificate();

private:
    void handle(const void* request, void* response);

    std::unique_ptr<httplib::Server> m_server;
    // Set when the server stops, so that trickling answers end.
    std::shared_ptr<std::atomic<bool>> m_stopping = std::make_shared<std::atomic<bool>>(false);
    std::thread m_thread;
    QUrl m_base;
    mutable std::mutex m_mutex;
    QMap<QString, Response> m_routes; // key: method + " " + target
    QList<Request> m_requests;
};

} // namespace tolva::testing
