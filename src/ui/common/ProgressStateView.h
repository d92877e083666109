#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace tolva {

// Work under way with nothing to show yet: a busy indicator over a short
// label, centred in all the space it is given.
class ProgressStateView : public QWidget {
    Q_OBJECT
public:
    explicit ProgressStateView(const QString& label, QWidget* parent = nullptr);

    QString label() const;

private:
    QProgressBar* m_indicator;
    QLabel* m_label;
};

} // namespace tolva
