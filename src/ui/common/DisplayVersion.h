#pragma once

#include <QString>

namespace tolva {

// The form of a version shown to the user: the part before the first comma
// (a cask's "1.2,345" shows as "1.2"); a version with nothing but commas, or
// empty, stays as it is.
QString displayVersion(const QString& version);

} // namespace tolva
