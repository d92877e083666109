#pragma once

#include "model/DeveloperState.h"
#include "model/Editor.h"
#include "model/EditorExtension.h"
#include "model/GlobalPackage.h"
#include "model/PackageManager.h"
#include "system/Homebrew.h"
#include "system/ToolRunner.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <stop_token>

// The developer tools on this machine: the VS Code and Cursor command-line
// tools and the npm, pipx, uv and cargo package managers. Finds them, builds
// the environment they run in, lists and installs extensions and packages,
// and reads the whole developer state in one scan. Tools are looked up
// again on every call, so one installed meanwhile is found by the next.
namespace tolva::Developer {

// The folders that hold the editors' Mac app bundles, in search order.
QList<QUrl> editorApplicationFolders();
// The folders searched for a package manager's executable, in order.
QList<QUrl> packageManagerSearchDirectories();

// The editor's command-line tool: inside its app bundle in the first editor
// folder that has it, else in one of its own Linux places; none when absent.
std::optional<QUrl> commandURL(Editor editor);
// The first executable named after the manager in the search folders.
std::optional<QUrl> commandURL(PackageManager manager);

// The whole environment of an editor tool: HOME, USER, LOGNAME, TMPDIR and
// LANG when this process has them, and the system search path.
ToolRunner::Environment developerToolEnvironment();
// The same five variables; the search path starts with the package-manager
// folders so that a manager finds its own helpers (node, python, rustc).
ToolRunner::Environment packageManagerEnvironment();

// The extensions the editor lists, normalized, in the tool's order; lines
// that are no extension identifier (warnings) are dropped. Throws
// ToolError::missing, or the run's ToolError.
QCoro::Task<QList<EditorExtension>> installedExtensions(Editor editor);
// The packages the manager has installed globally; names that fail the
// manager's naming rule are dropped. Throws ToolError::missing, the run's
// ToolError, or JsonError for an npm or pipx listing that is not JSON.
QCoro::Task<QList<GlobalPackage>> installedPackages(PackageManager manager);

// Installs one extension or package, handing every output line to `onLine`
// (on the reading thread), and returns the tool's exit status; a non-zero
// status is returned, not thrown. A stop request terminates the tool and all
// it started. The identifier or name must pass its record's check, so that
// nothing a setup carries can pass for one of the tool's options: one that
// fails throws DeveloperError and runs nothing. Throws ToolError::missing or
// ToolError::launchFailed.
QCoro::Task<qint32> installExtension(Editor editor, QString identifier, ToolRunner::LineHandler onLine,
                                     std::stop_token stop = {});
QCoro::Task<qint32> installPackage(PackageManager manager, QString name, ToolRunner::LineHandler onLine,
                                   std::stop_token stop = {});

// Brew services (when Homebrew is given), global packages and editor
// extensions, read one tool after another. Never throws: a part that could
// not be read is missing from the state (the services map stays empty).
QCoro::Task<DeveloperState> readState(std::optional<Homebrew> homebrew);

// The registry the user's npm is configured with (`npm config get
// registry`). Throws ToolError::missing without npm, the run's ToolError, or
// NpmRegistryError when the answer is no http or https address.
QCoro::Task<QUrl> npmRegistry();

} // namespace tolva::Developer
