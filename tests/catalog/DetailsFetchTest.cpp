/*
 * Exercises DetailsFetch end to end against one local TLS server that plays every remote host.
 * Each test builds a Services bundle whose settings aim the formulae and App Store bases at that
 * server, serves fixtures, awaits fetch.details and checks the record, either as dumped text or
 * fact by fact, and the log of requests the server received. A plain cask reads its document,
 * probes the download with HEAD and reads the homepage; a tapped item reads only its homepage; a
 * formula reads only its document; an App Store item does one lookup. The error tests separate
 * failures that end the call from ones that only leave parts empty.
 */
#include "catalog/DetailsError.h"
#include "catalog/DetailsFetch.h"

#include "model/Json.h"
#include "model/Settings.h"
#include "system/FetchError.h"
#include "system/UrlError.h"

#include "AwaitOutcome.h"
#include "DetailsTestSupport.h"
#include "TestHome.h"
#include "TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Path that apiURL gives for the cask "lumen" under the server base, as the request log of the
// first test confirms.
const QString caskDocument = QStringLiteral("/api/cask/lumen.json");
// Download path of the cask fixture once its download host is rewritten to the server base.
const QString download = QStringLiteral("/releases/Lumen-2.4.1.dmg");

// A private home, a fixed locale and one local TLS server standing in for
// the formulae service, the App Store, the download host and homepages.
struct Services {
    // Made before the private home: the server's certificate files are kept
    // in a temporary folder that must outlive every home of the process.
    TestHttpServer server{TestHttpServer::Transport::tls};
    // Members are built in declaration order, so the home exists before the constructor body edits
    // settings.
    TestHome home;
    FixedLocale locale;
    // The manager is declared before fetch, which receives its raw pointer; destruction runs in
    // reverse, so fetch goes before the manager it uses.
    std::unique_ptr<QNetworkAccessManager> manager{TestHttpServer::trustingManager()};
    DetailsFetch fetch{manager.get()};

    Services()
    {
        // Both bases point at the same server, so cask and formula documents and App Store lookups
        // all land on routes registered here.
        TestHome::changeSettings([&](Settings& settings) {
            settings.homebrewFormulae = server.baseUrl();
            settings.appStore = server.baseUrl();
        });
    }

    QString base() const { return server.baseUrl().toString(); }

    // The cask fixture with its download and homepage addresses on this server.
    void serveCask(const QByteArray& downloadBody = QByteArray(1234567, 'x'))
    {
        // Both fixture hosts become the server base, so the HEAD probe and the homepage read reach
        // this server instead of the example hosts.
        QByteArray cask = readFile(fixturePath(QStringLiteral("details/cask-lumen.json")));
        cask.replace("https://downloads.lumen.example.org", base().toUtf8());
        cask.replace("https://lumen.example.org", base().toUtf8());
        // The default download body of 1234567 bytes is what the first test expects to see as
        // "Download size: 1.2 MB" under the fixed locale.
        server.get(caskDocument, {200, cask});
        server.get(download, {200, downloadBody, "application/octet-stream"});
    }

    void serveHomepage(const QString& path = QStringLiteral("/"))
    {
        // The default path "/" matches the homepage that cask() sets, which is the server base
        // plus a slash.
        server.getFile(path, QStringLiteral("details/homepage-lumen.html"), "text/html");
    }

    // Without a homepage argument the entry keeps whatever homepage CatalogEntry gives by default,
    // so no page is read.
    CatalogEntry entry(Item item, std::optional<QString> homepage = std::nullopt) const
    {
        CatalogEntry entry{std::move(item), QStringLiteral("Lumen")};
        if (homepage)
            entry.homepage = QUrl(*homepage);
        return entry;
    }

    CatalogEntry cask(const QString& name = QStringLiteral("lumen")) const
    {
        // The homepage is the server root, so a cask built here pairs with serveHomepage() called
        // with no path.
        return entry(Item::cask(Ref::parse(name)), base() + u'/');
    }

    Outcome<AppDetails> details(const CatalogEntry& entry, std::stop_token stop = {})
    {
        // A default-constructed stop_token has no stop state, so unless a token is passed, no stop
        // can ever be requested.
        return awaitOutcome(fetch.details(entry, std::move(stop)));
    }

    QStringList requestLines() const
    {
        QStringList lines;
        // Each line is "METHOD path" with "?query" only when a query exists, for example "HEAD
        // /releases/Lumen-2.4.1.dmg".
        for (const auto& request : server.requests())
            lines << QString::fromLatin1(request.method) + u' ' + request.path
                    + (request.query.isEmpty() ? QString() : u'?' + request.query);
        return lines;
    }
};

