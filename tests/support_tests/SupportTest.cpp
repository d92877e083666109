// The test support itself: stand-in tools and the local server must be
// trustworthy before other suites rely on them.
#include "StandInTools.h"
#include "TestHome.h"
#include "TestHttpServer.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QNetworkReply>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tolva::testing;

namespace {

// Issues a GET and waits for it. The status is written through `status` before the body is
// returned, so callers read it only after waitFor. A request that never got an HTTP answer has no
// status attribute, and toInt gives 0.
QCoro::Task<QByteArray> fetch(QNetworkAccessManager& manager, QUrl url, int* status)
{
    // The unique_ptr owns the reply, so it is deleted when the coroutine ends.
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    co_await qCoro(reply.get()).waitForFinished();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    co_return reply->readAll();
}

} // namespace

TEST(StandInTools, AnswerByArgumentsAndLogEveryCall)
{
    TestHome home;
    StandInTools tools(home.path(QStringLiteral("bin")));
    // brew prints "{}" for any arguments matching the pattern "info --json=v2 *". For exactly
    // "fail" it prints "oops" on stderr and exits 3; the Answer fields run stdout, stderr, exit
    // code.
    tools.add(QStringLiteral("brew"))
        .prints(QStringLiteral("info --json=v2 *"), "{}\n")
        .on(QStringLiteral("fail"), {"", "oops\n", 3});
    tools.write();

    QProcess process;
    // Starting from an empty environment lets the test check that the tool saw only this one
    // variable.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOMEBREW_NO_ANALYTICS"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(tools.path(QStringLiteral("brew")), {QStringLiteral("info"), QStringLiteral("--json=v2"),
                                                       QStringLiteral("--installed")});
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray("{}\n"));

    process.start(tools.path(QStringLiteral("brew")), {QStringLiteral("fail")});
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitCode(), 3);
    EXPECT_EQ(process.readAllStandardError(), QByteArray("oops\n"));

    // A space, a line feed and an empty argument check that the log keeps each argument whole,
    // neither split nor dropped.
    process.start(tools.path(QStringLiteral("brew")), {QStringLiteral("a b\nc"), QString()});
    ASSERT_TRUE(process.waitForFinished());
    // A call with no arguments must be logged too, as the fourth call.
    process.start(tools.path(QStringLiteral("brew")), QStringList{});
    ASSERT_TRUE(process.waitForFinished());

    const auto calls = tools.calls(QStringLiteral("brew"));
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].arguments, (QStringList{"info", "--json=v2", "--installed"}));
    EXPECT_EQ(calls[0].environment.value(QStringLiteral("HOMEBREW_NO_ANALYTICS")), QStringLiteral("1"));
    // The bool converts to 0 or 1, so the expected size is 1, or 2 when the process also got PWD.
    EXPECT_EQ(calls[0].environment.size(), 1 + calls[0].environment.contains(QStringLiteral("PWD")));
    EXPECT_EQ(calls[2].arguments, (QStringList{"a b\nc", ""}));
    EXPECT_EQ(calls[3].arguments, QStringList{});
}

// An answer held back until its file exists: a slow tool the test lets go.
TEST(StandInTools, AGatedAnswerWaitsForItsFile)
{
    TestHome home;
    StandInTools tools(home.path(QStringLiteral("bin")));
    const QString gate = home.path(QStringLiteral("gate"));
    StandInTools::Answer held{"Homebrew 4.4.0\n", {}, 0};
    held.waitsFor = gate;
    tools.add(QStringLiteral("brew")).on(QStringLiteral("--version"), held);
    tools.write();

    QProcess process;
    process.start(tools.path(QStringLiteral("brew")), {QStringLiteral("--version")});
    ASSERT_TRUE(process.waitForStarted());
    // The 300 ms wait timing out shows the answer is held back. Zero ended calls shows the call
    // started but did not finish.
    EXPECT_FALSE(process.waitForFinished(300));
    EXPECT_EQ(tools.endedCalls(QStringLiteral("brew")), 0);
    home.writeFile(QStringLiteral("gate"), "");
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray("Homebrew 4.4.0\n"));
    EXPECT_EQ(tools.endedCalls(QStringLiteral("brew")), 1);
}

TEST(TestHome, IsolatesTheUserFolders)
{
    const QString realHome = QDir::homePath();
    {
        TestHome home;
        EXPECT_NE(QDir::homePath(), realHome);
        // The cache location must fall under the test home, not the real one.
        EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).startsWith(home.home()));
    }
    // Leaving the scope must give back the real home.
    EXPECT_EQ(QDir::homePath(), realHome);
}

TEST(TestHttpServer, ServesRoutesAndCountsRequests)
{
    TestHttpServer server;
    server.get(QStringLiteral("/api/formula.json"), {200, "[]"});
    // The route includes its query. "term=b" below matches no route, so it gets 404, yet it is
    // still counted under the path /search, which makes the count 2.
    server.get(QStringLiteral("/search?term=a"), {500, "no"});
    QNetworkAccessManager manager;
    int status = 0;
    EXPECT_EQ(QCoro::waitFor(fetch(manager, server.url(QStringLiteral("/api/formula.json")), &status)),
              QByteArray("[]"));
    EXPECT_EQ(status, 200);
    QCoro::waitFor(fetch(manager, server.url(QStringLiteral("/search?term=a")), &status));
    EXPECT_EQ(status, 500);
    QCoro::waitFor(fetch(manager, server.url(QStringLiteral("/search?term=b")), &status));
    EXPECT_EQ(status, 404);
    EXPECT_EQ(server.requestCount(QStringLiteral("/search")), 2);
    EXPECT_EQ(server.requests().last().query, QStringLiteral("term=b"));
}

TEST(TestHttpServer, TlsIsTrustedOnlyByTheTrustingManager)
{
    // The tls transport serves https, as the assertion on the scheme below checks.
    TestHttpServer server(TestHttpServer::Transport::tls);
    server.get(QStringLiteral("/x"), {200, "secure"});
    ASSERT_EQ(server.baseUrl().scheme(), QStringLiteral("https"));

    // The manager from trustingManager accepts the server's certificate and gets the body with
    // status 200.
    std::unique_ptr<QNetworkAccessManager> trusting(TestHttpServer::trustingManager());
    int status = 0;
    EXPECT_EQ(QCoro::waitFor(fetch(*trusting, server.url(QStringLiteral("/x")), &status)), QByteArray("secure"));
    EXPECT_EQ(status, 200);

    QNetworkAccessManager ordinary;
    status = 0;
    // An ordinary manager fails before any HTTP answer, giving an empty body and status 0.
    EXPECT_EQ(QCoro::waitFor(fetch(ordinary, server.url(QStringLiteral("/x")), &status)), QByteArray());
    EXPECT_EQ(status, 0);
}
