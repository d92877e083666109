/*
 * Gives the sentence a dotfiles error shows. Only the changed case adds wording to its stored
 * text.
 */
#include "model/DotfilesError.h"

#include <QCoreApplication>

namespace tolva {

QString DotfilesError::description() const
{
    switch (kind) {
    // For this case the text is a file path, so the sentence starts with the path.
    case Case::changed:
        return text
            + QCoreApplication::translate("DotfilesError",
                                          " changed since the preview. Close the preview and check the changes again.");
    case Case::invalid:
    case Case::restore:
        break;
    }
    return text;
}

} // namespace tolva
