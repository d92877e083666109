/*
 * Builds UrlError values and turns them into text for the user. codeFor folds Qt's network errors
 * onto this error's own codes, many to one. description picks a fixed English sentence for the
 * code and passes it through Qt's translation. Neither the url nor the detail ever appears in that
 * text.
 */
#include "system/UrlError.h"

#include <QCoreApplication>

namespace tolva {

UrlError::UrlError(Code code, QUrl url, QString detail)
    : code(code)
    , url(std::move(url))
    , detail(std::move(detail))
{
}

// Several codes never come out of this mapping: cannotDecodeContentData, dataLengthExceedsMaximum,
// serverCertificateUntrusted and cannotWriteToFile. Those must be built directly by whoever
// detects them.
UrlError::Code UrlError::codeFor(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    // Asking with no error still yields a valid code rather than a special value.
    case E::NoError:
        return Code::unknown;
    case E::ConnectionRefusedError:
    // Proxy refusals and closures read to the user the same as the target host refusing.
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
        return Code::cannotConnectToHost;
    case E::RemoteHostClosedError:
        return Code::networkConnectionLost;
    case E::HostNotFoundError:
    case E::ProxyNotFoundError:
        return Code::cannotFindHost;
    case E::TimeoutError:
    case E::ProxyTimeoutError:
        return Code::timedOut;
    case E::OperationCanceledError:
        return Code::cancelled;
    case E::SslHandshakeFailedError:
        return Code::secureConnectionFailed;
    // Session failures and refused background requests are both shown as being offline.
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return Code::notConnectedToInternet;
    case E::TooManyRedirectsError:
        return Code::httpTooManyRedirects;
    // Qt raises this for a redirect from an encrypted to an unencrypted scheme.
    case E::InsecureRedirectError:
        return Code::appTransportSecurityRequiresSecureConnection;
    case E::ProxyAuthenticationRequiredError:
    case E::AuthenticationRequiredError:
        return Code::userAuthenticationRequired;
    case E::ContentNotFoundError:
        return Code::fileDoesNotExist;
    case E::ContentAccessDenied:
        return Code::noPermissionsToReadFile;
    case E::ProtocolUnknownError:
        return Code::unsupportedURL;
    case E::ProtocolInvalidOperationError:
        return Code::badURL;
    // Protocol failures and the server-side error replies all collapse to one message.
    case E::ProtocolFailure:
    case E::UnknownServerError:
    case E::InternalServerError:
    case E::OperationNotImplementedError:
    case E::ServiceUnavailableError:
        return Code::badServerResponse;
    case E::ContentGoneError:
        return Code::resourceUnavailable;
    // Any value without its own case, including Qt's generic unknown network, proxy and content
    // errors, is reported as unknown.
    default:
        return Code::unknown;
    }
}

QString UrlError::description() const
{
    const char* text = nullptr;
    // The switch has a case for each enumerator and no default, so a newly added code without text
    // shows up in switch warnings.
    switch (code) {
    case Code::unknown:
        text = "An unknown error occurred.";
        break;
    case Code::cancelled:
        text = "cancelled";
        break;
    case Code::badURL:
        text = "bad URL";
        break;
    case Code::timedOut:
        text = "The request timed out.";
        break;
    case Code::unsupportedURL:
        text = "unsupported URL";
        break;
    case Code::cannotFindHost:
        text = "A server with the specified hostname could not be found.";
        break;
    case Code::cannotConnectToHost:
        text = "Could not connect to the server.";
        break;
    case Code::networkConnectionLost:
        text = "The network connection was lost.";
        break;
    case Code::httpTooManyRedirects:
        text = "too many HTTP redirects";
        break;
    case Code::resourceUnavailable:
        text = "The requested resource is unavailable.";
        break;
    case Code::notConnectedToInternet:
        text = "The Internet connection appears to be offline.";
        break;
    case Code::badServerResponse:
        text = "bad server response";
        break;
    case Code::userAuthenticationRequired:
        text = "The server requires authentication.";
        break;
    case Code::cannotDecodeContentData:
        text = "cannot decode content data";
        break;
    case Code::fileDoesNotExist:
        text = "The requested URL was not found on this server.";
        break;
    case Code::noPermissionsToReadFile:
        text = "You don’t have permission to view this file.";
        break;
    case Code::dataLengthExceedsMaximum:
        text = "resource exceeds maximum size";
        break;
    case Code::secureConnectionFailed:
        text = "An SSL error has occurred and a secure connection to the server cannot be made.";
        break;
    case Code::serverCertificateUntrusted:
        text = "The certificate for this server is invalid.";
        break;
    case Code::cannotWriteToFile:
        text = "cannot write file";
        break;
    case Code::appTransportSecurityRequiresSecureConnection:
        text = "The resource could not be loaded because the App Transport Security policy requires the use of a "
               "secure connection.";
        break;
    }
    // The English sentence is the translation key under the "UrlError" context. Rewording any text
    // here drops its existing translations.
    return QCoreApplication::translate("UrlError", text);
}

} // namespace tolva
