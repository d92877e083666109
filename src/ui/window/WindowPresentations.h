#pragma once

#include "ui/window/WindowPresenter.h"

#include <QList>

// Every sheet and alert of the main window, in the order in which those
// asked for together open. A new one joins the list in all().
namespace tolva::windowPresentations {

QList<Presentation> all();

// The run's progress while `run` is set. Only the run view's Done closes it.
Presentation runSheet();
// The Homebrew clean-up while `isCleaningUp` is set; closing it clears that.
Presentation cleanupSheet();
// The preview of `previewEntry`; another entry gets a sheet of its own, and
// closing it clears the entry.
Presentation appPreview();

} // namespace tolva::windowPresentations
