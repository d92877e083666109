/*
 * Builds the user's message for each case: the tap name followed by a not-found sentence, or the
 * rate-limit notice.
 */
#include "system/TapError.h"

#include <QCoreApplication>

namespace tolva {

QString TapError::userMessage() const
{
    switch (kind) {
    case Case::notFound:
        return tap
            + QCoreApplication::translate(
                "TapError", " has no Formula or Casks folder on GitHub. Check the name, or that it's a public repository.");
    // Falls through to the shared rate-limit message after the switch.
    case Case::rateLimited:
        break;
    }
    return QCoreApplication::translate("TapError",
                                       "GitHub's limit for anonymous requests was reached. Try again in an hour.");
}

} // namespace tolva
