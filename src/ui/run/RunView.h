#pragma once

#include "app/AppModel.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace tolva {

// The run's progress: what the run is doing or how it ended, and each step
// of its plan with how it went. "Done", once the run has ended, forgets it,
// which closes the sheet around it. Follows the model's run as it changes.
class RunView : public QWidget {
    Q_OBJECT
public:
    explicit RunView(AppModel& model, QWidget* parent = nullptr);

    // What the run is doing, or how it ended.
    static QString headline(const AppModel& model, const RunState& run);
    // A step's line: its title, and how it ended once it has.
    static QString stepLine(const AppModel& model, const RunState& run, const InstallStep& step);

    QString headline() const;
    // The steps' lines, in plan order.
    QStringList stepLines() const;
    QPushButton* doneButton() const { return m_done; }

private:
    void follow();

    QPointer<AppModel> m_model;
    QLabel* m_headline;
    QListWidget* m_steps;
    QPushButton* m_done;
};

} // namespace tolva
