#pragma once

#include "app/AppModel.h"
#include "engine/RunRecord.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace tolva {

class EmptyStateView;
class HistoryStepRow;

// The install history: one row per finished run, newest first, each
// unfolding into its steps. It only reads the model. Rows that were open
// stay open while the screen is shown, also when a new run arrives.
class HistoryView : public QWidget {
    Q_OBJECT
public:
    // What the screen shows, in the order it is chosen.
    enum class Content { error, list, empty };

    // One run: its date and summary over its steps, folded at first.
    class RunRow : public QWidget {
    public:
        RunRow(RunRecord record, QWidget* parent);

        const RunRecord& record() const { return m_record; }
        bool isExpanded() const { return m_expanded; }
        void setExpanded(bool expanded);
        QToolButton* disclosure() const { return m_disclosure; }
        QLabel* dateLabel() const { return m_date; }
        QLabel* summaryLabel() const { return m_summary; }
        // The step rows, made when the row first opens.
        QList<HistoryStepRow*> stepRows() const;

    protected:
        void mouseReleaseEvent(QMouseEvent* event) override;

    private:
        RunRecord m_record;
        bool m_expanded = false;
        QToolButton* m_disclosure;
        QLabel* m_date;
        QLabel* m_summary;
        QWidget* m_steps;
        QWidget* m_header;
    };

    explicit HistoryView(AppModel& model, QWidget* parent = nullptr);

    Content content() const;
    QList<RunRow*> runRows() const;

    // "2 installed, 1 updated", "Nothing changed, 4 already there",
    // "1 installed, 1 failed": plain numbers and words.
    static QString runSummary(const RunRecord& record);
    // The summary's tooltip: "Already there: " and the names as a list, each
    // isolated on its own; empty when the record has no names.
    static QString summaryHelp(const RunRecord& record);
    // The run's date with a short time, in the user's locale.
    static QString runDate(const RunRecord& record);

private:
    void follow();

    QPointer<AppModel> m_model;
    QStackedLayout* m_content;
    EmptyStateView* m_error;
    EmptyStateView* m_empty;
    QScrollArea* m_scroll;
    QVBoxLayout* m_rows;
    QList<RunRecord> m_shown;
};

} // namespace tolva
