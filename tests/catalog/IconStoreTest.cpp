/*
 * Tests IconStore, which finds icons for catalogue entries in an installed app bundle, at a
 * published icon address or among candidates taken from the homepage, and keeps them on disk under
 * the caches folder and in memory for the process. The Sites fixture pairs a TLS test server with
 * a private home and a store; restart() builds a fresh store over the same disk cache, so a test
 * can tell what was kept in memory from what was read back from disk. Each asynchronous call is
 * run to its end with QCoro::waitFor. Results are checked through the server's request log,
 * through the key file and key.miss marker in the cache folder, and through the returned icon's
 * source and size.
 */
#include "catalog/IconStore.h"

#include "model/Settings.h"

#include "FakeBundle.h"
#include "TestHome.h"
#include "TestHttpServer.h"

#include <QBuffer>
#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

using namespace tolva;
using namespace tolva::testing;
using namespace std::chrono_literals;

namespace {

using Icon = IconStore::Icon;
using Source = IconStore::Source;

// Encodes a solid image of the given size in any format for which Qt has a writer, such as PNG,
// JPEG, ICO, ICNS or WEBP. If the format has no writer, the whole run stops through qFatal instead
// of passing an empty array on to the test.
QByteArray imageBytes(int width, int height, const char* format = "PNG", QColor color = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("could not write a %s image", format);
    return buffer.data();
}

// A PNG followed by padding up to exactly `total` bytes; readers stop at its end.
QByteArray paddedImage(qsizetype total)
{
    // The 48 by 48 solid PNG is far smaller than any total used here, so the padding count total
    // minus size stays positive. For 1,000,000 the result is exactly a million bytes whose decoded
    // image is still 48 by 48.
    QByteArray bytes = imageBytes(48, 48);
    bytes.append(QByteArray(total - bytes.size(), '\0'));
    return bytes;
}

// A private home, one TLS server for every site and a store over both.
struct Sites {
    // Before the home: the certificate's folder must outlive every home.
    TestHttpServer server{TestHttpServer::Transport::tls};
    // Destroyed before the server because members are destroyed in reverse order of declaration.
    TestHome home;
    // The store receives this manager as a raw pointer. Declaring the manager before the store
    // means the store is destroyed first and never outlives it.
    std::unique_ptr<QNetworkAccessManager> manager{TestHttpServer::trustingManager()};
    // makeStore reads these two limits. A test that changes them must call restart() before they
    // take effect. Because both are declared above the store, they are already set when the
    // store's initializer runs.
    std::chrono::milliseconds deadline = IconStore::defaultTransferDeadline;
    std::chrono::milliseconds stallLimit = IconStore::defaultStallLimit;
    std::unique_ptr<IconStore> store = makeStore();

    Sites()
    {
        // Every application folder lies inside the private home, and ~/Applications resolves there
        // too, as the installed-app test shows, so no lookup reaches the machine's real folders.
        // The GitHub host is an .invalid name, so no homepage counts as a repository page unless a
        // test points githubWeb at the test server.
        TestHome::changeSettings([&](Settings& settings) {
            settings.applicationFolders = {home.path(QStringLiteral("System Applications")),
                                           home.path(QStringLiteral("System Applications/Utilities")),
                                           QStringLiteral("~/Applications")};
            settings.githubWeb = QUrl(QStringLiteral("https://github.invalid"));
        });
    }

    std::unique_ptr<IconStore> makeStore() const
    {
        // The default directory is expected to be the same folder that directory() names, because
        // the tests look for cache files and markers there.
        return std::make_unique<IconStore>(manager.get(), IconStore::defaultDirectory(), deadline, stallLimit);
    }

    // A store that remembers nothing yet, over the same disk cache.
    void restart() { store = makeStore(); }

    QString base() const { return server.baseUrl().toString(); }
    // A loaded icon is stored under its key with the original bytes. A failed lookup that the
    // store marks leaves key plus ".miss" here.
    QString directory() const { return home.cachesFolder() + QStringLiteral("/tolva/icons"); }
    QString file(const QString& key) const { return directory() + u'/' + key; }

