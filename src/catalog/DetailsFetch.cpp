/*
 * Loads what the item preview shows for one catalogue entry. An App Store app is looked up by its
 * id. A formula or cask from the main taps is read from the formulae service. A package of another
 * tap gets only what its homepage says. Documents are turned into AppDetails by builders that run
 * on the worker pool. For a cask, the HEAD request for the download size and the homepage summary
 * are then started together and awaited in turn. The public methods only pass the shared session
 * to the free coroutines.
 */
#include "catalog/DetailsFetch.h"

#include "catalog/LocaleFormat.h"
#include "catalog/PageMetadata.h"
#include "model/Settings.h"
#include "system/FetchError.h"
#include "system/Http.h"
#include "system/UrlError.h"
#include "system/WorkerThread.h"

#include <QCoreApplication>

#include <chrono>

namespace tolva {
namespace {

using namespace std::chrono_literals;

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    // Only the http and https schemes pass, so a URL with any other scheme, such as file, is never
    // requested.
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

QCoro::Task<QByteArray> fetchBody(QNetworkAccessManager* session, QUrl url, qint64 byteLimit, std::stop_token stop)
{
    http::Request request = http::Request::get(url);
    request.maximumBodySize = byteLimit;
    http::Response response = co_await http::send(*session, std::move(request), stop);
    // An answer with no status is reported as status 0.
    if (!response.hasStatus(200))
        throw FetchError::http(url, response.status.value_or(0));
    co_return std::move(response.body);
}

QCoro::Task<std::optional<qint64>> fetchDownloadSize(QNetworkAccessManager* session, std::optional<QUrl> url,
                                                     std::stop_token stop)
{
    // Only web addresses: a catalogue's URL must not make us look at local files.
    if (!url || !isWebAddress(*url))
        co_return std::nullopt;
    // HEAD with a body limit of 0 asks only for headers, and the 60 s timeout caps how long the
    // preview waits for a size.
    http::Request request = http::Request::head(*url);
    request.timeout = 60s;
    request.maximumBodySize = 0;
    try {
        const http::Response response = co_await http::send(*session, std::move(request), stop);
        if (!response.hasStatus(200))
            co_return std::nullopt;
        bool ok = false;
        // Whitespace is trimmed before parsing. A header of "0", "-5" or "abc" gives nothing, as
        // does a missing one.
        const qint64 length = response.header("Content-Length").trimmed().toLongLong(&ok);
        if (!ok || length < 1)
            co_return std::nullopt;
        co_return length;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<DetailsFetch::PageSummary> fetchPageSummary(QNetworkAccessManager* session, CatalogEntry entry,
                                                         std::stop_token stop)
{
    if (!entry.homepage || !isWebAddress(*entry.homepage))
        co_return DetailsFetch::PageSummary{};
    const QUrl homepage = *entry.homepage;
    const QString host = homepage.host(QUrl::FullyEncoded);
    // The host is compared only when it is non-empty, so a homepage without a host is still
    // fetched.
    if (!host.isEmpty() && host == Settings::current().githubWeb.host(QUrl::FullyEncoded))
        co_return DetailsFetch::PageSummary{};
    QByteArray page;
    // Any fetch failure, including a stop request, gives an empty summary rather than an error.
    try {
        page = co_await fetchBody(session, homepage, DetailsFetch::pageByteLimit, stop);
    } catch (const std::exception&) {
        co_return DetailsFetch::PageSummary{};
    }
    // The page bytes move into the lambda, so the pool thread owns its copy while it reads the
    // description and preview image.
    auto read = [page = std::move(page), homepage] {
        return DetailsFetch::PageSummary{PageMetadata::pageDescription(page),
                                         PageMetadata::pagePreviewImage(page, homepage)};
    };
    co_return co_await worker::inPool(std::move(read));
}

// A builder run off the awaiting thread; its errors come back unchanged.
QCoro::Task<AppDetails> built(AppDetails (*build)(const QByteArray&), QByteArray body)
{
    // The body moves into the lambda that runs on the pool. An exception from `build` travels back
    // through the awaited task.
    auto building = [build, body = std::move(body)] { return build(body); };
    co_return co_await worker::inPool(std::move(building));
}

AppDetails fromSummary(AppDetails details, const DetailsFetch::PageSummary& summary)
{
    // Both fields are replaced even when the summary is empty, so a builder's own about text or
    // screenshots never survive.
    details.about = summary.description;
    details.screenshots.clear();
    if (summary.previewImage)
        details.screenshots.append(*summary.previewImage);
    return details;
}

QCoro::Task<AppDetails> fetchDetails(QNetworkAccessManager* session, CatalogEntry entry, std::stop_token stop)
{
    // App Store apps are checked first. Every other entry is assumed to carry a Ref, which the
    // next line dereferences.
    if (const Item::Mas* app = entry.item.masApp()) {
        const QByteArray body = co_await fetchBody(session, DetailsFetch::lookupURL(app->id),
                                                   DetailsFetch::documentByteLimit, stop);
        co_return co_await built(AppDetails::appStore, body);
    }
    const Ref& ref = *entry.item.ref();
    if (ref.tap) {
        // Packages of additional taps are not in the formulae service.
        const DetailsFetch::PageSummary summary = co_await fetchPageSummary(session, entry, stop);
        co_return fromSummary(AppDetails{}, summary);
    }
    if (entry.item.isFormula()) {
        const QByteArray body = co_await fetchBody(session, DetailsFetch::apiURL(QStringLiteral("formula"), ref.name),
                                                   DetailsFetch::documentByteLimit, stop);
        co_return co_await built(AppDetails::formula, body);
    }

    const QByteArray body = co_await fetchBody(session, DetailsFetch::apiURL(QStringLiteral("cask"), ref.name),
                                               DetailsFetch::documentByteLimit, stop);
    AppDetails details = co_await built(AppDetails::cask, body);
    // Both start now and run side by side.
    QCoro::Task<std::optional<qint64>> sizeTask = fetchDownloadSize(session, details.downloadURL, stop);
    QCoro::Task<DetailsFetch::PageSummary> summaryTask = fetchPageSummary(session, entry, stop);
    const std::optional<qint64> size = co_await sizeTask;
    if (size && !details.sections.isEmpty()) {
        auto& facts = details.sections.first().facts;
        // The size goes in as the second fact, or as the first when the list is empty. For
        // example, facts [A, B] become [A, size, B].
        facts.insert(std::min<qsizetype>(1, facts.size()),
                     AppDetails::Fact{QCoreApplication::translate("AppDetails", "Download size"),
                                      LocaleFormat::byteCount(*size)});
    }
    const DetailsFetch::PageSummary summary = co_await summaryTask;
    // fetchPageSummary hides a stop request behind an empty summary. This check turns the stop
    // into a cancelled UrlError so the caller does not show partial details.
    if (stop.stop_requested())
        throw UrlError(UrlError::Code::cancelled, DetailsFetch::apiURL(QStringLiteral("cask"), ref.name));
    co_return fromSummary(std::move(details), summary);
}

} // namespace

QUrl DetailsFetch::apiURL(const QString& kind, const QString& name)
{
    // For example, ("cask", "firefox") gives the path /api/cask/firefox.json on the configured
    // formulae host.
    return http::endpoint(Settings::current().homebrewFormulae,
                          QStringLiteral("/api/") + kind + u'/' + name + QStringLiteral(".json"));
}

QUrl DetailsFetch::lookupURL(qint64 id)
{
    // Id 123 gives the path /lookup with the query id=123 on the configured App Store host.
    return http::endpoint(Settings::current().appStore, QStringLiteral("/lookup"),
                          QStringLiteral("id=") + QString::number(id));
}

QCoro::Task<AppDetails> DetailsFetch::details(CatalogEntry entry, std::stop_token stop) const
{
    return fetchDetails(session, std::move(entry), std::move(stop));
}

QCoro::Task<QByteArray> DetailsFetch::get(QUrl url, qint64 byteLimit, std::stop_token stop) const
{
    return fetchBody(session, std::move(url), byteLimit, std::move(stop));
}

QCoro::Task<std::optional<qint64>> DetailsFetch::downloadSize(std::optional<QUrl> url, std::stop_token stop) const
{
    return fetchDownloadSize(session, std::move(url), std::move(stop));
}

QCoro::Task<DetailsFetch::PageSummary> DetailsFetch::pageSummary(CatalogEntry entry, std::stop_token stop) const
{
    return fetchPageSummary(session, std::move(entry), std::move(stop));
}

} // namespace tolva
