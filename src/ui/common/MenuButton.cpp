/*
 * A QToolButton that opens its menu on press. Its symbol is tinted in the accent colour of the
 * palette and drawn again on each palette change, so it follows theme switches.
 */
#include "ui/common/MenuButton.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMenu>

namespace tolva {

MenuButton::MenuButton(const QString& text, const QString& symbol, QWidget* parent)
    : QToolButton(parent)
    , m_symbol(symbol)
{
    setText(plainText::forMenu(text));
    // No symbol: the text alone.
    setToolButtonStyle(symbol.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    // InstantPopup opens the menu on press; the button has no separate click action.
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    paintSymbol();
}

void MenuButton::setMenuIndicatorShown(bool shown)
{
    // An empty style sheet brings back the default indicator; the rule both removes its image and
    // takes away its width.
    setStyleSheet(shown ? QString() : QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
}

void MenuButton::replaceMenu(QMenu* menu)
{
    QMenu* old = this->menu();
    setMenu(menu);
    // deleteLater keeps the old menu alive until control returns to the event loop; passing the
    // same menu again keeps it.
    if (old && old != menu)
        old->deleteLater();
}

void MenuButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSymbol();
}

void MenuButton::paintSymbol()
{
    if (m_symbol.isEmpty())
        return;
    // Square at the font's line height, so the symbol matches the text beside it.
    const int size = QFontMetrics(font()).height();
    setIconSize(QSize(size, size));
    setIcon(QIcon(symbols::pixmap(m_symbol, size, style::color(style::SystemColor::accent, palette()),
                                  devicePixelRatioF())));
}

} // namespace tolva
