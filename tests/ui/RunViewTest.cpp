#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/run/RunView.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Kind = AppModel::RunKind::Kind;

InstallStep installStep(const QString& name)
{
    return InstallStep{InstallStep::Action::install(formula(name)), {}};
}

AppModel::RunKind runOfKind(Kind kind)
{
    switch (kind) {
    case Kind::install:
        return AppModel::RunKind::install({});
    case Kind::update:
        return AppModel::RunKind::update({});
    case Kind::setup:
        return AppModel::RunKind::setup(QUuid::createUuid());
    case Kind::remove:
        return AppModel::RunKind::remove({});
    }
    return AppModel::RunKind::install({});
}

TEST(RunView, TheHeadlineSaysWhatTheRunDoesOrHowItEnded)
{
    const struct {
        bool installing;
        bool stopRequested;
        std::optional<Kind> last;
        int steps;
        int failures;
        const char* headline;
    } rows[] = {
        {true, true, Kind::update, 1, 0, "Stopping after this item\u2026"},
        {true, false, Kind::update, 1, 0, "Updating\u2026"},
        {true, false, Kind::setup, 1, 0, "Applying Setup\u2026"},
        {true, false, Kind::remove, 1, 0, "Uninstalling\u2026"},
        {true, false, Kind::install, 1, 0, "Installing\u2026"},
        {true, false, std::nullopt, 0, 0, "Installing\u2026"},
        {false, true, Kind::install, 2, 1, "Stopped"},
        {false, false, Kind::install, 2, 0, "All done"},
        {false, false, Kind::install, 2, 1, "Finished with 1 problem"},
        {false, false, Kind::update, 3, 3, "Finished with 3 problems"},
        {false, false, Kind::update, 0, 0, "Everything is up to date"},
        {false, false, Kind::setup, 0, 0, "Nothing to apply"},
        {false, false, Kind::remove, 0, 0, "Nothing to uninstall"},
        {false, false, Kind::install, 0, 0, "Everything is already installed"},
    };
    WindowTestHome home;
    TestModel& model = home.m();
    for (const auto& row : rows) {
        InstallPlan plan;
        for (int i = 0; i < row.steps; ++i)
            plan.steps.append(installStep(QStringLiteral("tool%1").arg(i)));
        RunState run(plan);
        run.stopRequested = row.stopRequested;
        for (int i = 0; i < row.failures; ++i)
            run.outcomes.insert(plan.steps[i].action, RunState::Outcome::failed(1, {}));
        model.setIsInstalling(row.installing);
        model.setLastRun(row.last ? std::optional(runOfKind(*row.last)) : std::nullopt);
        EXPECT_EQ(RunView::headline(model, run), QString::fromUtf8(row.headline)) << row.headline;
    }
}

TEST(RunView, ListsEveryStepWithHowItWentAndDoneForgetsTheEndedRun)
{
    WindowTestHome home;
    TestModel& model = home.m();
    const QList<InstallStep> steps{installStep(QStringLiteral("wget")), installStep(QStringLiteral("git")),
                                   installStep(QStringLiteral("jq"))};
    model.setLastRun(AppModel::RunKind::install({}));
    model.setIsInstalling(true);
    model.setRun(RunState(InstallPlan{steps, {}}));
    model.setStepOutput({{steps[0].action, {QStringLiteral("==> Pouring wget")}}});

    RunView view(model);
    view.show();
    EXPECT_EQ(view.headline(), QStringLiteral("Installing\u2026"));
    EXPECT_EQ(view.stepLines(), (QStringList{"wget", "git", "jq"}));
    EXPECT_FALSE(view.doneButton()->isEnabled());
    view.doneButton()->click();
    EXPECT_TRUE(model.run().has_value()) << "a run under way stays";

    RunState ended(InstallPlan{steps, {}});
    ended.outcomes.insert(steps[0].action, RunState::Outcome::installed());
    ended.outcomes.insert(steps[1].action, RunState::Outcome::failed(1, {QStringLiteral("Error: no bottle")}));
    ended.outcomes.insert(steps[2].action, RunState::Outcome::skipped(QStringLiteral("Didn't run")));
    model.setRun(ended);
    model.setIsInstalling(false);
    EXPECT_EQ(view.headline(), QStringLiteral("Finished with 1 problem"));
    EXPECT_EQ(view.stepLines(), (QStringList{"wget", "git \u2014 failed (1)", "jq \u2014 Didn't run"}));
    saveScreenshot(view, QStringLiteral("run-view-ended"));

    ASSERT_TRUE(view.doneButton()->isEnabled());
    view.doneButton()->click();
    EXPECT_FALSE(model.run().has_value());
    EXPECT_TRUE(model.stepOutput().isEmpty());
}

} // namespace
