/*
 * Maps each error kind to the translated sentence the user sees. The unreadable case breaks out of
 * the switch so that it shares the fallback message for damaged or foreign files.
 */
#include "model/SetupFileError.h"

#include <QCoreApplication>

namespace tolva {

QString SetupFileError::description() const
{
    switch (kind) {
    case Case::unreadable:
        break;
    case Case::newer:
        return QCoreApplication::translate("SetupFileError",
                                           "This setup was saved by a newer version of Tolva. Update Tolva to open it.");
    }
    return QCoreApplication::translate("SetupFileError", "This isn't a Tolva setup file, or it's damaged.");
}

} // namespace tolva
