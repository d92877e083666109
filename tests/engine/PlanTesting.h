#pragma once

#include "engine/InstallPlan.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Short ways for the engine's tests to write steps and read plans.
namespace tolva::testing {

using Action = InstallStep::Action;

inline InstallStep step(Action action)
{
    return InstallStep{std::move(action), {}};
}

inline InstallStep step(Action action, Action prerequisite)
{
    return InstallStep{std::move(action), {std::move(prerequisite)}};
}

// One line per step, "install wget <- tap acme/tools", so that a failed
// comparison shows which step differs.
inline std::string describe(const QList<InstallStep>& steps)
{
    static const char* const kinds[] = {"tap",  "install", "update",    "replace",         "remove",       "hold",
                                        "service", "extension", "package", "dotfiles", "preferences"};
    auto actionText = [](const Action& action) {
        return QString::fromLatin1(kinds[static_cast<int>(action.kind())]) + u' ' + action.name();
    };
    QStringList lines;
    for (const InstallStep& step : steps) {
        QString line = actionText(step.action);
        for (const Action& prerequisite : step.prerequisites)
            line += QStringLiteral(" <- ") + actionText(prerequisite);
        lines.append(line);
    }
    return lines.join(u'\n').toStdString();
}

// Every prerequisite is the action of an earlier step of the same plan; a
// plan that breaks this would leave a lane waiting for ever.
inline void expectPrerequisitesEarlier(const InstallPlan& plan)
{
    QSet<Action> earlier;
    for (const InstallStep& step : plan.steps) {
        for (const Action& prerequisite : step.prerequisites) {
            EXPECT_TRUE(earlier.contains(prerequisite))
                << "the prerequisite of " << describe({step}) << " is not an earlier step";
        }
        earlier.insert(step.action);
    }
}

} // namespace tolva::testing

namespace tolva {

// How gtest shows a step in a failed comparison.
inline void PrintTo(const InstallStep& step, std::ostream* out)
{
    *out << testing::describe({step});
}

} // namespace tolva
