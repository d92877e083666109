#pragma once

#include "app/AppModel.h"
#include "app/PlatformLayers.h"
#include "app/UserDefaults.h"
#include "model/Error.h"
#include "system/AdministratorShell.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The command-line mode: `tolva apply <file.tolva.json | saved setup name>
// [--dry-run]`, `tolva help`. It builds the same model as the windowed app,
// goes the same run road, prints every line of the run as it happens and
// answers with an exit status. Also the model's construction for both modes
// and the installer of the wrapper script that runs the program from a
// terminal.
namespace tolva::CLI {

// The first arguments that choose this mode, matched exactly.
const QSet<QString>& verbs();

// A setup file is never larger than this; a bigger target is refused unread.
constexpr qint64 maximumSetupFileSize = qint64(16) << 20;

// The failed installation of the wrapper; its text is the message itself.
class CLIError : public Error {
public:
    enum class Case { installFailed };

    static CLIError installFailed(QString message) { return CLIError(Case::installFailed, std::move(message)); }

    Case kind;
    QString message;

    QString description() const override { return message; }
    bool operator==(const CLIError&) const = default;

private:
    CLIError(Case kind, QString message)
        : kind(kind)
        , message(std::move(message))
    {
    }
};

// Where the mode writes: standard output and standard error, unless a test
// hands other descriptors.
struct Console {
    int output = 1;
    int error = 2;
};

// One line as it may reach a terminal: every control character but the tab
// (line breaks and escape sequences included), the directional marks,
// embeddings, overrides and isolates, and the line and paragraph separators
// become U+FFFD. Setup names, step titles and tool output come from other
// people's files and the web.
QString printable(const QString& text);

// Write `text` as one line, at once: a pipe reader (`| tee log`) sees each
// line as it is printed. A reader that went away is ignored.
void printLine(const QString& text, const Console& console = {});
void printError(const QString& text, const Console& console = {});

// The application model as the program builds it for both modes: the
// catalogue cache in the user's caches folder, the data folder, Homebrew
// found by its usual places or "homebrewPath", the application folders and
// the kits that ship with the program (a resource that does not load stops
// the program). The session gets the settings' inactivity time-out, which
// every request without its own then has. The first form uses the
// program's one network access manager and one store of user settings; the
// windowed app passes its Widgets layers.
std::unique_ptr<AppModel> makeModel(PlatformLayers layers = {});
std::unique_ptr<AppModel> makeModel(QNetworkAccessManager& session, UserDefaults& defaults, PlatformLayers layers);

// Builds the model `run` works on, once the arguments have been read; the
// model must outlive the call.
using ModelFactory = std::function<AppModel&()>;

// Runs one command: the arguments after the program path, verb first, as
// the system passed them. Returns the exit status: 0 when done (help, a dry
// run, nothing to do, no failed step), 1 when the target can't be read or
// found, no run started or a step failed, 2 for "apply" without a target.
// Never throws. Without a factory it builds the program's model, which lives
// as long as the process. A target path that isn't valid text is still
// tested and read by its bytes; messages and the saved-setup lookup use its
// decoded text.
QCoro::Task<int> run(QList<QByteArray> arguments, Console console = {}, ModelFactory makeModel = {});
// The same with the arguments as text, encoded as file names.
QCoro::Task<int> run(QStringList arguments, Console console = {}, ModelFactory makeModel = {});

// The wrapper that runs `executable` with all of its own arguments.
QString wrapperScript(const QString& executable);

// Installs the wrapper for this program at the settings' command-line tool
// path, as the administrator. Throws FileWriteError when the script can't
// be written, and CLIError::installFailed with the system's message when
// the install fails or the user refuses.
QCoro::Task<void> installCommandLineTool();
// The same for a given program, destination and way to run as the
// administrator. The script is written to a new file of the user's private
// folder, which only the user can reach, and removed afterwards.
QCoro::Task<void> installCommandLineTool(AdministratorShell& shell, QString executable, QString destination);

} // namespace tolva::CLI
