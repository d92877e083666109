#include "app/CLI.h"

#include "catalog/ApplicationFolders.h"
#include "catalog/CatalogFetch.h"
#include "model/Kit.h"
#include "model/SetupFile.h"
#include "model/Settings.h"
#include "model/Text.h"
#include "model/Timestamp.h"
#include "platform/UserAccount.h"
#include "system/DataFile.h"
#include "system/FileReadError.h"
#include "system/FileWriteError.h"
#include "system/TapFetch.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolva::CLI {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CLI", text);
}

const QString applyVerb = QStringLiteral("apply");
const QString dryRunOption = QStringLiteral("--dry-run");

// Characters that reorder or break what follows them on a terminal: the
// directional marks (the Arabic letter mark among them), embeddings,
// overrides and isolates, and the line and paragraph separators.
bool steersTheTerminal(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
        || c == 0x061C || c == 0x2028 || c == 0x2029;
}

// Writes every byte unless the descriptor fails; 0, or the failure's errno.
int writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

void printUsage(const Console& console)
{
    printLine(tr("Usage: tolva apply <file.tolva.json | saved setup name> [--dry-run]"), console);
    printLine(QString(), console);
    printLine(tr("Applies a setup: installs its apps and tools, sets its services, editor"), console);
    printLine(tr("extensions and packages, restores its dotfiles and applies its Mac"), console);
    printLine(tr("settings. --dry-run lists the steps without running them."), console);
}

// A tool's error may run over several lines: each is printed on a line of
// its own (still made printable), the prefix only on the first.
void printWarning(const QString& message, const Console& console)
{
    QStringList lines = text::messageLines(message);
    printError(tr("Warning: %1").arg(lines.takeFirst()), console);
    for (const QString& line : std::as_const(lines))
        printError(line, console);
}

// The target as the system gave it, and as text.
struct Target {
    QByteArray path; // the bytes, for the file test and the read
    QString text;    // for messages and the saved-setup lookup
};

// What "apply" was asked to do; no target when none was given.
struct Request {
    std::optional<Target> target;
    bool dryRun = false;
};

Request readArguments(const QList<QByteArray>& arguments)
{
    Request request;
    if (arguments.value(0) != applyVerb.toUtf8())
        return request;
    const QByteArray dryRun = dryRunOption.toUtf8();
    request.dryRun = arguments.contains(dryRun);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) != dryRun) {
            request.target = Target{arguments.at(i), QFile::decodeName(arguments.at(i))};
            break;
        }
    }
    return request;
}

// Whether something, even a dangling link or an item this user may not
// look at, stands at the path.
bool existsAtPath(const QByteArray& path)
{
    struct stat status {};
    if (::lstat(path.constData(), &status) == 0)
        return true;
    return errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG;
}

// The setup in the file at the target; throws what reading or decoding it
// threw.
SavedSetup readSetupFile(const Target& target)
{
    const std::optional<QByteArray> bytes =
        dataFile::readRegularFile(target.path, target.text, maximumSetupFileSize);
    if (!bytes)
        throw dataFile::notARegularFile(target.path, target.text, maximumSetupFileSize);
    return SetupFile::read(*bytes, Timestamp::now());
}

// Whether the step runs brew or mas; the others run without Homebrew, and so
// does holding a cask or an App Store app, which Tolva does itself.
bool needsHomebrew(const InstallStep::Action& action)
{
    using Kind = InstallStep::Action::Kind;
    switch (action.kind()) {
    case Kind::editorExtension:
    case Kind::globalPackage:
    case Kind::dotfiles:
    case Kind::preferences:
        return false;
    case Kind::hold:
        return action.item()->isFormula();
    default:
        return true;
    }
}

// The first saved setup whose name is the target's in the user's language,
// letter case aside.
std::optional<SavedSetup> savedSetupNamed(const QList<SavedSetup>& setups, const QString& name)
{
    QCollator collator = text::standardCollator();
    collator.setNumericMode(false);
    for (const SavedSetup& setup : setups) {
        if (collator.compare(setup.name, name) == 0)
            return setup;
    }
    return std::nullopt;
}

void printNotFound(const QString& target, const QList<SavedSetup>& setups, const Console& console)
{
    const QString message = tr("No setup file or saved setup named \"%1\".").arg(target);
    if (setups.isEmpty()) {
        printError(message, console);
        return;
    }
    printError(message + tr(" Saved setups:"), console);
    for (const SavedSetup& setup : setups)
        printError(QStringLiteral("  ") + setup.name, console);
}

