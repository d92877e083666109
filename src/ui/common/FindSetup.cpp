/*
 * A linear search that returns the address of the first setup in model.setups() whose id matches.
 */
#include "ui/common/FindSetup.h"

#include "app/AppModel.h"

namespace tolva {

const SavedSetup* findSetup(const AppModel& model, const QUuid& id)
{
    for (const SavedSetup& setup : model.setups()) {
        if (setup.id == id)
            return &setup;
    }
    return nullptr;
}

} // namespace tolva
