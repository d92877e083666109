#include "ui/app/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tolva {

QPixmap appIconPixmap(int size, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 100.0, size / 100.0);

    // The tile, with a little room around it as app icons have.
    const QRectF tile(6, 6, 88, 88);
    QLinearGradient wash(tile.topLeft(), tile.bottomLeft());
    wash.setColorAt(0, QColor(0x3d, 0x8b, 0xf2));
    wash.setColorAt(1, QColor(0x1f, 0x5a, 0xc4));
    QPainterPath shape;
    shape.addRoundedRect(tile, 20, 20);
    painter.fillPath(shape, wash);

    // Three items dropping into the hopper.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawRoundedRect(QRectF(30, 20, 10, 10), 2.5, 2.5);
    painter.drawRoundedRect(QRectF(45, 16, 10, 10), 2.5, 2.5);
    painter.drawRoundedRect(QRectF(60, 20, 10, 10), 2.5, 2.5);

    // The hopper: a wide mouth narrowing to a spout.
    QPainterPath hopper;
    hopper.moveTo(22, 38);
    hopper.lineTo(78, 38);
    hopper.lineTo(56, 62);
    hopper.lineTo(56, 74);
    hopper.lineTo(44, 74);
    hopper.lineTo(44, 62);
    hopper.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(hopper);

    // What comes out: one drop below the spout.
    painter.drawEllipse(QRectF(46, 78, 8, 8));
    return pixmap;
}

QIcon appIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(appIconPixmap(size));
    return icon;
}

} // namespace tolva
