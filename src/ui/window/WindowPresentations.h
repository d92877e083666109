#pragma once

#include "ui/window/WindowPresenter.h"

#include <QList>

// Every sheet and alert of the main window, in the order in which those
// asked for together open. A new one joins the list in all().
namespace tolva::windowPresentations {

QList<Presentation> all();

// The run's progress while `run` is set. Only the run view's Done closes it.
Presentation runSheet();

} // namespace tolva::windowPresentations
