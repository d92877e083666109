/*
 * Checks how tap listings are read from GitHub's contents service and how TapFetch turns a tap
 * name into requests. The TapListing tests work on fixed JSON text. Each TapFetch test builds a
 * GitHub helper whose local HTTP server answers only the folder paths that case serves, so every
 * other path gets a 404. The test then awaits listing() and checks either the TapListing it yields
 * or the typed error in the Outcome, along with how many requests reached each folder path.
 */
#include "system/FetchError.h"
#include "system/Http.h"
#include "system/TapError.h"
#include "system/TapFetch.h"
#include "system/TapListing.h"
#include "system/UrlError.h"

#include "model/Json.h"
#include "model/Ref.h"

#include "AwaitOutcome.h"
#include "TestHome.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// The tap acme/tools maps to the repository acme/homebrew-tools, and these are the three contents
// paths a fetch may ask for.
const QString formulaPath = QStringLiteral("/repos/acme/homebrew-tools/contents/Formula");
const QString casksPath = QStringLiteral("/repos/acme/homebrew-tools/contents/Casks");
// The repository's top folder; the cases below ask for it only when the Formula folder is missing.
const QString rootPath = QStringLiteral("/repos/acme/homebrew-tools/contents/");

// A private home and a local GitHub REST service; unrouted folders answer 404.
struct GitHub {
    // Members are built in declaration order, so the server exists before the constructor reads
    // its base URL, and manager exists before fetch takes its address.
    TestHome home;
    TestHttpServer server;
    QNetworkAccessManager manager;
    TapFetch fetch{&manager};

    GitHub()
    {
        // Points the service base at the local server for the lifetime of this home.
        TestHome::changeSettings([&](Settings& settings) { settings.githubApi = server.baseUrl(); });
        // One answered request makes sure the server listens before it is
        // stopped, even in a test that sends nothing.
        server.get(QStringLiteral("/ready"), {200, ""});
        awaitOutcome(http::get(manager, server.url(QStringLiteral("/ready"))));
    }

    // Fixtures are looked up under taps/ in the test fixture folder.
    void serve(const QString& path, const QString& fixture) { server.getFile(path, QStringLiteral("taps/") + fixture); }

    Outcome<TapListing> listing(const QString& tap = QStringLiteral("acme/tools"))
    {
        // Runs the fetch coroutine to completion and keeps either its value or its error.
        return awaitOutcome(fetch.listing(tap));
    }
};

} // namespace

TEST(TapListing, NamesAreTheRubyFilesInCodePointOrder)
{
    // Uppercase sorts first because the order compares code points: 'B' is 0x42, below 'a' at
    // 0x61.
    EXPECT_EQ(TapListing::names(readFile(fixturePath(QStringLiteral("taps/contents-formula.json")))),
              (QStringList{"Beta", "alpha", "zeta"}));
    EXPECT_TRUE(TapListing::names("[]").isEmpty());
    // A single object is what the service answers for a file, not a folder.
    EXPECT_THROW(TapListing::names(R"({"name": "a.rb", "type": "file"})"), JsonError);
    // An entry without a type cannot be told apart as a file or a folder, so it is refused rather
    // than skipped.
    EXPECT_THROW(TapListing::names(R"([{"name": "a.rb"}])"), JsonError);
}

TEST(TapListing, ItemsRepositoryAndJson)
{
    TestHome home;
    // "Not Valid" stays in the listing's formula names but is not a valid reference name, so
    // items() leaves it out.
    const TapListing listing{"foo/bar", {"baz", "Not Valid"}, {"qux"}};
    EXPECT_EQ(listing.items(), (QList<Item>{Item::formula(Ref{QStringLiteral("foo/bar"), "baz"}),
                                            Item::cask(Ref{QStringLiteral("foo/bar"), "qux"})}));

    EXPECT_EQ(TapListing::repositoryURL("foo/bar"), QUrl(QStringLiteral("https://github.com/foo/homebrew-bar")));
    // Leading and repeated slashes are ignored, and segments past the second are dropped.
    EXPECT_EQ(TapListing::repositoryURL("/foo//bar/extra"), QUrl(QStringLiteral("https://github.com/foo/homebrew-bar")));
    EXPECT_EQ(TapListing::repositoryURL("foo"), std::nullopt);

    const QJsonValue encoded = listing.encode();
    // Round-trips through indented text, not just the in-memory value.
    EXPECT_EQ(TapListing::decode(json::parse(json::writeIndented(encoded))), listing);
    // Each of the three keys is required, so dropping any one of them must fail decoding.
    for (const char* key : {"name", "formulae", "casks"}) {
        QJsonObject missing = encoded.toObject();
        missing.remove(QLatin1String(key));
        EXPECT_THROW(TapListing::decode(missing), JsonError) << key;
    }
}

TEST(TapFetch, ListsFormulaAndCasksFolders)
{
    GitHub github;
    github.serve(formulaPath, QStringLiteral("contents-formula.json"));
    github.serve(casksPath, QStringLiteral("contents-casks.json"));
    const auto outcome = github.listing();
    ASSERT_FALSE(outcome.error) << userMessage(outcome.error).toStdString();
    EXPECT_EQ(*outcome.value, (TapListing{"acme/tools", {"Beta", "alpha", "zeta"}, {"another-app", "tool-app"}}));
    // With a Formula folder present, the root is never asked for.
    EXPECT_EQ(github.server.requestCount(rootPath), 0);
    for (const auto& request : github.server.requests()) {
        if (request.path.startsWith(QLatin1String("/repos/"))) {
            // Only the service's paths are checked, because the readiness request goes elsewhere.
            EXPECT_EQ(request.headers.value("accept"), QByteArray("application/vnd.github+json"));
        }
    }
}