    CatalogEntry cask(const QString& name, std::optional<QString> iconURL = std::nullopt,
                      std::optional<QString> homepage = std::nullopt) const
    {
        // An address left as nullopt stays unset on the entry, which is different from setting it
        // to an empty URL.
        CatalogEntry entry{Item::cask(Ref::parse(name)), name};
        if (iconURL)
            entry.iconURL = QUrl(*iconURL);
        if (homepage)
            entry.homepage = QUrl(*homepage);
        return entry;
    }

    std::optional<Icon> icon(const CatalogEntry& entry, int size = 64)
    {
        // Spins an event loop until the task finishes, so network replies and timers still fire
        // during the wait.
        return QCoro::waitFor(store->icon(entry, size));
    }

    QStringList requested() const
    {
        QStringList paths;
        for (const auto& request : server.requests())
            paths << request.path + (request.query.isEmpty() ? QString() : u'?' + request.query);
        return paths;
    }
};

// A site address on which nothing listens.
QString closedSite()
{
    // Binds a free local port and returns its address. The probe closes when the function returns,
    // so a later connection to that port finds nothing listening.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        qFatal("no free port on 127.0.0.1");
    return QStringLiteral("https://127.0.0.1:%1").arg(probe.serverPort());
}

// The ASSERTs leave only this helper on failure; the calling test goes on and fails at its own
// checks. The file is opened because setFileTime needs an open file.
void age(const QString& path, int days)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
}

// Every candidate derived from a homepage must carry the website source. Only the addresses are
// returned, so a whole list can be compared in a single check.
QStringList texts(const QList<std::pair<QUrl, Source>>& candidates)
{
    QStringList list;
    for (const auto& [url, source] : candidates) {
        EXPECT_EQ(source, Source::website);
        list << url.toString();
    }
    return list;
}

} // namespace

// Keys are the kind followed by the name, with '/' in tap names turned into '_'. For example
// owner/repo/name becomes cask-owner_repo_name, and store items use their number rather than their
// title. sizeKey appends ":" and the pixel size.
TEST(IconStoreKey, NamesOfItems)
{
    EXPECT_EQ(IconStore::key(Item::cask(Ref::parse(QStringLiteral("firefox")))), QStringLiteral("cask-firefox"));
    EXPECT_EQ(IconStore::key(Item::cask(Ref::parse(QStringLiteral("owner/repo/name")))),
              QStringLiteral("cask-owner_repo_name"));
    EXPECT_EQ(IconStore::key(Item::formula(Ref::parse(QStringLiteral("wget")))), QStringLiteral("formula-wget"));
    EXPECT_EQ(IconStore::key(Item::mas(123, QStringLiteral("Pages"))), QStringLiteral("mas-123"));
    EXPECT_EQ(IconStore::sizeKey(Item::mas(123, QStringLiteral("Pages")), 64), QStringLiteral("mas-123:64"));
}

TEST(IconStoreLoad, PublishedIconIsDownloadedOnceAndKeptOnDisk)
{
    Sites sites;
    const QByteArray png = imageBytes(256, 256);
    sites.server.get(QStringLiteral("/icons/lumen.png"), {200, png, "image/png"});
    // A name of its own: the icons remembered for cachedIcon last as long as
    // the process.
    const CatalogEntry entry = sites.cask(QStringLiteral("lumen-published"),
                                          sites.base() + QStringLiteral("/icons/lumen.png"), sites.base() + u'/');
    // cachedIcon is static memory shared by every store in the process, which is why each test
    // uses a name no other test uses.
    EXPECT_FALSE(IconStore::cachedIcon(entry, 64));

    const auto icon = sites.icon(entry);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->source, Source::published);
    // The 256 pixel download is scaled to the requested 64, while the disk file keeps the
    // downloaded bytes unchanged.
    EXPECT_EQ(icon->image.size(), QSize(64, 64));
    EXPECT_EQ(readFile(sites.file(QStringLiteral("cask-lumen-published"))), png);
    EXPECT_EQ(IconStore::cachedIcon(entry, 64), icon);
    // Memory holds an entry per key and size, so the 32 pixel size has not been produced yet.
    EXPECT_FALSE(IconStore::cachedIcon(entry, 32));

    // Another size and another run: the file on disk serves both.
    sites.restart();
    // The new store has nothing in memory, so this 32 pixel icon comes from the file on disk. The
    // request log still holds only the first download.
    const auto small = sites.icon(entry, 32);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->image.size(), QSize(32, 32));
    EXPECT_EQ(small->source, Source::published);
    EXPECT_EQ(sites.requested(), QStringList{QStringLiteral("/icons/lumen.png")});
}

