// TEMPORARY stand-in until the installed-state operations land on main.
#include "app/AppModel.h"

namespace tolva {

QCoro::Task<void> AppModel::refreshInstalled()
{
    co_return;
}

} // namespace tolva