QStringList overviewLabels(const AppDetails& details)
{
    QStringList labels;
    // value(0) yields an empty section when there are none, so a record without sections gives an
    // empty list and no out-of-range access.
    for (const auto& fact : details.sections.value(0).facts)
        labels << fact.label;
    return labels;
}

} // namespace

// The expected text is the shared cask fixture adjusted: hosts become "{server}" or the bare
// server host, a download-size line follows the version, and the about and screenshot lines that
// only the homepage supplies are added.
TEST(DetailsFetchCask, DocumentDownloadSizeAndHomepageTogether)
{
    Services services;
    services.serveCask();
    services.serveHomepage();

    const auto outcome = services.details(services.cask());
    ASSERT_FALSE(outcome.error) << qPrintable(userMessage(outcome.error));
    QString text = dump(*outcome.value);
    text.replace(services.base(), QStringLiteral("{server}"));
    QString expected = QString::fromUtf8(readFile(fixturePath(QStringLiteral("details/cask-lumen.txt"))));
    expected.replace(QStringLiteral("https://downloads.lumen.example.org"), QStringLiteral("{server}"));
    expected.replace(QStringLiteral("downloads.lumen.example.org"), QStringLiteral("127.0.0.1"));
    expected.replace(QStringLiteral("  Version: 2.4.1\n"), QStringLiteral("  Version: 2.4.1\n  Download size: 1.2 MB\n"));
    expected.prepend(QStringLiteral("about: Lumen dims every display on a schedule, so your evenings stay easy on the "
                                    "eyes.\n"));
    expected.replace(QStringLiteral("downloadURL:"), QStringLiteral("screenshot: {server}/media/card.png\ndownloadURL:"));
    EXPECT_EQ(text, expected);

    QStringList requests = services.requestLines();
    // Sorting keeps the comparison independent of the order in which the three requests reach the
    // server.
    requests.sort();
    EXPECT_EQ(requests, (QStringList{QStringLiteral("GET /"), QStringLiteral("GET /api/cask/lumen.json"),
                                     QStringLiteral("HEAD /releases/Lumen-2.4.1.dmg")}));
}

// 405, 404 and an empty 200 give no size, while a 302 to a 1500-byte mirror file is expected to
// read as "2 KB". Each case starts from fresh Services so no route or request log carries over.
TEST(DetailsFetchCask, DownloadSizeOnlyFromAUsableLength)
{
    struct Case {
        const char* name;
        TestHttpServer::Response answer;
        std::optional<QString> size;
    };
    const QList<Case> cases = {
        {"not allowed", {405, "Method Not Allowed", "text/plain"}, std::nullopt},
        {"not found", {404, "", "text/plain"}, std::nullopt},
        {"empty", {200, "", "application/octet-stream"}, std::nullopt},
        {"redirected", {302, "", "text/plain", {{"Location", "/mirror/Lumen.dmg"}}}, QStringLiteral("2 KB")},
    };
    for (const Case& c : cases) {
        Services services;
        services.serveCask();
        services.server.get(download, c.answer);
        services.server.get(QStringLiteral("/mirror/Lumen.dmg"), {200, QByteArray(1500, 'y'), "application/x-apple-diskimage"});
        services.serveHomepage();
        const auto outcome = services.details(services.cask());
        ASSERT_FALSE(outcome.error) << c.name;
        EXPECT_EQ(factValue(*outcome.value, QStringLiteral("Download size")), c.size) << c.name;
        // The rest of the details is there all the same.
        EXPECT_TRUE(outcome.value->about) << c.name;
        EXPECT_EQ(outcome.value->listings.size(), 3) << c.name;
    }
}

// A document holding only a url and auto_updates, with no homepage, still gets a size, from the
// 999-byte zip, placed right after the first overview fact.
TEST(DetailsFetchCask, DownloadSizeFollowsTheFirstOverviewFact)
{
    Services services;
    services.server.get(QStringLiteral("/api/cask/bare.json"),
                        {200, "{\"url\": \"" + services.base().toUtf8() + "/bare.zip\", \"auto_updates\": true}"});
    services.server.get(QStringLiteral("/bare.zip"), {200, QByteArray(999, 'z'), "application/zip"});
    const auto outcome = services.details(services.entry(Item::cask(Ref::parse(QStringLiteral("bare")))));
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(overviewLabels(*outcome.value),
              (QStringList{QStringLiteral("Updates"), QStringLiteral("Download size"), QStringLiteral("Installer"),
                           QStringLiteral("Downloads from")}));
    EXPECT_EQ(factValue(*outcome.value, QStringLiteral("Download size")), QStringLiteral("999 bytes"));
    EXPECT_FALSE(outcome.value->about);
    EXPECT_TRUE(outcome.value->screenshots.isEmpty());
}

