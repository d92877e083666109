/*
 * Exercises SearchResults, the browse screen that merges catalogue (Homebrew) matches with App
 * Store answers. It covers paging by hundreds, the App Store wait between keystrokes, stale
 * results being dropped, the top-apps chart, failure banners and states, and catalogue changes.
 * Browse owns the model, filter and screen, builds a new screen on each show(), and waits for
 * isSearching() to turn false. BusyPool holds every thread of the global pool, so a catalogue
 * search started meanwhile cannot finish until it is released. A local test server answers App
 * Store requests, and each route is registered before the query that needs it is set.
 */
#include "RootViewFixture.h"
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/EmptyStateView.h"
#include "ui/items/ItemList.h"
#include "ui/window/CatalogGate.h"
#include "ui/window/ListFilterText.h"
#include "ui/window/SearchResults.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using State = SearchResults::State;

// 250 formulae "tool-001" on, 30 casks "app-001" on, and two items that
// "fire" finds: the cask "firefox" and the formula "firewall".
QList<CatalogEntry> browseEntries()
{
    // 250 + 30 + 2 = 282 entries in all, the count the first test expects.
    QList<CatalogEntry> entries = generatedEntries(QStringLiteral("tool"), 250);
    entries.append(generatedEntries(QStringLiteral("app"), 30, Item::Kind::cask));
    CatalogEntry firefox{cask(QStringLiteral("firefox")), QStringLiteral("Firefox"), QStringLiteral("Web browser")};
    // The installs put the cask above the formula among the "fire" matches, which is the order
    // checked below.
    firefox.installs = 500;
    CatalogEntry firewall{formula(QStringLiteral("firewall")), QStringLiteral("firewall"),
                          QStringLiteral("Packet filter rules")};
    firewall.installs = 400;
    entries.append({firefox, firewall});
    return entries;
}

// The browse screen over a real model whose catalogue is loaded.
struct Browse {
    // The catalogue is ready before any screen exists, so the first search already has it.
    Browse() { model.setCatalogState(AppModel::CatalogState::ready(Catalog(browseEntries()))); }
    ~Browse()
    {
        // The screen goes first and settle() runs while home and the model still exist, so queued
        // work of the screen finishes against live objects.
        screen.reset();
        settle();
    }

    SearchResults& show(const QString& query, std::optional<Item::Kind> kind = std::nullopt)
    {
        // Reassigning the pointer destroys any earlier screen before the new one is shown.
        screen = std::make_unique<SearchResults>(model, filter, ScreenArguments{Destination::browse(), query, kind});
        screen->resize(760, 560);
        screen->show();
        return *screen;
    }

    void setQuery(const QString& query)
    {
        // Only the query changes; the destination and kind are kept.
        ScreenArguments arguments = screen->arguments();
        arguments.query = query;
        screen->setArguments(arguments);
    }

    bool waitUntilIdle()
    {
        // Returns false after 5 seconds, which the tests catch with ASSERT.
        return QTest::qWaitFor([this] { return !screen->isSearching(); }, 5000);
    }

    QStringList shownTitles() const
    {
        QStringList titles;
        for (const CatalogEntry& entry : screen->shownResults())
            titles.append(entry.title);
        return titles;
    }

    // Counts the rows the list's model actually holds, which can be fewer than visibleCount().
    int listRows() const { return screen->list()->view()->model()->rowCount(); }

    WindowTestHome home;
    // A reference into home, so home must be declared before it, as it is.
    TestModel& model = home.m();
    ListFilterText filter;
    std::unique_ptr<SearchResults> screen;
};

// Occupies every thread of the shared pool until released, so that work
// queued meanwhile waits. Painting uses the pool too: nothing may be drawn
// meanwhile.
struct BusyPool {
    // One task per pool thread, each blocking on the gate once it has started.
    BusyPool()
        : threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < threads; ++i) {
            QThreadPool::globalInstance()->start([this] {
                started.release();
                gate.acquire();
            });
        }
        // Only when every task has started are all threads known to be occupied; otherwise some
        // other job holds one of them.
        if (!started.tryAcquire(threads, 5000))
            ADD_FAILURE() << "the shared pool is busy with something else";
    }
    ~BusyPool() { release(); }
    void release()
    {
        // Releases only the tasks still waiting, so calling release() before the destructor does
        // not add extra permits: the second call releases threads - threads = 0.
        gate.release(threads - released);
        released = threads;
    }

    int threads;
    int released = 0;
    QSemaphore started;
    QSemaphore gate;
};

