#pragma once

#include "catalog/Catalog.h"
#include "ui/common/ViewTask.h"
#include "ui/window/Screen.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <optional>
#include <stop_token>

class QLabel;
class QStackedLayout;

namespace tolva {

class CatalogGate;
class EmptyStateView;
class ItemList;
class ProgressStateView;

// The browse screen: what the Homebrew catalogue and the App Store have for
// the window's search text, Homebrew's matches first, a page of them at a
// time. An empty text lists the whole catalogue of the chosen kind, most
// installed first, or the App Store's top free apps.
//
// Every change of the text, and every newly loaded catalogue, starts a new
// search and stops the one before; results stay on screen until new ones
// arrive. The catalogue is searched off the main thread, on a copy; the App
// Store is asked only once the text has rested for a moment.
class SearchResults : public Screen {
    Q_OBJECT
public:
    static constexpr int pageSize = 100;
    // How long the text must rest before the App Store is asked.
    static constexpr std::chrono::milliseconds appStoreDelay{300};

    SearchResults(AppModel& model, const ListFilterText& listFilter, ScreenArguments arguments,
                  QWidget* parent = nullptr);

    // New search text starts a new search; the source never changes here
    // (the window builds another screen for another source).
    void setArguments(const ScreenArguments& arguments) override;

    // --- What it holds ---

    const QString& query() const { return arguments().query; }
    std::optional<Item::Kind> kind() const { return arguments().kind; }
    const Catalog::Results& homebrewResults() const { return m_homebrewResults; }
    // The text those matches were found for.
    const QString& homebrewQuery() const { return m_homebrewQuery; }
    int visibleCount() const { return m_visibleCount; }
    const QList<CatalogEntry>& appStoreResults() const { return m_appStoreResults; }
    const std::optional<QString>& appStoreError() const { return m_appStoreError; }
    // A search is under way; several may be, while stopped ones wind down.
    bool isSearching() const { return m_searchesUnderWay > 0; }

    // The first visibleCount Homebrew matches, then every App Store result.
    QList<CatalogEntry> shownResults() const;

    // --- What it shows ---

    enum class State { loadingTopApps, appStoreFailure, searching, noResults, results };
    State state() const;

    ItemList* list() const { return m_list; }
    // The gate around the content; none for the App Store alone.
    CatalogGate* gate() const { return m_gate; }
    QLabel* topAppsHeader() const { return m_topAppsHeader; }
    QLabel* appStoreBanner() const { return m_appStoreBannerText; }
    EmptyStateView* appStoreFailure() const { return m_appStoreFailure; }
    EmptyStateView* noResults() const { return m_noResults; }

    // --- What it does ---

    // The next page of Homebrew matches, when there are more.
    void showMore();
    // Searches again for the current text (the App Store failure's Try Again).
    void retry();

signals:
    // Something the screen shows changed: results, error or the searching flag.
    void resultsChanged();

private:
    static QCoro::Task<void> search(QPointer<SearchResults> self, std::stop_token stop);
    void startSearch();
    void beginSearch();
    void endSearch();
    void setHomebrewResults(Catalog::Results results, const QString& query);
    void setAppStoreResults(QList<CatalogEntry> results);
    void setAppStoreError(std::optional<QString> error);
    QString searchKey() const;
    void follow();
    void showResults();

    Catalog::Results m_homebrewResults;
    QString m_homebrewQuery;
    int m_visibleCount = pageSize;
    QList<CatalogEntry> m_appStoreResults;
    std::optional<QString> m_appStoreError;
    int m_searchesUnderWay = 0;
    ViewTask m_search{this};

    CatalogGate* m_gate = nullptr;
    QWidget* m_content;
    QStackedLayout* m_stack;
    ProgressStateView* m_loadingTopApps;
    EmptyStateView* m_appStoreFailure;
    ProgressStateView* m_searching;
    EmptyStateView* m_noResults = nullptr;
    QWidget* m_results;
    QWidget* m_topApps;
    QLabel* m_topAppsHeader;
    QWidget* m_appStoreBanner;
    QLabel* m_appStoreBannerText;
    ItemList* m_list;
};

} // namespace tolva
