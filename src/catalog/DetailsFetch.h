#pragma once

#include "catalog/AppDetails.h"
#include "catalog/CatalogEntry.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <optional>
#include <stop_token>

namespace tolva {

// Loads the details of one catalogue entry for the item preview: the
// formula, cask or App Store document, and for casks and packages of
// additional taps what the entry's homepage says about the app. Keeps no
// state and no cache; every call fetches anew.
class DetailsFetch {
public:
    // What a homepage says about its app.
    struct PageSummary {
        std::optional<QString> description;
        std::optional<QUrl> previewImage;
        bool operator==(const PageSummary&) const = default;
    };

    // Bodies are read up to these sizes; a larger one counts as a failed request.
    static constexpr qint64 documentByteLimit = 16'000'000;
    static constexpr qint64 pageByteLimit = 2'000'000;

    // `session` belongs to the caller and must outlive every call.
    explicit DetailsFetch(QNetworkAccessManager* session)
        : session(session)
    {
    }

    QNetworkAccessManager* session;

    // The details of `entry`. Throws FetchError::http for a document answered
    // with another status than 200, UrlError when no answer came, and the
    // builders' JsonError or DetailsError. A stop request cancels every
    // request of the call.
    QCoro::Task<AppDetails> details(CatalogEntry entry, std::stop_token stop = {}) const;

    // The formulae service's document of one formula ("formula") or cask ("cask").
    static QUrl apiURL(const QString& kind, const QString& name);
    // The App Store lookup of one app.
    static QUrl lookupURL(qint64 id);

    // The body of a 200 answer. Throws FetchError::http for any other answer
    // and UrlError when none came or the body is larger than `byteLimit`.
    QCoro::Task<QByteArray> get(QUrl url, qint64 byteLimit = documentByteLimit, std::stop_token stop = {}) const;

    // The Content-Length of a HEAD answer with status 200, when at least 1;
    // nothing on any failure, and without a request when there is no URL.
    QCoro::Task<std::optional<qint64>> downloadSize(std::optional<QUrl> url, std::stop_token stop = {}) const;

    // The description and https preview image of the entry's http(s)
    // homepage; nothing for repository pages on the GitHub web host or on any
    // failure.
    QCoro::Task<PageSummary> pageSummary(CatalogEntry entry, std::stop_token stop = {}) const;
};

} // namespace tolva
