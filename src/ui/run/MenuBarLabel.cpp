/*
 * Picks the tray icon's symbol from whether the model has pending updates, then takes the icon
 * from the symbol set. When that gives no icon, it draws a 22-point pixmap of the symbol in the
 * primary colour at the application's pixel ratio, or at ratio 1 without an application object.
 */
#include "ui/run/MenuBarLabel.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QGuiApplication>

namespace tolva {

QString menuBarLabelSymbol(const AppModel& model)
{
    return model.pendingUpdates().isEmpty() ? QStringLiteral("arrow.down.circle")
                                            : QStringLiteral("arrow.down.circle.fill");
}

QIcon menuBarLabel(const AppModel& model)
{
    const QString symbol = menuBarLabelSymbol(model);
    QIcon icon = symbols::icon(symbol);
    if (icon.isNull()) {
        const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
        icon = QIcon(symbols::pixmap(symbol, style::points(22), style::color(style::SystemColor::primary), ratio));
    }
    return icon;
}

} // namespace tolva
