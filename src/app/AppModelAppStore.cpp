// App Store search and top chart, remembered for the life of the process.
#include "app/AppModel.h"

#include "catalog/AppStoreSearch.h"
#include "model/Text.h"
#include "system/UrlError.h"
#include "system/WorkerThread.h"

namespace tolva {

namespace {

// Beyond this many remembered searches the table starts again.
constexpr qsizetype rememberedQueries = 50;

} // namespace

QCoro::Task<QList<CatalogEntry>> AppModel::searchAppStore(QString query, std::stop_token stop)
{
    const QString normalized = text::trimmedSpaces(query).toLower();
    const auto remembered = m_appStoreQueries.constFind(normalized);
    if (remembered != m_appStoreQueries.constEnd())
        co_return QList<CatalogEntry>(*remembered);

    // The request stays with the session's own thread; only the decoding
    // moves off it.
    const QUrl url = AppStoreSearch::searchURL(normalized);
    const QByteArray answer = co_await m_fetch.download(url, stop);
    const auto decode = [answer] { return AppStoreSearch::entries(answer); };
    QList<CatalogEntry> entries = co_await worker::inPool(decode);
    // Asked to stop while decoding: the caller has moved on.
    if (stop.stop_requested())
        throw UrlError(UrlError::Code::cancelled, url);

    if (m_appStoreQueries.size() > rememberedQueries)
        setAppStoreQueries({});
    changeInPlace(m_appStoreQueries, &AppModel::appStoreQueriesChanged,
                  [&](QHash<QString, QList<CatalogEntry>>& queries) { queries.insert(normalized, entries); });
    changeInPlace(m_appStoreEntries, &AppModel::appStoreEntriesChanged, [&](QHash<Item, CatalogEntry>& known) {
        for (const CatalogEntry& entry : std::as_const(entries))
            known.insert(entry.item, entry);
    });
    co_return entries;
}

QCoro::Task<QList<CatalogEntry>> AppModel::loadTopAppStoreApps(std::stop_token stop)
{
    // A copy: QCoro moves from a non-const lvalue handed to co_return.
    if (m_topAppStoreApps)
        co_return QList<CatalogEntry>(*m_topAppStoreApps);

    QList<CatalogEntry> entries = co_await m_fetch.topApps(stop);
    if (stop.stop_requested())
        throw UrlError(UrlError::Code::cancelled, AppStoreSearch::topChartURL());

    changeInPlace(m_appStoreEntries, &AppModel::appStoreEntriesChanged, [&](QHash<Item, CatalogEntry>& known) {
        for (const CatalogEntry& entry : std::as_const(entries))
            known.insert(entry.item, entry);
    });
    setTopAppStoreApps(entries);
    co_return entries;
}

} // namespace tolva
