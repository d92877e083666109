/*
 * Tests the onboarding assistant page by page: a tools page, one page per step, then a review. The
 * Assistant fixture builds the view over a test model and catalogue and counts calls to the finish
 * callback. Picks belong to items, not pages, so an item picked on one step shows as picked on
 * every step that lists it. The main button's text and enabled state follow the picks, Homebrew
 * and the installing flag.
 */
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/run/AppTile.h"
#include "ui/run/OnboardingView.h"
#include "ui/run/ReviewPage.h"
#include "ui/run/SetupToolsPage.h"
#include "ui/run/StepPage.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Firefox appears in steps one and two, and Chrome in steps one and three, so a pick can be
// checked across pages.
const Item firefox = cask(QStringLiteral("firefox"));
const Item chrome = cask(QStringLiteral("google-chrome"));
const Item slack = cask(QStringLiteral("slack"));

QList<OnboardingStep> threeSteps()
{
    return {
        {QStringLiteral("browsers"), QStringLiteral("globe"), QStringLiteral("Pick a browser"), QStringLiteral("Any"),
         {firefox, chrome}},
        {QStringLiteral("chat"), QStringLiteral("globe"), QStringLiteral("Chat"), QStringLiteral("Talk"), {slack, firefox}},
        {QStringLiteral("more"), QStringLiteral("globe"), QStringLiteral("More"), QStringLiteral("Else"), {chrome}},
    };
}

