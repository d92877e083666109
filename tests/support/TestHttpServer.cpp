#include "TestHttpServer.h"

#include "TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <httplib.h>

#include <chrono>

namespace tolva::testing {
namespace {

struct TestCertificate {
    QString certificateFile;
    QString keyFile;
    QSslCertificate certificate;
};

// A self-signed certificate for 127.0.0.1, made once per test process.
const TestCertificate& testCertificate()
{
    // A function-local static runs this generation once, on first use, with thread-safe
    // initialization; any failure aborts the process.
    static const TestCertificate made = [] {
        // Beside the test executable, not in TMPDIR: each TestHome points
        // TMPDIR at a folder that goes away with the test.
        static QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/tls-XXXXXX"));
        // The directory is static too, so the key and certificate stay on disk for every server
        // until the process exits.
        TestCertificate result{folder.filePath(QStringLiteral("server.pem")),
                               folder.filePath(QStringLiteral("server.key")), QSslCertificate()};
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), result.keyFile,
                       QStringLiteral("-out"), result.certificateFile});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            qFatal("openssl could not make the test certificate: %s", openssl.readAllStandardError().constData());
        const auto certificates = QSslCertificate::fromPath(result.certificateFile);
        if (certificates.isEmpty())
            qFatal("the test certificate does not read");
        result.certificate = certificates.first();
        return result;
    }();
    return made;
}

class TrustingNetworkAccessManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    // Every request gets a copy of its SSL configuration with the test certificate added as a CA,
    // so the self-signed certificate validates alongside the usual ones.
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override
    {
        QNetworkRequest trusted(request);
        QSslConfiguration configuration = trusted.sslConfiguration();
        configuration.addCaCertificate(testCertificate().certificate);
        trusted.setSslConfiguration(configuration);
        return QNetworkAccessManager::createRequest(operation, trusted, body);
    }
};

} // namespace

TestHttpServer::TestHttpServer(Transport transport)
{
    if (transport == Transport::tls) {
        const TestCertificate& certificate = testCertificate();
        m_server = std::make_unique<httplib::SSLServer>(QFile::encodeName(certificate.certificateFile).constData(),
                                                        QFile::encodeName(certificate.keyFile).constData());
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    m_server->set_keep_alive_max_count(100);
    // Stopping waits for idle keep-alive connections; keep that wait short.
    m_server->set_keep_alive_timeout(1);
    // handle() takes untyped pointers, so the header needs only the forward declaration of
    // httplib::Server.
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(&request, &response);
    };
    // The library answers HEAD through the GET handler.
    m_server->Get(".*", handler);
    // With ".*" for each method, every path reaches handle(), which does the routing itself.
    m_server->Post(".*", handler);
    m_server->Put(".*", handler);
    m_server->Delete(".*", handler);
    // The library picks a free port and returns it; a non-positive result is taken as failure.
    const int port = m_server->bind_to_any_port("127.0.0.1");
    if (port <= 0)
        qFatal("the test server could not listen on 127.0.0.1");
    m_base = QUrl(QStringLiteral("%1://127.0.0.1:%2")
                      .arg(transport == Transport::tls ? QStringLiteral("https") : QStringLiteral("http"))
                      .arg(port));
    // The socket listens from bind on, so requests queue until the loop runs.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // A stop before the loop has started would be lost and the join would
    // never return, so the constructor waits for the loop.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer()
{
    // Set first, so a handler sleeping out a delay or trickling a body returns within about one
    // pause instead of holding up stop() and the join.
    m_stopping->store(true);
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QUrl TestHttpServer::baseUrl() const
{
    return m_base;
}

QUrl TestHttpServer::url(const QString& pathAndQuery) const
{
    return QUrl(m_base.toString() + pathAndQuery);
}

void TestHttpServer::route(const QByteArray& method, const QString& target, Response response)
{
    std::lock_guard lock(m_mutex);
    // Routing the same method and target again replaces the earlier response.
    m_routes.insert(QString::fromLatin1(method) + u' ' + target, std::move(response));
}

void TestHttpServer::getFile(const QString& target, const QString& fixture, QByteArray contentType)
{
    // A missing fixture reads as a null array and aborts the process.
    const QByteArray body = readFile(fixturePath(fixture));
    if (body.isNull())
        qFatal("missing fixture %s", qPrintable(fixture));
    get(target, Response{200, body, std::move(contentType), {}, 0});
}

QList<TestHttpServer::Request> TestHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int TestHttpServer::requestCount(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    // Compares the path alone, so requests that differ in method or query count together.
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(),
                             [&](const Request& request) { return request.path == path; }));
}

