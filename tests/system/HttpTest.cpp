/*
 * Tests http::send end to end against servers started inside each test, then checks the sentences
 * built for UrlError and FetchError. A typical test registers routes on a TestHttpServer, builds a
 * Request with any limits it needs, and runs it to completion with sendNow. The result is an
 * Outcome holding either a Response or an error, and failure reduces that error to its UrlError
 * code so expectations compare codes. Tests that need several requests in flight at once build
 * QCoro task lambdas and drive them with QCoro::waitFor instead. ResettingServer stands in where a
 * connection must die without any answer.
 */
#include "system/FetchError.h"
#include "system/Http.h"
#include "system/UrlError.h"

#include "AwaitOutcome.h"
#include "QtWarnings.h"
#include "TestHome.h"
#include "TestHttpServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tolva;
using namespace tolva::testing;
using namespace std::chrono_literals;

namespace {

// A default stop_token has no stop state, so a call that omits it can never be cancelled from
// outside; only the stop test passes a real token.
Outcome<http::Response> sendNow(QNetworkAccessManager& manager, http::Request request, std::stop_token stop = {})
{
    return awaitOutcome(http::send(manager, std::move(request), std::move(stop)));
}

UrlError::Code failure(const Outcome<http::Response>& outcome)
{
    // When the outcome holds no UrlError, whether because it succeeded or because it failed with
    // another error type, the test is marked failed here and unknown is returned, so the caller's
    // code comparison fails as well.
    const auto error = outcome.errorAs<UrlError>();
    EXPECT_TRUE(error.has_value()) << "expected a UrlError";
    return error ? error->code : UrlError::Code::unknown;
}

// Accepts connections on 127.0.0.1 and resets each one, without a word,
// `delay` after it came.
class ResettingServer {
public:
    // Binding with port zero lets the kernel choose a free port, which getsockname then reads back
    // into address. The chain short-circuits, so a failed socket call skips bind. Any failure
    // aborts the whole run, since no test could use this server. The thread starts only after
    // m_port is set.
    explicit ResettingServer(std::chrono::milliseconds delay)
        : m_listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 64) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("the resetting server could not listen on 127.0.0.1");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, delay] { serve(delay); });
    }
    // Once m_stopping is set, serve stops accepting but keeps running until every connection it
    // holds has been reset. The join therefore waits about one delay at most. The listener is
    // closed only after the thread can no longer poll it.
    ~ResettingServer()
    {
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
    }
    ResettingServer(const ResettingServer&) = delete;
    ResettingServer& operator=(const ResettingServer&) = delete;

    QUrl url(int n) const { return QUrl(QStringLiteral("http://127.0.0.1:%1/r%2").arg(m_port).arg(n)); }

private:
    // Each accepted socket is kept with the time it must be reset, so a single thread serves any
    // number of overlapping connections.
    void serve(std::chrono::milliseconds delay)
    {
        using Clock = std::chrono::steady_clock;
        QList<std::pair<int, Clock::time_point>> open;
        // The loop outlives the stop request while sockets remain open, so no connection is left
        // behind, silently open, after the object is gone.
        while (!m_stopping || !open.isEmpty()) {
            pollfd listening{m_listener, POLLIN, 0};
            // The one-millisecond poll both waits for a connection and paces the loop, so due
            // resets are handled within about a millisecond. While stopping, the sleep takes the
            // place of that wait.
            if (!m_stopping && ::poll(&listening, 1, 1) > 0) {
                // A failed accept is dropped; the loop just polls again.
                const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0)
                    open.append({connection, Clock::now() + delay});
            } else if (m_stopping) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const Clock::time_point now = Clock::now();
            // Entries whose time has not come stay in the list; each due one is removed after its
            // socket is closed.
            open.removeIf([now](const std::pair<int, Clock::time_point>& entry) {
                if (entry.second > now)
                    return false;
                // Lingering switched on with a zero timeout makes close send a reset instead of an
                // orderly end of stream.
                const linger reset{1, 0};
                ::setsockopt(entry.first, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                ::close(entry.first);
                return true;
            });
        }
    }

    int m_listener;
    int m_port = 0;
    // Atomic because the destructor writes it on the test's thread while serve reads it on its
    // own.
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

} // namespace

