#pragma once

#include <QDialog>
#include <QList>

class QLayout;
class QPushButton;

namespace tolva {

// A sheet of the main window: a dialog around one content widget. The
// window presents it window-modal with open(). A sheet that is not
// dismissible ignores Escape and the close button; its content closes it.
class Sheet : public QDialog {
    Q_OBJECT
public:
    // Takes `content` as its child.
    Sheet(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

    bool isDismissible() const { return m_dismissible; }
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_content;
    bool m_dismissible = true;
};

// The push buttons of a sheet's row of buttons, in the row's order.
QList<QPushButton*> buttonsIn(const QLayout& row);

} // namespace tolva