TEST(IconStoreLoad, FormulaeHaveNoIcons)
{
    Sites sites;
    sites.server.get(QStringLiteral("/icon.png"), {200, imageBytes(32, 32), "image/png"});
    CatalogEntry entry{Item::formula(Ref::parse(QStringLiteral("wget"))), QStringLiteral("wget")};
    entry.iconURL = QUrl(sites.base() + QStringLiteral("/icon.png"));
    entry.homepage = QUrl(sites.base() + u'/');
    // A formula gets no icon even with both addresses set. Nothing is requested and the cache
    // folder is never created.
    EXPECT_FALSE(sites.icon(entry));
    EXPECT_TRUE(sites.server.requests().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(sites.directory()));
}

TEST(IconStoreLoad, MissingPublishedIconMarksAMissWithoutTryingTheHomepage)
{
    Sites sites;
    sites.server.getFile(QStringLiteral("/"), QStringLiteral("details/homepage-lumen.html"), "text/html");
    // A name of its own: icons are remembered for the whole process.
    const CatalogEntry entry =
        sites.cask(QStringLiteral("iconless-lumen"), sites.base() + QStringLiteral("/gone.png"), sites.base() + u'/');
    // The published address gives a 404, which counts as an answer. The lookup stops there,
    // although the homepage is served and holds candidates.
    EXPECT_FALSE(sites.icon(entry));
    EXPECT_EQ(sites.requested(), QStringList{QStringLiteral("/gone.png")});
    EXPECT_TRUE(QFileInfo(sites.file(QStringLiteral("cask-iconless-lumen.miss"))).isFile());
    EXPECT_FALSE(QFileInfo::exists(sites.file(QStringLiteral("cask-iconless-lumen"))));
    EXPECT_FALSE(IconStore::cachedIcon(entry, 64));

    // Remembered in memory: not asked again in this run.
    EXPECT_FALSE(sites.icon(entry));
    // The miss is remembered in memory, so the second call neither makes a request nor needs to
    // read the marker.
    EXPECT_EQ(sites.server.requests().size(), 1);
}

TEST(IconStoreLoad, OnlyWebAddressesAreFetched)
{
    Sites sites;
    TestHttpServer plain;
    plain.get(QStringLiteral("/plain.png"), {200, imageBytes(40, 40), "image/png"});
    const QString localImage = sites.home.writeFile(QStringLiteral("secret.png"), imageBytes(40, 40));
    struct Case {
        const char* name;
        CatalogEntry entry;
        bool found;
    };
    const QList<Case> cases = {
        {"published icon on a plain http server",
         sites.cask(QStringLiteral("a"), plain.baseUrl().toString() + QStringLiteral("/plain.png")), true},
        {"published icon in a local file", sites.cask(QStringLiteral("b"), QUrl::fromLocalFile(localImage).toString()),
         false},
        {"published icon on another scheme", sites.cask(QStringLiteral("c"), QStringLiteral("ftp://127.0.0.1/i.png")),
         false},
        {"data address", sites.cask(QStringLiteral("d"), QStringLiteral("data:image/png;base64,iVBORw0KGgo=")), false},
        {"plain http homepage", sites.cask(QStringLiteral("e"), std::nullopt, plain.baseUrl().toString() + u'/'),
         false},
        {"homepage in a local file",
         sites.cask(QStringLiteral("f"), std::nullopt, QUrl::fromLocalFile(sites.home.home()).toString()), false},
        {"no address at all", sites.cask(QStringLiteral("g")), false},
    };
    // Only the published icon on plain http is fetched, while a plain http homepage is refused.
    // File, ftp and data addresses, and an entry with no address, each end as a marked miss.
    for (const Case& c : cases) {
        const auto icon = sites.icon(c.entry);
        EXPECT_EQ(icon.has_value(), c.found) << c.name;
        if (!c.found) {
            EXPECT_TRUE(QFileInfo(sites.file(IconStore::key(c.entry.item) + QStringLiteral(".miss"))).isFile()) << c.name;
        }
    }
    // The single request on the plain server is case a; no case should reach the TLS server.
    EXPECT_EQ(plain.requests().size(), 1);
    EXPECT_TRUE(sites.server.requests().isEmpty());
}