TEST(TapFetch, FallsBackToTheRootAndToCasksAlone)
{
    struct Case {
        QString what;
        QList<std::pair<QString, QString>> folders;
        TapListing expected;
    };
    // Formula is never served here, so each case starts from a 404 on it and must reach the root
    // exactly once; a missing Casks folder yields an empty cask list rather than an error.
    const QList<Case> cases = {
        {"formula files at the root",
         {{rootPath, "contents-root.json"}, {casksPath, "contents-casks.json"}},
         {"acme/tools", {"another", "rooted"}, {"another-app", "tool-app"}}},
        {"root formulae without casks", {{rootPath, "contents-root.json"}}, {"acme/tools", {"another", "rooted"}, {}}},
        {"only a Casks folder",
         {{rootPath, "contents-root-plain.json"}, {casksPath, "contents-casks.json"}},
         {"acme/tools", {}, {"another-app", "tool-app"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        GitHub github;
        for (const auto& [path, fixture] : c.folders)
            github.serve(path, fixture);
        const auto outcome = github.listing();
        ASSERT_FALSE(outcome.error) << userMessage(outcome.error).toStdString();
        EXPECT_EQ(*outcome.value, c.expected);
        EXPECT_EQ(github.server.requestCount(rootPath), 1);
    }
}

TEST(TapFetch, NothingToListIsNotFound)
{
    {
        GitHub github; // no such repository: every folder answers 404
        const auto outcome = github.listing();
        // notFound carries the tap name as given, not the repository name.
        EXPECT_EQ(outcome.errorAs<TapError>(), TapError::notFound("acme/tools"));
        EXPECT_EQ(userMessage(outcome.error),
                  QStringLiteral("acme/tools has no Formula or Casks folder on GitHub. Check the name, or that it's a "
                                 "public repository."));
    }
    {
        GitHub github;
        // A root with no formula files and no Casks folder is treated the same as no repository at
        // all.
        github.serve(rootPath, QStringLiteral("contents-root-plain.json"));
        EXPECT_EQ(github.listing().errorAs<TapError>(), TapError::notFound("acme/tools"));
    }
}

TEST(TapFetch, StatusesAndSizesOfEitherFolder)
{
    struct Case {
        QString path;
        int status;
    };
    // A refusal on either folder turns the whole fetch into a rate-limit error, even when Formula
    // itself was answered.
    for (const Case& c : QList<Case>{{formulaPath, 403}, {formulaPath, 429}, {casksPath, 403}, {casksPath, 429}}) {
        SCOPED_TRACE((c.path + u' ' + QString::number(c.status)).toStdString());
        GitHub github;
        github.serve(formulaPath, QStringLiteral("contents-formula.json"));
        github.server.get(c.path, {c.status, R"({"message": "API rate limit exceeded"})"});
        const auto outcome = github.listing();
        EXPECT_EQ(outcome.errorAs<TapError>(), TapError::rateLimited());
        EXPECT_EQ(userMessage(outcome.error),
                  QStringLiteral("GitHub's limit for anonymous requests was reached. Try again in an hour."));
    }
    for (const QString& path : {formulaPath, casksPath}) {
        GitHub github;
        github.serve(formulaPath, QStringLiteral("contents-formula.json"));
        github.server.get(path, {500, "oops"});
        const auto outcome = github.listing();
        EXPECT_EQ(outcome.errorAs<FetchError>(), FetchError::http(github.server.url(path), 500)) << path.toStdString();
        // The message names the host only, not the full URL.
        EXPECT_EQ(userMessage(outcome.error), QStringLiteral("127.0.0.1 returned 500"));
    }
    {
        GitHub github;
        // Formula and root answer 404 here, and a Casks reply that is a single object is a parse
        // failure, not a missing folder.
        github.server.get(casksPath, {200, R"({"name": "Casks", "type": "file"})"});
        EXPECT_TRUE(github.listing().errorAs<JsonError>());
    }
    for (const QString& path : {formulaPath, casksPath}) {
        GitHub github;
        github.serve(formulaPath, QStringLiteral("contents-formula.json"));
        // The reply runs one byte over TapFetch::listingByteLimit, so reading stops with a URL
        // error before any parsing.
        github.server.get(path, {200, {}, "application/json", {}, 0, TapFetch::listingByteLimit + 1});
        const auto outcome = github.listing();
        ASSERT_TRUE(outcome.errorAs<UrlError>()) << path.toStdString();
        EXPECT_EQ(outcome.errorAs<UrlError>()->code, UrlError::Code::dataLengthExceedsMaximum);
    }
}

TEST(TapFetch, RefusesNamesThatAreNotTaps)
{
    GitHub github;
    // repositoryURL trims an extra segment, but a fetch refuses it. Uppercase names, path
    // climbing, a single part and an empty name are refused too.
    for (const char* tap : {"acme", "acme/../../users", "Acme/Tools", "acme/tools/extra", ""}) {
        EXPECT_TRUE(github.listing(QString::fromUtf8(tap)).errorAs<RefError>()) << tap;
    }
    // A refused name must fail before any request is sent.
    EXPECT_EQ(github.server.requests().size(), 1); // the readiness check only
}
