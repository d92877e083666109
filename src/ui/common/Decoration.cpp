/*
 * Sets colours through each widget's own palette, with the system colour resolved against that
 * same palette.
 */
#include "ui/common/Decoration.h"

#include <QFrame>
#include <QLabel>

namespace tolva::decoration {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    // A plain shadow draws the line in the single WindowText colour that the palette below sets.
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, style::color(style::SystemColor::separator, palette));
    line->setPalette(palette);
    return line;
}

void setTextColor(QLabel& label, style::SystemColor color)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, style::color(color, palette));
    label.setPalette(palette);
}

} // namespace tolva::decoration
