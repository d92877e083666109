/*
 * Tests HomebrewInstaller against one local TLS server that plays both the GitHub REST service and
 * its web host. The GitHub fixture points both settings at that server, serves a latest-release
 * answer built from a list of assets, and turns the installer's coroutines into blocking calls
 * through awaitOutcome. The tests cover how the package URL is picked from the release, how HTTP,
 * JSON and size errors surface, the stall time-out on both requests, where and with what
 * permissions the package is saved, and how the saved file name is derived from the address.
 */
#include "system/FetchError.h"
#include "system/HomebrewInstaller.h"
#include "system/Http.h"
#include "system/UrlError.h"

#include "model/Json.h"

#include "AwaitOutcome.h"
#include "TestHome.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Path under the API host where the installer asks for the latest release; release() and the error
// test put their answers here.
const QString releasePath = QStringLiteral("/repos/Homebrew/brew/releases/latest");

// GitHub's REST service and web host, both served over TLS by one local
// server that only this test's manager trusts.
struct GitHub {
    // Members are built in declaration order, so the server has its base URL before the
    // constructor body writes it into the settings, and the manager exists before any request.
    TestHome home;
    TestHttpServer server{TestHttpServer::Transport::tls};
    std::unique_ptr<QNetworkAccessManager> manager{TestHttpServer::trustingManager()};

    // Both hosts point at the same server, so the asset URLs that web() builds carry exactly the
    // scheme, host and port that the installer accepts.
    GitHub()
    {
        TestHome::changeSettings([&](Settings& settings) {
            settings.githubApi = server.baseUrl();
            settings.githubWeb = server.baseUrl();
        });
    }

    QString web(const QString& path) const { return server.url(path).toString(); }

    // Replaces the answer at releasePath with a release that lists the given (name, URL) pairs.
    // The size and content type are fixed, and size does not match any real body. The loop in the
    // first test relies on each call replacing the previous answer.
    void release(const QList<std::pair<QString, QString>>& assets)
    {
        QJsonArray list;
        for (const auto& [name, url] : assets)
            list.append(QJsonObject{{"name", name}, {"browser_download_url", url}, {"size", 1000},
                                    {"content_type", "application/octet-stream"}});
        server.get(releasePath, {200, QJsonDocument(QJsonObject{{"tag_name", "4.4.0"}, {"name", "4.4.0"},
                                                                {"assets", list}})
                                          .toJson()});
    }

    // Both helpers block until the installer's task ends and return its value or error, using the
    // fixture's trusting manager.
    Outcome<QUrl> latest() { return awaitOutcome(HomebrewInstaller::latestPackageURL(manager.get())); }
    Outcome<QString> download() { return awaitOutcome(HomebrewInstaller::download(manager.get())); }
};

// Trusts the test server like trustingManager() and keeps the transfer
// time-out of every request it starts.
class TimeoutRecordingManager : public QNetworkAccessManager {
public:
    // One entry per request, in the order the requests were started, holding the stall time-out
    // attribute as an int; a request without the attribute records 0.
    QList<int> timeouts;

protected:
    // The request is const, so the test certificate is added to a copy; without it the TLS
    // handshake with the local server would fail. The time-out is recorded before the request is
    // forwarded, so a request that fails to start is still counted.
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override
    {
        timeouts.append(request.attribute(http::stallTimeoutAttribute).toInt());
        QNetworkRequest trusted(request);
        QSslConfiguration configuration = trusted.sslConfiguration();
        configuration.addCaCertificate(TestHttpServer::certificate());
        trusted.setSslConfiguration(configuration);
        return QNetworkAccessManager::createRequest(operation, trusted, body);
    }
};

} // namespace

