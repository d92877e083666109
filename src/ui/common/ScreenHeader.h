#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace tolva {

// The header of a list screen: a symbol in the large-title size and the
// accent tint, the title (bold) over a subtitle in the secondary colour, a
// flexible space and the screen's controls, the main one prominent. The row
// is inset 24 points on every edge with 16 points between its parts, and a
// divider runs under it. Title and subtitle may come from data and are shown
// as plain text.
class ScreenHeader : public QWidget {
    Q_OBJECT
public:
    ScreenHeader(const QString& symbol, const QString& title, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    const QString& symbol() const { return m_symbolName; }
    // With a help text the symbol becomes a flat button that says so in
    // its tooltip and to accessibility, and emits symbolClicked; without
    // one it is a plain picture again, hidden from accessibility.
    void setSymbolAction(const std::optional<QString>& help);
    // The symbol's button while it is one; null otherwise.
    QToolButton* symbolButton() const;
    void setTitle(const QString& title);
    QString title() const;
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;

    // Appends a button after the controls added before, in the large size;
    // the prominent one is the screen's main action. Returns it.
    QPushButton* addButton(const QString& text, bool prominent = false);
    // Appends any other control (a menu button, a toggle).
    void addControl(QWidget* control);

    // The symbol's size in points: the large-title font's height.
    static int symbolSize();

signals:
    void symbolClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbol();

    QString m_symbolName;
    QLabel* m_symbol;
    QToolButton* m_symbolButton = nullptr;
    QLabel* m_title;
    QLabel* m_subtitle;
    QHBoxLayout* m_row;
};

} // namespace tolva
