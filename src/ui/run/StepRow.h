#pragma once

#include "app/AppModel.h"
#include "ui/common/Style.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace tolva {

class ConsoleView;
class ElidedLabel;
class ProgressIndicator;
class SlowStepNote;
class StepDetails;

// One step of a run: its state icon, its title and status; while it runs,
// a note once it runs long and its live output; once it ended, its kept
// output behind "Details", and the remedies for two kinds of failure (Apple's
// Command Line Tools missing, an App Store app that failed). The run view
// hands it the step's state on every change; the row updates in place, so an
// opened "Details" stays open.
class StepRow : public QWidget {
    Q_OBJECT
public:
    using Outcome = RunState::Outcome;

    StepRow(AppModel& model, InstallStep step, QWidget* parent = nullptr);

    const InstallStep& step() const { return m_step; }
    // Shows the step as it is now: its outcome (none while it has not
    // ended), the output the run kept for it, and whether it runs.
    void setState(const std::optional<Outcome>& outcome, const QStringList& log, bool isCurrent);

    // "Failed (exit 1)", "Skipped: Stopped", "Updated", "Waiting",
    // "Installing…" and the like; shown as it is.
    static QString statusText(const InstallStep::Action& action, const std::optional<Outcome>& outcome,
                              bool isCurrent);
    struct Symbol {
        QString name;
        style::SystemColor color;
        bool operator==(const Symbol&) const = default;
    };
    // The state icon; none while the step runs (a spinner shows instead).
    static std::optional<Symbol> stateSymbol(const std::optional<Outcome>& outcome, bool isCurrent);
    // Whether a failed step offers the App Store page of its app.
    static bool offersAppStore(const InstallStep::Action& action, const std::optional<Outcome>& outcome);
    // The App Store page of the app with the id, on the App Store's web host.
    static QUrl appStorePage(qint64 id);

    // Opens the App Store page of the step's app.
    void openInAppStore();

    QString title() const;
    QString status() const;
    std::optional<Symbol> shownSymbol() const { return m_symbol; }
    bool showsSpinner() const;
    // The pieces shown now; null when not.
    SlowStepNote* slowNote() const { return m_slowNote; }
    ConsoleView* liveConsole() const { return m_live; }
    StepDetails* details() const { return m_details; }
    QWidget* commandLineToolsHint() const { return m_hint; }
    QPushButton* commandLineToolsButton() const { return m_hintButton; }
    QPushButton* appStoreButton() const { return m_appStore; }

    static constexpr int liveConsoleHeight = 200;

private:
    // Makes or removes one optional piece, placed at its slot.
    template <typename Widget, typename Make>
    void place(Widget*& piece, bool wanted, int slot, Make make);
    int slotIndex(int slot) const;

    QPointer<AppModel> m_model;
    InstallStep m_step;
    // The state shown, to leave a row alone that a redraw doesn't change.
    struct State {
        std::optional<Outcome> outcome;
        QStringList log;
        bool isCurrent = false;
        bool operator==(const State&) const = default;
    };
    std::optional<State> m_shown;
    std::optional<Symbol> m_symbol;
    QLabel* m_icon;
    ProgressIndicator* m_spinner = nullptr;
    ElidedLabel* m_title;
    ElidedLabel* m_status;
    SlowStepNote* m_slowNote = nullptr;
    ConsoleView* m_live = nullptr;
    StepDetails* m_details = nullptr;
    QWidget* m_hint = nullptr;
    QPushButton* m_hintButton = nullptr;
    QPushButton* m_appStore = nullptr;
    QWidget* m_slots[6] = {};
};

} // namespace tolva
