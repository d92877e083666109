#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;

namespace tolva {

class ConsoleView;

// A step's kept output behind a "Details" link: collapsed at first, the
// output in a console once opened. The open state lasts as long as the block.
class StepDetails : public QWidget {
    Q_OBJECT
public:
    explicit StepDetails(QStringList lines, QWidget* parent = nullptr);

    const QStringList& lines() const { return m_lines; }
    // New output for the same block: open or closed stays as it was.
    void setLines(QStringList lines);

    bool isExpanded() const { return m_console != nullptr; }
    void setExpanded(bool expanded);

    QAbstractButton* toggle() const;
    // The console while expanded; null otherwise.
    ConsoleView* console() const { return m_console; }

    // The console's height.
    static constexpr int consoleHeight = 140;

private:
    class Toggle;

    QStringList m_lines;
    Toggle* m_toggle;
    ConsoleView* m_console = nullptr;
};

} // namespace tolva