TEST(IconStoreLoad, IconsMustBeSmallerThanAMillionBytes)
{
    Sites sites;
    // The limit is strict: exactly 1,000,000 bytes is refused and marked as a miss. 999,999 bytes
    // is accepted, stored byte for byte and decoded to 48 by 48, because the decoder ignores the
    // padding after the PNG ends.
    sites.server.get(QStringLiteral("/exact.png"), {200, paddedImage(1'000'000), "image/png"});
    sites.server.get(QStringLiteral("/below.png"), {200, paddedImage(999'999), "image/png"});
    EXPECT_FALSE(sites.icon(sites.cask(QStringLiteral("exact"), sites.base() + QStringLiteral("/exact.png"))));
    const auto below = sites.icon(sites.cask(QStringLiteral("below"), sites.base() + QStringLiteral("/below.png")));
    ASSERT_TRUE(below);
    EXPECT_EQ(below->image.size(), QSize(48, 48));
    EXPECT_EQ(QFileInfo(sites.file(QStringLiteral("cask-below"))).size(), 999'999);
    EXPECT_TRUE(QFileInfo::exists(sites.file(QStringLiteral("cask-exact.miss"))));
}

TEST(IconStoreCandidates, DeclaredIconsThenTouchIconThenFavicon)
{
    Sites sites;
    sites.server.getFile(QStringLiteral("/"), QStringLiteral("details/homepage-lumen.html"), "text/html");
    const CatalogEntry entry = sites.cask(QStringLiteral("lumen"), std::nullopt, sites.base() + u'/');
    // Candidates come in this order from the served homepage. Calling candidates() fetches the
    // page once, and that fetch shows up later in the request log.
    EXPECT_EQ(texts(QCoro::waitFor(sites.store->candidates(entry))),
              (QStringList{sites.base() + QStringLiteral("/apple-touch-icon.png"),
                           sites.base() + QStringLiteral("/media/icon-64.png"),
                           sites.base() + QStringLiteral("/favicon.ico")}));

    // Tried in that order, each once, until one decodes.
    sites.server.get(QStringLiteral("/apple-touch-icon.png"), {200, "<html>not an image</html>", "text/html"});
    sites.server.get(QStringLiteral("/favicon.ico"), {200, imageBytes(32, 32, "ICO"), "image/x-icon"});
    const auto icon = sites.icon(entry);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->source, Source::website);
    EXPECT_EQ(icon->image.size(), QSize(32, 32));
    // The page is fetched again by icon(), so "/" appears twice. The HTML answer does not decode
    // and /media/icon-64.png has no route, so the favicon is the first candidate that yields an
    // image, and nothing after it would be tried.
    EXPECT_EQ(sites.requested(),
              (QStringList{QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("/apple-touch-icon.png"),
                           QStringLiteral("/media/icon-64.png"), QStringLiteral("/favicon.ico")}));

    // The cached file now stands for the website icon.
    sites.restart();
    // After a restart the disk file is still reported as a website icon, and no sixth request is
    // made.
    const auto again = sites.icon(entry, 16);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->source, Source::website);
    EXPECT_EQ(sites.server.requests().size(), 5);
}

TEST(IconStoreCandidates, PagesThatGiveOnlyTheSiteIcons)
{
    Sites sites;
    sites.server.get(QStringLiteral("/big"), {200, QByteArray(2'000'000, ' '), "application/octet-stream"});
    sites.server.get(QStringLiteral("/missing-page"), {404, "", "text/html"});
    const QStringList siteIcons = {sites.base() + QStringLiteral("/apple-touch-icon.png"),
                                   sites.base() + QStringLiteral("/favicon.ico")};
    // A page too big to read, a 404 and an unrouted path all fall back to the two well-known icons
    // at the site root.
    for (const char* path : {"/big", "/missing-page", "/unrouted/"}) {
        const CatalogEntry entry =
            sites.cask(QStringLiteral("lumen"), std::nullopt, sites.base() + QString::fromLatin1(path));
        EXPECT_EQ(texts(QCoro::waitFor(sites.store->candidates(entry))), siteIcons) << path;
    }
    // With a limit of 2,000,001 bytes, fetchPage returns the whole two-million-byte body. The
    // fallback for /big therefore comes from the smaller limit that candidates() applies, not from
    // the server.
    EXPECT_EQ(QCoro::waitFor(sites.store->fetchPage(QUrl(sites.base() + QStringLiteral("/big")), 2'000'001)),
              QByteArray(2'000'000, ' '));
}

TEST(IconStoreCandidates, RepositoryPagesUseTheOwnersAvatar)
{
    Sites sites;
    // The test server now acts as the GitHub host, so a homepage of the form owner/repository on
    // it is read as a repository page.
    TestHome::changeSettings([&](Settings& settings) { settings.githubWeb = sites.server.baseUrl(); });
    sites.server.get(QStringLiteral("/lumen-labs.png"), {200, imageBytes(128, 128), "image/png"});
    sites.server.getFile(QStringLiteral("/"), QStringLiteral("details/homepage-lumen.html"), "text/html");

    const CatalogEntry repository =
        sites.cask(QStringLiteral("lumen"), std::nullopt, sites.base() + QStringLiteral("/lumen-labs/lumen"));
    const auto avatar = QCoro::waitFor(sites.store->candidates(repository));
    ASSERT_EQ(avatar.size(), 1);
    // The owner's avatar at the 128 pixel size is the only candidate, and the repository page
    // itself is never fetched.
    EXPECT_EQ(avatar[0].first, QUrl(sites.base() + QStringLiteral("/lumen-labs.png?size=128")));
    const auto icon = sites.icon(repository);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->source, Source::website);
    EXPECT_EQ(sites.requested(), QStringList{QStringLiteral("/lumen-labs.png?size=128")});

    // The web host's root is no repository: its page is read.
    const CatalogEntry root = sites.cask(QStringLiteral("rooted"), std::nullopt, sites.base() + u'/');
    // The bare host has no owner, so the served homepage is read and yields its three candidates.
    EXPECT_EQ(QCoro::waitFor(sites.store->candidates(root)).size(), 3);
}

TEST(IconStoreDeduplicated, ConcurrentRequestsShareOneDownload)
{
    Sites sites;
    sites.server.get(QStringLiteral("/slow.png"), {200, imageBytes(128, 128), "image/png", {}, 300});
    const CatalogEntry entry = sites.cask(QStringLiteral("slow"), sites.base() + QStringLiteral("/slow.png"));

    // Both tasks were started when created, before either is awaited. The second load therefore
    // begins while the first download is still in flight.
    auto both = [](QCoro::Task<std::optional<Icon>> a,
                   QCoro::Task<std::optional<Icon>> b) -> QCoro::Task<std::pair<std::optional<Icon>, std::optional<Icon>>> {
        std::optional<Icon> first = co_await std::move(a);
        std::optional<Icon> second = co_await std::move(b);
        co_return std::pair(first, second);
    };
    const auto [first, second] = QCoro::waitFor(both(sites.store->icon(entry, 64), sites.store->icon(entry, 64)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    // One request serves both callers, and both receive an equal icon.
    EXPECT_EQ(sites.server.requestCount(QStringLiteral("/slow.png")), 1);

    // Asked afterwards: the remembered result, without any request or disk read.
    QFile::remove(sites.file(QStringLiteral("cask-slow")));
    // Removing the cache file proves the answer comes from memory, since no disk read or request
    // could supply it.
    EXPECT_EQ(sites.icon(entry), first);
    EXPECT_EQ(sites.server.requestCount(QStringLiteral("/slow.png")), 1);

    // The loader runs once per key, and concurrent keys run side by side.
    int runs = 0;
    auto counting = [&runs]() -> QCoro::Task<std::optional<Icon>> {
        ++runs;
        co_return std::nullopt;
    };
    // The loader for key "k" runs once. The second call receives the remembered empty result even
    // though the loader never found anything.
    EXPECT_FALSE(QCoro::waitFor(sites.store->deduplicated(QStringLiteral("k"), counting)));
    EXPECT_FALSE(QCoro::waitFor(sites.store->deduplicated(QStringLiteral("k"), counting)));
    EXPECT_EQ(runs, 1);
}

TEST(IconStoreMissMarker, BlocksNewAttemptsForAWeek)
{
    Sites sites;
    sites.server.get(QStringLiteral("/icon.png"), {200, imageBytes(64, 64), "image/png"});
    const CatalogEntry entry = sites.cask(QStringLiteral("lumen"), sites.base() + QStringLiteral("/icon.png"));
    const QString marker = sites.file(QStringLiteral("cask-lumen.miss"));
    // An empty marker file is enough; only its modification time matters for the week.
    FakeBundle::write(marker, {});

    age(marker, 6);
    // A six-day-old marker makes the store give up without any request.
    EXPECT_FALSE(sites.icon(entry));
    EXPECT_TRUE(sites.server.requests().isEmpty());

    // A new store is needed, because the first one remembers this miss in memory no matter how old
    // the marker is.
    sites.restart();
    age(marker, 8);
    EXPECT_TRUE(sites.icon(entry));
    EXPECT_EQ(sites.server.requestCount(QStringLiteral("/icon.png")), 1);
}

TEST(IconStoreMissMarker, RenewedWhenEveryCandidateFailsAndIgnoredBesideAnIconFile)
{
    Sites sites;
    const CatalogEntry entry = sites.cask(QStringLiteral("lumen"), sites.base() + QStringLiteral("/none.png"));
    const QString marker = sites.file(QStringLiteral("cask-lumen.miss"));
    FakeBundle::write(marker, {});
    age(marker, 8);
    // The route does not exist, so every candidate fails. The stale marker is rewritten, and its
    // modification time falls within the last minute.
    EXPECT_FALSE(sites.icon(entry));
    EXPECT_LT(QFileInfo(marker).lastModified().secsTo(QDateTime::currentDateTime()), 60);

    // A file on disk wins over a fresh marker.
    sites.restart();
    // The icon file is written beside a marker that is only seconds old. It is used anyway, with
    // the published source, and adds no request.
    FakeBundle::write(sites.file(QStringLiteral("cask-lumen")), imageBytes(20, 20));
    const auto icon = sites.icon(entry);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->source, Source::published);
    EXPECT_EQ(sites.server.requests().size(), 1);
}

// Only the server's own answer (no icon there, not an image) is kept for a
// week; a site that gave no answer is asked again by the next store.
TEST(IconStoreMissMarker, OnlyForAnAnswerWithoutAnIcon)
{
    Sites sites;
    // A one-second deadline keeps the trickling cases short; restart applies it.
    sites.deadline = 1s;
    sites.restart();
    const QString closed = closedSite();
    sites.server.get(QStringLiteral("/text.png"), {200, "<html>not an image</html>", "text/html"});
    sites.server.get(QStringLiteral("/busy.png"), {503, "", "text/plain"});
    sites.server.get(QStringLiteral("/later.png"), {429, "", "text/plain"});
    // Ten seconds of bytes or more, each in time for the stall limit.
    sites.server.get(QStringLiteral("/trickle.png"), {200, imageBytes(1, 1), "image/png", {}, 0, 0, 150});
    sites.server.get(QStringLiteral("/trickle-page/"), {200, QByteArray(100, ' '), "text/html", {}, 0, 0, 150});
    sites.server.get(QStringLiteral("/missing-page/"), {404, "", "text/html"});
    struct Case {
        const char* name;
        CatalogEntry entry;
        QString asked; // the path whose requests are counted
        bool marked;
    };
    const QList<Case> cases = {
        {"not found", sites.cask(QStringLiteral("not-found"), sites.base() + QStringLiteral("/gone.png")),
         QStringLiteral("/gone.png"), true},
        {"not an image", sites.cask(QStringLiteral("text"), sites.base() + QStringLiteral("/text.png")),
         QStringLiteral("/text.png"), true},
        {"a homepage without one", sites.cask(QStringLiteral("page"), std::nullopt, sites.base() + QStringLiteral("/missing-page/")),
         QStringLiteral("/missing-page/"), true},
        {"a server error", sites.cask(QStringLiteral("busy"), sites.base() + QStringLiteral("/busy.png")),
         QStringLiteral("/busy.png"), false},
        {"asked to come back later", sites.cask(QStringLiteral("later"), sites.base() + QStringLiteral("/later.png")),
         QStringLiteral("/later.png"), false},
        {"nothing listening", sites.cask(QStringLiteral("closed"), closed + QStringLiteral("/icon.png")), QString(),
         false},
        {"an icon past the deadline", sites.cask(QStringLiteral("trickle"), sites.base() + QStringLiteral("/trickle.png")),
         QStringLiteral("/trickle.png"), false},
        {"a homepage past the deadline",
         sites.cask(QStringLiteral("trickle-page"), std::nullopt, sites.base() + QStringLiteral("/trickle-page/")),
         QStringLiteral("/trickle-page/"), false},
    };
    // In the first pass each case is asked for exactly once. Only a 404, a body that does not
    // decode, or a homepage without candidates leaves a marker. Server errors, 429, a refused
    // connection and an overrun deadline leave none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString marker = sites.file(IconStore::key(c.entry.item) + QStringLiteral(".miss"));
        EXPECT_FALSE(sites.icon(c.entry));
        EXPECT_EQ(QFileInfo::exists(marker), c.marked);
        if (!c.asked.isEmpty()) {
            EXPECT_EQ(sites.server.requestCount(c.asked), 1);
        }
    }

    // No answer is remembered by the store, for every size; the next store
    // asks again, and a marker still keeps it from asking.
    const qsizetype asked = sites.server.requests().size();
    // At another size, every case, marked or not, is answered from memory with no new request.
    for (const Case& c : cases)
        EXPECT_FALSE(sites.icon(c.entry, 32)) << c.name;
    EXPECT_EQ(sites.server.requests().size(), asked);
    sites.restart();
    // For the fresh store, marked cases stay at one request, while unmarked cases are asked a
    // second time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(sites.icon(c.entry));
        if (!c.asked.isEmpty()) {
            EXPECT_EQ(sites.server.requestCount(c.asked), c.marked ? 1 : 2);
        }
    }
}

