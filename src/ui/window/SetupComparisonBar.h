#pragma once

#include "model/SetupDrift.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace tolva {

// The bar under a setup's list that says how the setup and this Mac
// differ ("2 not on this Mac · 3 on this Mac but not in this setup"), with
// "Add to Setup…" while this Mac has apps and tools the setup lacks. It is
// hidden while there is no comparison or nothing differs.
class SetupComparisonBar : public QWidget {
    Q_OBJECT
public:
    explicit SetupComparisonBar(QWidget* parent = nullptr);

    // The comparison to show; none when it is not known.
    void setDrift(const std::optional<SetupDrift>& drift);
    const std::optional<SetupDrift>& drift() const { return m_drift; }
    // Whether there is anything to show.
    static bool showsDrift(const std::optional<SetupDrift>& drift);
    // The counts of each difference there is, joined by middle dots.
    static QString summary(const SetupDrift& drift);

    QLabel* summaryLabel() const { return m_summary; }
    QPushButton* addButton() const { return m_add; }

signals:
    // "Add to Setup…"
    void addRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<SetupDrift> m_drift;
    QLabel* m_summary;
    QPushButton* m_add;
};

} // namespace tolva
