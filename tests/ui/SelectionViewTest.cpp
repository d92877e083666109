/*
 * Tests the Selected screen. It shows an empty state while nothing is picked, then lists the picks
 * in picking order, narrowed by the window's filter text. SelectionFixture readies a three-entry
 * catalogue and shows a SelectionView built over the model and a shared ListFilterText. Tests
 * change the selection through the model and read row titles back from the view's list.
 */
#include "ItemListFixture.h"
#include "Screenshots.h"
#include "TestItems.h"
#include "WindowTestHome.h"

#include "ui/common/EmptyStateView.h"
#include "ui/items/ItemList.h"
#include "ui/window/ListFilterText.h"
#include "ui/window/SelectionView.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Members a, b and c are initialised before the constructor body runs, so the catalogue can use
// them. The view is declared last, so it is destroyed before the filter and the model it uses.
struct SelectionFixture {
    SelectionFixture()
    {
        model.setCatalogState(AppModel::CatalogState::ready(
            Catalog({WindowTestHome::entry(a, QStringLiteral("Alpha")), WindowTestHome::entry(b, QStringLiteral("Beta")),
                     WindowTestHome::entry(c, QStringLiteral("Gamma"))})));
        view = std::make_unique<SelectionView>(model, filter, ScreenArguments{Destination::selection()});
        view->resize(760, 420);
        view->show();
    }

    QStringList rowTitles() const { return shownTitles(*view->list()); }

    WindowTestHome home;
    TestModel& model = home.m();
    ListFilterText filter;
    const Item a = formula(QStringLiteral("sel-a"));
    const Item b = cask(QStringLiteral("sel-b"));
    const Item c = formula(QStringLiteral("sel-c"));
    std::unique_ptr<SelectionView> view;
};

TEST(SelectionView, NothingSelectedShowsHowToPick)
{
    SelectionFixture f;
    EXPECT_EQ(f.view->title(), QStringLiteral("Selected"));
    EXPECT_TRUE(f.view->showsEmptyState());
    EXPECT_TRUE(f.view->emptyState()->isVisible());
    EXPECT_FALSE(f.view->list()->isVisible());
    EXPECT_EQ(f.view->emptyState()->title(), QStringLiteral("Nothing selected yet"));
    EXPECT_EQ(f.view->emptyState()->description(),
              QStringLiteral("Pick apps and tools from a kit or search to build your setup."));
    saveScreenshot(*f.view, QStringLiteral("selection-empty"));

    f.model.toggleSelection(f.a);
    EXPECT_FALSE(f.view->showsEmptyState());
    f.model.setSelection({});
    EXPECT_TRUE(f.view->showsEmptyState());
}

// The picking order, unsorted, with an App Store app no catalogue knows
// under its own name; the window's search text filters the rows.
TEST(SelectionView, ListsThePicksInTheOrderPicked)
{
    SelectionFixture f;
    // This app has no catalogue entry, so its row shows the name the item carries.
    const Item stranger = app(987654321, QStringLiteral("Stranger App"));
    for (const Item& item : {f.c, f.a, stranger, f.b})
        f.model.toggleSelection(item);
    EXPECT_TRUE(f.view->list()->isVisible());
    EXPECT_EQ(f.rowTitles(), (QStringList{"Gamma", "Alpha", "Stranger App", "Beta"}));
    saveScreenshot(*f.view, QStringLiteral("selection"));

    // Every title contains an "a", so all four rows stay and keep their order.
    f.filter.setText(QStringLiteral("a"));
    EXPECT_EQ(f.rowTitles(), (QStringList{"Gamma", "Alpha", "Stranger App", "Beta"}));
    // "stranger" matches "Stranger App" despite the capital, so the filter ignores case.
    f.filter.setText(QStringLiteral("stranger"));
    EXPECT_EQ(f.rowTitles(), QStringList{"Stranger App"});
    f.filter.setText(QString());
    // Toggling a picked item removes it; the others keep their places.
    f.model.toggleSelection(f.a);
    EXPECT_EQ(f.rowTitles(), (QStringList{"Gamma", "Stranger App", "Beta"}));
}

} // namespace