// A host that trickles an icon in time for the stall limit is cut off at
// the deadline, and one that answers within it is read whole.
TEST(IconStoreLoad, EachRequestEndsByItsDeadline)
{
    Sites sites;
    sites.deadline = 1s;
    sites.restart();
    const QByteArray tiny = imageBytes(1, 1);
    sites.server.get(QStringLiteral("/trickle.png"), {200, tiny, "image/png", {}, 0, 0, 150});
    sites.server.get(QStringLiteral("/quick.png"), {200, tiny, "image/png"});
    // The server keeps sending bytes often enough for the stall limit, so only the one-second
    // deadline ends the transfer, and the icon is missing.
    EXPECT_FALSE(sites.icon(sites.cask(QStringLiteral("trickling"), sites.base() + QStringLiteral("/trickle.png"))));
    const auto quick = sites.icon(sites.cask(QStringLiteral("quick"), sites.base() + QStringLiteral("/quick.png")));
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->image.size(), QSize(1, 1));
}

// A slow host with more icons than connections: the icons that wait their
// turn are not given up while they wait, and each gets its icon.
TEST(IconStoreLoad, IconsQueuedBehindASlowHostAreNotGivenUp)
{
    Sites sites;
    sites.stallLimit = 1000ms;
    sites.deadline = 1000ms;
    // Both limits are one second, and thirteen delayed responses are more than Qt's per-host
    // connection limit can serve at once. The test fails if time spent queued for a connection
    // counts against either limit.
    sites.restart();
    const QByteArray tiny = imageBytes(1, 1);
    const int count = 13;
    for (int n = 0; n < count; ++n)
        sites.server.get(QStringLiteral("/slow%1.png").arg(n), {200, tiny, "image/png", {}, 500});
    auto all = [&sites, count]() -> QCoro::Task<int> {
        std::vector<QCoro::Task<std::optional<Icon>>> loading;
        // All thirteen loads start before any is awaited, so they compete for connections at the
        // same time.
        for (int n = 0; n < count; ++n) {
            const QString name = QStringLiteral("slow%1").arg(n);
            loading.push_back(sites.store->icon(sites.cask(name, sites.base() + u'/' + name + QStringLiteral(".png")), 64));
        }
        int found = 0;
        for (QCoro::Task<std::optional<Icon>>& task : loading) {
            const std::optional<Icon> icon = co_await std::move(task);
            found += icon ? 1 : 0;
        }
        co_return found;
    };
    EXPECT_EQ(QCoro::waitFor(all()), count);
}

