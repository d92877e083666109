#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The note that the askpass mode has already answered one `sudo` process:
// a file per asking process in the user's private folder. A second request
// from the same process means the password it was handed was refused.
namespace tolva::AskpassMarker {

// "tolva-askpass-" and the process id.
QString fileName(qint64 parentPid);

// Whether this parent was answered before, and leaves the marker for the
// next request. The marker holds the parent's identity (its start time), so
// a marker left for an earlier process that had the same id does not count.
// Without a usable folder nothing is noted and the answer is false.
bool noteRequest(const std::optional<QString>& folder, qint64 parentPid, const QByteArray& parentIdentity);

} // namespace tolva::AskpassMarker
