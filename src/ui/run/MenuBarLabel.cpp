#include "ui/run/MenuBarLabel.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QGuiApplication>

namespace tolva {

QIcon menuBarLabel(const AppModel& model)
{
    Q_UNUSED(model);
    const QString symbol = QStringLiteral("shippingbox");
    QIcon icon = symbols::icon(symbol);
    if (icon.isNull()) {
        const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
        icon = QIcon(symbols::pixmap(symbol, style::points(22), style::color(style::SystemColor::primary), ratio));
    }
    return icon;
}

} // namespace tolva