TEST(IconStoreInstalledApp, IconOfTheBundleInTheApplicationsFolders)
{
    Sites sites;
    sites.server.get(QStringLiteral("/icon.png"), {200, imageBytes(64, 64), "image/png"});
    FakeBundle bundle;
    // CFBundleIconFile names the icon without its extension, and the file is found as
    // Resources/AppIcon.icns.
    bundle.infoPlist = FakeBundle::plist({{QStringLiteral("CFBundleIconFile"), QStringLiteral("AppIcon")}});
    bundle.files.insert(QStringLiteral("Contents/Resources/AppIcon.icns"), imageBytes(256, 256, "ICNS", Qt::red));
    const QString inHome = bundle.make(sites.home.path(QStringLiteral("Applications")), QStringLiteral("Lumen.app"));
    bundle.make(sites.home.path(QStringLiteral("System Applications/Utilities")), QStringLiteral("Helper.app"));

    CatalogEntry lumen = sites.cask(QStringLiteral("lumen"), sites.base() + QStringLiteral("/icon.png"));
    lumen.appBundleName = QStringLiteral("Lumen.app");
    EXPECT_EQ(IconStore::installedAppURL(lumen), inHome);
    const auto icon = sites.icon(lumen, 128);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->source, Source::installedApp);
    EXPECT_EQ(icon->image.size(), QSize(128, 128));
    EXPECT_EQ(icon->image.pixelColor(64, 64), QColor(Qt::red));

    CatalogEntry helper = sites.cask(QStringLiteral("helper"));
    helper.appBundleName = QStringLiteral("Helper.app");
    EXPECT_EQ(IconStore::installedAppURL(helper), std::nullopt);

    // Names from the catalogue and the bundle never leave their folders.
    CatalogEntry escaping = lumen;
    // A bundle name of ".." must not resolve to a folder above the application folders.
    escaping.appBundleName = QStringLiteral("..");
    EXPECT_EQ(IconStore::installedAppURL(escaping), std::nullopt);
    FakeBundle outside;
    outside.infoPlist = FakeBundle::plist({{QStringLiteral("CFBundleIconFile"), QStringLiteral("../../../../secret.icns")}});
    const QString sneaky = outside.make(sites.home.path(QStringLiteral("Applications")), QStringLiteral("Sneaky.app"));
    FakeBundle::write(sites.home.path(QStringLiteral("secret.icns")), imageBytes(64, 64, "ICNS"));
    // The icon name climbs out of the bundle toward a real ICNS file in the home. No icon is
    // returned, so the path is not followed.
    EXPECT_FALSE(QCoro::waitFor(IconStore::installedAppIcon(sneaky, 64)));
    EXPECT_TRUE(sites.server.requests().isEmpty());
}

