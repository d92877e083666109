#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

class QLabel;
class QTimer;

namespace tolva {

// The note under a step that has run for two minutes or more: how many
// whole minutes, and that large apps take that long. Looked at again every
// 15 seconds while it is shown; hidden before the second minute.
class SlowStepNote : public QWidget {
    Q_OBJECT
public:
    explicit SlowStepNote(QDateTime started, QWidget* parent = nullptr);

    // The note at `now` for a step that started at `started`; none under
    // two minutes.
    static std::optional<QString> message(const QDateTime& started, const QDateTime& now);

    const QDateTime& started() const { return m_started; }
    void setStarted(QDateTime started);
    // The text shown; empty while nothing is.
    QString text() const;

    // How often the note looks at the clock.
    static constexpr int interval = 15'000;
    // Whether it looks at the clock on that schedule now: from the moment
    // it is drawn until it is hidden.
    bool watchesClock() const;

    // Looks at the clock now.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QDateTime m_started;
    QLabel* m_icon;
    QLabel* m_text;
    QTimer* m_timer;
};

} // namespace tolva
