/*
 * Builds the sentence the user sees. A changed error appends a translated notice to the setting's
 * name; invalid and write errors return their text unchanged.
 */
#include "model/MacPreferencesError.h"

#include <QCoreApplication>

namespace tolva {

QString MacPreferencesError::description() const
{
    switch (kind) {
    case Case::changed:
        return text
            + QCoreApplication::translate("MacPreferencesError",
                                          " changed since the preview. Close this preview and check again.");
    case Case::invalid:
    case Case::write:
        break;
    }
    return text;
}

} // namespace tolva
