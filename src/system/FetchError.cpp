/*
 * Words a fetch failure for the user: an HTTP answer as its host, or “Server” when the URL has
 * none, followed by the status; any other case as the missing installer package.
 */
#include "system/FetchError.h"

#include <QCoreApplication>

namespace tolva {

QString FetchError::userMessage() const
{
    switch (kind) {
    case Case::http: {
        const QString host = url.host(QUrl::FullyEncoded);
        const QString who = host.isEmpty() ? QCoreApplication::translate("FetchError", "Server") : host;
        return QCoreApplication::translate("FetchError", "%1 returned %2").arg(who).arg(status);
    }
    case Case::noInstallerPackage:
        break;
    }
    return QCoreApplication::translate("FetchError", "The latest Homebrew release has no installer package.");
}

} // namespace tolva
