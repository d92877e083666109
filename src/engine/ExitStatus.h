#pragma once

#include <QtGlobal>

#include <optional>

// The status of a failed step as it is shown. A step whose work failed with
// an error (a tool that isn't there, a refused file, a clone that failed)
// ends with a status that no process returned; it is never shown as one.
namespace tolva::ExitStatus {

// The status a failed step has when its work failed with an error.
inline constexpr qint32 none = -1;

// The status a process returned (a signal's number when one ended it);
// nothing for a step whose work failed with an error.
inline std::optional<qint32> shown(qint32 status)
{
    return status == none ? std::nullopt : std::optional<qint32>(status);
}

} // namespace tolva::ExitStatus
