#pragma once

#include "system/TapListing.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace tolva {

// Lists a tap's formulae and casks from its repository's folders on the
// GitHub REST service.
class TapFetch {
public:
    explicit TapFetch(QNetworkAccessManager* session)
        : session(session)
    {
    }

    QNetworkAccessManager* session; // the caller's; outlives the requests

    // The largest folder listing read; GitHub lists at most 1,000 entries
    // of about a kilobyte each.
    static constexpr qint64 listingByteLimit = qint64(8) << 20;

    // The listing of `tap` (owner/repo). Throws RefError for a name that is
    // not a tap, TapError, FetchError, JsonError or UrlError.
    QCoro::Task<TapListing> listing(QString tap, std::stop_token stop = {}) const;

    // The names in one folder ("Formula", "Casks", or empty for the
    // repository root); nothing when the folder does not exist.
    QCoro::Task<std::optional<QStringList>> folder(QString folder, QString tap, std::stop_token stop = {}) const;

    // The contents address of a folder of the tap's repository.
    static QUrl contentsURL(const QString& folder, const QString& tap);
};

} // namespace tolva