// Error statuses come back as Responses, not errors: every case asserts there is no error,
// including 403, 404 and 500.
TEST(HttpSend, ReturnsEveryAnsweredStatusWithItsBody)
{
    TestHttpServer server;
    QNetworkAccessManager manager;
    struct Case {
        int status;
        QByteArray body;
    };
    // 204 and 304 carry empty bodies; the others check that the body arrives byte for byte.
    const QList<Case> cases = {{200, "ok"}, {204, ""}, {304, ""}, {404, "missing"}, {403, "limit"}, {500, "boom"}};
    for (const Case& c : cases) {
        const QString path = QStringLiteral("/status/%1").arg(c.status);
        server.get(path, {c.status, c.body, "text/plain", {{"X-Test", "yes"}}, 0});
        const auto outcome = sendNow(manager, http::Request::get(server.url(path)));
        ASSERT_FALSE(outcome.error) << c.status;
        EXPECT_EQ(outcome.value->status, c.status);
        EXPECT_EQ(outcome.value->body, c.body) << c.status;
        if (c.status != 304) {
            // The header was registered as X-Test and is looked up as x-test, so the test expects
            // header lookup to ignore case. It is checked for every status except 304.
            EXPECT_EQ(outcome.value->header("x-test"), QByteArray("yes")) << c.status;
        }
    }
}

// A 302 whose Location is the relative /new is followed, and the Response's url is the final one.
// A 301 with no Location cannot be followed, so it is returned as an answer rather than an error.
TEST(HttpSend, FollowsRedirectsAndReturnsOnesWithoutTarget)
{
    TestHttpServer server;
    server.get(QStringLiteral("/old"), {302, "", "text/plain", {{"Location", "/new"}}, 0});
    server.get(QStringLiteral("/new"), {200, "moved here"});
    server.get(QStringLiteral("/nowhere"), {301, "gone", "text/plain"});
    QNetworkAccessManager manager;

    const auto followed = sendNow(manager, http::Request::get(server.url(QStringLiteral("/old"))));
    ASSERT_FALSE(followed.error);
    EXPECT_EQ(followed.value->status, 200);
    EXPECT_EQ(followed.value->body, QByteArray("moved here"));
    EXPECT_EQ(followed.value->url, server.url(QStringLiteral("/new")));

    const auto stuck = sendNow(manager, http::Request::get(server.url(QStringLiteral("/nowhere"))));
    ASSERT_FALSE(stuck.error);
    EXPECT_EQ(stuck.value->status, 301);
}

// The route registered with get also answers the HEAD request, whose Response must still have an
// empty body.
TEST(HttpSend, SendsMethodHeadersAndBody)
{
    TestHttpServer server;
    server.route("POST", QStringLiteral("/post"), {201, "made"});
    server.get(QStringLiteral("/head"), {200, "not sent for HEAD"});
    QNetworkAccessManager manager;

    auto post = http::Request::post(server.url(QStringLiteral("/post")), "{\"a\":1}", "application/json");
    post.header("Accept", "application/vnd.github+json");
    const auto posted = sendNow(manager, post);
    ASSERT_FALSE(posted.error);
    EXPECT_EQ(posted.value->status, 201);

    const auto headed = sendNow(manager, http::Request::head(server.url(QStringLiteral("/head"))));
    ASSERT_FALSE(headed.error);
    EXPECT_EQ(headed.value->status, 200);
    EXPECT_TRUE(headed.value->body.isEmpty());

    // The recorded order is POST then HEAD, because sendNow finishes each request before the next
    // starts. The server records header names in lower case.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, QByteArray("POST"));
    EXPECT_EQ(requests[0].body, QByteArray("{\"a\":1}"));
    EXPECT_EQ(requests[0].headers.value("accept"), QByteArray("application/vnd.github+json"));
    EXPECT_EQ(requests[0].headers.value("content-type"), QByteArray("application/json"));
    EXPECT_EQ(requests[1].method, QByteArray("HEAD"));
}

