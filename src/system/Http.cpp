#include "system/Http.h"

#include "model/Settings.h"
#include "system/TransferWatch.h"
#include "system/UrlError.h"

#include <QCoroFuture>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>

#include <algorithm>
#include <climits>
#include <memory>

namespace tolva::http {
namespace {

// What the reply's signal handlers learn while the coroutine waits. Shared,
// because a queued stop may arrive after the coroutine has ended.
struct Progress {
    QByteArray body;
    qint64 received = 0;
    bool cancelled = false;
    bool tooLarge = false;
    bool sinkFailed = false;
    bool certificateRejected = false;
    bool timedOut = false;
    // Whether this side gave up on the reply, and whether the wait is over
    // (given up or finished); `ending` is then finished.
    bool givenUp = false;
    bool over = false;
    QPromise<void> ending;

    void end()
    {
        if (over)
            return;
        over = true;
        ending.finish();
    }
    // Gives up on the reply for the reason `flag`, unless the wait is over.
    void giveUp(bool Progress::*flag)
    {
        if (over)
            return;
        this->*flag = true;
        givenUp = true;
        end();
    }
};

struct DeleteLater {
    void operator()(QNetworkReply* reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};

QNetworkReply* start(QNetworkAccessManager& manager, const QNetworkRequest& request, const Request& asked)
{
    if (asked.method == "GET")
        return manager.get(request);
    if (asked.method == "HEAD")
        return manager.head(request);
    if (asked.method == "POST")
        return manager.post(request, asked.body);
    if (asked.method == "PUT")
        return manager.put(request, asked.body);
    if (asked.body.isEmpty())
        return manager.sendCustomRequest(request, asked.method);
    return manager.sendCustomRequest(request, asked.method, asked.body);
}

// An answer with a status is returned even when Qt calls its status an error;
// failures of the connection itself (codes below 200, protocol failures) are
// not. A redirect without a usable target is the server's answer too.
bool isAnswer(QNetworkReply::NetworkError error, std::optional<int> status)
{
    if (error == QNetworkReply::NoError)
        return true;
    if (!status)
        return false;
    // A success status with an error means the body itself failed (Qt stops
    // decompressing a body that inflates beyond its safety ratio).
    if (*status >= 200 && *status < 300)
        return false;
    if (*status >= 300 && *status < 400)
        return error != QNetworkReply::TooManyRedirectsError && error != QNetworkReply::InsecureRedirectError;
    const int code = int(error);
    return code == QNetworkReply::ProxyAuthenticationRequiredError || (code >= 200 && code < 300) || code >= 400;
}

void take(QNetworkReply& reply, const Request& asked, Progress& progress)
{
    if (progress.givenUp || !reply.isOpen())
        return;
    const QByteArray chunk = reply.readAll();
    if (chunk.isEmpty())
        return;
    progress.received += chunk.size();
    if (asked.maximumBodySize && progress.received > *asked.maximumBodySize) {
        progress.giveUp(&Progress::tooLarge);
        return;
    }
    if (asked.bodySink) {
        if (asked.bodySink->write(chunk) != chunk.size())
            progress.giveUp(&Progress::sinkFailed);
        return;
    }
    progress.body += chunk;
}

// An answer that declares a body over the limit fails before any of it
// arrives. A HEAD answer's length describes a body that never comes, a
// compressed body's says little of its decoded size, and a redirect's body
// is not the answer's.
void refuseDeclaredOversize(QNetworkReply& reply, const Request& asked, Progress& progress)
{
    if (!asked.maximumBodySize || asked.method == "HEAD" || progress.givenUp || !reply.isRunning())
        return;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 300 && status.toInt() < 400)
        return;
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return;
    bool known = false;
    const qint64 declared = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && declared > *asked.maximumBodySize)
        progress.giveUp(&Progress::tooLarge);
}

} // namespace

Request Request::get(QUrl url)
{
    Request request;
    request.url = std::move(url);
    return request;
}

Request Request::head(QUrl url)
{
    Request request = get(std::move(url));
    request.method = "HEAD";
    return request;
}

Request Request::post(QUrl url, QByteArray body, QByteArray contentType)
{
    Request request = get(std::move(url));
    request.method = "POST";
    request.body = std::move(body);
    request.headers.append({"Content-Type", std::move(contentType)});
    return request;
}

Request& Request::header(QByteArray name, QByteArray value)
{
    headers.append({std::move(name), std::move(value)});
    return *this;
}