// None of these homepages is fetched: a repository page on the configured GitHub web host, a file
// URL and an ftp URL. The route is served anyway, so a zero request count proves no read, and the
// download size shows the rest of the cask path still ran.
TEST(DetailsFetchCask, HomepagesThatAreNotRead)
{
    struct Case {
        const char* name;
        std::function<QString(const Services&)> homepage;
        std::function<void(Settings&, const Services&)> settings;
    };
    const QList<Case> cases = {
        {"repository page on the GitHub web host", [](const Services& s) { return s.base() + QStringLiteral("/example/lumen"); },
         [](Settings& settings, const Services& s) { settings.githubWeb = s.server.baseUrl(); }},
        {"a local file", [](const Services&) { return QStringLiteral("file:///etc/hosts"); }, {}},
        {"another scheme", [](const Services&) { return QStringLiteral("ftp://127.0.0.1/lumen"); }, {}},
    };
    for (const Case& c : cases) {
        Services services;
        services.serveCask();
        services.serveHomepage(QStringLiteral("/example/lumen"));
        if (c.settings)
            TestHome::changeSettings([&](Settings& settings) { c.settings(settings, services); });
        CatalogEntry entry = services.cask();
        entry.homepage = QUrl(c.homepage(services));
        const auto outcome = services.details(entry);
        ASSERT_FALSE(outcome.error) << c.name;
        EXPECT_FALSE(outcome.value->about) << c.name;
        EXPECT_TRUE(outcome.value->screenshots.isEmpty()) << c.name;
        EXPECT_EQ(services.server.requestCount(QStringLiteral("/example/lumen")), 0) << c.name;
        EXPECT_TRUE(factValue(*outcome.value, QStringLiteral("Download size"))) << c.name;
    }
}

TEST(DetailsFetchCask, OversizedHomepageGivesNoSummary)
{
    Services services;
    services.serveCask();
    QByteArray page = readFile(fixturePath(QStringLiteral("details/homepage-lumen.html")));
    // If the fixture is P bytes, appending limit − P + 1 spaces makes exactly pageByteLimit + 1
    // bytes; chopping one byte below leaves exactly the limit, which must still yield a summary,
    // so the limit is inclusive.
    page.append(QByteArray(DetailsFetch::pageByteLimit - page.size() + 1, ' '));
    services.server.get(QStringLiteral("/"), {200, page, "text/html"});
    const auto outcome = services.details(services.cask());
    ASSERT_FALSE(outcome.error);
    EXPECT_FALSE(outcome.value->about);

    page.chop(1);
    services.server.get(QStringLiteral("/"), {200, page, "text/html"});
    const auto justInside = services.details(services.cask());
    ASSERT_FALSE(justInside.error);
    EXPECT_TRUE(justInside.value->about);
}

TEST(DetailsFetchTapped, OnlyTheHomepageIsRead)
{
    Services services;
    services.serveHomepage(QStringLiteral("/lumen"));
    // The three-part name marks a tapped item; the request log shows its cask document is never
    // asked for.
    const auto found = services.details(services.entry(Item::cask(Ref::parse(QStringLiteral("example/tools/lumen"))),
                                                       services.base() + QStringLiteral("/lumen")));
    ASSERT_FALSE(found.error);
    AppDetails expected;
    expected.about = QStringLiteral("Lumen dims every display on a schedule, so your evenings stay easy on the eyes.");
    expected.screenshots = {QUrl(services.base() + QStringLiteral("/media/card.png"))};
    EXPECT_EQ(*found.value, expected);
    EXPECT_EQ(services.requestLines(), QStringList{QStringLiteral("GET /lumen")});

    // An unreachable homepage is no error: the record is simply empty.
    const auto unreachable = services.details(services.entry(
        Item::formula(Ref::parse(QStringLiteral("example/tools/quarry"))), services.base() + QStringLiteral("/gone")));
    ASSERT_FALSE(unreachable.error);
    EXPECT_EQ(*unreachable.value, AppDetails());

    // A plain http page is read, but its relative preview image is not https.
    TestHttpServer plain;
    plain.getFile(QStringLiteral("/"), QStringLiteral("details/homepage-lumen.html"), "text/html");
    const auto insecure = services.details(services.entry(
        Item::cask(Ref::parse(QStringLiteral("example/tools/lumen"))), plain.baseUrl().toString() + u'/'));
    ASSERT_FALSE(insecure.error);
    EXPECT_TRUE(insecure.value->about);
    EXPECT_EQ(insecure.value->screenshots, QList<QUrl>{QUrl(QStringLiteral("https://cdn.lumen.example.org/card-twitter.png"))});
}

