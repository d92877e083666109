/*
 * Builds a throwaway home for the window benchmarks so the program starts against a known
 * catalogue without touching the real user or the network. useHome must run first: it redirects
 * HOME and the XDG folders and rewrites the settings. prepareHome then writes the parsed generated
 * catalogue into the cache and marks onboarding done. makeModel builds the model from the same
 * cache file and the same settings. residentKilobytes reports memory use afterwards.
 */
#include "WindowBenchmarkHome.h"

#include "GeneratedCatalog.h"

#include "catalog/Catalog.h"
#include "catalog/CatalogFetch.h"
#include "model/Kit.h"
#include "model/Settings.h"
#include "model/Timestamp.h"
#include "system/Homebrew.h"
#include "system/TapFetch.h"

#include <QDir>
#include <QFile>
#include <QNetworkProxy>

namespace tolva::windowBenchmark {

void useHome(const QString& folder)
{
    const QDir home(folder);
    // The XDG folders all hang off `folder`: "/tmp/b" gives "/tmp/b/.config",
    // "/tmp/b/.local/share" and "/tmp/b/.cache".
    qputenv("HOME", QFile::encodeName(folder));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/share"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral(".cache"))));
    // A port nothing listens on: requests fail at once.
    const QUrl closed(QStringLiteral("http://127.0.0.1:9"));
    // Settings::current() hands back a value, so the edits below take effect only through
    // Settings::replace at the end.
    Settings settings = Settings::current();
    for (QUrl* service : {&settings.homebrewFormulae, &settings.appStore, &settings.appStoreWeb, &settings.githubApi,
                          &settings.githubWeb, &settings.pypi, &settings.crates, &settings.openVsx,
                          &settings.marketplace, &settings.productWebsite})
        *service = closed;
    // The Homebrew search list and the application folders are each cut down to one folder inside
    // the private home.
    settings.homebrewLocations = {home.filePath(QStringLiteral("no-brew"))};
    settings.applicationFolders = {home.filePath(QStringLiteral("Applications"))};
    Settings::replace(settings);
    // Icons from apps' websites too.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
}

QList<CatalogEntry> generatedEntries(Catalog::Aliases* aliases)
{
    // The four generated documents go to the parser in this order: casks, formulae, cask
    // analytics, formula analytics.
    return Catalog::parse(benchmarks::generatedDocument("cask.json"), benchmarks::generatedDocument("formula.json"), benchmarks::generatedDocument("cask-analytics.json"),
                          benchmarks::generatedDocument("formula-analytics.json"), aliases);
}

void prepareHome(const QList<CatalogEntry>& entries, const Catalog::Aliases& aliases)
{
    // With no network session, this fetch object is used only to write the cache file that
    // makeModel's fetch will read.
    CatalogFetch(nullptr, CatalogFetch::defaultCacheFile()).writeCache(entries, Timestamp::now(), aliases);
    // The defaults object is made here, after useHome, so the onboarding flag lands in the private
    // home.
    UserDefaults().setBoolean(UserDefaults::onboardingCompleteKey, true);
}

std::unique_ptr<AppModel> makeModel(QNetworkAccessManager& session, UserDefaults& defaults)
{
    // The cache file and the application folders are the ones prepareHome and useHome set up, so
    // the model starts over the generated catalogue.
    return std::make_unique<AppModel>(CatalogFetch(&session, CatalogFetch::defaultCacheFile()), TapFetch(&session),
                                      AppModel::defaultLocalDataDirectory(), defaults, &Homebrew::locate,
                                      Settings::current().applicationFolders, Kit::builtIn());
}

qint64 residentKilobytes()
{
    // Reads Linux's per-process status file; where it can't be opened, the result is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace tolva::windowBenchmark
