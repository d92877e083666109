#pragma once

#include "model/Error.h"

namespace tolva {

// A details document that is JSON but not the object its reader expects.
// It has no sentence of its own: the user reads the platform's generic one.
class DetailsError : public Error {
public:
    enum class Case { notFound };

    static DetailsError notFound() { return DetailsError(); }

    Case kind = Case::notFound;

    QString description() const override { return genericDescription(); }
    bool operator==(const DetailsError& other) const { return kind == other.kind; }
};

inline size_t qHash(const DetailsError& error, size_t seed = 0) noexcept
{
    return size_t(error.kind) ^ seed;
}

} // namespace tolva
