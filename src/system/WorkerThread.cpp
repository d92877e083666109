#include "system/WorkerThread.h"

namespace tolva::worker {

Q_GLOBAL_STATIC(QThreadPool, theSidePool)

QThreadPool& sidePool()
{
    return *theSidePool();
}

} // namespace tolva::worker