// A file URL yields a body with no status at all. A missing file fails with fileDoesNotExist
// rather than a missing status.
TEST(HttpSend, FileUrlsAnswerWithoutStatus)
{
    TestHome home;
    QNetworkAccessManager manager;
    const QString file = home.writeFile(QStringLiteral("answer.json"), "[1]");
    const auto read = sendNow(manager, http::Request::get(QUrl::fromLocalFile(file)));
    ASSERT_FALSE(read.error);
    EXPECT_FALSE(read.value->status.has_value());
    EXPECT_EQ(read.value->body, QByteArray("[1]"));

    const auto missing = sendNow(manager, http::Request::get(QUrl::fromLocalFile(home.path(QStringLiteral("none")))));
    EXPECT_EQ(failure(missing), UrlError::Code::fileDoesNotExist);
}

TEST(HttpSend, TransportFailuresThrowUrlError)
{
    QNetworkAccessManager manager;
    // An empty URL and a relative one both fail as badURL before any connection is tried.
    EXPECT_EQ(failure(sendNow(manager, http::Request::get(QUrl()))), UrlError::Code::badURL);
    EXPECT_EQ(failure(sendNow(manager, http::Request::get(QUrl(QStringLiteral("relative/path"))))),
              UrlError::Code::badURL);

    // A port that was just free: nothing listens there.
    QTcpServer probe;
    // Listening on port zero and closing again leaves a port that was free a moment ago;
    // connecting there is refused, which maps to cannotConnectToHost.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1/x").arg(probe.serverPort()));
    probe.close();
    EXPECT_EQ(failure(sendNow(manager, http::Request::get(closed))), UrlError::Code::cannotConnectToHost);
}

TEST(HttpSend, ABodyThatDoesNotDecodeIsAFailureNotAnEmptyAnswer)
{
    TestHttpServer server;
    // Twenty megabytes of zeros compress far beyond the ratio Qt accepts, so
    // it stops decompressing; that must not read as an empty 200.
    const QByteArray zeros(20 * 1000 * 1000, '\0');
    // Level 9 is zlib's strongest setting; it squeezes the twenty million zero bytes into a small
    // stream.
    QByteArray gzip = qCompress(zeros, 9);
    gzip = gzip.mid(4); // drop qCompress's length prefix: a raw zlib stream
    server.get(QStringLiteral("/bomb"), {200, gzip, "application/json", {{"Content-Encoding", "deflate"}}, 0});
    QNetworkAccessManager manager;
    EXPECT_EQ(failure(sendNow(manager, http::Request::get(server.url(QStringLiteral("/bomb"))))),
              UrlError::Code::cannotDecodeContentData);
}

// The first half checks the stall limit, the second half the body size limit.
TEST(HttpSend, TimeOutAndSizeLimitEndTheRequest)
{
    TestHttpServer server;
    server.get(QStringLiteral("/slow"), {200, "late", "text/plain", {}, 1500});
    server.get(QStringLiteral("/big"), {200, QByteArray(64 * 1024, 'x')});
    QNetworkAccessManager manager;

    auto slow = http::Request::get(server.url(QStringLiteral("/slow")));
    slow.timeout = 200ms;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failure(sendNow(manager, slow)), UrlError::Code::timedOut);
    // The route's 1500 sits in the field the other routes leave at 0. Failing in under 1400 ms
    // shows the 200 ms limit ended the request, not the server's answer.
    EXPECT_LT(clock.elapsed(), 1400);

    auto big = http::Request::get(server.url(QStringLiteral("/big")));
    big.maximumBodySize = 1000;
    // The body is 65536 bytes, so a 1000-byte maximum fails.
    EXPECT_EQ(failure(sendNow(manager, big)), UrlError::Code::dataLengthExceedsMaximum);
    // A maximum equal to the body size passes, so the limit includes its bound.
    big.maximumBodySize = 64 * 1024;
    EXPECT_EQ(sendNow(manager, big).value->body.size(), 64 * 1024);
}

// The whole transfer is limited however steadily it moves; the stall limit
// alone would let a trickle go on.
TEST(HttpSend, ADeadlineEndsATransferThatKeepsMoving)
{
    TestHttpServer server;
    // Using the pacing in the existing trickle comment, 100 bytes at about one every 100 ms need
    // some ten seconds. The 5 s stall limit never sees a silence, so only the 500 ms deadline can
    // end it.
    server.get(QStringLiteral("/trickle"), {200, QByteArray(100, 't'), "text/plain", {}, 0, 0, 100});
    QNetworkAccessManager manager;
    auto trickle = http::Request::get(server.url(QStringLiteral("/trickle")));
    trickle.timeout = 5s;
    trickle.deadline = 500ms;
    EXPECT_EQ(failure(sendNow(manager, trickle)), UrlError::Code::timedOut);
    // A count of one shows the timed-out request was sent once and not sent again.
    EXPECT_EQ(server.requestCount(QStringLiteral("/trickle")), 1);

    server.get(QStringLiteral("/quick"), {200, "quick", "text/plain"});
    auto quick = http::Request::get(server.url(QStringLiteral("/quick")));
    quick.deadline = 5s;
    // A deadline far above the answer time leaves a quick request untouched.
    EXPECT_EQ(sendNow(manager, quick).value->body, QByteArray("quick"));
}

