/*
 * Tests KitView, the screen for a single kit, both for the user's own kits and for built-in ones.
 * KitFixture builds a model with the given built-in kits, marks the catalogue ready with entries
 * for the known items, and opens a KitView on one kit's destination; rows are read back as titles
 * from the view's collection list. The tests check how the header, the row list, the empty state,
 * the catalogue gate and the Kit menu follow later model changes without the view being reopened.
 */
#include "ItemListFixture.h"
#include "ScriptedFilePanel.h"
#include "Screenshots.h"
#include "TestItems.h"
#include "WindowTestHome.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/MenuButton.h"
#include "ui/common/ScreenHeader.h"
#include "ui/items/ItemList.h"
#include "ui/window/CatalogGate.h"
#include "ui/window/CollectionView.h"
#include "ui/window/KitView.h"
#include "ui/window/ListFilterText.h"

#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

const QString ownSlug = QStringLiteral("my-6c1d0000-0000-4000-8000-00000000b001");

// Builds count formula items named prefix-1 to prefix-count; for example ("kv-tool", 3) gives
// kv-tool-1, kv-tool-2 and kv-tool-3, and a count of 0 gives an empty list.
QList<Item> toolsNamed(const QString& prefix, int count)
{
    QList<Item> items;
    for (int number = 1; number <= count; ++number)
        items.append(formula(QStringLiteral("%1-%2").arg(prefix).arg(number)));
    return items;
}

// A kit screen over a real model whose catalogue knows `known`.
struct KitFixture {
    // Known items become catalogue entries titled "Known " plus the item's name, so rows the
    // catalogue supplies can be told apart from rows for unknown items, which show the bare name.
    explicit KitFixture(QList<Kit> builtIn = {}, const QList<Item>& known = {})
    {
        home.model = home.modelHome.build(std::move(builtIn));
        QList<CatalogEntry> entries;
        for (const Item& item : known)
            entries.append(WindowTestHome::entry(item, QStringLiteral("Known ") + item.ref()->name));
        // The catalogue is ready from the start; tests that need it loading set a different state
        // after construction.
        model().setCatalogState(AppModel::CatalogState::ready(Catalog(entries)));
    }

    TestModel& model() { return home.m(); }

    // Each call replaces and destroys the previous view, so a reference returned earlier is only
    // valid until the next open.
    KitView& open(const QString& slug)
    {
        view = std::make_unique<KitView>(model(), filter, panel, ScreenArguments{Destination::kit(slug)});
        // The view is sized and shown so that isVisible on its children reflects their own state;
        // Qt reports a hidden parent's children as not visible.
        view->resize(820, 520);
        view->show();
        return *view;
    }

    QStringList rowTitles() const { return shownTitles(*view->collection()->list()); }

    // Members are destroyed in reverse order, so the view goes before the panel, the filter and
    // the home whose model it uses.
    WindowTestHome home;
    ListFilterText filter;
    ScriptedFilePanel panel;
    std::unique_ptr<KitView> view;
};

TEST(KitView, CountTextOfTheUsersOwnKits)
{
    // Zero has its own wording, one is singular, and larger counts are plural with no thousands
    // separator.
    EXPECT_EQ(KitView::countText(0), QStringLiteral("No items yet"));
    EXPECT_EQ(KitView::countText(1), QStringLiteral("1 item"));
    EXPECT_EQ(KitView::countText(12), QStringLiteral("12 items"));
    EXPECT_EQ(KitView::countText(1200), QStringLiteral("1200 items")) << "plain digits";
}

