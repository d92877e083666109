/*
 * Finds the brew executable, turns plan steps into brew or mas command lines, and runs them
 * through ToolRunner in an environment built here. Each public member copies the Homebrew into a
 * free coroutine in the unnamed namespace, so the running task owns the executable path for as
 * long as it lasts. Reading the installed state starts both brew listings, awaits mas and then
 * each listing, and builds the InstalledState on a pool thread. mas is looked for beside brew
 * under the same prefix, afresh on each call.
 */
#include "system/Homebrew.h"

#include "model/Ref.h"
#include "model/Settings.h"
#include "platform/AppBundle.h"
#include "platform/UserAccount.h"
#include "system/Updates.h"
#include "system/WorkerThread.h"

#include <QFileInfo>

#include <stdexcept>

namespace tolva {
namespace {

// An empty path is rejected before QFileInfo sees it; a folder, or a file without the executable
// bit, also fails.
bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

// Only these are copied from this process into a child's environment, each only when set here.
const QStringList copiedVariables = {QStringLiteral("HOME"), QStringLiteral("USER"), QStringLiteral("LOGNAME"),
                                     QStringLiteral("TMPDIR"), QStringLiteral("LANG")};

// Each is set to “1” in every brew or mas environment built here.
const QStringList quietSwitches = {QStringLiteral("HOMEBREW_NO_ENV_HINTS"), QStringLiteral("HOMEBREW_NO_ANALYTICS"),
                                   QStringLiteral("HOMEBREW_NO_UPDATE_REPORT_NEW"),
                                   QStringLiteral("HOMEBREW_UPGRADE_GREEDY"), QStringLiteral("MAS_NO_AUTO_INDEX"),
                                   QStringLiteral("HOMEBREW_NO_AUTO_UPDATE")};

// Command lines of the reads (kept out of the coroutines' bodies).
const QStringList infoArguments{QStringLiteral("info"), QStringLiteral("--json=v2"), QStringLiteral("--installed")};
const QStringList tapInfoArguments{QStringLiteral("tap-info"), QStringLiteral("--json"), QStringLiteral("--installed")};
const QStringList masListArguments{QStringLiteral("list"), QStringLiteral("--json")};
const QStringList masOutdatedArguments{QStringLiteral("outdated"), QStringLiteral("--json")};

// Fails with the first error among mas, info and tap-info, in that order, even when a later
// command failed first in time.
QCoro::Task<InstalledState> readInstalledState(Homebrew homebrew)
{
    const ToolRunner::Environment environment = homebrew.environment();
    // Both brew commands start at once; mas runs meanwhile.
    QCoro::Task<QByteArray> info = ToolRunner::run(homebrew.executable(), infoArguments, environment);
    QCoro::Task<QByteArray> tapInfo = ToolRunner::run(homebrew.executable(), tapInfoArguments, environment);

    // Every command is awaited before any error leaves, since none of them
    // can be stopped; the first error in this order is the one thrown.
    std::exception_ptr failure;
    // Unset without mas; the state is then built from the two brew outputs alone.
    std::optional<QByteArray> masList;
    if (homebrew.mas()) {
        try {
            masList = co_await homebrew.runMas(masListArguments);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    QByteArray infoOutput;
    QByteArray tapInfoOutput;
    try {
        infoOutput = co_await std::move(info);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        tapInfoOutput = co_await std::move(tapInfo);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);

    // The outputs are copied into the lambda, which runs on a pool thread, so building the state
    // there keeps that work off the thread that awaits.
    QCoro::Task<InstalledState> build = worker::inPool([infoOutput, tapInfoOutput, masList] {
        return InstalledState(infoOutput, tapInfoOutput, masList);
    });
    co_return co_await std::move(build);
}

// Without mas there is nothing to ask, so the list is empty rather than a ToolError::missing.
QCoro::Task<QList<AvailableUpdate>> readAppStoreUpdates(Homebrew homebrew)
{
    if (!homebrew.mas())
        co_return QList<AvailableUpdate>();
    const QByteArray output = co_await homebrew.runMas(masOutdatedArguments);
    co_return Updates::appStoreUpdates(output);
}

// The check comes before any process starts, so a missing mas runs nothing.
QCoro::Task<QByteArray> runMasOf(Homebrew homebrew, QStringList arguments)
{
    const std::optional<QString> mas = homebrew.mas();
    if (!mas)
        throw ToolError::missing(QStringLiteral("mas"));
    co_return co_await ToolRunner::run(*mas, std::move(arguments), homebrew.environment());
}

QCoro::Task<qint32> streamMasAsAdminOf(Homebrew homebrew, QStringList arguments, ToolRunner::Environment environment,
                                       ToolRunner::LineHandler onLine, std::stop_token stop)
{
    const std::optional<QString> mas = homebrew.mas();
    if (!mas)
        throw ToolError::missing(QStringLiteral("mas"));
    const Settings& settings = Settings::current();
    // The command line is sudo -A, then settings.env, the assignment MAS_NO_AUTO_INDEX=1 and mas
    // with its arguments, so the variable reaches mas as part of the command sudo runs, not only
    // through the environment handed to sudo.
    QStringList sudoArguments = QStringList(QStringLiteral("-A")) << settings.env
                                                                  << QStringLiteral("MAS_NO_AUTO_INDEX=1") << *mas;
    sudoArguments.append(arguments);
    co_return co_await ToolRunner::stream(settings.sudo, sudoArguments, std::move(environment), std::move(onLine),
                                          std::move(stop));
}

// Every command runs even when an earlier one returned a non-zero status; only a thrown error ends
// the loop early.
QCoro::Task<qint32> performOf(Homebrew homebrew, InstallStep::Action action, ToolRunner::LineHandler onLine,
                              std::stop_token stop)
{
    const QList<Homebrew::Command> commands = Homebrew::commands(action);
    const ToolRunner::Environment environment = homebrew.environment(action.name());
    // 0 stands only until the first command, since commands() returns at least one or throws.
    qint32 status = 0;
    // A service that should run is stopped first whatever that says; the
    // status of the last command is the step's.
    for (const Homebrew::Command& command : commands) {
        if (command.masAsAdmin)
            status = co_await homebrew.streamMasAsAdmin(command.arguments, environment, onLine, stop);
        else
            status = co_await ToolRunner::stream(homebrew.executable(), command.arguments, environment, onLine, stop);
    }
    co_return status;
}

} // namespace

// Maps an action to command lines in three stages: taps and services by their payload, then every
// other action by what it does to which kind of item.
QList<Homebrew::Command> Homebrew::commands(const InstallStep::Action& action)
{
    using Kind = InstallStep::Action::Kind;
    // A single brew command, not run as administrator.
    const auto brew = [](QStringList arguments) { return QList<Command>{Command{false, std::move(arguments)}}; };
    // A single mas command run as administrator, with the id as its last argument: id 42 with verb
    // get gives “get 42”.
    const auto mas = [](const QString& verb, const Item::Mas& app) {
        // App Store ids are positive; anything else would reach mas as an option.
        if (app.id <= 0)
            throw std::invalid_argument("An App Store id must be greater than 0.");
        return QList<Command>{Command{true, {verb, QString::number(app.id)}}};
    };

    // A name that is not exactly a tap could be an option ("--repair").
    if (const auto* tap = std::get_if<InstallStep::Action::Tap>(&action.value))
        return brew({QStringLiteral("tap"), Ref::checkedTap(tap->name)});
    if (const auto* service = std::get_if<InstallStep::Action::Service>(&action.value)) {
        const QString formula = service->formula.text();
        switch (service->state) {
        case ServiceState::atLogin:
            return brew({QStringLiteral("services"), QStringLiteral("start"), formula});
        // Two commands, stop then run; performOf reports only the status of run.
        case ServiceState::running:
            return {Command{false, {QStringLiteral("services"), QStringLiteral("stop"), formula}},
                    Command{false, {QStringLiteral("services"), QStringLiteral("run"), formula}}};
        case ServiceState::stopped:
            return brew({QStringLiteral("services"), QStringLiteral("stop"), formula});
        }
    }

    // An action with no item ends here with std::invalid_argument.
    const Item* item = action.item();
    if (!item)
        throw std::invalid_argument("This step is not a Homebrew command.");
    // App Store items never use this reference; their commands take the id from masApp().
    const QString reference = item->ref() ? item->ref()->text() : QString();
    const QString cask = QStringLiteral("--cask");
    switch (action.kind()) {
    case Kind::install:
        switch (item->kind()) {
        case Item::Kind::formula:
            return brew({QStringLiteral("install"), reference});
        case Item::Kind::cask:
            return brew({QStringLiteral("install"), cask, reference});
        case Item::Kind::mas:
            return mas(QStringLiteral("get"), *item->masApp());
        }
        break;
    case Kind::update:
        switch (item->kind()) {
        case Item::Kind::formula:
            return brew({QStringLiteral("upgrade"), reference});
        case Item::Kind::cask:
            return brew({QStringLiteral("upgrade"), cask, QStringLiteral("--greedy"), reference});
        case Item::Kind::mas:
            return mas(QStringLiteral("update"), *item->masApp());
        }
        break;
    case Kind::replace:
        switch (item->kind()) {
        case Item::Kind::formula:
            return brew({QStringLiteral("upgrade"), reference});
        case Item::Kind::cask:
            // Replacing a cask reinstalls it with --force, while a formula is only upgraded.
            return brew({QStringLiteral("install"), cask, QStringLiteral("--force"), reference});
        case Item::Kind::mas:
            return mas(QStringLiteral("update"), *item->masApp());
        }
        break;
    case Kind::remove:
        switch (item->kind()) {
        case Item::Kind::formula:
            return brew({QStringLiteral("uninstall"), reference});
        case Item::Kind::cask:
            return brew({QStringLiteral("uninstall"), cask, reference});
        case Item::Kind::mas:
            return mas(QStringLiteral("uninstall"), *item->masApp());
        }
        break;
    // Only a formula can be held, with brew pin; holding a cask or App Store app falls through to
    // the throw.
    case Kind::hold:
        if (item->isFormula())
            return brew({QStringLiteral("pin"), reference});
        break;
    default:
        break;
    }
    // Reached by any action kind not matched above, and by an item kind an inner switch left out.
    throw std::invalid_argument("This step is not a Homebrew command.");
}

QCoro::Task<qint32> Homebrew::perform(InstallStep::Action action, ToolRunner::LineHandler onLine,
                                      std::stop_token stop) const
{
    // Each public member hands a copy of *this to a free coroutine: a member coroutine would keep
    // only the this pointer, and the task may outlive the object it was started from.
    return performOf(*this, std::move(action), std::move(onLine), std::move(stop));
}

Homebrew::Homebrew(QString executable)
    : m_executable(std::move(executable))
{
}

// The configured path is tried before the standard locations from Settings, and the first
// executable file wins; a relative path is stored made absolute against the current folder.
std::optional<Homebrew> Homebrew::locate(const std::optional<QString>& configuredPath)
{
    QStringList candidates;
    if (configuredPath)
        candidates.append(*configuredPath);
    candidates.append(Settings::current().homebrewLocations);
    for (const QString& candidate : std::as_const(candidates)) {
        if (isExecutableFile(candidate))
            return Homebrew(QFileInfo(candidate).absoluteFilePath());
    }
    return std::nullopt;
}

QString Homebrew::prefix() const
{
    // Two steps up from the executable: /opt/homebrew/bin/brew gives /opt/homebrew/bin, then
    // /opt/homebrew.
    return QFileInfo(QFileInfo(m_executable).path()).path();
}

std::optional<QString> Homebrew::mas() const
{
    // Checked on every call, so mas installed or removed meanwhile is seen by the next command.
    const QString path = prefix() + QStringLiteral("/bin/mas");
    if (isExecutableFile(path))
        return path;
    return std::nullopt;
}

ToolRunner::Environment Homebrew::environment(const std::optional<QString>& askpassItem) const
{
    ToolRunner::Environment environment;
    for (const QString& name : copiedVariables) {
        if (qEnvironmentVariableIsSet(name.toLatin1().constData()))
            environment.insert(name, qEnvironmentVariable(name.toLatin1().constData()));
    }
    // Homebrew's own bin comes first, so its children find the prefix's tools before the system's.
    environment.insert(QStringLiteral("PATH"), prefix() + QStringLiteral("/bin:") + Settings::current().systemSearchPath);
    for (const QString& name : quietSwitches)
        environment.insert(name, QStringLiteral("1"));

    // When the askpass resource is missing, the environment is left as it would be without an
    // askpass item.
    if (askpassItem) {
        if (const std::optional<QString> askpass = platform::AppBundle::resourcePath(QStringLiteral("askpass"))) {
            environment.insert(QStringLiteral("SUDO_ASKPASS"), *askpass);
            environment.insert(QStringLiteral("TOLVA_ASKPASS_ITEM"), *askpassItem);
            // The askpass program shows a dialog and reads the keyring, which
            // here it reaches only through the desktop session's variables.
            for (const QString& name : platform::UserAccount::desktopSessionVariables()) {
                if (qEnvironmentVariableIsSet(name.toLatin1().constData()))
                    environment.insert(name, qEnvironmentVariable(name.toLatin1().constData()));
            }
        }
    }
    return environment;
}

QCoro::Task<QByteArray> Homebrew::runMas(QStringList arguments) const
{
    return runMasOf(*this, std::move(arguments));
}

QCoro::Task<qint32> Homebrew::streamMasAsAdmin(QStringList arguments, ToolRunner::Environment environment,
                                               ToolRunner::LineHandler onLine, std::stop_token stop) const
{
    return streamMasAsAdminOf(*this, std::move(arguments), std::move(environment), std::move(onLine),
                              std::move(stop));
}

QCoro::Task<InstalledState> Homebrew::installedState() const
{
    return readInstalledState(*this);
}

QCoro::Task<QList<AvailableUpdate>> Homebrew::appStoreUpdates() const
{
    return readAppStoreUpdates(*this);
}

} // namespace tolva