// A window as long as the stall limit must move the minimum rate's bytes,
// so a host that trickles its answer stalls although it is never silent.
TEST(HttpSend, ATrickleBelowTheMinimumRateStalls)
{
    // With a 500 ms stall limit and a rate of 20, each window must carry 10 bytes. /steady brings
    // about 33 per window, while /trickle brings about 5.
    TestHttpServer server;
    // Some 60 bytes a second, and 10: above and below a rate of 20.
    server.get(QStringLiteral("/steady"), {200, QByteArray(40, 's'), "text/plain", {}, 0, 0, 15});
    server.get(QStringLiteral("/trickle"), {200, QByteArray(10, 't'), "text/plain", {}, 0, 0, 100});
    QNetworkAccessManager manager;
    struct Case {
        const char* name;
        QString path;
        std::optional<qint64> minimumBytesPerSecond;
        bool answered;
    };
    // The default-rate case expects a stall, so the default must exceed the trickle's ten bytes a
    // second. With a rate of 0, gaps of about 100 ms never reach the 500 ms limit, and all 10
    // bytes arrive.
    const QList<Case> cases = {
        {"above the rate", QStringLiteral("/steady"), 20, true},
        {"below the rate", QStringLiteral("/trickle"), 20, false},
        {"below the default rate", QStringLiteral("/trickle"), std::nullopt, false},
        {"no rate: only silence stalls", QStringLiteral("/trickle"), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = http::Request::get(server.url(c.path));
        request.timeout = 500ms;
        request.minimumBytesPerSecond = c.minimumBytesPerSecond;
        const auto outcome = sendNow(manager, request);
        if (c.answered) {
            ASSERT_TRUE(outcome.value);
            // The expected size follows the path: 40 bytes for /steady, 10 for /trickle.
            EXPECT_EQ(outcome.value->body.size(), c.path == QStringLiteral("/steady") ? 40 : 10);
        } else {
            EXPECT_EQ(failure(outcome), UrlError::Code::timedOut);
        }
    }
}

// Qt keeps six connections to a host and queues the other requests: their
// stall limit and deadline count from when they are sent, not from when
// they were asked for.
TEST(HttpSend, AQueuedRequestIsNotAStalledOne)
{
    // Each answer takes about 500 ms, so the thirteenth request goes out about 1000 ms after it
    // was asked for. Counting from the ask would use up its whole 1000 ms limit in either case.
    TestHttpServer server;
    server.get(QStringLiteral("/slow"), {200, "done", "text/plain", {}, 500});
    QNetworkAccessManager manager;
    struct Case {
        const char* name;
        std::chrono::milliseconds timeout;
        std::optional<std::chrono::milliseconds> deadline;
    };
    const QList<Case> cases = {
        {"stall limit", 1000ms, std::nullopt},
        {"deadline", 10s, 1000ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = server.requestCount(QStringLiteral("/slow"));
        // A coroutine lambda's captures live in the lambda object, not in its frame. attempt and
        // all must therefore outlive every task, which they do because waitFor returns before the
        // loop iteration ends. c is copied so each task keeps its case.
        auto attempt = [&manager, &server, c]() -> QCoro::Task<bool> {
            http::Request request = http::Request::get(server.url(QStringLiteral("/slow")));
            request.timeout = c.timeout;
            request.deadline = c.deadline;
            const http::Response response = co_await http::send(manager, std::move(request));
            co_return response.body == "done";
        };
        // Three rounds: the last request goes out when the first twelve are done.
        auto all = [&attempt]() -> QCoro::Task<int> {
            // All thirteen tasks are created before any is awaited, so they are in flight together
            // and the manager has to queue seven.
            std::vector<QCoro::Task<bool>> running;
            for (int n = 0; n < 13; ++n)
                running.push_back(attempt());
            int answered = 0;
            for (QCoro::Task<bool>& task : running) {
                try {
                    // A UrlError is swallowed and simply not counted, so a timeout shows up as a
                    // count below 13 rather than ending the test.
                    answered += co_await std::move(task) ? 1 : 0;
                } catch (const UrlError&) {
                }
            }
            co_return answered;
        };
        EXPECT_EQ(QCoro::waitFor(all()), 13);
        // The server is shared by both cases, so the count is taken as a difference from before.
        EXPECT_EQ(server.requestCount(QStringLiteral("/slow")) - before, 13);
    }
}

// A request that waited in the queue gets its own stall limit once sent,
// and that limit ends it.
TEST(HttpSend, AQueuedRequestStallsByItsOwnLimitOnceSent)
{
    // The first six go silent for longer than their 300 ms limit and time out. That frees their
    // connections, so the seventh is then sent and must time out by its own 300 ms.
    TestHttpServer server;
    server.get(QStringLiteral("/silent"), {200, "late", "text/plain", {}, 2000});
    QNetworkAccessManager manager;
    auto attempt = [&manager, &server]() -> QCoro::Task<UrlError::Code> {
        http::Request request = http::Request::get(server.url(QStringLiteral("/silent")));
        request.timeout = 300ms;
        try {
            co_await http::send(manager, std::move(request));
        } catch (const UrlError& error) {
            co_return error.code;
        }
        co_return UrlError::Code::unknown;
    };
    auto all = [&attempt]() -> QCoro::Task<QList<UrlError::Code>> {
        std::vector<QCoro::Task<UrlError::Code>> running;
        for (int n = 0; n < 7; ++n)
            running.push_back(attempt());
        QList<UrlError::Code> codes;
        for (QCoro::Task<UrlError::Code>& task : running)
            codes.append(co_await std::move(task));
        co_return codes;
    };
    const QList<UrlError::Code> codes = QCoro::waitFor(all());
    EXPECT_EQ(codes, QList<UrlError::Code>(7, UrlError::Code::timedOut));
    // The seventh reached the server before it was given up.
    EXPECT_EQ(server.requestCount(QStringLiteral("/silent")), 7);
}

// Each hop of a redirect has the whole stall limit; the deadline covers
// them all.
TEST(HttpSend, EachRedirectHopHasItsOwnStallLimit)
{
    // Each hop takes about 600 ms: under a 1000 ms per-hop stall limit, but 1200 ms in total, over
    // a 1000 ms deadline.
    TestHttpServer server;
    server.get(QStringLiteral("/first"), {302, "", "text/plain", {{"Location", "/second"}}, 600});
    server.get(QStringLiteral("/second"), {200, "arrived", "text/plain", {}, 600});
    QNetworkAccessManager manager;

    auto stalls = http::Request::get(server.url(QStringLiteral("/first")));
    stalls.timeout = 1000ms;
    const auto followed = sendNow(manager, stalls);
    ASSERT_TRUE(followed.value);
    EXPECT_EQ(followed.value->body, QByteArray("arrived"));

    auto overruns = http::Request::get(server.url(QStringLiteral("/first")));
    overruns.timeout = 10s;
    overruns.deadline = 1000ms;
    EXPECT_EQ(failure(sendNow(manager, overruns)), UrlError::Code::timedOut);
}

// A connection that fails just as the stall limit runs out ends its reply
// once: an abort while the failure is on its way from Qt's network thread
// is reported as a second error.
TEST(HttpSend, AFailureAtTheStallLimitEndsTheReplyOnce)
{
    // Resets and the stall limit are both set to 20 ms, so a connection failure and the abort keep
    // racing. A hundred waves of six repeat that race 600 times. QtWarnings collects what Qt
    // reports, and a doubly ended reply would show up there.
    const QtWarnings warnings;
    const ResettingServer server(20ms);
    QNetworkAccessManager manager;
    auto attempt = [&manager, &server](int n) -> QCoro::Task<UrlError::Code> {
        http::Request request = http::Request::get(server.url(n));
        request.timeout = 20ms;
        try {
            co_await http::send(manager, std::move(request));
        } catch (const UrlError& error) {
            co_return error.code;
        }
        co_return UrlError::Code::unknown;
    };
    // Six at a time, as many as the manager connects to one host.
    auto wave = [&attempt](int first) -> QCoro::Task<QList<UrlError::Code>> {
        std::vector<QCoro::Task<UrlError::Code>> running;
        for (int n = first; n < first + 6; ++n)
            running.push_back(attempt(n));
        QList<UrlError::Code> codes;
        for (QCoro::Task<UrlError::Code>& task : running)
            codes.append(co_await std::move(task));
        co_return codes;
    };
    for (int first = 0; first < 600; first += 6) {
        for (const UrlError::Code code : QCoro::waitFor(wave(first)))
            EXPECT_TRUE(code == UrlError::Code::timedOut || code == UrlError::Code::networkConnectionLost)
                << int(code);
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join(u'\n').toStdString();
}

TEST(HttpSend, AnAnswerDeclaredOverTheLimitFails)
{
    // qint64(64) << 30 is 68719476736 bytes, 64 GiB, while the route's body itself is empty.
    TestHttpServer server;
    // Far more than a test could hold: refused on its declared length.
    server.get(QStringLiteral("/huge"), {200, {}, "application/octet-stream", {}, 0, qint64(64) << 30});
    QNetworkAccessManager manager;

    auto huge = http::Request::get(server.url(QStringLiteral("/huge")));
    huge.maximumBodySize = 1000;
    EXPECT_EQ(failure(sendNow(manager, huge)), UrlError::Code::dataLengthExceedsMaximum);
    // A HEAD answer only describes the body.
    auto head = http::Request::head(server.url(QStringLiteral("/huge")));
    // A maximum of zero still lets a HEAD answer through, since it has no body; the header keeps
    // the full declared length.
    head.maximumBodySize = 0;
    const auto described = sendNow(manager, head);
    ASSERT_TRUE(described.value);
    EXPECT_EQ(described.value->header("Content-Length"), QByteArray::number(qint64(64) << 30));
}

// The stop is asked for 100 ms in, from a timer, which can fire only because sendNow's wait runs
// the event loop.
TEST(HttpSend, StopRequestCancelsTheRequestInFlight)
{
    TestHttpServer server;
    // Far slower than the stop, however busy the machine.
    server.get(QStringLiteral("/slow"), {200, "late", "text/plain", {}, 60'000});
    QNetworkAccessManager manager;

    std::stop_source stop;
    QTimer::singleShot(100, [&] { stop.request_stop(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failure(sendNow(manager, http::Request::get(server.url(QStringLiteral("/slow"))), stop.get_token())),
              UrlError::Code::cancelled);
    // Finishing far under the route's 60-second hold shows the stop ended the request, not the
    // answer.
    EXPECT_LT(clock.elapsed(), 30'000);

    // Already stopped: nothing is sent.
    EXPECT_EQ(failure(sendNow(manager, http::Request::get(server.url(QStringLiteral("/slow"))), stop.get_token())),
              UrlError::Code::cancelled);
    // The count stays at one: the second call, made with a token already stopped, never reached
    // the server.
    EXPECT_EQ(server.requestCount(QStringLiteral("/slow")), 1);
}

// A manager that goes away takes its replies with it, finished or not: the
// request ends as cancelled, and nothing reaches for the reply afterwards,
// neither the wait's end nor the clocks that would have ended it later.
TEST(HttpSend, AManagerThatGoesAwayEndsItsRequests)
{
    // The manager is heap-allocated so a timer can delete it 50 ms into the request. The expected
    // result is then cancelled, not timedOut.
    TestHttpServer server;
    server.get(QStringLiteral("/slow"), {200, "late", "text/plain", {}, 1500});
    struct Case {
        const char* name;
        std::optional<std::chrono::milliseconds> deadline;
    };
    const QList<Case> cases = {{"stall limit only", std::nullopt}, {"and a deadline", 300ms}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* const manager = new QNetworkAccessManager;
        auto request = http::Request::get(server.url(QStringLiteral("/slow")));
        request.timeout = 200ms;
        request.deadline = c.deadline;
        QTimer::singleShot(50, [manager] { delete manager; });
        EXPECT_EQ(failure(sendNow(*manager, std::move(request))), UrlError::Code::cancelled);
        // The clocks of the request had it run out long ago.
        QElapsedTimer clock;
        clock.start();
        // Running the event loop for 500 ms gives the 200 ms stall limit and the 300 ms deadline
        // time to fire while the test is still running.
        while (clock.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// With bodySink set, the 100000 bytes land in the buffer, and the Response body stays empty. The
// buffer lives on the stack for the whole send.
TEST(HttpSend, BodyCanStreamIntoADevice)
{
    TestHttpServer server;
    server.get(QStringLiteral("/file"), {200, QByteArray(100000, 'p')});
    QNetworkAccessManager manager;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    auto request = http::Request::get(server.url(QStringLiteral("/file")));
    request.bodySink = &sink;
    const auto outcome = sendNow(manager, request);
    ASSERT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.value->body.isEmpty());
    EXPECT_EQ(sink.data(), QByteArray(100000, 'p'));
}

TEST(HttpSend, UntrustedCertificateIsRefused)
{
    // An ordinary manager refuses the server's certificate with serverCertificateUntrusted. The
    // manager from trustingManager gets the body, and unique_ptr here deletes it.
    TestHttpServer server(TestHttpServer::Transport::tls);
    server.get(QStringLiteral("/x"), {200, "secret"});
    QNetworkAccessManager ordinary;
    EXPECT_EQ(failure(sendNow(ordinary, http::Request::get(server.url(QStringLiteral("/x"))))),
              UrlError::Code::serverCertificateUntrusted);
    std::unique_ptr<QNetworkAccessManager> trusting(TestHttpServer::trustingManager());
    EXPECT_EQ(sendNow(*trusting, http::Request::get(server.url(QStringLiteral("/x")))).value->body,
              QByteArray("secret"));
}

TEST(UrlError, SentencesAreThePlatformWording)
{
    // Cancellation yields the bare word cancelled rather than a sentence, and none of the
    // sentences mention the URL passed in.
    const QList<std::pair<UrlError::Code, QString>> cases = {
        {UrlError::Code::notConnectedToInternet, QStringLiteral("The Internet connection appears to be offline.")},
        {UrlError::Code::timedOut, QStringLiteral("The request timed out.")},
        {UrlError::Code::cannotFindHost, QStringLiteral("A server with the specified hostname could not be found.")},
        {UrlError::Code::cancelled, QStringLiteral("cancelled")},
    };
    for (const auto& [code, sentence] : cases)
        EXPECT_EQ(userMessage(UrlError(code, QUrl(QStringLiteral("https://example.invalid/")))), sentence);
    // Qt's reply errors map to these codes: host not found gives cannotFindHost, and a temporary
    // network failure gives notConnectedToInternet.
    EXPECT_EQ(UrlError::codeFor(QNetworkReply::HostNotFoundError), UrlError::Code::cannotFindHost);
    EXPECT_EQ(UrlError::codeFor(QNetworkReply::TemporaryNetworkFailureError), UrlError::Code::notConnectedToInternet);
}

TEST(FetchError, UserMessageNamesTheHostAndStatus)
{
    EXPECT_EQ(userMessage(FetchError::http(QUrl(QStringLiteral("https://formulae.brew.sh/api/cask.json")), 503)),
              QStringLiteral("formulae.brew.sh returned 503"));
    EXPECT_EQ(userMessage(FetchError::http(QUrl(QStringLiteral("https://127.0.0.1:8443/x")), 404)),
              QStringLiteral("127.0.0.1 returned 404"));
    // A file URL has no host, so the sentence falls back to Server, even for status 0.
    EXPECT_EQ(userMessage(FetchError::http(QUrl(QStringLiteral("file:///tmp/cask.json")), 0)),
              QStringLiteral("Server returned 0"));
    EXPECT_EQ(userMessage(FetchError::noInstallerPackage()),
              QStringLiteral("The latest Homebrew release has no installer package."));
    // FetchError compares by value: equal URL and status make equal errors, and different kinds
    // are unequal.
    EXPECT_EQ(FetchError::http(QUrl(QStringLiteral("https://a/")), 1), FetchError::http(QUrl(QStringLiteral("https://a/")), 1));
    EXPECT_FALSE(FetchError::http(QUrl(QStringLiteral("https://a/")), 1) == FetchError::noInstallerPackage());
}