// While the command runs, every alert the model raises and the run's note
// reach standard error as warnings; nobody is there to see them otherwise.
class WarningRelay {
public:
    WarningRelay(AppModel& model, Console console)
    {
        const QPointer<AppModel> watched(&model);
        m_connections << QObject::connect(&model, &AppModel::alertMessageChanged, [watched, console] {
            if (!watched || !watched->alertMessage())
                return;
            QString message = *watched->alertMessage();
            if (const std::optional<QString>& title = watched->alertTitle())
                message = *title + QStringLiteral(": ") + message;
            // Dismissed at once, so that the same alert raised again is
            // printed again.
            watched->setAlertTitle(std::nullopt);
            watched->setAlertMessage(std::nullopt);
            printWarning(message, console);
        });
        m_connections << QObject::connect(&model, &AppModel::runNoteChanged, [watched, console] {
            if (watched && watched->runNote())
                printWarning(*watched->runNote(), console);
        });
    }
    ~WarningRelay()
    {
        for (const QMetaObject::Connection& connection : std::as_const(m_connections))
            QObject::disconnect(connection);
    }
    WarningRelay(const WarningRelay&) = delete;
    WarningRelay& operator=(const WarningRelay&) = delete;

private:
    QList<QMetaObject::Connection> m_connections;
};

// What checking this Mac could not find out.
void printCheckWarnings(const AppModel& model, const Console& console)
{
    if (model.installedError())
        printWarning(*model.installedError(), console);
    if (model.updatesError())
        printWarning(*model.updatesError(), console);
    if (const QString* failure = model.catalogState().failureMessage())
        printWarning(tr("Couldn't load the catalog: %1").arg(*failure), console);
    else if (model.catalogRefreshError())
        printWarning(tr("Couldn't update the catalog, using the saved copy: %1").arg(*model.catalogRefreshError()),
                     console);
}

AppModel& makeProgramModel()
{
    // Lives as long as the application object, which is the process.
    AppModel* model = makeModel().release();
    model->setParent(QCoreApplication::instance());
    return *model;
}

// The path in single quotes for the shell: each quote inside becomes '\''.
QString shellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

FileWriteError writeFailure(int errorNumber, const QString& path)
{
    const FileWriteError::Case kind = errorNumber == EACCES || errorNumber == EPERM ? FileWriteError::Case::noPermission
        : errorNumber == ENOSPC || errorNumber == EDQUOT                           ? FileWriteError::Case::outOfSpace
                                                                                   : FileWriteError::Case::unknown;
    return FileWriteError(kind, path, QString::fromLocal8Bit(std::strerror(errorNumber)));
}

// Creates a new file with an unpredictable name in `folder`, only for this
// user, never through a link, and writes `bytes` to it. Returns its path.
QString writeNewPrivateFile(const QString& folder, const QByteArray& bytes)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        quint64 random[2];
        QRandomGenerator::system()->fillRange(random);
        const QString path = folder + QStringLiteral("/tolva-command-")
            + QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex());
        const QByteArray encoded = QFile::encodeName(path);
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            throw writeFailure(errno, path);
        int failure = writeAll(fd, bytes);
        if (::close(fd) != 0 && failure == 0)
            failure = errno;
        if (failure != 0) {
            ::unlink(encoded.constData());
            throw writeFailure(failure, path);
        }
        return path;
    }
    throw writeFailure(EEXIST, folder);
}

// Removes the file when it goes out of scope.
struct RemovedAtEnd {
    QString path;
    ~RemovedAtEnd() { ::unlink(QFile::encodeName(path).constData()); }
};

} // namespace

const QSet<QString>& verbs()
{
    static const QSet<QString> verbs{applyVerb, QStringLiteral("help"), QStringLiteral("--help")};
    return verbs;
}

QString printable(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if ((c != u'\t' && c.category() == QChar::Other_Control) || steersTheTerminal(c.unicode()))
            result.append(QChar(QChar::ReplacementCharacter));
        else
            result.append(c);
    }
    return result;
}

void printLine(const QString& text, const Console& console)
{
    writeAll(console.output, (printable(text) + u'\n').toUtf8());
}

void printError(const QString& text, const Console& console)
{
    writeAll(console.error, (printable(text) + u'\n').toUtf8());
}

std::unique_ptr<AppModel> makeModel(PlatformLayers layers)
{
    // One of each for the program, made with the first model and kept with
    // the application object.
    static QPointer<QNetworkAccessManager> session;
    static QPointer<UserDefaults> defaults;
    if (!session)
        session = new QNetworkAccessManager(QCoreApplication::instance());
    if (!defaults)
        defaults = new UserDefaults(UserDefaults::defaultFile(), QCoreApplication::instance());
    return makeModel(*session, *defaults, std::move(layers));
}

std::unique_ptr<AppModel> makeModel(QNetworkAccessManager& session, UserDefaults& defaults, PlatformLayers layers)
{
    QList<Kit> kits;
    try {
        kits = Kit::builtIn();
    } catch (const std::exception& error) {
        qFatal("The built-in kits don't load: %s", qPrintable(userMessage(error)));
    }
    session.setTransferTimeout(int(Settings::current().stalledTransferTimeout.count()));
    return std::make_unique<AppModel>(CatalogFetch(&session, CatalogFetch::defaultCacheFile()), TapFetch(&session),
                                      AppModel::defaultLocalDataDirectory(), defaults, &Homebrew::locate,
                                      applicationFolders(), std::move(kits), std::move(layers));
}