TEST(IconStoreDecode, BoundedThumbnails)
{
    const struct {
        const char* name;
        QByteArray bytes;
        int size;
        std::optional<QSize> result;
    } cases[] = {
        {"wide PNG", imageBytes(512, 256), 64, QSize(64, 32)},
        {"tall JPEG", imageBytes(100, 400, "JPEG"), 100, QSize(25, 100)},
        {"small image kept", imageBytes(16, 16), 64, QSize(16, 16)},
        {"icon file", imageBytes(256, 256, "ICNS"), 32, QSize(32, 32)},
        {"favicon", imageBytes(48, 48, "ICO"), 16, QSize(16, 16)},
        {"WebP", imageBytes(300, 300, "WEBP"), 30, QSize(30, 30)},
        {"text", "<svg xmlns='http://www.w3.org/2000/svg'/>", 64, std::nullopt},
        {"nothing", QByteArray(), 64, std::nullopt},
        {"truncated PNG", imageBytes(64, 64).left(40), 64, std::nullopt},
    };
    // Images are fitted inside a square of the given size while keeping their shape. For example
    // 512 by 256 at 64 gives 64 by 32, and 100 by 400 at 100 gives 25 by 100. Smaller images are
    // never enlarged, so 16 stays 16 at 64. Text, empty bytes and a truncated PNG give nothing.
    for (const auto& c : cases) {
        const auto image = IconStore::decode(c.bytes, c.size);
        EXPECT_EQ(image ? std::optional(image->size()) : std::nullopt, c.result) << c.name;
    }
}