// The user's own kit lists every item, known or not, counts them, and says
// so when it has none.
TEST(KitView, TheUsersOwnKitCountsEveryItemAndShowsWhenItIsEmpty)
{
    const struct {
        const char* name;
        QList<Item> items;
        const char* subtitle;
        bool empty;
    } rows[] = {
        {"no items", {}, "No items yet", true},
        {"one item the catalogue doesn't know", toolsNamed(QStringLiteral("kv-unknown"), 1), "1 item", false},
        {"twelve items", toolsNamed(QStringLiteral("kv-tool"), 12), "12 items", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The catalogue always knows kv-tool-1 to kv-tool-12, so the "kv-unknown" row checks that
        // items the catalogue lacks are still listed and counted.
        KitFixture f({}, toolsNamed(QStringLiteral("kv-tool"), 12));
        // The fourth field is left empty here; for a built-in kit that field is shown as the
        // subtitle (see the built-in test), while an own kit shows its count instead.
        f.model().setCustomKits({Kit{ownSlug, QStringLiteral("paintbrush"), QStringLiteral("Studio"), QString(),
                                     row.items}});
        KitView& view = f.open(ownSlug);
        EXPECT_EQ(view.title(), QStringLiteral("Studio"));
        EXPECT_EQ(view.collection()->header()->title(), QStringLiteral("Studio"));
        EXPECT_EQ(view.collection()->header()->subtitle(), QString::fromUtf8(row.subtitle));
        EXPECT_EQ(view.collection()->header()->symbol(), QStringLiteral("paintbrush"));
        EXPECT_NE(view.collection()->header()->symbolButton(), nullptr);
        EXPECT_EQ(f.rowTitles().size(), row.items.size());
        ASSERT_NE(view.emptyState(), nullptr);
        // The empty state and the list swap places: exactly one of them is visible.
        EXPECT_EQ(view.emptyState()->isVisible(), row.empty);
        EXPECT_EQ(view.collection()->list()->isVisible(), !row.empty);
        if (row.empty) {
            EXPECT_EQ(view.emptyState()->title(), QStringLiteral("This Kit Is Empty"));
            EXPECT_EQ(view.emptyState()->description(),
                      QStringLiteral("In Browse, right-click an app or tool and choose Add to Kit."));
            saveScreenshot(view, QStringLiteral("kit-empty"));
        }
    }

    // Items added later show at once, the placeholder's title being the name.
    KitFixture f({}, toolsNamed(QStringLiteral("kv-tool"), 1));
    f.model().setCustomKits({Kit{ownSlug, QStringLiteral("star"), QStringLiteral("Studio"), QString(), {}}});
    KitView& view = f.open(ownSlug);
    // Rows come in the order added. The unknown item shows its bare name, and the known one takes
    // its title from the catalogue.
    f.model().addToKit(ownSlug, {formula(QStringLiteral("kv-unknown-9")), formula(QStringLiteral("kv-tool-1"))});
    EXPECT_EQ(view.collection()->header()->subtitle(), QStringLiteral("2 items"));
    EXPECT_EQ(f.rowTitles(), (QStringList{"kv-unknown-9", "Known kv-tool-1"}));
    EXPECT_TRUE(view.collection()->list()->isVisible());
    EXPECT_FALSE(view.emptyState()->isVisible());
}

// A built-in kit: its summary, what the catalogue knows of it in the kit's
// order, and neither menu, icon button nor empty state.
TEST(KitView, ABuiltInKitShowsItsSummaryAndWhatTheCatalogueKnows)
{
    // kv-gone has no catalogue entry; the catalogue below is given kv-a before kv-b.
    const QList<Item> items{formula(QStringLiteral("kv-b")), formula(QStringLiteral("kv-gone")),
                            formula(QStringLiteral("kv-a"))};
    const Kit developer{QStringLiteral("kv-developer"), QStringLiteral("hammer"), QStringLiteral("Developer"),
                        QStringLiteral("Tools for building software"), items};
    const Kit empty{QStringLiteral("kv-empty"), QStringLiteral("hammer"), QStringLiteral("Empty"),
                    QStringLiteral("Nothing yet"), {}};
    KitFixture f({developer, empty}, {formula(QStringLiteral("kv-a")), formula(QStringLiteral("kv-b"))});

    KitView& view = f.open(developer.slug);
    EXPECT_EQ(view.title(), QStringLiteral("Developer"));
    EXPECT_EQ(view.collection()->header()->subtitle(), QStringLiteral("Tools for building software"));
    // The unknown kv-gone is left out, and the kit's own order (b before a) wins over the
    // catalogue's.
    EXPECT_EQ(f.rowTitles(), (QStringList{"Known kv-b", "Known kv-a"}));
    EXPECT_EQ(view.menuButton(), nullptr);
    EXPECT_EQ(view.emptyState(), nullptr);
    EXPECT_EQ(view.collection()->header()->symbolButton(), nullptr);
    EXPECT_EQ(view.collection()->installButton()->text(), QStringLiteral("Install Now"));
    saveScreenshot(view, QStringLiteral("kit-built-in"));

    // The returned reference is not kept; f.view holds the new view. An empty built-in kit still
    // shows its list, with no empty-state placeholder.
    f.open(empty.slug);
    EXPECT_EQ(f.view->collection()->header()->subtitle(), QStringLiteral("Nothing yet"));
    EXPECT_EQ(f.view->emptyState(), nullptr);
    EXPECT_TRUE(f.view->collection()->list()->isVisible());
}

// Until the catalogue is loaded the gate stands in; the title is the kit's
// all along.
TEST(KitView, TheCatalogueGateStandsInUntilTheCatalogueIsReady)
{
    // The default fixture has no built-in kits and an empty ready catalogue; the state is set to
    // loading before the view opens.
    KitFixture f;
    f.model().setCustomKits({kitNamed(ownSlug, QStringLiteral("Studio"))});
    f.model().setCatalogState(AppModel::CatalogState::loading());
    KitView& view = f.open(ownSlug);
    EXPECT_EQ(view.gate()->state(), CatalogGate::State::loading);
    // The collection stays hidden while the gate stands in for it.
    EXPECT_FALSE(view.collection()->isVisible());
    EXPECT_EQ(view.title(), QStringLiteral("Studio"));

    // A failure switches the gate in place on the same view.
    f.model().setCatalogState(AppModel::CatalogState::failed(QStringLiteral("No catalogue")));
    EXPECT_EQ(view.gate()->state(), CatalogGate::State::failed);
    EXPECT_EQ(view.title(), QStringLiteral("Studio"));

    // A ready catalogue with no entries is enough for the content to show.
    f.model().setCatalogState(AppModel::CatalogState::ready(Catalog()));
    EXPECT_EQ(view.gate()->state(), CatalogGate::State::content);
    EXPECT_TRUE(view.collection()->isVisible());
}

// The "Kit" menu holds the kit menu's entries for the kit as it is now.
TEST(KitView, TheKitMenuActsOnTheKitAsItIsNow)
{
    KitFixture f;
    f.model().setCustomKits({kitNamed(ownSlug, QStringLiteral("Studio"))});
    KitView& view = f.open(ownSlug);
    ASSERT_NE(view.menuButton(), nullptr);
    EXPECT_EQ(view.menuButton()->text(), QStringLiteral("Kit"));
    ASSERT_NE(view.menuButton()->menu(), nullptr);
    // The same four entries as kitMenu builds, separator included.
    EXPECT_EQ(menuEntries(*view.menuButton()->menu()), (QStringList{"Rename\u2026", "Change Icon\u2026", "-", "Delete Kit"}));
    saveScreenshot(view, QStringLiteral("kit-own"));

    f.model().renameKit(ownSlug, QStringLiteral("Atelier"));
    EXPECT_EQ(view.title(), QStringLiteral("Atelier"));
    EXPECT_EQ(view.collection()->header()->title(), QStringLiteral("Atelier"));
    // The prompt carries the new title, so the menu acts on the kit as it is at trigger time, not
    // as it was when the view opened.
    findAction(*view.menuButton()->menu(), QStringLiteral("Rename\u2026"))->trigger();
    ASSERT_TRUE(f.model().namePrompt());
    EXPECT_EQ(std::get<AppModel::NamePrompt::RenameKit>(f.model().namePrompt()->value).kit.title,
              QStringLiteral("Atelier"));

    f.model().setKitSymbol(ownSlug, QStringLiteral("hammer"));
    // A symbol change made in the model reaches the header without the view being reopened.
    EXPECT_EQ(view.collection()->header()->symbol(), QStringLiteral("hammer"));
}

} // namespace
