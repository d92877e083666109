/*
 * Shows the browse screen's matches: Homebrew results from a catalogue search run in the worker
 * pool, App Store results loaded through the model, and a stack that switches between the loading,
 * failure, searching, no-results and results pages. Each search is a coroutine started through
 * m_search under a key made of the query and the catalogue version. While its screen lives, each
 * search calls beginSearch, then endSearch, which keep a count of searches under way. Results
 * arrive through setHomebrewResults, setAppStoreResults and setAppStoreError, which lead to
 * follow, where state() picks the page from the results, the error and that count. Homebrew
 * matches show one page at a time, growing by pageSize when the list reaches its end.
 */
#include "ui/window/SearchResults.h"

#include "model/Text.h"
#include "system/UrlError.h"
#include "system/WorkerThread.h"
#include "ui/common/Style.h"
#include "ui/common/EmptyStateView.h"
#include "ui/common/PlainText.h"
#include "ui/common/ProgressStateView.h"
#include "ui/common/Symbols.h"
#include "ui/items/ItemList.h"
#include "ui/window/CatalogGate.h"
#include "ui/window/ListFilterText.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tolva {
namespace {

// Waits `duration`, or ends early once `stop` is requested.
QCoro::Task<void> pause(std::chrono::milliseconds duration, std::stop_token stop)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    // Stops come on this thread; the timer fires on the next turn instead.
    const auto early = [&timer] {
        QMetaObject::invokeMethod(&timer, [&timer] { timer.start(0); }, Qt::QueuedConnection);
    };
    // If a stop is already requested, the callback runs at once and the pause ends on the next
    // turn; once the wait is over, the callback is gone and a later stop queues nothing.
    const std::stop_callback onStop(stop, early);
    co_await qCoro(timer).waitForTimeout();
}

bool isCancellation(const std::exception& error)
{
    // Only a UrlError with the cancelled code counts; any other exception, including other
    // UrlErrors, becomes a failure message.
    const auto* url = dynamic_cast<const UrlError*>(&error);
    return url && url->code == UrlError::Code::cancelled;
}

} // namespace

