#pragma once

#include "platform/PlistShape.h"

#include <QByteArrayView>
#include <QtGlobal>

// The memory libplist takes to read a property list, told from its shape
// before anything is built, with what it takes again when the preferences
// store changes the top dictionary afterwards. The figures are a quarter
// above the largest that libplist took for documents of each form in
// ordinary and extreme shapes (benchmarks/PlistReadMemory.cpp).
namespace tolva::platform::plistReadCost {

// In bytes of memory malloc hands out. The document is the one measured.
quint64 bytes(const PlistShape& shape, QByteArrayView document);

} // namespace tolva::platform::plistReadCost
