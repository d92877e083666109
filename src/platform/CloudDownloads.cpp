/*
 * Gives the system one shared cloud-download layer whose download requests are ignored.
 */
#include "platform/CloudDownloads.h"

namespace tolva::platform {

namespace {

class NoCloudDownloads : public CloudDownloads {
public:
    void startDownloading(const QString&) override { }
};

} // namespace

CloudDownloads& CloudDownloads::system()
{
    static NoCloudDownloads layer;
    return layer;
}

} // namespace tolva::platform