void TestHttpServer::handle(const void* rawRequest, void* rawResponse)
{
    const auto& request = *static_cast<const httplib::Request*>(rawRequest);
    auto& response = *static_cast<httplib::Response*>(rawResponse);

    Request recorded;
    recorded.method = QByteArray::fromStdString(request.method);
    recorded.path = QString::fromStdString(request.path);
    // httplib decodes the query into params; keep the raw target's query.
    const std::string& target = request.target;
    // Everything after the first '?' is kept as sent, still percent-encoded; a target without '?'
    // leaves the query empty.
    const auto question = target.find('?');
    if (question != std::string::npos)
        recorded.query = QString::fromStdString(target.substr(question + 1));
    for (const auto& [name, value] : request.headers)
        recorded.headers.insert(QByteArray::fromStdString(name).toLower(), QByteArray::fromStdString(value));
    recorded.body = QByteArray::fromStdString(request.body);

    // HEAD requests are answered from the GET routes.
    const QString method = recorded.method == "HEAD" ? QStringLiteral("GET") : QString::fromLatin1(recorded.method);
    Response answer{404, "Not Found", "text/plain", {}, 0};
    {
        std::lock_guard lock(m_mutex);
        // Every request is recorded, routed or not, under the lock that route() and requests()
        // also take.
        m_requests.append(recorded);
        // A request with a query tries the exact path-and-query key first, then the path alone:
        // GET /search?term=x with only "GET /search" routed gets that route.
        const QString withQuery = method + u' ' + recorded.path + u'?' + recorded.query;
        const QString withoutQuery = method + u' ' + recorded.path;
        if (!recorded.query.isEmpty() && m_routes.contains(withQuery))
            answer = m_routes.value(withQuery);
        else if (m_routes.contains(withoutQuery))
            answer = m_routes.value(withoutQuery);
    }
    // In short slices, so that a server going away doesn't wait out a long
    // delay.
    const auto answerAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer.delayMilliseconds);
    while (std::chrono::steady_clock::now() < answerAt && !m_stopping->load())
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(10), answerAt - std::chrono::steady_clock::now()));

    response.status = answer.status;
    for (auto it = answer.headers.cbegin(); it != answer.headers.cend(); ++it)
        response.set_header(it.key().toStdString(), it.value().toStdString());
    // Each call sleeps one pause, then writes up to trickleBytes spaces (at least one); once the
    // stop flag is set it returns false, which ends the response early.
    if (answer.fillerBytes > 0 && answer.trickleMilliseconds > 0) {
        const auto pause = std::chrono::milliseconds(answer.trickleMilliseconds);
        const auto chunk = std::make_shared<std::string>(size_t(std::max(answer.trickleBytes, 1)), ' ');
        response.set_content_provider(
            size_t(answer.fillerBytes), answer.contentType.toStdString(),
            [pause, chunk, stopping = m_stopping](size_t, size_t length, httplib::DataSink& sink) {
                std::this_thread::sleep_for(pause);
                return !stopping->load() && sink.write(chunk->data(), std::min(length, chunk->size()));
            });
        return;
    }
    // Writes spaces in blocks of at most 64 KiB until fillerBytes have gone; the offset is unused
    // because every byte is the same.
    if (answer.fillerBytes > 0) {
        response.set_content_provider(
            size_t(answer.fillerBytes), answer.contentType.toStdString(),
            [](size_t, size_t length, httplib::DataSink& sink) {
                static const std::string filler(64 * 1024, ' ');
                return sink.write(filler.data(), std::min(length, filler.size()));
            });
        return;
    }
    if (answer.body.isEmpty()) {
        response.set_content(std::string(), answer.contentType.toStdString());
        return;
    }
    // After each pause the next min(length, trickleBytes) bytes from offset go out: a 10-byte body
    // with trickleBytes 4 is sent as 4, 4, 2.
    if (answer.trickleMilliseconds > 0) {
        auto body = std::make_shared<std::string>(answer.body.toStdString());
        const auto pause = std::chrono::milliseconds(answer.trickleMilliseconds);
        response.set_content_provider(
            body->size(), answer.contentType.toStdString(),
            [body, pause, bytes = size_t(std::max(answer.trickleBytes, 1)),
             stopping = m_stopping](size_t offset, size_t length, httplib::DataSink& sink) {
                std::this_thread::sleep_for(pause);
                return !stopping->load() && sink.write(body->data() + offset, std::min(length, bytes));
            });
        return;
    }
    // A fixed-length provider goes out as it is: the library would otherwise
    // compress bodies for clients that accept gzip.
    auto body = std::make_shared<std::string>(answer.body.toStdString());
    response.set_content_provider(
        body->size(), answer.contentType.toStdString(),
        [body](size_t offset, size_t length, httplib::DataSink& sink) {
            // Writes the rest from offset in one go; returning true lets the library carry on
            // until the declared size is sent.
            sink.write(body->data() + offset, std::min(length, body->size() - offset));
            return true;
        });
}

QNetworkAccessManager* TestHttpServer::trustingManager(QObject* parent)
{
    return new TrustingNetworkAccessManager(parent);
}

QSslCertificate TestHttpServer::certificate()
{
    return testCertificate().certificate;
}

} // namespace tolva::testing
