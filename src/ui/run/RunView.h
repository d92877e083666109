#pragma once

#include "app/AppModel.h"
#include "ui/common/Style.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace tolva {

class LimitedLinesLabel;
class StepRow;

// The sheet that follows a run: what the run is doing or how it ended, its
// progress, a note on the connection and on the run, one row per step of its
// plan with what was skipped as already there, and the buttons that stop
// it, retry what didn't finish and close it. Everything is read from the
// model; a burst of changes (a line of output each) is shown at most ten
// times a second. The rows are made again only for a new plan (a retry), so
// an opened "Details" stays open while the run goes on. A long plan's rows
// are made a slice at a time, on later turns of the event loop, so that the
// sheet shows at once and the window keeps answering; so are a change that
// reaches every row (the rows in view show it at once) and the removal of
// an earlier plan's rows.
class RunView : public QWidget {
    Q_OBJECT
public:
    explicit RunView(AppModel& model, QWidget* parent = nullptr);

    // What the run is doing, or how it ended.
    static QString headline(const AppModel& model, const RunState& run);
    // The short name of a running step, for "Stop After …".
    static QString stepName(const AppModel& model, const InstallStep::Action& action);
    // The Stop After button's title, by the number of running steps.
    static QString stopAfterTitle(const AppModel& model, const RunState& run);

    struct Progress {
        enum class Kind { none, indeterminate, determinate };
        Kind kind = Kind::none;
        QString title; // over an indeterminate bar
        int done = 0;
        int total = 0;
        bool operator==(const Progress&) const = default;
    };
    static Progress progress(const AppModel& model, const RunState& run);
    // The determinate bar's spoken value: "1 of 4 done".
    static QString progressValue(int done, int total);

    struct Banner {
        QString symbol;
        style::SystemColor color;
        QString text;
        bool operator==(const Banner&) const = default;
    };
    // The note on the connection; none while nothing is worth saying.
    static std::optional<Banner> banner(const AppModel& model, const RunState& run);

    // Shows the model's run as it is now.
    void refresh();

    // The buttons' actions.
    void stopNow();
    void stopAfterCurrent();
    void retryUnfinished();
    void dismissRun();

    QString headline() const;
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* progressTitle() const { return m_progressTitle; }
    QWidget* bannerView() const { return m_banner; }
    QString bannerText() const;
    QWidget* noteView() const { return m_note; }
    QString noteText() const;
    QScrollArea* stepList() const { return m_list; }
    // The rows made so far, in plan order.
    QList<StepRow*> stepRows() const { return m_rows; }
    // Whether every step of the plan has its row.
    bool madeAllRows() const { return m_rows.size() == m_rowSteps.size(); }
    // Whether every row shows the run as it is and no row of an earlier
    // plan is left.
    bool caughtUp() const { return madeAllRows() && m_nextState >= m_rows.size() && m_retired.isEmpty(); }
    LimitedLinesLabel* skippedNote() const { return m_skipped; }
    QPushButton* stopNowButton() const { return m_stopNow; }
    QPushButton* stopAfterButton() const { return m_stopAfter; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* doneButton() const { return m_done; }

    // The fewest milliseconds between two redraws.
    static constexpr int refreshInterval = 100;
    // The rows a new plan gets at once, more than the list shows; the rest
    // follow a slice at a time on later turns.
    static constexpr int firstRows = 20;
    static constexpr int rowsPerSlice = 10;
    // A turn that shows the run on rows or removes rows does at least this
    // many, and more only while it has taken less than the time below.
    static constexpr int fewestPerTurn = 40;
    static constexpr int turnMilliseconds = 20;

protected:
    bool event(QEvent* event) override;

private:
    void scheduleRefresh();
    void rebuildRows(const QList<InstallStep>& steps);
    // Makes the next slice of the plan's rows and schedules the rest.
    void makeRows();
    void showState(StepRow& row, const RunState& run) const;
    // Shows the run on the rows in view, and on the others from the first
    // on, a turn's worth at a time.
    void showStates();
    void showNextStates();
    // The rows the list shows now, as a range of indexes.
    std::pair<qsizetype, qsizetype> rowsInView() const;
    void deleteRetiredRows();

    QPointer<AppModel> m_model;
    QLabel* m_headline;
    QLabel* m_progressTitle;
    QProgressBar* m_progress;
    QWidget* m_banner;
    QLabel* m_bannerIcon;
    QLabel* m_bannerText;
    QWidget* m_note;
    QLabel* m_noteIcon;
    QLabel* m_noteText;
    QScrollArea* m_list;
    QVBoxLayout* m_rowsLayout;
    QList<StepRow*> m_rows;
    // The rows stand in one block per slice, so that a new slice lays out
    // only itself and the list of blocks, never every row above it.
    QList<QWidget*> m_rowBlocks;
    QList<InstallStep> m_rowSteps; // the plan the rows were made for
    LimitedLinesLabel* m_skipped;
    QPushButton* m_stopNow;
    QPushButton* m_stopAfter;
    QPushButton* m_retry;
    QPushButton* m_done;
    QPalette m_plainRetry;
    QTimer* m_refreshTimer;
    QTimer* m_rowTimer; // the next slice of rows
    QTimer* m_stateTimer; // the run shown on the next rows
    qsizetype m_nextState = 0;
    // The blocks of an earlier plan's rows, hidden, that go a turn's worth
    // at a time.
    QList<QPointer<QWidget>> m_retired;
    QTimer* m_retireTimer;
    QElapsedTimer m_lastRefresh;
};

} // namespace tolva
