#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/ProgressIndicator.h"
#include "ui/common/PlainText.h"
#include "ui/run/AppTile.h"
#include "ui/run/AppTileGrid.h"
#include "ui/run/StepPage.h"

#include <QLabel>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

const Item terminal = cask(QStringLiteral("step-terminal"));
const Item notes = app(777001, QStringLiteral("Step Notes"));
const Item unknown = formula(QStringLiteral("step-unknown"));

// The first option is `editor`: the icon store remembers what each item's
// load found for the whole process, so the test that waits for an icon
// gives it an item of its own.
struct StepFixture {
    explicit StepFixture(Item firstOption = cask(QStringLiteral("step-editor")))
        : editor(std::move(firstOption))
    {
        page.resize(900, 600);
        page.show();
    }

    void readyCatalogue()
    {
        CatalogEntry withIcon
            = WindowTestHome::entry(editor, QStringLiteral("Step Editor"), QStringLiteral("Edits <i>text</i>"));
        withIcon.iconURL = home.serveImage(QStringLiteral("/icons/%1.png").arg(editor.ref()->name), QColor(40, 120, 220));
        model.setCatalogState(AppModel::CatalogState::ready(Catalog({
            withIcon,
            WindowTestHome::entry(terminal, QStringLiteral("Step Terminal"), QStringLiteral("A terminal")),
        })));
    }

    QStringList titles() const
    {
        QStringList result;
        for (const AppTile* tile : page.tiles())
            result.append(tile->entry().title);
        return result;
    }

    Item editor;
    WindowTestHome home;
    TestModel& model = home.m();
    QList<Item> toggled;
    StepPage page{model,
                  OnboardingStep{QStringLiteral("tools"), QStringLiteral("hammer"), QStringLiteral("Tools <b>for</b> you"),
                                 QStringLiteral("Pick what you need."), {editor, terminal, notes, unknown}},
                  {}, [this](const Item& item) { toggled.append(item); }};
};

// The apps wait for the catalogue, and go back to waiting if it leaves
// ready; the header is the step's own text, verbatim.
TEST(StepPage, WaitsForTheCatalogue)
{
    StepFixture f;
    EXPECT_EQ(f.page.findChild<QLabel*>(QStringLiteral("stepTitle"))->text(), QStringLiteral("\u2068Tools <b>for</b> you\u2069"));
    EXPECT_EQ(f.page.findChild<QLabel*>(QStringLiteral("stepTitle"))->textFormat(), Qt::PlainText);
    EXPECT_TRUE(f.page.isLoading());
    EXPECT_TRUE(f.page.loadingIndicator()->isVisibleTo(&f.page));
    EXPECT_EQ(f.page.loadingIndicator()->text(), QStringLiteral("Loading apps…"));
    EXPECT_FALSE(f.page.grid()->isVisibleTo(&f.page));
    saveScreenshot(f.page, QStringLiteral("step-page-loading"));

    f.readyCatalogue();
    EXPECT_FALSE(f.page.loadingIndicator()->isVisibleTo(&f.page));
    EXPECT_TRUE(f.page.grid()->isVisibleTo(&f.page));
    // Unknown items show the entry made up for them.
    EXPECT_EQ(f.titles(), (QStringList{QStringLiteral("Step Editor"), QStringLiteral("Step Terminal"),
                                       QStringLiteral("Step Notes"), QStringLiteral("step-unknown")}));
    EXPECT_EQ(f.page.tiles()[3]->toolTip(), plainText::forToolTip(QStringLiteral("step-unknown")));

    f.model.setCatalogState(AppModel::CatalogState::failed(QStringLiteral("offline")));
    EXPECT_TRUE(f.page.loadingIndicator()->isVisibleTo(&f.page));
    EXPECT_FALSE(f.page.grid()->isVisibleTo(&f.page));
}

// A click asks the assistant to toggle the item; the tiles show the picks
// the assistant hands back, and what this Mac has installed.
TEST(StepPage, TilesToggleAndFollowPicksAndInstalls)
{
    StepFixture f(cask(QStringLiteral("step-painted")));
    f.readyCatalogue();
    const QList<AppTile*> tiles = f.page.tiles();
    ASSERT_EQ(tiles.size(), 4);
    QTest::mouseClick(tiles[1], Qt::LeftButton);
    EXPECT_EQ(f.toggled, QList<Item>{terminal});
    EXPECT_FALSE(tiles[1]->isPicked()) << "the picks are the assistant's";

    f.page.setPicks({terminal, notes});
    EXPECT_FALSE(tiles[0]->isPicked());
    EXPECT_TRUE(tiles[1]->isPicked());
    EXPECT_TRUE(tiles[2]->isPicked());

    f.home.installOnly({f.editor});
    EXPECT_TRUE(tiles[0]->isInstalled());
    EXPECT_FALSE(tiles[0]->isEnabled());
    QTest::mouseClick(tiles[0], Qt::LeftButton);
    EXPECT_EQ(f.toggled, QList<Item>{terminal}) << "an installed app can't be picked";
    ASSERT_TRUE(QTest::qWaitFor([&] { return tiles[0]->icon().has_value(); }, 10000));
    saveScreenshot(f.page, QStringLiteral("step-page"));
}

// The grid is laid out again when the page's width changes.
TEST(StepPage, TheGridFollowsThePageWidth)
{
    StepFixture f;
    f.readyCatalogue();
    const auto columns = [&] {
        settle();
        QSet<int> lefts;
        for (const AppTile* tile : f.page.tiles())
            lefts.insert(tile->geometry().left());
        return lefts.size();
    };
    EXPECT_EQ(columns(), 4);
    f.page.resize(480, 600);
    EXPECT_EQ(columns(), AppTileGrid::columnCount(f.page.grid()->width()));
    EXPECT_EQ(columns(), 2);
    EXPECT_GE(f.page.widget()->height(), f.page.grid()->geometry().bottom()) << "the column holds the whole grid";
}

} // namespace
