/*
 * Hands a plan's steps to lanes and records how they end. next walks the plan in order for the
 * asking lane. It passes over steps already decided, skips steps that cannot run, answers wait at
 * a step whose prerequisite is unresolved, and otherwise hands the step out, or reports done.
 * finish removes a handed-out step from running and stores its outcome and any output. Since next
 * reads outcomes, a lane told to wait has to ask again after another step finishes.
 */
#include "engine/RunState.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace tolva {

const InstallStep* RunState::Next::step() const
{
    if (const Run* run = std::get_if<Run>(&value))
        return &run->step;
    return nullptr;
}

RunState::Next RunState::next(const LaneFilter& filter)
{
    for (const InstallStep& step : std::as_const(plan.steps)) {
        // An action in started was already skipped or handed out, so each action is decided once,
        // and a later step repeating it is passed over.
        if (!filter(step) || started.contains(step.action))
            continue;
        // After a stop, one call marks every remaining step of this lane as skipped, then falls
        // through to done.
        if (stopRequested) {
            started.insert(step.action);
            outcomes.insert(step.action, Outcome::skipped(QCoreApplication::translate("RunState", "Stopped")));
            continue;
        }

        // A prerequisite that failed or was skipped ends the step even while
        // another one is still pending.
        const InstallStep::Action* blocker = nullptr;
        bool pending = false;
        for (const InstallStep::Action& prerequisite : step.prerequisites) {
            const auto found = outcomes.constFind(prerequisite);
            // No outcome yet means the prerequisite is still running or has not begun; the loop
            // keeps looking in case a later prerequisite already blocks the step.
            if (found == outcomes.cend()) {
                pending = true;
            } else if (!found->isInstalled()) {
                blocker = &prerequisite;
                break;
            }
        }
        if (blocker) {
            started.insert(step.action);
            outcomes.insert(step.action,
                            Outcome::skipped(QCoreApplication::translate("RunState", "%1 didn't install")
                                                 .arg(blocker->name())));
            continue;
        }
        // Returns before any later step of the lane is looked at, so plan order holds within a
        // lane.
        if (pending)
            return Next::wait();

        started.insert(step.action);
        running.append(step);
        return Next::run(step);
    }
    return Next::done();
}

void RunState::finish(const InstallStep& step, Outcome outcome, QStringList lines)
{
    const auto found = std::find_if(running.cbegin(), running.cend(),
                                    [&](const InstallStep& candidate) { return candidate.action == step.action; });
    // Finishing an action that next never handed out, or finishing one twice, ends the program.
    if (found == running.cend())
        qFatal("A step that is not running was finished: %s", qUtf8Printable(step.action.name()));
    running.erase(found);
    outcomes.insert(step.action, std::move(outcome));
    // Empty output leaves no log entry for the action.
    if (!lines.isEmpty())
        logs.insert(step.action, std::move(lines));
}

qsizetype RunState::failures() const
{
    // Skipped steps, including those skipped because of a stop, are not counted.
    return std::count_if(outcomes.cbegin(), outcomes.cend(), [](const Outcome& outcome) { return outcome.isFailed(); });
}

std::optional<RunState::Outcome> RunState::outcome(const InstallStep::Action& action) const
{
    const auto found = outcomes.constFind(action);
    if (found == outcomes.cend())
        return std::nullopt;
    return *found;
}

} // namespace tolva
