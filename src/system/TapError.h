#pragma once

#include "model/Error.h"

#include <QString>

namespace tolva {

// Why a tap's listing could not be fetched from GitHub.
class TapError : public Error {
public:
    enum class Case {
        notFound,    // no Formula or Casks folder and no formula files, or no such repository
        rateLimited, // GitHub's limit for anonymous requests
    };

    static TapError notFound(QString tap) { return TapError(Case::notFound, std::move(tap)); }
    static TapError rateLimited() { return TapError(Case::rateLimited, {}); }

    Case kind;
    QString tap; // for notFound

    QString description() const override { return genericDescription(); }
    QString userMessage() const override;
    bool operator==(const TapError& other) const { return kind == other.kind && tap == other.tap; }

private:
    TapError(Case kind, QString tap)
        : kind(kind)
        , tap(std::move(tap))
    {
    }
};

} // namespace tolva
