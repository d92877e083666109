#pragma once

#include "engine/InstallPlan.h"
#include "system/InstallStep.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace tolva {

// The live state of one run. A plain value that the application model
// changes in place on the main thread; the lanes ask it for their next step
// and report each step that ended. Steps are known by their action: when a
// plan repeats an action, only its first step is ever handed out.
struct RunState {
    // How a step ended.
    class Outcome {
    public:
        struct Failed {
            qint32 status = 0; // -1 when the step's work threw
            QStringList output;
            bool operator==(const Failed&) const = default;
        };
        // Did not run, or was cut short; the reason is shown as it is.
        struct Skipped {
            QString reason;
            bool operator==(const Skipped&) const = default;
        };
        // Succeeded, whatever the step did.
        struct Installed {
            bool operator==(const Installed&) const = default;
        };

        enum class Kind { failed, skipped, installed };

        static Outcome failed(qint32 status, QStringList output) { return Outcome(Failed{status, std::move(output)}); }
        static Outcome skipped(QString reason) { return Outcome(Skipped{std::move(reason)}); }
        static Outcome installed() { return Outcome(Installed{}); }

        using Value = std::variant<Failed, Skipped, Installed>;

        explicit Outcome(Value value)
            : value(std::move(value))
        {
        }

        Kind kind() const { return static_cast<Kind>(value.index()); }
        bool isFailed() const { return kind() == Kind::failed; }
        bool isSkipped() const { return kind() == Kind::skipped; }
        bool isInstalled() const { return kind() == Kind::installed; }

        bool operator==(const Outcome&) const = default;

        Value value;
    };

    // What a lane is to do next.
    class Next {
    public:
        struct Run {
            InstallStep step;
            bool operator==(const Run&) const = default;
        };
        // A step of this lane waits for a step of another lane.
        struct Wait {
            bool operator==(const Wait&) const = default;
        };
        // Nothing is left for this lane.
        struct Done {
            bool operator==(const Done&) const = default;
        };

        enum class Kind { run, wait, done };

        static Next run(InstallStep step) { return Next(Run{std::move(step)}); }
        static Next wait() { return Next(Wait{}); }
        static Next done() { return Next(Done{}); }

        using Value = std::variant<Run, Wait, Done>;

        explicit Next(Value value)
            : value(std::move(value))
        {
        }

        Kind kind() const { return static_cast<Kind>(value.index()); }
        // The step to run; null for wait and done.
        const InstallStep* step() const;

        bool operator==(const Next&) const = default;

        Value value;
    };

    // True for the steps of the lane that asks.
    using LaneFilter = std::function<bool(const InstallStep&)>;

    InstallPlan plan; // never changes once the run has begun
    QHash<InstallStep::Action, Outcome> outcomes; // every step that ended or was skipped
    QList<InstallStep> running; // handed out and not finished, in the order handed out
    bool stopRequested = false; // only ever goes from false to true
    QHash<InstallStep::Action, QStringList> logs; // kept output of finished steps that had some
    QSet<InstallStep::Action> started; // handed out or skipped; never looked at again

    RunState() = default;
    explicit RunState(InstallPlan plan)
        : plan(std::move(plan))
    {
    }

    // The next step of the lane, in plan order. Skips, and records as
    // skipped, every step whose prerequisite failed or was skipped, and
    // after a stop request every step not yet started. Answers wait at the
    // first step whose prerequisite has no outcome yet: a lane never runs a
    // later step ahead of a waiting one.
    Next next(const LaneFilter& filter);

    // Records the outcome of a step that next() handed out; `lines` are kept
    // only when there are some. A step that is not running is a programming
    // error and stops the program.
    void finish(const InstallStep& step, Outcome outcome, QStringList lines);

    // The number of steps that failed; skipped steps are not failures.
    qsizetype failures() const;

    // The outcome of a step, none while it has not ended.
    std::optional<Outcome> outcome(const InstallStep::Action& action) const;

    bool operator==(const RunState&) const = default;
};

} // namespace tolva
