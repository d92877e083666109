#pragma once

#include "model/Error.h"

#include <QString>
#include <QUrl>

namespace tolva {

// A web request that was answered, but not with status 200; or a Homebrew
// release without an installer package.
class FetchError : public Error {
public:
    enum class Case { http, noInstallerPackage };

    // `status` is the HTTP status, or 0 when the answer was not HTTP.
    static FetchError http(QUrl url, qint64 status) { return FetchError(Case::http, std::move(url), status); }
    static FetchError noInstallerPackage() { return FetchError(Case::noInstallerPackage, {}, 0); }

    Case kind;
    QUrl url;
    qint64 status = 0;

    QString description() const override { return genericDescription(); }
    QString userMessage() const override;
    bool operator==(const FetchError& other) const
    {
        return kind == other.kind && url == other.url && status == other.status;
    }

private:
    FetchError(Case kind, QUrl url, qint64 status)
        : kind(kind)
        , url(std::move(url))
        , status(status)
    {
    }
};

} // namespace tolva