// Members are built in declaration order: home, then model bound to home.m(), then finished, then
// view. The view therefore receives a model that already exists, and its finish callback
// increments the counter.
struct Assistant {
    explicit Assistant(QList<OnboardingStep> steps = threeSteps())
        : view(model, std::move(steps), [this] { ++finished; })
    {
        // The step pages are built later, over this catalogue.
        model.setCatalogState(AppModel::CatalogState::ready(Catalog({
            WindowTestHome::entry(firefox, QStringLiteral("Firefox"), QStringLiteral("Web browser")),
            WindowTestHome::entry(chrome, QStringLiteral("Google Chrome"), QStringLiteral("Web browser")),
            WindowTestHome::entry(slack, QStringLiteral("Slack"), QStringLiteral("Team communication")),
        })));
        view.resize(900, 640);
        view.show();
        // Shortcuts work in the active window.
        view.activateWindow();
        // Return and Escape only reach an active window, so the constructor waits for activation.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    }

    QString mainText() const { return view.mainButton()->text(); }

    // The tiles of the step or review page shown.
    QList<AppTile*> tiles() const
    {
        // Returns an empty list on the tools page, which has no tiles.
        if (auto* step = qobject_cast<StepPage*>(view.pageContent()))
            return step->tiles();
        if (auto* review = qobject_cast<ReviewPage*>(view.pageContent()))
            return review->tiles();
        return {};
    }

    WindowTestHome home;
    TestModel& model = home.m();
    int finished = 0;
    OnboardingView view;
};

TEST(OnboardingView, WalksFromTheToolsPageThroughTheStepsToTheReview)
{
    Assistant test;
    OnboardingView& view = test.view;
    EXPECT_EQ(view.headerTitle(), QStringLiteral("Welcome to Tolva"));
    EXPECT_NE(qobject_cast<SetupToolsPage*>(view.pageContent()), nullptr);
    // There is no Back button on the tools page.
    EXPECT_FALSE(view.backButton()->isVisible());
    EXPECT_EQ(test.mainText(), QStringLiteral("Continue"));
    EXPECT_FALSE(view.pickedCount()->isVisible());
    saveScreenshot(view, QStringLiteral("onboarding-tools"));

    view.mainButton()->click();
    EXPECT_EQ(view.headerTitle(), QStringLiteral("Step 1 of 3"));
    EXPECT_TRUE(view.backButton()->isVisible());
    EXPECT_EQ(test.mainText(), QStringLiteral("Skip This"));

    QList<AppTile*> tiles = test.tiles();
    ASSERT_EQ(tiles.size(), 2);
    // Tile order follows the step's item list, so tiles[0] is Firefox and tiles[1] is Chrome.
    QTest::mouseClick(tiles[0], Qt::LeftButton); // firefox
    EXPECT_TRUE(tiles[0]->isPicked());
    EXPECT_EQ(test.mainText(), QStringLiteral("Continue"));
    EXPECT_TRUE(view.pickedCount()->isVisible());
    EXPECT_EQ(view.pickedCount()->text(), QStringLiteral("1 app picked"));
    QTest::mouseClick(tiles[1], Qt::LeftButton); // chrome
    EXPECT_EQ(view.pickedCount()->text(), QStringLiteral("2 apps picked"));
    saveScreenshot(view, QStringLiteral("onboarding-step"));
    // Unpicking both returns the button to "Skip This" and hides the count.
    QTest::mouseClick(tiles[1], Qt::LeftButton);
    QTest::mouseClick(tiles[0], Qt::LeftButton);
    EXPECT_FALSE(tiles[0]->isPicked());
    EXPECT_EQ(test.mainText(), QStringLiteral("Skip This"));
    EXPECT_FALSE(view.pickedCount()->isVisible());

    // Firefox, picked on the first step, is picked on the second too.
    QTest::mouseClick(tiles[0], Qt::LeftButton);
    view.mainButton()->click();
    EXPECT_EQ(view.headerTitle(), QStringLiteral("Step 2 of 3"));
    EXPECT_EQ(test.mainText(), QStringLiteral("Continue"));
    tiles = test.tiles();
    ASSERT_EQ(tiles.size(), 2);
    // Step two lists Slack, then Firefox, so the carried-over Firefox pick is tiles[1].
    EXPECT_FALSE(tiles[0]->isPicked());
    EXPECT_TRUE(tiles[1]->isPicked());
    QTest::mouseClick(tiles[0], Qt::LeftButton); // slack
    // Picks are kept in the order they were made.
    EXPECT_EQ(view.picks(), (QList<Item>{firefox, slack}));
    // Back on the first step it is still picked there.
    view.backButton()->click();
    tiles = test.tiles();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_TRUE(tiles[0]->isPicked());
    EXPECT_FALSE(tiles[1]->isPicked());

    // From step one, three moves forward reach step two, step three, and the review.
    view.goForward();
    view.goForward();
    view.goForward();
    EXPECT_EQ(view.headerTitle(), QStringLiteral("Review"));
    EXPECT_TRUE(view.backButton()->isVisible());
    EXPECT_EQ(test.mainText(), QStringLiteral("Install 2 Apps"));
    saveScreenshot(view, QStringLiteral("onboarding-review"));
    // The pages are tools 0, steps 1–3 and review 4. Moving forward on the review stays on page 4
    // and does not call finish.
    view.goForward();
    EXPECT_EQ(view.page(), 4) << "no page after the review";
    EXPECT_EQ(test.finished, 0);
}

TEST(OnboardingView, TheInstallButtonWaitsForHomebrewAndAnEndedRun)
{
    Assistant test;
    OnboardingView& view = test.view;
    view.togglePick(slack);
    // Four moves go tools, step 1, step 2, step 3, review, where one pick reads "Install 1 App" in
    // the singular.
    for (int i = 0; i < 4; ++i)
        view.goForward();
    ASSERT_EQ(test.mainText(), QStringLiteral("Install 1 App"));
    EXPECT_FALSE(view.mainButton()->isEnabled()) << "no Homebrew";
    test.home.useHomebrew(true);
    EXPECT_TRUE(view.mainButton()->isEnabled());
    test.model.setIsInstalling(true);
    EXPECT_FALSE(view.mainButton()->isEnabled());
    // Return is tried while the button is disabled, which must not finish.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(test.finished, 0) << "Return does nothing while the button is disabled";
    test.model.setIsInstalling(false);

    // Removing the last pick makes it Finish, always enabled.
    view.removePick(slack);
    EXPECT_EQ(test.mainText(), QStringLiteral("Finish"));
    test.home.useHomebrew(false);
    EXPECT_TRUE(view.mainButton()->isEnabled());
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(test.finished, 1);
}

TEST(OnboardingView, WithoutStepsTheToolsPageLeadsStraightToTheReviewAndEscapeSkips)
{
    // With no steps, the tools page leads directly to a review that has no picks.
    Assistant test(QList<OnboardingStep>{});
    test.view.mainButton()->click();
    EXPECT_EQ(test.view.headerTitle(), QStringLiteral("Review"));
    EXPECT_EQ(test.mainText(), QStringLiteral("Finish"));
    QTest::keyClick(&test.view, Qt::Key_Escape);
    EXPECT_EQ(test.finished, 1);
}

} // namespace