TEST(DetailsFetchFormula, OnlyTheFormulaDocumentIsRead)
{
    Services services;
    // The homepage is served too, and the request log shows it is not read for a formula.
    services.server.getFile(QStringLiteral("/api/formula/quarry.json"), QStringLiteral("details/formula-quarry.json"));
    services.serveHomepage();
    const auto outcome = services.details(
        services.entry(Item::formula(Ref::parse(QStringLiteral("quarry"))), services.base() + u'/'));
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(dump(*outcome.value), QString::fromUtf8(readFile(fixturePath(QStringLiteral("details/formula-quarry.txt")))));
    EXPECT_EQ(services.requestLines(), QStringList{QStringLiteral("GET /api/formula/quarry.json")});
}

TEST(DetailsFetchAppStore, LookupOfOneId)
{
    Services services;
    // The route key carries the query, so each id gets its own answer.
    services.server.getFile(QStringLiteral("/lookup?id=900000123"), QStringLiteral("details/appstore-lookup-tallyboard.json"),
                            "text/javascript");
    // A lookup with resultCount 0 is expected to end in DetailsError::notFound rather than an
    // empty record.
    services.server.get(QStringLiteral("/lookup?id=5"), {200, "{\"resultCount\": 0, \"results\": []}", "text/javascript"});
    const auto found = services.details(services.entry(Item::mas(900000123, QStringLiteral("Tallyboard"))));
    ASSERT_FALSE(found.error);
    EXPECT_EQ(dump(*found.value),
              QString::fromUtf8(readFile(fixturePath(QStringLiteral("details/appstore-lookup-tallyboard.txt")))));
    EXPECT_EQ(DetailsFetch::lookupURL(900000123), QUrl(services.base() + QStringLiteral("/lookup?id=900000123")));

    const auto missing = services.details(services.entry(Item::mas(5, QStringLiteral("Gone"))));
    EXPECT_EQ(missing.errorAs<DetailsError>(), DetailsError::notFound());
}

TEST(DetailsFetchErrors, DocumentFailuresEndTheCall)
{
    Services services;
    // Three routes feed three failures: no route for nothing.json gives an HTTP 404 FetchError
    // naming the document URL, an HTML body gives JsonError, and a body one byte over
    // documentByteLimit gives UrlError dataLengthExceedsMaximum.
    services.server.get(QStringLiteral("/api/cask/broken.json"), {200, "<html>Oops</html>", "text/html"});
    services.server.get(QStringLiteral("/api/formula/huge.json"),
                        {200, QByteArray(DetailsFetch::documentByteLimit + 1, ' '), "application/octet-stream"});

    const auto missing = services.details(services.entry(Item::formula(Ref::parse(QStringLiteral("nothing")))));
    const auto error = missing.errorAs<FetchError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, FetchError::http(QUrl(services.base() + QStringLiteral("/api/formula/nothing.json")), 404));

    const auto broken = services.details(services.cask(QStringLiteral("broken")));
    EXPECT_TRUE(broken.errorAs<JsonError>());

    const auto huge = services.details(services.entry(Item::formula(Ref::parse(QStringLiteral("huge")))));
    ASSERT_TRUE(huge.errorAs<UrlError>()) << qPrintable(userMessage(huge.error));
    EXPECT_EQ(huge.errorAs<UrlError>()->code, UrlError::Code::dataLengthExceedsMaximum);

    // A stop requested before the call ends it as UrlError cancelled even though every cask route
    // is served.
    std::stop_source stop;
    stop.request_stop();
    services.serveCask();
    const auto cancelled = services.details(services.cask(), stop.get_token());
    ASSERT_TRUE(cancelled.errorAs<UrlError>());
    EXPECT_EQ(cancelled.errorAs<UrlError>()->code, UrlError::Code::cancelled);
}

TEST(DetailsFetchAddresses, DocumentsOfTheFormulaeService)
{
    // With only a private home and no Services, the settings keep their defaults, so the addresses
    // are the public formulae service and the iTunes lookup; the '@' in the formula name stays as
    // written in the path.
    TestHome home;
    EXPECT_EQ(DetailsFetch::apiURL(QStringLiteral("formula"), QStringLiteral("python@3.12")),
              QUrl(QStringLiteral("https://formulae.brew.sh/api/formula/python@3.12.json")));
    EXPECT_EQ(DetailsFetch::apiURL(QStringLiteral("cask"), QStringLiteral("visual-studio-code")),
              QUrl(QStringLiteral("https://formulae.brew.sh/api/cask/visual-studio-code.json")));
    EXPECT_EQ(DetailsFetch::lookupURL(409183694), QUrl(QStringLiteral("https://itunes.apple.com/lookup?id=409183694")));
}
