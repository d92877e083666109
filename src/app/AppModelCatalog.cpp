// Loading the Homebrew catalogue into the application model.
#include "app/AppModel.h"

#include "model/Error.h"
#include "model/Timestamp.h"

#include <QPointer>
#include <QtDebug>

namespace tolva {

QCoro::Task<void> AppModel::refreshCatalog()
{
    if (m_isRefreshingCatalog)
        co_return;
    setIsRefreshingCatalog(true);
    const QPointer<AppModel> self(this);
    const CatalogFetch fetch = m_fetch;
    std::optional<CatalogFetch::Fetched> fetched;
    QString failure;
    try {
        fetched = co_await fetch.fetch(Timestamp::now());
    } catch (const std::exception& error) {
        failure = localizedDescription(error);
    } catch (...) {
        failure = userMessage(std::current_exception());
    }
    if (!self)
        co_return;
    if (fetched) {
        // The catalogue is good even when its copy could not be saved; the
        // next start simply downloads again.
        if (fetched->cacheError)
            qWarning().noquote() << "Couldn't save the catalog:" << userMessage(fetched->cacheError);
        setCatalogState(CatalogState::ready(std::move(fetched->catalog)));
        setCatalogRefreshError(std::nullopt);
    } else if (m_catalogState.kind() == CatalogState::Kind::ready) {
        setCatalogRefreshError(failure);
    } else {
        setCatalogState(CatalogState::failed(failure));
    }
    setIsRefreshingCatalog(false);
}

} // namespace tolva