SearchResults::SearchResults(AppModel& model, const ListFilterText& listFilter, ScreenArguments arguments,
                             QWidget* parent)
    : Screen(model, listFilter, std::move(arguments), parent)
    , m_content(new QWidget(this))
    , m_stack(new QStackedLayout(m_content))
    , m_loadingTopApps(new ProgressStateView(tr("Loading top apps\u2026"), m_content))
    , m_appStoreFailure(new EmptyStateView(tr("Couldn't search the App Store"), QStringLiteral("wifi.exclamationmark"),
                                           QString(), m_content))
    , m_searching(new ProgressStateView(tr("Searching\u2026"), m_content))
    , m_results(new QWidget(m_content))
    , m_topApps(new QWidget(m_results))
    , m_topAppsHeader(new QLabel(tr("Top free Mac apps today"), m_topApps))
    , m_appStoreBanner(new QWidget(m_results))
    , m_appStoreBannerText(plainText::label(QString(), m_appStoreBanner))
    , m_list(new ItemList(model, m_results))
{
    setObjectName(QStringLiteral("searchResults"));
    setHeading(tr("Browse"));
    m_loadingTopApps->setObjectName(QStringLiteral("loadingTopApps"));
    m_appStoreFailure->setObjectName(QStringLiteral("appStoreFailure"));
    // Try Again calls retry, which searches again for the current text.
    m_appStoreFailure->addAction(tr("Try Again"), [this] { retry(); })
        ->setObjectName(QStringLiteral("appStoreRetry"));
    m_searching->setObjectName(QStringLiteral("searching"));

    // The top apps' header
    m_topAppsHeader->setObjectName(QStringLiteral("topAppsHeader"));
    m_topAppsHeader->setFont(style::font(style::TextStyle::headline));
    auto* topApps = new QVBoxLayout(m_topApps);
    topApps->setContentsMargins(0, 0, 0, 0);
    topApps->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(style::points(20), style::points(10), style::points(20), style::points(10));
    header->addWidget(m_topAppsHeader, 1);
    topApps->addLayout(header);
    topApps->addWidget(style::divider(m_topApps));

    // The App Store's failure above Homebrew's matches
    m_appStoreBannerText->setObjectName(QStringLiteral("appStoreBanner"));
    m_appStoreBannerText->setFont(style::font(style::TextStyle::callout));
    m_appStoreBannerText->setWordWrap(true);
    style::setTextColor(*m_appStoreBannerText, style::SystemColor::secondary);
    auto* symbol = new QLabel(m_appStoreBanner);
    // The symbol is sized to one line of the banner text's font, and aligned to the top so it
    // stays by the first line when the text wraps.
    const int symbolSize = QFontMetrics(m_appStoreBannerText->font()).height();
    symbol->setPixmap(symbols::pixmap(QStringLiteral("wifi.exclamationmark"), symbolSize,
                                      style::color(style::SystemColor::secondary, palette()), devicePixelRatioF()));
    auto* banner = new QVBoxLayout(m_appStoreBanner);
    banner->setContentsMargins(0, 0, 0, 0);
    banner->setSpacing(0);
    auto* bannerRow = new QHBoxLayout();
    bannerRow->setContentsMargins(style::points(16), style::points(8), style::points(16), style::points(8));
    bannerRow->setSpacing(style::points(6));
    bannerRow->addWidget(symbol, 0, Qt::AlignTop);
    bannerRow->addWidget(m_appStoreBannerText, 1);
    banner->addLayout(bannerRow);
    banner->addWidget(style::divider(m_appStoreBanner));

    m_list->setShowsUpdateVersions(false);
    m_list->setMarksInstalled(true);
    // Reaching the end of the list asks for the next page of Homebrew matches.
    m_list->setOnReachEnd([this] { showMore(); });
    listFilter.applyTo(m_list, &ItemList::setFilter);

    auto* results = new QVBoxLayout(m_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(0);
    results->addWidget(m_topApps);
    results->addWidget(m_appStoreBanner);
    results->addWidget(m_list, 1);

    // The no-results page is not added here; follow adds one for each query text it has to name.
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_loadingTopApps);
    m_stack->addWidget(m_appStoreFailure);
    m_stack->addWidget(m_searching);
    m_stack->addWidget(m_results);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The App Store alone does without the Homebrew catalogue.
    if (kind() == Item::Kind::mas) {
        // The source is read only once: a change of source builds a new screen, since the browse
        // route's identity names it.
        layout->addWidget(m_content);
    } else {
        m_gate = new CatalogGate(model, m_content, this);
        layout->addWidget(m_gate);
    }

    // A new catalogue version changes searchKey, so the search is started again under the new key.
    connect(&model, &AppModel::catalogVersionChanged, this, [this] { startSearch(); });
    follow();
    startSearch();
}

void SearchResults::setArguments(const ScreenArguments& arguments)
{
    // The query is compared before the base stores the new arguments; only new text searches
    // again, because a new source already means a new screen.
    const bool newQuery = arguments.query != query();
    Screen::setArguments(arguments);
    if (!newQuery)
        return;
    startSearch();
    follow();
}

QList<CatalogEntry> SearchResults::shownResults() const
{
    // Homebrew matches are cut to the visible count, and all App Store results follow them. For
    // example, 120 Homebrew matches with m_visibleCount at 50, plus 5 App Store results, show 55
    // entries.
    const qsizetype homebrew = std::min<qsizetype>(m_visibleCount, m_homebrewResults.size());
    QList<CatalogEntry> shown;
    shown.reserve(homebrew + m_appStoreResults.size());
    for (qsizetype i = 0; i < homebrew; ++i)
        shown.append(m_homebrewResults.at(i));
    shown.append(m_appStoreResults);
    return shown;
}

