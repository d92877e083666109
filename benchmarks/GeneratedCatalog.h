#pragma once

#include <QByteArray>

namespace tolva::benchmarks {

// One of the catalogue documents that scripts/generate-catalog.py wrote into
// the build folder ("formula.json", "cask-analytics.json", ...).
QByteArray generatedDocument(const char* name);

} // namespace tolva::benchmarks
