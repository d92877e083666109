#pragma once

#include "model/Error.h"

#include <QNetworkReply>
#include <QString>
#include <QUrl>

namespace tolva {

// A request that got no usable answer: the transport failed, was cancelled or
// timed out. Worded like the platform's URL loading errors, so the user reads
// the same sentences as in other Mac apps.
class UrlError : public Error {
public:
    enum class Code {
        unknown,
        cancelled,
        badURL,
        timedOut,
        unsupportedURL,
        cannotFindHost,
        cannotConnectToHost,
        networkConnectionLost,
        httpTooManyRedirects,
        resourceUnavailable,
        notConnectedToInternet,
        badServerResponse,
        userAuthenticationRequired,
        cannotDecodeContentData,
        fileDoesNotExist,
        noPermissionsToReadFile,
        dataLengthExceedsMaximum,
        secureConnectionFailed,
        serverCertificateUntrusted,
        cannotWriteToFile,
        appTransportSecurityRequiresSecureConnection,
    };

    explicit UrlError(Code code, QUrl url = {}, QString detail = {});

    Code code;
    QUrl url;       // the request that failed
    QString detail; // the network layer's own text, for diagnostics only

    // The code for a failure reported by Qt's network layer.
    static Code codeFor(QNetworkReply::NetworkError error);

    QString description() const override;
    bool operator==(const UrlError& other) const { return code == other.code && url == other.url; }
};

} // namespace tolva
