#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tolva {

class PillLabel;
class ProgressIndicator;

// One tool of the assistant's tools page: its symbol, name and one sentence
// on it, and at the end what it is at: the "Installed" pill, a spinner while
// it is being installed, or the button that gets it. The page sets its state;
// the row keeps none of its own.
class ToolRow : public QWidget {
    Q_OBJECT
public:
    enum class Status { ready, working, action };

    // Name, symbol and the action's title are shown verbatim.
    ToolRow(const QString& name, const QString& symbol, const QString& actionTitle, std::function<void()> action,
            QWidget* parent = nullptr);

    // Ready wins over working: a tool that is there shows the pill.
    void setState(const QString& detail, bool isReady, bool isWorking);

    Status status() const { return m_status; }
    QString name() const;
    QString detail() const;
    QPushButton* actionButton() const { return m_action; }
    PillLabel* pill() const { return m_pill; }
    ProgressIndicator* spinner() const { return m_spinner; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbol();

    QString m_symbol;
    std::function<void()> m_run;
    Status m_status = Status::action;
    QLabel* m_icon;
    QLabel* m_name;
    QLabel* m_detail;
    PillLabel* m_pill;
    ProgressIndicator* m_spinner;
    QPushButton* m_action;
};

} // namespace tolva
