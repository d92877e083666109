#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/run/OnboardingView.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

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

struct Assistant {
    explicit Assistant(QList<OnboardingStep> steps = threeSteps())
        : view(model, std::move(steps), [this] { ++finished; })
    {
        view.resize(800, 560);
        view.show();
        // Shortcuts work in the active window.
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    }

    QString mainText() const { return view.mainButton()->text(); }

    WindowTestHome home;
    TestModel& model = home.m();
    int finished = 0;
    OnboardingView view;
};

TEST(OnboardingView, WalksFromWelcomeThroughTheStepsToTheReview)
{
    Assistant test;
    OnboardingView& view = test.view;
    EXPECT_EQ(view.headerTitle(), QStringLiteral("Welcome to Tolva"));
    EXPECT_FALSE(view.backButton()->isVisible());
    EXPECT_EQ(test.mainText(), QStringLiteral("Continue"));
    EXPECT_FALSE(view.pickedCount()->isVisible());

    view.mainButton()->click();
    EXPECT_EQ(view.headerTitle(), QStringLiteral("Step 1 of 3"));
    EXPECT_TRUE(view.backButton()->isVisible());
    EXPECT_EQ(test.mainText(), QStringLiteral("Skip This"));

    view.togglePick(firefox);
    EXPECT_EQ(test.mainText(), QStringLiteral("Continue"));
    EXPECT_TRUE(view.pickedCount()->isVisible());
    EXPECT_EQ(view.pickedCount()->text(), QStringLiteral("1 app picked"));
    view.togglePick(chrome);
    EXPECT_EQ(view.pickedCount()->text(), QStringLiteral("2 apps picked"));
    saveScreenshot(view, QStringLiteral("onboarding-step"));
    view.togglePick(chrome);
    view.togglePick(firefox);
    EXPECT_EQ(test.mainText(), QStringLiteral("Skip This"));
    EXPECT_FALSE(view.pickedCount()->isVisible());

    // Firefox, picked on the first step, counts on the second too.
    view.togglePick(firefox);
    view.mainButton()->click();
    EXPECT_EQ(view.headerTitle(), QStringLiteral("Step 2 of 3"));
    EXPECT_EQ(test.mainText(), QStringLiteral("Continue"));
    const QList<QCheckBox*> boxes = view.pageContent()->findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[1]->isChecked());
    boxes[0]->click(); // slack
    EXPECT_EQ(view.picks(), (QList<Item>{firefox, slack}));

    view.goForward();
    view.goForward();
    EXPECT_EQ(view.headerTitle(), QStringLiteral("Review"));
    EXPECT_TRUE(view.backButton()->isVisible());
    EXPECT_EQ(test.mainText(), QStringLiteral("Install 2 Apps"));
    view.goForward();
    EXPECT_EQ(view.page(), 4) << "no page after the review";
    EXPECT_EQ(test.finished, 0);
}

TEST(OnboardingView, TheInstallButtonWaitsForHomebrewAndAnEndedRun)
{
    Assistant test;
    OnboardingView& view = test.view;
    view.togglePick(slack);
    for (int i = 0; i < 4; ++i)
        view.goForward();
    ASSERT_EQ(test.mainText(), QStringLiteral("Install 1 App"));
    EXPECT_FALSE(view.mainButton()->isEnabled()) << "no Homebrew";
    test.home.useHomebrew(true);
    EXPECT_TRUE(view.mainButton()->isEnabled());
    test.model.setIsInstalling(true);
    EXPECT_FALSE(view.mainButton()->isEnabled());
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

TEST(OnboardingView, WithoutStepsTheWelcomeLeadsStraightToTheReviewAndEscapeSkips)
{
    Assistant test(QList<OnboardingStep>{});
    test.view.mainButton()->click();
    EXPECT_EQ(test.view.headerTitle(), QStringLiteral("Review"));
    EXPECT_EQ(test.mainText(), QStringLiteral("Finish"));
    QTest::keyClick(&test.view, Qt::Key_Escape);
    EXPECT_EQ(test.finished, 1);
}

} // namespace
