/*
 * Paints the panel itself, a filled rounded rectangle with a one-pixel outline, instead of drawing
 * QFrame's frame.
 */
#include "ui/common/FormPanel.h"

#include "ui/common/Style.h"

#include <QPainter>
#include <QPainterPath>

namespace tolva {

FormPanel::FormPanel(QWidget* parent)
    : QFrame(parent)
{
}

void FormPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by half a pixel, so the one-pixel border falls on whole pixels inside the widget
    // instead of being cut at its edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style::points(8), style::points(8));
    painter.fillPath(shape, style::fill(4, palette()));
    painter.setPen(QPen(style::color(style::SystemColor::separator, palette()), 1));
    painter.drawPath(shape);
}

} // namespace tolva