TEST(SearchResults, AnEmptyTextListsTheWholeCatalogueAPageAtATime)
{
    Browse browse;
    SearchResults& screen = browse.show(QString());
    ASSERT_TRUE(browse.waitUntilIdle());

    // 282 = 250 + 30 + 2, of which only the first 100 are listed.
    EXPECT_EQ(screen.homebrewResults().size(), 282) << "every live entry, retired ones left out";
    EXPECT_EQ(screen.visibleCount(), 100);
    EXPECT_EQ(browse.listRows(), 100);
    const QStringList titles = browse.shownTitles();
    EXPECT_EQ(titles.mid(0, 3), (QStringList{"app-001", "tool-001", "app-002"})) << "most installed first";
    EXPECT_TRUE(screen.appStoreResults().isEmpty());
    EXPECT_FALSE(screen.topAppsHeader()->isVisibleTo(&screen));
    EXPECT_EQ(screen.state(), State::results);
    EXPECT_EQ(screen.title(), QStringLiteral("Browse"));
    // An empty text lists the catalogue alone and asks the App Store nothing.
    EXPECT_EQ(browse.home.server.requestCount(appStoreSearchPath), 0) << "no App Store for an empty text";
}

TEST(SearchResults, ReachingTheEndShowsTheNextHundredUntilAllAreShown)
{
    Browse browse;
    SearchResults& screen = browse.show(QStringLiteral("tool"), Item::Kind::formula);
    ASSERT_TRUE(browse.waitUntilIdle());
    ASSERT_EQ(screen.homebrewResults().size(), 250);
    // All 250 formulae match "tool", but only the first page of 100 is in the list.
    EXPECT_EQ(browse.listRows(), 100);

    // The list asks for more when its last row comes into view.
    screen.list()->view()->scrollToBottom();
    // Scrolling to the last row loads the next 100.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.visibleCount() == 200; }, 2000));
    EXPECT_EQ(browse.listRows(), 200);

    const struct {
        int visible;
        int rows;
    } steps[] = {{300, 250}, {300, 250}};
    for (const auto& step : steps) {
        screen.showMore();
        EXPECT_EQ(screen.visibleCount(), step.visible);
        EXPECT_EQ(browse.listRows(), step.rows);
    }

    // A new search starts again at the first page, shown from its top: the
    // list, still scrolled to where the old page ended, must not take the
    // new first page's end for a request of the next.
    browse.setQuery(QStringLiteral("tool-"));
    ASSERT_TRUE(browse.waitUntilIdle());
    settle();
    EXPECT_EQ(screen.homebrewResults().size(), 250);
    EXPECT_EQ(screen.visibleCount(), 100);
    EXPECT_EQ(browse.listRows(), 100);
    EXPECT_EQ(screen.list()->view()->verticalScrollBar()->value(), 0);
}

