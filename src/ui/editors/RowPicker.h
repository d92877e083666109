#pragma once

#include <QComboBox>

namespace tolva {

// A pop-up picker in a row of an editor that saves every change: it
// changes only when the user picks an entry of its open list. It never
// takes the wheel (see savingControl), and closed, it leaves the keys that
// would step through or search its entries to what holds it (the list
// moves, the form scrolls), so a key or a turn of the wheel meant for them
// never stores a choice, nor takes the focus. Space, F4 and Alt+Down still
// open the list.
class RowPicker : public QComboBox {
    Q_OBJECT
public:
    explicit RowPicker(QWidget* parent = nullptr);

    bool isListOpen() const;

signals:
    // The open list went away, an entry picked or not (Escape, a click
    // outside); a pick's `activated` follows.
    void listClosed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_list;
};

} // namespace tolva
