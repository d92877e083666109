#pragma once

#include <QString>

class QWidget;

namespace tolva::testing {

// Saves a PNG grab of `widget` as `<name>.png` in the folder that
// TOLVA_SCREENSHOTS names; does nothing when it names none. Lays the widget
// out first, so that a grab taken before the event loop ran is complete.
void saveScreenshot(QWidget& widget, const QString& name);

} // namespace tolva::testing
