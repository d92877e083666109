/*
 * Lists a tap's formulae and casks through the GitHub contents service. listing starts requests
 * for the Formula and Casks folders under one child stop source. If there is no Formula folder, it
 * falls back to the repository root. folder maps HTTP statuses to a name list, to nothing or to an
 * error.
 */
#include "system/TapFetch.h"

#include "model/Ref.h"
#include "model/Settings.h"
#include "system/FetchError.h"
#include "system/Http.h"
#include "system/TapError.h"

#include <chrono>

namespace tolva {
namespace {

using namespace std::chrono_literals;

// Awaits a task only so that it finishes, discarding its result or exception.
template <typename T>
QCoro::Task<void> settle(QCoro::Task<T>& task)
{
    try {
        co_await task;
    } catch (...) {
    }
}

} // namespace

QUrl TapFetch::contentsURL(const QString& folder, const QString& tap)
{
    const auto repository = TapListing::repositoryURL(tap);
    if (!repository)
        throw RefError(tap);
    QUrl url = Settings::current().githubApi;
    // The tap "owner/repo" with folder "Casks" gives the path
    // /repos/owner/homebrew-repo/contents/Casks on the API host from the settings.
    url.setPath(QStringLiteral("/repos") + repository->path(QUrl::FullyEncoded) + QStringLiteral("/contents/")
                    + folder,
                QUrl::StrictMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QCoro::Task<std::optional<QStringList>> TapFetch::folder(QString folder, QString tap, std::stop_token stop) const
{
    const QUrl url = contentsURL(folder, Ref::checkedTap(tap));
    http::Request request = http::Request::get(url);
    request.header("Accept", "application/vnd.github+json");
    request.timeout = 60s;
    request.maximumBodySize = listingByteLimit;
    const http::Response response = co_await http::send(*session, std::move(request), std::move(stop));
    // A response without a status becomes 0 and ends in the default branch as a FetchError.
    const int status = response.status.value_or(0);
    switch (status) {
    case 200:
        co_return TapListing::names(response.body);
    case 404:
        co_return std::nullopt;
    // Both 403 and 429 are reported as the rate limit.
    case 403:
    case 429:
        throw TapError::rateLimited();
    default:
        throw FetchError::http(url, status);
    }
}

QCoro::Task<TapListing> TapFetch::listing(QString tap, std::stop_token stop) const
{
    const QString name = Ref::checkedTap(tap);

    std::stop_source children;
    // A stop on the caller's token reaches both folder requests, and children can also stop them
    // alone.
    const std::stop_callback forward(stop, [&children] { children.request_stop(); });
    auto formulaTask = folder(QStringLiteral("Formula"), name, children.get_token());
    auto caskTask = folder(QStringLiteral("Casks"), name, children.get_token());

    std::optional<QStringList> formulae;
    std::exception_ptr failure;
    try {
        formulae = co_await formulaTask;
    } catch (...) {
        failure = std::current_exception();
    }
    // When the Formula request fails, the cask request is stopped and awaited before the first
    // error is rethrown.
    if (failure) {
        children.request_stop();
        co_await settle(caskTask);
        std::rethrow_exception(failure);
    }
    // An error from the Casks request propagates unchanged.
    const std::optional<QStringList> casks = co_await caskTask;

    // A Formula folder that exists wins even when it is empty; a missing Casks folder then gives
    // no casks.
    if (formulae)
        co_return TapListing{name, *formulae, casks.value_or(QStringList())};
    // Without a Formula folder, the root's ".rb" files are taken as formulae; this request uses
    // the caller's token directly.
    const std::optional<QStringList> root = co_await folder(QString(), name, stop);
    if (root && !root->isEmpty())
        co_return TapListing{name, *root, casks.value_or(QStringList())};
    if (casks)
        co_return TapListing{name, {}, *casks};
    // For example, a repository without Formula, Casks or any root ".rb" file ends here.
    throw TapError::notFound(name);
}

} // namespace tolva
