#pragma once

#include <QIcon>
#include <QPixmap>

namespace tolva {

// Tolva's own icon: a hopper that takes in the apps and tools of a setup,
// white on a blue rounded square. Drawn, so that it needs no image files.
QPixmap appIconPixmap(int size, qreal devicePixelRatio = 1.0);
// The icon at the sizes windows and the About box use.
QIcon appIcon();

} // namespace tolva