TEST(SearchResults, QuickKeystrokesAskTheAppStoreOnceAndItsAppsFollowHomebrews)
{
    Browse browse;
    browse.home.server.get(appStoreSearchPath,
                           {200, appStoreAnswer({macApp(71, QStringLiteral("Fire Notes")),
                                                 macApp(72, QStringLiteral("Campfire"))})});
    SearchResults& screen = browse.show(QString());
    ASSERT_TRUE(browse.waitUntilIdle());

    // Keystrokes closer together than the App Store's wait.
    for (const QString& text : {QStringLiteral("f"), QStringLiteral("fi"), QStringLiteral("fir"), QStringLiteral("fire")}) {
        browse.setQuery(text);
        settle();
    }
    ASSERT_TRUE(browse.waitUntilIdle());
    EXPECT_EQ(appStoreTerms(browse.home.server), QStringList{"fire"});
    // Homebrew matches come first, in install order, then App Store apps in the server's order.
    EXPECT_EQ(browse.shownTitles(), (QStringList{"Firefox", "firewall", "Fire Notes", "Campfire"}));
    EXPECT_EQ(screen.state(), State::results);

    // The wait holds for a text the model answers from memory too: the
    // Homebrew matches of "fire" show with the App Store's of "firew" first.
    browse.home.server.get(appStoreSearchPath + QStringLiteral("?entity=macSoftware&limit=25&term=firew"),
                           {200, appStoreAnswer({macApp(73, QStringLiteral("Firewall Pro"))})});
    browse.setQuery(QStringLiteral("firew"));
    ASSERT_TRUE(browse.waitUntilIdle());
    // Of the catalogue entries, only "firewall" contains "firew".
    EXPECT_EQ(browse.shownTitles(), (QStringList{"firewall", "Firewall Pro"}));
    QList<QStringList> seen;
    // Records each results change, so that the in-between state can be checked.
    QObject::connect(&screen, &SearchResults::resultsChanged, &screen,
                     [&] { seen.append(browse.shownTitles()); });
    browse.setQuery(QStringLiteral("fire"));
    ASSERT_TRUE(browse.waitUntilIdle());
    const QStringList between{"Firefox", "firewall", "Firewall Pro"};
    const QStringList last{"Firefox", "firewall", "Fire Notes", "Campfire"};
    // Between: the Homebrew matches of "fire" come at once from memory, alongside the App Store's
    // still-current "firew" app. Last: "fire"'s App Store apps replace it once the wait has
    // passed.
    ASSERT_TRUE(seen.contains(between));
    EXPECT_EQ(seen.last(), last);
    EXPECT_LT(seen.indexOf(between), seen.indexOf(last));
    EXPECT_EQ(appStoreTerms(browse.home.server), (QStringList{"fire", "firew"})) << "\"fire\" came from memory";

    saveScreenshot(screen, QStringLiteral("browse-results"));
}

TEST(SearchResults, AHomebrewResultThatArrivesAfterANewSearchBeganIsDropped)
{
    Browse browse;
    SearchResults& screen = browse.show(QString(), Item::Kind::formula);
    ASSERT_TRUE(browse.waitUntilIdle());
    // The 250 tools plus "firewall" are the 251 formulae.
    ASSERT_EQ(screen.homebrewResults().size(), 251);

    // Hidden, because painting uses the pool that BusyPool is about to fill.
    screen.hide();
    {
        BusyPool pool;
        browse.setQuery(QStringLiteral("tool-00"));
        settle();
        // The catalogue goes away before that search ends: the next search
        // finds no catalogue and finishes at once.
        browse.model.setCatalogState(AppModel::CatalogState::failed(QStringLiteral("Gone")));
        settle();
        // The "tool-00" search cannot run while the pool is held, so it stays under way.
        EXPECT_TRUE(screen.isSearching()) << "the first search is still under way";
    }
    ASSERT_TRUE(browse.waitUntilIdle());
    // The results of the last completed search, the empty text, are kept, and the "tool-00" result
    // that came after is ignored.
    EXPECT_EQ(screen.homebrewResults().size(), 251) << "the late result of \"tool-00\" was dropped";
    EXPECT_EQ(screen.homebrewQuery(), QString());
}

TEST(SearchResults, ASearchThatEndsAfterItsScreenWentTouchesNothing)
{
    Browse browse;
    browse.show(QString(), Item::Kind::formula);
    ASSERT_TRUE(browse.waitUntilIdle());
    browse.screen->hide();
    {
        BusyPool pool;
        browse.setQuery(QStringLiteral("tool-01"));
        settle();
        // The screen is destroyed while its search waits in the pool; leaving the block lets that
        // search run.
        browse.screen.reset();
    }
    // Lets the freed task finish before the test ends; passing means its late result touched
    // nothing.
    QThreadPool::globalInstance()->waitForDone(2000);
    settle();
    SUCCEED();
}

