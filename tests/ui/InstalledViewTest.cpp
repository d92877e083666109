/*
 * Checks the installed screen: the filter summary as a pure function of entries and filter text,
 * then InstalledView on a TestModel through InstalledFixture. The fixture turns name lists into an
 * InstalledState on the model, and open() builds and shows the view, so tests prepare the model
 * first and then read what the view picked. Several tests go on changing the model after opening
 * to check the view follows: content state, header subtitle, and the uninstall button's text,
 * enabled state and visibility. One test runs fake brew and mas tools from the test home to check
 * that Try Again reads the installed state again.
 */
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/ScreenHeader.h"
#include "ui/items/InstalledView.h"
#include "ui/items/ItemList.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

// `count` formulae named "tool-N"; the given ones carry "git" in a title,
// a name or a summary.
QList<CatalogEntry> generated(int count)
{
    QList<CatalogEntry> entries;
    // Generated entries have titles "Tool N" and the summary "Does things", so none of them match
    // the "git" filter below.
    for (int i = 0; i < count; ++i)
        entries.append(WindowTestHome::entry(formula(QStringLiteral("tool-%1").arg(i)), QStringLiteral("Tool %1").arg(i),
                                             QStringLiteral("Does things")));
    return entries;
}

TEST(InstalledView, SummaryCountsWithTheListsFilter)
{
    // 37 generated entries plus git, tig and gitup make the 40 the summaries count.
    QList<CatalogEntry> forty = generated(37);
    forty.append(WindowTestHome::entry(formula(QStringLiteral("git")), QStringLiteral("git")));
    forty.append(WindowTestHome::entry(formula(QStringLiteral("tig")), QStringLiteral("tig"),
                                       QStringLiteral("Text interface for Git")));
    forty.append(WindowTestHome::entry(cask(QStringLiteral("owner/tools/gitup")), QStringLiteral("GitUp")));
    QList<CatalogEntry> apps{WindowTestHome::entry(app(1234, QStringLiteral("Pages")), QStringLiteral("Pages")),
                             WindowTestHome::entry(app(5678, QStringLiteral("Keynote")), QStringLiteral("Keynote")),
                             WindowTestHome::entry(cask(QStringLiteral("owner/tools/viewer")), QStringLiteral("Viewer")),
                             WindowTestHome::entry(formula(QStringLiteral("owner/tools/cli")), QStringLiteral("cli"))};
    const struct {
        const char* name;
        QList<CatalogEntry> entries;
        QString filter;
        QString summary;
    } rows[] = {
        {"nothing known", {}, "", "0 apps and tools from Homebrew and the App Store."},
        {"one", generated(1), "", "1 app or tool from Homebrew and the App Store."},
        {"forty", forty, "", "40 apps and tools from Homebrew and the App Store."},
        {"git with spaces around: title, summary, name", forty, " git\t", "3 of 40 apps and tools match."},
        {"spaces only read as no filter", forty, "   ", "40 apps and tools from Homebrew and the App Store."},
        {"an App Store id's first digit", apps, "id 1", "1 of 4 apps and tools match."},
        {"a tap's name", apps, "owner/tools", "2 of 4 apps and tools match."},
        {"nothing matches", apps, "zzz", "0 of 4 apps and tools match."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(InstalledView::filterSummary(row.entries, row.filter), row.summary) << row.name;
}

// model refers into home, so home must be declared first for it to exist when model is bound.
struct InstalledFixture {
    WindowTestHome home;
    TestModel& model = home.m();
    // Held by pointer so each test can create the view only after preparing the model.
    std::unique_ptr<InstalledView> view;

    void open()
    {
        view = std::make_unique<InstalledView>(model);
        view->resize(760, 520);
        view->show();
    }

    // Every formula is recorded both as installed and as requested; App Store apps go in as
    // id-to-name pairs.
    void install(const QStringList& formulae, const QStringList& casks = {}, const QMap<qint64, QString>& apps = {})
    {
        InstalledState installed;
        for (const QString& name : formulae) {
            installed.formulae.insert(name);
            installed.requestedFormulae.insert(name);
        }
        for (const QString& name : casks)
            installed.casks.insert(name);
        for (auto it = apps.cbegin(); it != apps.cend(); ++it)
            installed.masApps.insert(it.key(), it.value());
        model.setInstalled(installed);
    }
};

TEST(InstalledView, ContentFollowsTheModelInAFixedOrder)
{
    using Prepare = std::function<void(InstalledFixture&)>;
    const struct {
        const char* name;
        Prepare prepare;
        InstalledView::Content content;
    } rows[] = {
        {"Homebrew found, nothing known yet", [](InstalledFixture& f) { f.home.useHomebrew(true); },
         InstalledView::Content::progress},
        {"no Homebrew", [](InstalledFixture& f) { f.home.useHomebrew(false); }, InstalledView::Content::missingHomebrew},
        {"a read error, with Homebrew",
         [](InstalledFixture& f) {
             f.home.useHomebrew(true);
             f.model.setInstalledError(QStringLiteral("brew info failed"));
         },
         InstalledView::Content::error},
        {"a read error, without Homebrew",
         [](InstalledFixture& f) {
             f.home.useHomebrew(false);
             f.model.setInstalledError(QStringLiteral("brew info failed"));
         },
         InstalledView::Content::error},
        {"items and an error: the list",
         [](InstalledFixture& f) {
             f.home.useHomebrew(true);
             f.install({QStringLiteral("wget")});
             f.model.setInstalledError(QStringLiteral("brew info failed"));
         },
         InstalledView::Content::list},
    };
    for (const auto& row : rows) {
        InstalledFixture f;
        row.prepare(f);
        f.open();
        EXPECT_EQ(f.view->content(), row.content) << row.name;
        // No test here selects anything, so the uninstall button stays hidden in every content
        // state; visibility is checked relative to the view.
        EXPECT_FALSE(f.view->uninstallButton()->isVisibleTo(f.view.get())) << row.name;
        EXPECT_EQ(f.view->header()->title(), QStringLiteral("Installed"));
    }

    // A single view then follows model changes without being rebuilt: progress, then missing
    // Homebrew, then the list once items arrive.
    InstalledFixture f;
    f.home.useHomebrew(true);
    f.open();
    EXPECT_EQ(f.view->findChild<ProgressIndicator*>(QStringLiteral("installedProgress"))->text(),
              QStringLiteral("Checking what's installed\u2026"));
    EXPECT_EQ(f.view->header()->subtitle(), QStringLiteral("0 apps and tools from Homebrew and the App Store."));
    saveScreenshot(*f.view, QStringLiteral("installed-checking"));
    f.home.useHomebrew(false);
    EXPECT_EQ(f.view->findChild<EmptyStateView*>(QStringLiteral("installedMissingHomebrew"))->description(),
              QStringLiteral("Tolva lists what Homebrew and the App Store installed."));
    // A read that fills the state replaces the waiting view with the list.
    f.install({QStringLiteral("wget")});
    EXPECT_EQ(f.view->content(), InstalledView::Content::list);
}

TEST(InstalledView, TryAgainReadsWhatsInstalled)
{
    InstalledFixture f;
    // Each fake tool prints a stored file when called with the given arguments; they are written
    // before the view opens because Try Again runs them.
    f.home.tools.add(QStringLiteral("brew"))
        .printsFile(QStringLiteral("info --json=v2 --installed"), QStringLiteral("system/brew-info-installed.json"))
        .printsFile(QStringLiteral("tap-info --json --installed"), QStringLiteral("system/brew-tap-info-installed.json"));
    f.home.tools.add(QStringLiteral("mas")).printsFile(QStringLiteral("list --json"), QStringLiteral("system/mas-list.json"));
    f.home.tools.write();
    f.home.useHomebrew(true);
    f.model.setInstalledError(QStringLiteral("Error: the formula index is broken"));
    f.open();
    auto* error = f.view->findChild<EmptyStateView*>(QStringLiteral("installedError"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->title(), QStringLiteral("Couldn't check what's installed"));
    // The error message is shown inside Unicode isolate marks.
    EXPECT_EQ(error->description(), QStringLiteral("\u2068Error: the formula index is broken\u2069"));
    saveScreenshot(*f.view, QStringLiteral("installed-error"));
    auto* tryAgain = error->findChild<QPushButton*>();
    ASSERT_TRUE(tryAgain);
    EXPECT_EQ(tryAgain->text(), QStringLiteral("Try Again"));
    tryAgain->click();
    // The read is asynchronous, so the test waits up to ten seconds for the list, then checks that
    // brew was run with the info arguments and that the error was cleared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view->content() == InstalledView::Content::list; }, 10000));
    EXPECT_TRUE(f.home.tools.commandLines(QStringLiteral("brew")).contains(QStringLiteral("info --json=v2 --installed")));
    EXPECT_EQ(f.model.installedError(), std::nullopt);
}

TEST(InstalledView, SortsByTitleKeepingTheOrderOfEqualTitles)
{
    InstalledFixture f;
    f.home.useHomebrew(true);
    // The catalogue names two of them alike.
    f.model.setCatalogState(AppModel::CatalogState::ready(
        Catalog({WindowTestHome::entry(formula(QStringLiteral("notes-cli")), QStringLiteral("Notes")),
                 WindowTestHome::entry(cask(QStringLiteral("notes")), QStringLiteral("Notes"))})));
    // Three items end up titled "Notes": the formula notes-cli and the cask notes from the
    // catalogue, and App Store app 777 by its own name. Sorting by title keeps them in the order
    // they are gathered, formulae, then casks, then apps. Items the catalogue doesn't name sort by
    // their name with numbers compared by value, so app9 comes before app10.
    f.install({QStringLiteral("zsh"), QStringLiteral("app10"), QStringLiteral("notes-cli"), QStringLiteral("App9")},
              {QStringLiteral("notes"), QStringLiteral("bzip")}, {{777, QStringLiteral("Notes")}});
    f.open();
    QStringList order;
    for (const CatalogEntry& entry : f.view->list()->entries())
        order.append(entry.item.displayToken());
    EXPECT_EQ(order, (QStringList{QStringLiteral("app9"), QStringLiteral("app10"), QStringLiteral("bzip"),
                                  QStringLiteral("notes-cli"), QStringLiteral("notes"), QStringLiteral("id 777"),
                                  QStringLiteral("zsh")}));
    EXPECT_EQ(f.view->header()->subtitle(), QStringLiteral("7 apps and tools from Homebrew and the App Store."));
}

// The selection holds two installed items and one that isn't installed.
TEST(InstalledView, UninstallAsksForEverySelectedItemTheFilterHides)
{
    InstalledFixture f;
    f.home.useHomebrew(true);
    f.install({QStringLiteral("wget"), QStringLiteral("git"), QStringLiteral("jq")}, {QStringLiteral("firefox")});
    f.model.setSelection({cask(QStringLiteral("firefox")), formula(QStringLiteral("wget")),
                          formula(QStringLiteral("not-installed"))});
    f.open();
    f.view->setFilter(QStringLiteral("wget"));
    // Only wget passes the filter, out of the four installed items.
    EXPECT_EQ(f.view->header()->subtitle(), QStringLiteral("1 of 4 apps and tools match."));
    EXPECT_EQ(f.view->list()->filteredEntries().size(), 1);
    QPushButton* uninstall = f.view->uninstallButton();
    ASSERT_TRUE(uninstall->isVisibleTo(f.view.get()));
    // The button counts installed selected items, including firefox, which the filter hides, and
    // leaves out not-installed.
    EXPECT_EQ(uninstall->text(), QStringLiteral("Uninstall 2 Selected\u2026"));
    EXPECT_TRUE(uninstall->isEnabled());
    saveScreenshot(*f.view, QStringLiteral("installed-list"));

    // Clicking asks to remove the items in list order, not selection order.
    uninstall->click();
    // List order: firefox sorts before wget.
    EXPECT_EQ(f.model.itemsToRemove(),
              (QList<Item>{cask(QStringLiteral("firefox")), formula(QStringLiteral("wget"))}));

    // The button is disabled while a run is active and without Homebrew, and hidden once nothing
    // is selected.
    f.model.setIsInstalling(true);
    EXPECT_FALSE(uninstall->isEnabled());
    f.model.setIsInstalling(false);
    f.home.useHomebrew(false);
    EXPECT_FALSE(uninstall->isEnabled());
    f.model.setSelection({});
    EXPECT_FALSE(uninstall->isVisibleTo(f.view.get()));
}

} // namespace
