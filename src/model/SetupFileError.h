#pragma once

#include "model/Error.h"

#include <QHashFunctions>
#include <QString>

namespace tolva {

// Why a setup file could not be read. Its description is the sentence the
// user sees.
class SetupFileError : public Error {
public:
    enum class Case {
        unreadable, // not a setup file, or damaged
        newer,      // written by a later version of the format
    };

    explicit SetupFileError(Case kind)
        : kind(kind)
    {
    }

    static SetupFileError unreadable() { return SetupFileError(Case::unreadable); }
    static SetupFileError newer() { return SetupFileError(Case::newer); }

    Case kind;

    QString description() const override;
    bool operator==(const SetupFileError&) const = default;
};

inline size_t qHash(const SetupFileError& error, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(error.kind), seed);
}

} // namespace tolva