TEST(SearchResults, TheAppStoreListsItsTopFreeAppsInChartOrderWithoutTheCatalogue)
{
    Browse browse;
    browse.model.setCatalogState(AppModel::CatalogState::failed(QStringLiteral("No catalogue")));
    // The chart lists 3, 1, 2 while the lookup answers 1, 2, 3, so the order shown tells which of
    // the two decides.
    browse.home.server.get(appStoreChartPath, {200, appStoreChart({3, 1, 2})});
    browse.home.server.get(appStoreLookupPath,
                           {200, appStoreAnswer({macApp(1, QStringLiteral("One")), macApp(2, QStringLiteral("Two")),
                                                 macApp(3, QStringLiteral("Three"))})});
    // Spaces alone are no text.
    SearchResults& screen = browse.show(QStringLiteral("  \t"), Item::Kind::mas);
    // Even with the catalogue failed, this screen has no catalogue gate.
    EXPECT_EQ(screen.gate(), nullptr);
    EXPECT_EQ(screen.state(), State::loadingTopApps);
    saveScreenshot(screen, QStringLiteral("browse-top-apps-loading"));

    ASSERT_TRUE(browse.waitUntilIdle());
    EXPECT_EQ(screen.state(), State::results);
    // The chart order is kept, not the lookup's.
    EXPECT_EQ(browse.shownTitles(), (QStringList{"Three", "One", "Two"}));
    EXPECT_TRUE(screen.topAppsHeader()->isVisibleTo(&screen));
    EXPECT_EQ(screen.topAppsHeader()->text(), QStringLiteral("Top free Mac apps today"));
    // The chart is shown without any App Store search.
    EXPECT_EQ(browse.home.server.requestCount(appStoreSearchPath), 0);
    saveScreenshot(screen, QStringLiteral("browse-top-apps"));

    // With text, the header goes.
    browse.home.server.get(appStoreSearchPath, {200, appStoreAnswer({macApp(9, QStringLiteral("Nine"))})});
    // Typing replaces the chart with search results.
    browse.setQuery(QStringLiteral("nine"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browse.shownTitles() == QStringList{"Nine"}; }, 3000));
    EXPECT_FALSE(screen.topAppsHeader()->isVisibleTo(&screen));
}

TEST(SearchResults, AnAppStoreFailureIsABannerOverHomebrewsMatchesOrAStateWithTryAgain)
{
    const struct {
        std::optional<Item::Kind> kind;
        const char* query;
        State state;
        bool banner;
        const char* grab;
    } rows[] = {
        {std::nullopt, "tool-001", State::results, true, "browse-app-store-banner"},
        {Item::Kind::mas, "sketch", State::appStoreFailure, false, "browse-app-store-failure"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.query);
        // A fresh Browse for each row, so that routes and request counts do not carry over.
        Browse browse;
        browse.home.server.get(appStoreSearchPath, {500, "{}"});
        SearchResults& screen = browse.show(QString::fromUtf8(row.query), row.kind);
        ASSERT_TRUE(browse.waitUntilIdle());
        ASSERT_TRUE(screen.appStoreError().has_value());
        EXPECT_TRUE(screen.appStoreError()->contains(QStringLiteral("500"))) << screen.appStoreError()->toStdString();
        EXPECT_EQ(screen.state(), row.state);
        EXPECT_EQ(screen.appStoreBanner()->isVisibleTo(&screen), row.banner);
        // U+2068 and U+2069 isolate the error text, so that its writing direction cannot reorder
        // the sentence around it.
        EXPECT_EQ(screen.appStoreBanner()->text(),
                  QStringLiteral("App Store results are missing: ") + QChar(0x2068) + *screen.appStoreError() + QChar(0x2069));
        if (row.state == State::appStoreFailure) {
            EXPECT_EQ(screen.appStoreFailure()->title(), QStringLiteral("Couldn't search the App Store"));
            EXPECT_EQ(screen.appStoreFailure()->description(), QChar(0x2068) + *screen.appStoreError() + QChar(0x2069));
        }
        saveScreenshot(screen, QString::fromUtf8(row.grab));

        if (row.state == State::appStoreFailure) {
            // Try Again asks once more, and its answer replaces the failure.
            browse.home.server.get(appStoreSearchPath, {200, appStoreAnswer({macApp(5, QStringLiteral("Sketch"))})});
            // The retry button is found by its object name.
            auto* retry = screen.appStoreFailure()->findChild<QPushButton*>(QStringLiteral("appStoreRetry"));
            ASSERT_NE(retry, nullptr);
            EXPECT_EQ(retry->text(), QStringLiteral("Try Again"));
            retry->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen.state() == State::results; }, 3000));
            EXPECT_EQ(browse.shownTitles(), QStringList{"Sketch"});
            EXPECT_FALSE(screen.appStoreError().has_value());
        }
    }
}

