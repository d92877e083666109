#pragma once

#include <QString>
#include <QToolButton>

class QMenu;

namespace tolva {

// A button that opens a menu at once: a symbol (if any) and a text, kept at its
// natural size. The menu is set (and replaced) by its owner.
class MenuButton : public QToolButton {
    Q_OBJECT
public:
    MenuButton(const QString& text, const QString& symbol, QWidget* parent = nullptr);

    // The arrow that marks a menu button, shown by default.
    void setMenuIndicatorShown(bool shown);
    // Puts `menu` in place of the one before, which is deleted.
    void replaceMenu(QMenu* menu);

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbol();

    QString m_symbol;
};

} // namespace tolva