SearchResults::State SearchResults::state() const
{
    const bool trimmedEmpty = text::trimmedSpaces(query()).isEmpty();
    // A visible count of zero or less counts the Homebrew matches as hidden.
    const bool shownEmpty = m_appStoreResults.isEmpty() && (m_homebrewResults.isEmpty() || m_visibleCount <= 0);
    // The App Store source with blank text waits for the top apps before anything else, until they
    // arrive or fail.
    if (kind() == Item::Kind::mas && trimmedEmpty && m_appStoreResults.isEmpty() && !m_appStoreError)
        return State::loadingTopApps;
    // A failure takes the whole page only when nothing else shows and no search is running;
    // otherwise the banner carries it over the results.
    if (m_appStoreError && shownEmpty && !isSearching())
        return State::appStoreFailure;
    if (shownEmpty && isSearching())
        return State::searching;
    if (shownEmpty && !trimmedEmpty)
        return State::noResults;
    // Blank text with nothing to show falls through to here: an empty list rather than a
    // no-results page.
    return State::results;
}

void SearchResults::showMore()
{
    // Once every match is visible, reaching the end does nothing. With a page size of, say, 50 and
    // 120 matches, the count goes 50, 100, 150, and then 150 >= 120 stops it.
    if (m_visibleCount >= m_homebrewResults.size())
        return;
    m_visibleCount += pageSize;
    showResults();
}

void SearchResults::retry()
{
    // Tied to the text it searches for, as every search is: a newer text
    // stops it.
    QPointer<SearchResults> self(this);
    m_search.restart(searchKey(), [self](ViewTask::Run run) { return search(self, run.token()); });
}

QString SearchResults::searchKey() const
{
    // Joined by a newline, e.g. "git" and version 7 give "git\n7"; new text or a new catalogue
    // therefore gives a different key.
    return query() + u'\n' + QString::number(model().catalogVersion());
}

void SearchResults::startSearch()
{
    QPointer<SearchResults> self(this);
    // self is a QPointer, so a search that outlives the screen finds it null and stops touching
    // it.
    m_search.start(searchKey(), [self](ViewTask::Run run) { return search(self, run.token()); });
}

QCoro::Task<void> SearchResults::search(QPointer<SearchResults> self, std::stop_token stop)
{
    // A screen already gone before the search starts is never counted; once beginSearch runs,
    // every path that still finds the screen alive ends with endSearch.
    if (!self)
        co_return;
    self->beginSearch();
    // This run keeps the text, source and model it started with.
    const QString query = self->query();
    const std::optional<Item::Kind> kind = self->kind();
    QPointer<AppModel> model(&self->model());

    // Everything and the Homebrew kinds search the catalogue first; while no catalogue is loaded,
    // that step is skipped.
    if (kind != Item::Kind::mas) {
        if (const Catalog* catalog = model->catalogState().catalog()) {
            // The search runs on its own copy and always to its end; a
            // result nobody waits for any more is dropped.
            const auto find = [copy = *catalog, query, kind] { return copy.search(query, kind); };
            Catalog::Results found = co_await worker::inPool(find);
            if (!self)
                co_return;
            // A stopped search still ends its count, but leaves the shown results to the newer
            // one.
            if (stop.stop_requested()) {
                self->endSearch();
                co_return;
            }
            self->setHomebrewResults(std::move(found), query);
        }
        if (kind) {
            // Apps and Tools never ask the App Store.
            self->endSearch();
            co_return;
        }
    }

    const QString trimmed = text::trimmedSpaces(query);
    if (trimmed.isEmpty() && !kind) {
        // Everything, with no text: the Homebrew catalogue alone.
        self->setAppStoreResults({});
        self->setAppStoreError(std::nullopt);
        self->endSearch();
        co_return;
    }

    // Typed text waits appStoreDelay before asking the App Store, so each search stopped by
    // further typing ends in its pause without a request.
    if (!trimmed.isEmpty()) {
        co_await pause(appStoreDelay, stop);
        if (!self)
            co_return;
        // A null model means the model went away during the pause.
        if (stop.stop_requested() || !model) {
            self->endSearch();
            co_return;
        }
    }

    std::optional<QList<CatalogEntry>> found;
    std::optional<QString> failure;
    try {
        // Only the App Store source can reach here with blank text, and that case loads the top
        // apps.
        if (trimmed.isEmpty())
            found = co_await model->loadTopAppStoreApps(stop);
        else
            found = co_await model->searchAppStore(trimmed, stop);
    } catch (const std::exception& error) {
        // A cancellation leaves both found and failure empty, so below only the count changes.
        if (!isCancellation(error))
            failure = userMessage(error);
    } catch (...) {
        failure = userMessage(std::current_exception());
    }
    if (!self)
        co_return;
    // A stopped search changes nothing, whatever it brought back.
    if (!stop.stop_requested()) {
        if (found) {
            self->setAppStoreResults(std::move(*found));
            self->setAppStoreError(std::nullopt);
        } else if (failure) {
            // A failed search drops its old results; failed top apps keep theirs.
            if (!trimmed.isEmpty())
                self->setAppStoreResults({});
            self->setAppStoreError(failure);
        }
    }
    // This runs for stopped searches as well, keeping the count level with beginSearch.
    self->endSearch();
}

