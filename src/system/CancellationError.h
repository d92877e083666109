#pragma once

#include "model/Error.h"

namespace tolva {

// Work that stopped because it was asked to stop. It brings no sentence of
// its own: the user reads the platform's generic wording.
class CancellationError : public Error {
public:
    QString description() const override { return genericDescription(); }
    bool operator==(const CancellationError&) const { return true; }
};

} // namespace tolva
