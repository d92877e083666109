#pragma once

#include "ui/common/Style.h"

class QFrame;
class QLabel;
class QWidget;

// Small pieces of look that many views set up the same way.
namespace tolva::decoration {

// A thin horizontal line in the separator colour.
QFrame* divider(QWidget* parent);

// Draws the label's text in a system colour (secondary for supporting text).
void setTextColor(QLabel& label, style::SystemColor color);

} // namespace tolva::decoration