TEST(SearchResults, NothingFoundNamesTheTextAsTypedButSpacesAloneListEverything)
{
    Browse browse;
    browse.home.server.get(appStoreSearchPath, {200, appStoreAnswer({})});
    SearchResults& screen = browse.show(QStringLiteral(" zzq "));
    ASSERT_TRUE(browse.waitUntilIdle());
    EXPECT_EQ(screen.state(), State::noResults);
    ASSERT_NE(screen.noResults(), nullptr);
    // The title keeps the spaces as typed, inside the isolates and curly quotes.
    EXPECT_EQ(screen.noResults()->title(), QStringLiteral("No Results for \u201c\u2068 zzq \u2069\u201d"));
    saveScreenshot(screen, QStringLiteral("browse-no-results"));

    browse.setQuery(QStringLiteral("   "));
    ASSERT_TRUE(browse.waitUntilIdle());
    EXPECT_EQ(screen.state(), State::results);
    // A text of spaces alone lists the catalogue's first page, as an empty text does.
    EXPECT_EQ(browse.listRows(), 100);
    // The App Store saw only the trimmed "zzq"; the text of spaces alone asked it nothing.
    EXPECT_EQ(appStoreTerms(browse.home.server), QStringList{"zzq"});
}

TEST(SearchResults, ASearchStaysUnderWayWhileAnyOfItsRunsIs)
{
    Browse browse;
    // The App Store answers slowly, so a run is still open when the query changes.
    browse.home.server.get(appStoreSearchPath,
                           {200, appStoreAnswer({macApp(8, QStringLiteral("Eight"))}), "application/json", {}, 400});
    SearchResults& screen = browse.show(QStringLiteral("a"), Item::Kind::mas);
    QTest::qWait(100);
    // The first run stops and winds down while the second is under way: the
    // screen must not show "nothing found" in between.
    browse.setQuery(QStringLiteral("ab"));
    settle();
    EXPECT_TRUE(screen.isSearching());
    // Still searching, and not "nothing found", while the "ab" run is under way.
    EXPECT_EQ(screen.state(), State::searching);
    QTest::qWait(150);
    EXPECT_EQ(screen.state(), State::searching);

    ASSERT_TRUE(browse.waitUntilIdle());
    EXPECT_EQ(screen.state(), State::results);
    // "a" was replaced before the App Store wait ran out, so only "ab" was asked.
    EXPECT_EQ(appStoreTerms(browse.home.server), QStringList{"ab"});
}

TEST(SearchResults, ANewlyLoadedCatalogueIsSearchedAgain)
{
    Browse browse;
    browse.model.setCatalogState(AppModel::CatalogState::loading());
    browse.home.server.get(appStoreSearchPath, {200, appStoreAnswer({})});
    SearchResults& screen = browse.show(QStringLiteral("tool-00"));
    // While the catalogue loads, the screen shows a gate in its loading state.
    ASSERT_NE(screen.gate(), nullptr);
    EXPECT_EQ(screen.gate()->state(), CatalogGate::State::loading);
    ASSERT_TRUE(browse.waitUntilIdle());
    // With no catalogue yet, the search finishes with no Homebrew results.
    EXPECT_TRUE(screen.homebrewResults().isEmpty());

    browse.model.setCatalogState(AppModel::CatalogState::ready(Catalog(browseEntries())));
    // tool-001 to tool-009 are the 9 entries that contain "tool-00".
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.homebrewResults().size() == 9; }, 3000));
    EXPECT_EQ(screen.gate()->state(), CatalogGate::State::content);
    ASSERT_TRUE(browse.waitUntilIdle());
    EXPECT_EQ(browse.listRows(), 9);
}

// A reloaded catalogue is a new search: it starts again at the first page.
TEST(SearchResults, AReloadedCatalogueStartsAgainAtTheFirstPage)
{
    Browse browse;
    SearchResults& screen = browse.show(QStringLiteral("tool"), Item::Kind::formula);
    ASSERT_TRUE(browse.waitUntilIdle());
    screen.showMore();
    // Two pages are shown before the reload.
    ASSERT_EQ(screen.visibleCount(), 200);

    // Setting a catalogue again, even with the same entries, starts a new search.
    browse.model.setCatalogState(AppModel::CatalogState::ready(Catalog(browseEntries())));
    ASSERT_TRUE(browse.waitUntilIdle());
    settle();
    EXPECT_EQ(screen.visibleCount(), 100);
    EXPECT_EQ(browse.listRows(), 100);
}

} // namespace
