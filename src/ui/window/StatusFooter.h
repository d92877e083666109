#pragma once

#include "app/AppModel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tolva {

// The bar under the sidebar's list: one short line for each background
// work or lasting problem the model reports (a catalogue refresh, a failed
// one with "Try again", data files that failed to load, Homebrew missing or
// the installed state unreadable). No line, no bar. It follows the model at
// once and changes nothing but by starting a catalogue refresh.
class StatusFooter : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString text;
        QString symbol;
        std::optional<QString> help; // the error's own text, shown on hover
        bool offersRetry = false;    // "Try again" under the text
        bool operator==(const Row&) const = default;
    };

    // The rows the model's state calls for, top to bottom.
    static QList<Row> rows(const AppModel& model);

    explicit StatusFooter(AppModel& model, QWidget* parent = nullptr);

    // The rows on show.
    const QList<Row>& shownRows() const { return m_rows; }
    // The row's widget, whose tooltip is the help text; null past the end.
    QWidget* rowWidget(int index) const;
    // "Try again" while a failed refresh is shown; null otherwise.
    QPushButton* tryAgainButton() const { return m_tryAgain; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    QWidget* makeRow(const Row& row);

    QPointer<AppModel> m_model;
    QVBoxLayout* m_layout;
    QList<Row> m_rows;
    QList<QWidget*> m_rowWidgets;
    QPushButton* m_tryAgain = nullptr;
    bool m_built = false;
};

} // namespace tolva
