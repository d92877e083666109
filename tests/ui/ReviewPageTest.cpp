#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/PlainText.h"
#include "ui/run/AppTile.h"
#include "ui/run/OnboardingView.h"
#include "ui/run/ReviewPage.h"
#include "ui/run/StepPage.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

const Item browser = cask(QStringLiteral("review-browser"));
const Item player = cask(QStringLiteral("review-player"));
const Item writer = app(880011, QStringLiteral("Review Writer"));

QStringList titles(const ReviewPage& page)
{
    QStringList result;
    for (const AppTile* tile : page.tiles())
        result.append(tile->entry().title);
    return result;
}

// The assistant on its review page, after picking on its one step page.
struct ReviewFixture {
    ReviewFixture()
    {
        model.setCatalogState(AppModel::CatalogState::ready(Catalog({
            WindowTestHome::entry(browser, QStringLiteral("Review Browser")),
            WindowTestHome::entry(player, QStringLiteral("Review Player"), QStringLiteral("Plays things")),
        })));
        view.resize(900, 640);
        view.show();
    }

    // Picks by clicking the step page's tiles, in this order, then goes on
    // to the review.
    ReviewPage& pickAndReview(const QList<int>& tileIndexes)
    {
        view.goForward();
        auto* step = qobject_cast<StepPage*>(view.pageContent());
        EXPECT_NE(step, nullptr);
        for (const int index : tileIndexes)
            QTest::mouseClick(step->tiles().at(index), Qt::LeftButton);
        view.goForward();
        auto* review = qobject_cast<ReviewPage*>(view.pageContent());
        EXPECT_NE(review, nullptr);
        return *review;
    }

    WindowTestHome home;
    TestModel& model = home.m();
    int finished = 0;
    OnboardingView view{model,
                        {{QStringLiteral("apps"), QStringLiteral("globe"), QStringLiteral("Apps"), QStringLiteral("Any"),
                          {browser, player, writer}}},
                        [this] { ++finished; }};
};

// The review lists the picks in the order picked; a click drops one, and
// without picks the summary says so.
TEST(ReviewPage, ClickingATileDropsThePick)
{
    ReviewFixture f;
    ReviewPage& review = f.pickAndReview({2, 0});
    EXPECT_EQ(titles(review), (QStringList{QStringLiteral("Review Writer"), QStringLiteral("Review Browser")}));
    EXPECT_EQ(review.summaryTitle()->text(), QStringLiteral("Ready to install"));
    EXPECT_EQ(review.summaryNote()->text(),
              QStringLiteral("Tolva installs these one by one. Apps that need approval ask for Touch ID or your "
                             "password."));
    for (const AppTile* tile : review.tiles()) {
        EXPECT_TRUE(tile->isPicked());
        EXPECT_EQ(tile->accessibleDescription(), QStringLiteral("Picked"));
    }
    // Installed meanwhile: still picked and removable, without the badge.
    f.home.installOnly({browser});
    EXPECT_TRUE(review.tiles()[1]->isEnabled());
    EXPECT_EQ(review.tiles()[1]->badge(), QStringLiteral(" "));

    QTest::mouseClick(review.tiles()[0], Qt::LeftButton);
    EXPECT_EQ(f.view.picks(), QList<Item>{browser});
    EXPECT_EQ(titles(review), QStringList{QStringLiteral("Review Browser")});
    EXPECT_EQ(f.view.mainButton()->text(), QStringLiteral("Install 1 App"));

    QTest::mouseClick(review.tiles()[0], Qt::LeftButton);
    settle();
    EXPECT_EQ(f.view.pageContent(), &review) << "the page stays; its tiles go";
    EXPECT_TRUE(review.tiles().isEmpty());
    EXPECT_EQ(review.summaryTitle()->text(), QStringLiteral("Nothing picked"));
    EXPECT_EQ(review.summaryNote()->text(),
              QStringLiteral("That's fine: browse apps, kits and the App Store any time from the sidebar."));
    EXPECT_EQ(f.view.mainButton()->text(), QStringLiteral("Finish"));
    EXPECT_FALSE(f.view.pickedCount()->isVisible());
    saveScreenshot(f.view, QStringLiteral("review-nothing-picked"));
}

// The review doesn't wait for the catalogue: unknown items show made-up
// entries, replaced once the catalogue comes.
TEST(ReviewPage, ShowsPicksTheCatalogueDoesntKnow)
{
    WindowTestHome home;
    // An item of its own: the icon store and its misses live as long as the
    // test program.
    const Item stranger = cask(QStringLiteral("review-stranger"));
    QList<Item> removed;
    ReviewPage page(home.m(), {stranger, writer}, [&](const Item& item) { removed.append(item); });
    EXPECT_EQ(titles(page), (QStringList{QStringLiteral("review-stranger"), QStringLiteral("Review Writer")}));
    EXPECT_EQ(page.tiles()[0]->toolTip(), plainText::forToolTip(QStringLiteral("review-stranger")));
    page.show();
    settle();
    // The icon waits for the catalogue, whose entry has its address.
    CatalogEntry known = WindowTestHome::entry(stranger, QStringLiteral("Review Stranger"), QStringLiteral("Plays things"));
    known.iconURL = home.serveImage(QStringLiteral("/icons/review-stranger.png"), QColor(200, 60, 60));
    home.m().setCatalogState(AppModel::CatalogState::ready(Catalog({known})));
    EXPECT_EQ(titles(page), (QStringList{QStringLiteral("Review Stranger"), QStringLiteral("Review Writer")}));
    EXPECT_EQ(page.tiles()[0]->toolTip(), plainText::forToolTip(QStringLiteral("Plays things")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.tiles()[0]->icon().has_value(); }, 10000));

    QTest::mouseClick(page.tiles()[1], Qt::LeftButton);
    EXPECT_EQ(removed, QList<Item>{writer});
}

// "Install 2 Apps" ends the assistant first and installs exactly the picks,
// in the order picked.
TEST(ReviewPage, InstallingEndsTheAssistantAndInstallsThePicksInOrder)
{
    ReviewFixture f;
    f.home.useHomebrew(true);
    f.pickAndReview({1, 0});
    ASSERT_EQ(f.view.mainButton()->text(), QStringLiteral("Install 2 Apps"));
    ASSERT_TRUE(f.view.mainButton()->isEnabled());
    saveScreenshot(f.view, QStringLiteral("review"));

    QSignalSpy runs(&f.model, &AppModel::lastRunChanged);
    QTest::mouseClick(f.view.mainButton(), Qt::LeftButton);
    EXPECT_EQ(f.finished, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.isEmpty(); }));
    EXPECT_EQ(f.model.lastRun(), AppModel::RunKind::install({player, browser}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.model.isInstalling(); }, 10000));
}

} // namespace
