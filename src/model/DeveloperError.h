#pragma once

#include "model/Error.h"

#include <QString>

namespace tolva {

// An extension identifier or a package name that does not pass its check.
// The sentence is complete and is what the user sees.
class DeveloperError : public Error {
public:
    enum class Case { invalid };

    static DeveloperError invalid(QString sentence) { return DeveloperError(std::move(sentence)); }

    Case kind = Case::invalid;
    QString sentence;

    QString description() const override { return sentence; }
    bool operator==(const DeveloperError& other) const { return sentence == other.sentence; }

private:
    explicit DeveloperError(QString sentence)
        : sentence(std::move(sentence))
    {
    }
};

} // namespace tolva