QCoro::Task<int> run(QStringList arguments, Console console, ModelFactory makeModel)
{
    QList<QByteArray> encoded;
    encoded.reserve(arguments.size());
    for (const QString& argument : std::as_const(arguments))
        encoded.append(QFile::encodeName(argument));
    co_return co_await run(std::move(encoded), console, std::move(makeModel));
}

QCoro::Task<int> run(QList<QByteArray> arguments, Console console, ModelFactory makeModel)
{
    const Request request = readArguments(arguments);
    if (!request.target) {
        printUsage(console);
        co_return arguments.value(0) == applyVerb.toUtf8() ? 2 : 0;
    }
    const QString target = request.target->text;

    AppModel& model = makeModel ? makeModel() : makeProgramModel();
    const WarningRelay relay(model, console);
    // A saved setup that can't be found may be in the file that didn't load.
    if (model.setupsLoadError())
        printWarning(*model.setupsLoadError(), console);

    SavedSetup setup;
    if (existsAtPath(request.target->path)) {
        try {
            setup = readSetupFile(*request.target);
        } catch (const std::exception& error) {
            printError(tr("Couldn't read %1: %2").arg(target, userMessage(error)), console);
            co_return 1;
        }
        // For this run only: it is not saved with the user's setups.
        model.appendSetup(setup);
    } else if (std::optional<SavedSetup> saved = savedSetupNamed(model.setups(), target)) {
        setup = std::move(*saved);
    } else {
        printNotFound(target, model.setups(), console);
        co_return 1;
    }

    printLine(tr("Checking this Mac…"), console);
    co_await model.start();
    co_await model.refreshDeveloperState();
    printCheckWarnings(model, console);

    const QString nothingToDo = tr("Nothing to do: this Mac already matches %1.").arg(setup.name);
    if (request.dryRun) {
        const InstallPlan plan = model.planForSetup(setup);
        // The real run would fail each of them with "Homebrew is not installed".
        if (!model.homebrew()
            && std::any_of(plan.steps.cbegin(), plan.steps.cend(),
                           [](const InstallStep& step) { return needsHomebrew(step.action); }))
            printWarning(tr("Homebrew isn't installed, so its steps will fail."), console);
        if (plan.steps.isEmpty())
            printLine(nothingToDo, console);
        for (const InstallStep& step : plan.steps)
            printLine(QStringLiteral("  ") + model.stepTitle(step.action), console);
        co_return 0;
    }

    // The run's record can't join a history that didn't load.
    if (model.historyLoadError())
        printWarning(*model.historyLoadError(), console);
    if (model.isInstalling()) {
        printError(tr("Couldn't start the run: another run is still going."), console);
        co_return 1;
    }
    model.setRunLog([console](const QString& line) { printLine(line, console); });
    co_await model.startRun(AppModel::RunKind::setup(setup.id));
    model.setRunLog(std::nullopt);

    const std::optional<RunState>& finished = model.run();
    if (!finished) {
        const QList<SavedSetup>& setups = model.setups();
        const bool gone = std::none_of(setups.cbegin(), setups.cend(),
                                       [&setup](const SavedSetup& saved) { return saved.id == setup.id; });
        printError(gone ? tr("Couldn't start the run: the setup is no longer there.") : tr("Couldn't start the run."),
                   console);
        co_return 1;
    }
    if (finished->plan.steps.isEmpty()) {
        printLine(nothingToDo, console);
        co_return 0;
    }
    const qsizetype failures = finished->failures();
    if (failures == 0) {
        printLine(tr("Done."), console);
        co_return 0;
    }
    printLine(tr("Done, %1 failed.").arg(failures), console);
    co_return 1;
}

QString wrapperScript(const QString& executable)
{
    return QStringLiteral("#!/bin/sh\nexec %1 \"$@\"\n").arg(shellQuoted(executable));
}

QCoro::Task<void> installCommandLineTool()
{
    const std::shared_ptr<AdministratorShell> shell = AdministratorShell::system();
    QString executable = QCoreApplication::applicationFilePath();
    if (executable.isEmpty())
        executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    co_await installCommandLineTool(*shell, executable, Settings::current().commandLineTool);
}

QCoro::Task<void> installCommandLineTool(AdministratorShell& shell, QString executable, QString destination)
{
    const std::optional<QString> folder = platform::UserAccount::privateFolder();
    if (!folder)
        throw CLIError::installFailed(tr("There is no folder of your own to write the script to."));
    const RemovedAtEnd script{writeNewPrivateFile(*folder, wrapperScript(executable).toUtf8())};

    const QString command = QStringLiteral("mkdir -p %1 && install -m 755 %2 %3")
                                .arg(shellQuoted(QFileInfo(destination).path()), shellQuoted(script.path),
                                     shellQuoted(destination));
    const std::optional<QString> failure = co_await shell.run(command);
    if (failure)
        throw CLIError::installFailed(*failure);
}

} // namespace tolva::CLI