void SearchResults::beginSearch()
{
    // A count rather than a flag, since a stopped search can still be finishing while a newer one
    // has begun.
    ++m_searchesUnderWay;
    follow();
    emit resultsChanged();
}

void SearchResults::endSearch()
{
    --m_searchesUnderWay;
    follow();
    emit resultsChanged();
}

void SearchResults::setHomebrewResults(Catalog::Results results, const QString& query)
{
    // The text is compared before it is stored. Any new result set, even for the same text, shows
    // only its first page again.
    const bool newText = query != m_homebrewQuery;
    m_homebrewResults = std::move(results);
    m_homebrewQuery = query;
    m_visibleCount = pageSize;
    showResults();
    // Matches of other text show from their top. Left where the old page
    // ended, the list would take the new page's end for a request of the
    // next one.
    if (newText)
        m_list->view()->scrollToTop();
}

void SearchResults::setAppStoreResults(QList<CatalogEntry> results)
{
    m_appStoreResults = std::move(results);
    showResults();
}

void SearchResults::setAppStoreError(std::optional<QString> error)
{
    // An unchanged error changes nothing and emits nothing.
    if (error == m_appStoreError)
        return;
    m_appStoreError = std::move(error);
    // A cleared error keeps the old texts; follow then hides the banner and leaves the failure
    // page.
    if (m_appStoreError) {
        m_appStoreFailure->setDescription(plainText::forLines(*m_appStoreError));
        m_appStoreBannerText->setText(tr("App Store results are missing: %1").arg(plainText::forLine(*m_appStoreError)));
    }
    follow();
    emit resultsChanged();
}

void SearchResults::showResults()
{
    // The list is given the whole shown set each time, not just the newest page.
    m_list->setEntries(shownResults());
    follow();
    emit resultsChanged();
}

void SearchResults::follow()
{
    const State current = state();
    // The header shows only for the App Store source with blank text, which is when the entries
    // are the top apps.
    m_topApps->setVisible(kind() == Item::Kind::mas && text::trimmedSpaces(query()).isEmpty());
    m_appStoreBanner->setVisible(m_appStoreError.has_value());
    switch (current) {
    case State::loadingTopApps:
        m_stack->setCurrentWidget(m_loadingTopApps);
        return;
    case State::appStoreFailure:
        m_stack->setCurrentWidget(m_appStoreFailure);
        return;
    case State::searching:
        m_stack->setCurrentWidget(m_searching);
        return;
    case State::noResults:
        // Named as typed, spaces and all.
        if (!m_noResults || m_noResults->property("query").toString() != query()) {
            // A page for older text is taken out of the stack and deleted, and a new page is built
            // that names the current query.
            if (m_noResults) {
                m_stack->removeWidget(m_noResults);
                m_noResults->deleteLater();
            }
            m_noResults = EmptyStateView::search(query(), m_content);
            m_noResults->setObjectName(QStringLiteral("noResults"));
            m_noResults->setProperty("query", query());
            m_stack->addWidget(m_noResults);
        }
        m_stack->setCurrentWidget(m_noResults);
        return;
    case State::results:
        m_stack->setCurrentWidget(m_results);
        return;
    }
}

} // namespace tolva