// The installer takes the first asset whose name ends in lowercase ".pkg" and accepts it only when
// its URL is https on the web host's exact host and port. A first package that fails this check
// makes the whole lookup fail, even when a later asset would pass, as the "elsewhere" row shows.
TEST(HomebrewInstaller, TakesTheFirstPackageAssetFromTheGitHubWebHost)
{
    GitHub github;
    const QString pkg = github.web("/Homebrew/brew/releases/download/4.4.0/Homebrew-4.4.0.pkg");
    const QString other = github.web("/Homebrew/brew/releases/download/4.4.0/Other.pkg");
    // wrongPort and plainHttp each differ from a valid URL in a single part, so each row tests one
    // part of the host check.
    QUrl wrongPort = github.server.url("/x.pkg");
    wrongPort.setPort(wrongPort.port() + 1);
    QUrl plainHttp = github.server.url("/x.pkg");
    plainHttp.setScheme("http");

    struct Case {
        QString what;
        QList<std::pair<QString, QString>> assets;
        // When empty, the row expects the lookup to fail with FetchError::noInstallerPackage().
        std::optional<QString> chosen; // none: noInstallerPackage
    };
    const QList<Case> cases = {
        {"a zip, then the package", {{"brew-4.4.0.zip", github.web("/a.zip")}, {"Homebrew-4.4.0.pkg", pkg}}, pkg},
        {"two packages", {{"Homebrew-4.4.0.pkg", pkg}, {"Other.pkg", other}}, pkg},
        {"the first package is elsewhere",
         {{"Homebrew.pkg", "https://downloads.example.com/Homebrew.pkg"}, {"Homebrew-4.4.0.pkg", pkg}},
         std::nullopt},
        {"a host that only starts like it", {{"Homebrew.pkg", "https://127.0.0.1.example.com/Homebrew.pkg"}}, std::nullopt},
        {"plain http on the right host", {{"Homebrew.pkg", plainHttp.toString()}}, std::nullopt},
        {"another port on the right host", {{"Homebrew.pkg", wrongPort.toString()}}, std::nullopt},
        {"no host", {{"Homebrew.pkg", "file:///tmp/Homebrew.pkg"}}, std::nullopt},
        {"not a URL", {{"Homebrew.pkg", "https://bad host/x.pkg"}}, std::nullopt},
        {"no package", {{"brew-4.4.0.tar.gz", github.web("/a.tar.gz")}}, std::nullopt},
        {"the extension in capitals", {{"Homebrew.PKG", pkg}}, std::nullopt},
        {"no assets", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        github.release(c.assets);
        const auto outcome = github.latest();
        if (c.chosen)
            EXPECT_EQ(outcome.value, QUrl(*c.chosen)) << userMessage(outcome.error).toStdString();
        else
            EXPECT_EQ(outcome.errorAs<FetchError>(), FetchError::noInstallerPackage());
    }
}

TEST(HomebrewInstaller, ReleaseErrors)
{
    GitHub github;
    // A non-success status becomes FetchError::http with the URL and the status, and the JSON
    // message in the body is not used.
    github.server.get(releasePath, {403, R"({"message": "API rate limit exceeded"})"});
    EXPECT_EQ(github.latest().errorAs<FetchError>(), FetchError::http(github.server.url(releasePath), 403));

    // A release without assets, an asset without a download URL, and a body that is not JSON each
    // fail as a JsonError rather than as a missing package.
    for (const QByteArray& body : {QByteArray(R"({"name": "4.4.0"})"),
                                   QByteArray(R"({"assets": [{"name": "Homebrew.pkg"}]})"), QByteArray("<html>")}) {
        github.server.get(releasePath, {200, body});
        EXPECT_TRUE(github.latest().errorAs<JsonError>()) << body.toStdString();
    }

    // The answer's last field is set one past releaseByteLimit. The fetch must then stop with
    // UrlError's dataLengthExceedsMaximum instead of reading the body.
    github.server.get(releasePath, {200, {}, "application/json", {}, 0, HomebrewInstaller::releaseByteLimit + 1});
    const auto oversized = github.latest();
    ASSERT_TRUE(oversized.errorAs<UrlError>());
    EXPECT_EQ(oversized.errorAs<UrlError>()->code, UrlError::Code::dataLengthExceedsMaximum);
}

// A server that accepts and then says nothing must not keep the caller
// waiting for ever.
TEST(HomebrewInstaller, BothRequestsGiveUpAfterAMinuteWithoutProgress)
{
    GitHub github;
    const QString path = QStringLiteral("/Homebrew/brew/releases/download/4.4.0/Homebrew-4.4.0.pkg");
    github.release({{"Homebrew-4.4.0.pkg", github.web(path)}});
    github.server.get(path, {200, "package", "application/octet-stream"});
    // A separate manager is used so that the attributes of every request the installer makes can
    // be seen, which the fixture's manager does not allow.
    TimeoutRecordingManager manager;
    const auto outcome = awaitOutcome(HomebrewInstaller::download(&manager));
    ASSERT_FALSE(outcome.error) << userMessage(outcome.error).toStdString();
    // Two entries show that download() makes exactly two requests, the release lookup and the
    // package fetch, and each one carries a 60000 ms stall time-out.
    EXPECT_EQ(manager.timeouts, (QList<int>{60000, 60000}));
}

TEST(HomebrewInstaller, DownloadsIntoAPrivateFolderAndReplacesTheLastDownload)
{
    GitHub github;
    const QString path = QStringLiteral("/Homebrew/brew/releases/download/4.4.0/Homebrew-4.4.0.pkg");
    github.release({{"Homebrew-4.4.0.pkg", github.web(path)}});
    github.server.get(path, {200, "first package", "application/octet-stream"});

    const auto first = github.download();
    ASSERT_FALSE(first.error) << userMessage(first.error).toStdString();
    // The file keeps the asset's name inside downloadFolder(), which must lie under the test
    // home's caches folder.
    const QString expected = HomebrewInstaller::downloadFolder() + QStringLiteral("/Homebrew-4.4.0.pkg");
    EXPECT_EQ(*first.value, expected);
    EXPECT_TRUE(first.value->startsWith(github.home.cachesFolder()));
    EXPECT_EQ(readFile(expected), QByteArray("first package"));
    // Masking with 0x0777 and then clearing 0x0700 leaves only the group and other bits of Qt's
    // permission flags, and none of them may be set.
    EXPECT_EQ(QFileInfo(HomebrewInstaller::downloadFolder()).permissions() & 0x0777 & ~0x0700, 0);
    // QFile::permissions reports the owner flags and also the matching "user" flags for the
    // current user, so an owner-only folder shows exactly these six.
    EXPECT_EQ(QFile::permissions(HomebrewInstaller::downloadFolder()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser | QFileDevice::ExeUser);

    // A second download under the same name overwrites the first file, and no temporary or renamed
    // copy may remain beside it.
    github.server.get(path, {200, "second package", "application/octet-stream"});
    EXPECT_EQ(github.download().value, expected);
    EXPECT_EQ(readFile(expected), QByteArray("second package"));
    EXPECT_EQ(QDir(HomebrewInstaller::downloadFolder()).entryList(QDir::Files), QStringList{"Homebrew-4.4.0.pkg"});

    // A failed download keeps the earlier file and leaves nothing beside it.
    github.server.get(path, {404, "gone"});
    // The 404 surfaces as FetchError::http with the package URL.
    EXPECT_EQ(github.download().errorAs<FetchError>(), FetchError::http(github.server.url(path), 404));
    EXPECT_EQ(readFile(expected), QByteArray("second package"));
    EXPECT_EQ(QDir(HomebrewInstaller::downloadFolder()).entryList(QDir::Files), QStringList{"Homebrew-4.4.0.pkg"});
}

// packageFileName() accepts only a plain last segment ending in ".pkg". Encoded slashes, a leading
// dot, a leading dash, encoded line breaks or spaces, another final extension, and an empty
// segment each give no name.
TEST(HomebrewInstaller, NeverUsesARawNameFromTheAddress)
{
    struct Case {
        QString path;
        std::optional<QString> name;
    };
    const QList<Case> cases = {
        {"/d/Homebrew-4.4.0.pkg", "Homebrew-4.4.0.pkg"},
        {"/d/..%2F..%2Fevil.pkg", std::nullopt},
        {"/d/.hidden.pkg", std::nullopt},
        {"/d/-rf.pkg", std::nullopt},
        {"/d/name%0Awith%20breaks.pkg", std::nullopt},
        {"/d/Homebrew.pkg.zip", std::nullopt},
        {"/d/", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HomebrewInstaller::packageFileName(QUrl("https://github.com" + c.path)), c.name) << c.path.toStdString();

    // The download end to end: the last segment decodes to a path with "..", so both the decoded
    // and the encoded path are served, and the fetch succeeds whichever form the client sends.
    // Because the raw name is refused, the file must be saved as Homebrew.pkg directly inside
    // downloadFolder().
    GitHub github;
    const QString path = QStringLiteral("/d/..%2F..%2Fevil.pkg");
    github.release({{"evil.pkg", github.web(path)}});
    github.server.get(QStringLiteral("/d/../../evil.pkg"), {200, "package", "application/octet-stream"});
    github.server.get(path, {200, "package", "application/octet-stream"});
    const auto outcome = github.download();
    ASSERT_FALSE(outcome.error) << userMessage(outcome.error).toStdString();
    EXPECT_EQ(*outcome.value, HomebrewInstaller::downloadFolder() + QStringLiteral("/Homebrew.pkg"));
    EXPECT_EQ(readFile(*outcome.value), QByteArray("package"));
}
