#pragma once

#include "engine/RunRecord.h"
#include "ui/common/Style.h"

#include <QWidget>

namespace tolva {

class ConsoleView;

// One step of a past run: its outcome symbol, its title, how it ended, and
// for a failed step with output that output in a console. The title is
// shown as it was recorded.
class HistoryStepRow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryStepRow(RunRecord::Step step, QWidget* parent = nullptr);

    const RunRecord::Step& step() const { return m_step; }
    // The console of a failed step's output; none otherwise.
    ConsoleView* console() const { return m_console; }

    // "Failed (exit 1)", "Skipped: Didn't run", "Updated", "Uninstalled",
    // "Done" or "Installed".
    static QString outcomeLabel(const RunRecord::Step& step);

    struct Symbol {
        QString name;
        style::SystemColor color;
        bool operator==(const Symbol&) const = default;
    };
    static Symbol outcomeSymbol(const RunRecord::Step::Result& result);

private:
    RunRecord::Step m_step;
    ConsoleView* m_console = nullptr;
};

} // namespace tolva