QByteArray Response::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QCoro::Task<Response> send(QNetworkAccessManager& manager, Request asked, std::stop_token stop)
{
    const QUrl url = asked.url;
    if (!url.isValid() || url.isRelative())
        throw UrlError(UrlError::Code::badURL, url);
    if (stop.stop_requested())
        throw UrlError(UrlError::Code::cancelled, url);

    QNetworkRequest request(url);
    for (const auto& [name, value] : asked.headers)
        request.setRawHeader(name, value);
    // Every request is bounded: without a limit of its own or the manager's,
    // the program's setting applies.
    int stallLimit = asked.timeout ? int(std::clamp<qint64>(asked.timeout->count(), 1, INT_MAX))
                                   : manager.transferTimeout();
    if (stallLimit <= 0)
        stallLimit = int(std::clamp<qint64>(Settings::current().stalledTransferTimeout.count(), 1, INT_MAX));
    request.setAttribute(stallTimeoutAttribute, stallLimit);
    // Out of reach, so that only the timer below ends a stalled reply; 0
    // would mean the manager's.
    request.setTransferTimeout(INT_MAX);

    // This side never aborts a reply: an abort while the reply's failure is
    // on its way from Qt's network thread reports a second error. It stops
    // waiting instead, and deleting the reply ends its request quietly.
    const auto progress = std::make_shared<Progress>();
    progress->ending.start();
    std::unique_ptr<QNetworkReply, DeleteLater> reply(start(manager, request, asked));
    QNetworkReply* const raw = reply.get();
    QObject::connect(raw, &QNetworkReply::finished, raw, [progress] { progress->end(); });
    // A manager that goes away takes its replies with it, finished or not:
    // the wait ends there, with nothing left to read or to delete.
    QObject::connect(raw, &QObject::destroyed, [progress] { progress->giveUp(&Progress::cancelled); });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw,
                     [raw, asked, progress] { refuseDeclaredOversize(*raw, asked, *progress); });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, asked, progress] { take(*raw, asked, *progress); });
    QObject::connect(raw, &QNetworkReply::sslErrors, raw, [progress] { progress->certificateRejected = true; });
    const TransferWatch::Limits limits{std::chrono::milliseconds(stallLimit),
                                       asked.minimumBytesPerSecond.value_or(defaultMinimumBytesPerSecond),
                                       asked.deadline};
    auto timedOut = [progress] { progress->giveUp(&Progress::timedOut); };
    const TransferWatch watch(manager, *raw, limits, std::move(timedOut));

    // A stop request may come from any thread; it is handled on the reply's.
    const QPointer<QNetworkReply> guard(raw);
    const std::stop_callback onStop(stop, [guard, progress] {
        QNetworkReply* const target = guard.data();
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target, [progress] { progress->giveUp(&Progress::cancelled); }, Qt::QueuedConnection);
    });
    if (raw->isFinished())
        progress->end();

    const QFuture<void> ended = progress->ending.future();
    co_await ended;
    if (!guard) {
        (void)reply.release();
        throw UrlError(UrlError::Code::cancelled, url);
    }
    take(*raw, asked, *progress);

    if (progress->cancelled || stop.stop_requested())
        throw UrlError(UrlError::Code::cancelled, url);
    if (progress->tooLarge)
        throw UrlError(UrlError::Code::dataLengthExceedsMaximum, url);
    if (progress->sinkFailed)
        throw UrlError(UrlError::Code::cannotWriteToFile, url);
    if (progress->timedOut)
        throw UrlError(UrlError::Code::timedOut, url);

    // Qt gives file answers a status too; only web answers have one here.
    const QString scheme = raw->url().scheme();
    const bool isWeb = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const QVariant status = isWeb ? raw->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    const QNetworkReply::NetworkError error = raw->error();
    if (!isAnswer(error, status.isValid() ? std::optional(status.toInt()) : std::nullopt)) {
        UrlError::Code code = UrlError::codeFor(error);
        if (error == QNetworkReply::UnknownContentError)
            code = UrlError::Code::cannotDecodeContentData;
        else if (error == QNetworkReply::SslHandshakeFailedError && progress->certificateRejected)
            code = UrlError::Code::serverCertificateUntrusted;
        throw UrlError(code, url, raw->errorString());
    }

    Response response;
    response.url = raw->url();
    if (status.isValid())
        response.status = status.toInt();
    response.body = std::move(progress->body);
    for (const auto& [name, value] : raw->rawHeaderPairs())
        response.headers.append({name, value});
    co_return response;
}

QCoro::Task<Response> get(QNetworkAccessManager& manager, QUrl url, std::stop_token stop)
{
    co_return co_await send(manager, Request::get(std::move(url)), std::move(stop));
}

QUrl endpoint(const QUrl& base, const QString& path, const QString& encodedQuery)
{
    QUrl url = base;
    url.setPath(path, QUrl::StrictMode);
    url.setFragment(QString());
    if (encodedQuery.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(encodedQuery, QUrl::StrictMode);
    return url;
}

} // namespace tolva::http
