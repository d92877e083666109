#pragma once

#include <QString>
#include <QStringList>

namespace tolva::platform {

// Asks the cloud drive to bring a file's contents to this computer, for a
// file that so far exists only as a placeholder.
class CloudDownloads {
public:
    virtual ~CloudDownloads() = default;

    // Starts the download of `file` (an absolute path) and returns at once.
    // A request the system refuses is not reported: the caller reads again
    // later either way.
    virtual void startDownloading(const QString& file) = 0;

    // The layer of this system, which has no cloud drive: nothing to do.
    static CloudDownloads& system();
};

// Cloud downloads for tests: records every request.
class FakeCloudDownloads : public CloudDownloads {
public:
    void startDownloading(const QString& file) override { requested.append(file); }

    QStringList requested;
};

} // namespace tolva::platform
