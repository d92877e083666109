/*
 * Finds the command-line tools of code editors and the package managers in configured folders,
 * builds their environments, and runs them through ToolRunner. It lists or installs extensions and
 * global packages, reads Homebrew services, and reads npm's registry. Every tool is looked up
 * through commandURL and requiredTool, so a missing tool throws ToolError::missing before anything
 * runs. readState gathers everything and tolerates each source failing on its own.
 */
#include "system/Developer.h"

#include "model/DeveloperError.h"
#include "model/Settings.h"
#include "model/Text.h"
#include "model/Uniqued.h"
#include "system/NpmRegistryError.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace tolva::Developer {
namespace {

// Only these variables are passed on from this process; nothing else of its environment reaches
// the tools.
const QStringList copiedVariables = {QStringLiteral("HOME"), QStringLiteral("USER"), QStringLiteral("LOGNAME"),
                                     QStringLiteral("TMPDIR"), QStringLiteral("LANG")};

const QStringList extensionListArguments{QStringLiteral("--list-extensions")};
const QStringList extensionInstallArguments{QStringLiteral("--install-extension")};
const QStringList brewServicesArguments{QStringLiteral("services"), QStringLiteral("info"), QStringLiteral("--all"),
                                        QStringLiteral("--json")};
const QStringList npmRegistryArguments{QStringLiteral("config"), QStringLiteral("get"), QStringLiteral("registry")};

struct EditorTool {
    QString bundle;
    QString insideBundle;
};

// Returns the bundle name and the path inside it; an enum value outside the switch gives empty
// strings, which the executable check then rejects.
EditorTool editorTool(Editor editor)
{
    switch (editor) {
    case Editor::vscode:
        return {QStringLiteral("Visual Studio Code.app"), QStringLiteral("Contents/Resources/app/bin/code")};
    case Editor::cursor:
        return {QStringLiteral("Cursor.app"), QStringLiteral("Contents/Resources/app/bin/cursor")};
    }
    return {};
}

// These locations from the settings are tried after every bundle candidate.
QStringList linuxLocations(Editor editor)
{
    const Settings& settings = Settings::current();
    return editor == Editor::vscode ? settings.vscodeCommandLocations : settings.cursorCommandLocations;
}

// npm and pipx list as JSON; uv and cargo print plain text, which GlobalPackage::parseInstalled
// reads by manager.
QStringList listArguments(PackageManager manager)
{
    switch (manager) {
    case PackageManager::npm:
        return {QStringLiteral("ls"), QStringLiteral("--global"), QStringLiteral("--depth=0"),
                QStringLiteral("--json")};
    case PackageManager::pipx:
        return {QStringLiteral("list"), QStringLiteral("--json")};
    case PackageManager::uv:
        return {QStringLiteral("tool"), QStringLiteral("list")};
    case PackageManager::cargo:
        return {QStringLiteral("install"), QStringLiteral("--list")};
    }
    return {};
}

QStringList installArguments(PackageManager manager)
{
    switch (manager) {
    case PackageManager::npm:
        return {QStringLiteral("install"), QStringLiteral("--global")};
    case PackageManager::pipx:
        return {QStringLiteral("install")};
    case PackageManager::uv:
        return {QStringLiteral("tool"), QStringLiteral("install")};
    case PackageManager::cargo:
        return {QStringLiteral("install")};
    }
    return {};
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    // A folder with its execute bit set does not count; only an executable regular file does.
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

std::optional<QUrl> firstExecutable(const QStringList& candidates)
{
    // Candidates are tried in order, so their order sets which copy wins.
    for (const QString& candidate : candidates) {
        if (isExecutableFile(candidate))
            return QUrl::fromLocalFile(candidate);
    }
    return std::nullopt;
}

QList<QUrl> folderUrls(const QStringList& folders)
{
    QList<QUrl> urls;
    // cleanPath tidies the expanded folder; for example, "/opt/x/../bin/" becomes "/opt/bin".
    for (const QString& folder : folders)
        urls.append(QUrl::fromLocalFile(QDir::cleanPath(Settings::expandHome(folder))));
    return urls;
}

ToolRunner::Environment copiedEnvironment()
{
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    ToolRunner::Environment environment;
    for (const QString& name : copiedVariables) {
        if (own.contains(name))
            environment.insert(name, own.value(name));
    }
    return environment;
}

QString requiredTool(const std::optional<QUrl>& url, const QString& displayName)
{
    // A missing tool throws with the tool's display name rather than running anything.
    if (!url)
        throw ToolError::missing(displayName);
    return url->toLocalFile();
}

} // namespace

QList<QUrl> editorApplicationFolders()
{
    return folderUrls(Settings::current().editorApplicationFolders);
}

QList<QUrl> packageManagerSearchDirectories()
{
    return folderUrls(Settings::current().packageManagerFolders);
}

std::optional<QUrl> commandURL(Editor editor)
{
    const EditorTool tool = editorTool(editor);
    QStringList candidates;
    // For example, the folder "/Applications" with Editor::vscode gives "/Applications/Visual
    // Studio Code.app/Contents/Resources/app/bin/code".
    for (const QUrl& folder : editorApplicationFolders())
        candidates.append(folder.toLocalFile() + u'/' + tool.bundle + u'/' + tool.insideBundle);
    candidates.append(linuxLocations(editor));
    return firstExecutable(candidates);
}

std::optional<QUrl> commandURL(PackageManager manager)
{
    QStringList candidates;
    for (const QUrl& folder : packageManagerSearchDirectories())
        candidates.append(folder.toLocalFile() + u'/' + toString(manager));
    return firstExecutable(candidates);
}

ToolRunner::Environment developerToolEnvironment()
{
    ToolRunner::Environment environment = copiedEnvironment();
    // Editor tools get only the system search path, without the package-manager folders.
    environment.insert(QStringLiteral("PATH"), Settings::current().systemSearchPath);
    return environment;
}

ToolRunner::Environment packageManagerEnvironment()
{
    // The package-manager folders come first, so their tools are found before system ones; for
    // example, ["/opt/homebrew/bin"] with "/usr/bin:/bin" gives "/opt/homebrew/bin:/usr/bin:/bin".
    QStringList path;
    for (const QUrl& folder : packageManagerSearchDirectories())
        path.append(folder.toLocalFile());
    path.append(Settings::current().systemSearchPath.split(u':', Qt::SkipEmptyParts));
    ToolRunner::Environment environment = copiedEnvironment();
    // A folder named twice (Debian's /usr/bin) is searched once.
    environment.insert(QStringLiteral("PATH"), uniqued(path).join(u':'));
    return environment;
}

QCoro::Task<QList<EditorExtension>> installedExtensions(Editor editor)
{
    const QString tool = requiredTool(commandURL(editor), displayName(editor));
    const QByteArray output = co_await ToolRunner::run(tool, extensionListArguments, developerToolEnvironment());
    QList<EditorExtension> extensions;
    // Each line must pass validateIdentifier; a line that fails is dropped rather than failing the
    // listing.
    for (const QString& line : text::splitLines(QString::fromUtf8(output))) {
        try {
            extensions.append(EditorExtension::validateIdentifier(editor, line));
        } catch (const DeveloperError&) {
            // A warning or banner line of the tool.
        }
    }
    co_return extensions;
}

QCoro::Task<QList<GlobalPackage>> installedPackages(PackageManager manager)
{
    const QString tool = requiredTool(commandURL(manager), displayName(manager));
    const QByteArray output = co_await ToolRunner::run(tool, listArguments(manager), packageManagerEnvironment());
    QList<GlobalPackage> packages;
    // Names that fail validateName are dropped silently, like unparsable extension lines.
    for (const QString& name : GlobalPackage::parseInstalled(output, manager)) {
        try {
            packages.append(GlobalPackage::validateName(manager, name));
        } catch (const DeveloperError&) {
        }
    }
    co_return packages;
}

QCoro::Task<qint32> installExtension(Editor editor, QString identifier, ToolRunner::LineHandler onLine,
                                     std::stop_token stop)
{
    // The identifier is validated before the tool is looked up, so a bad identifier throws
    // DeveloperError even when the editor is missing; the validated identifier, not the raw
    // argument, is passed on.
    const EditorExtension extension = EditorExtension::validateIdentifier(editor, identifier);
    const QString tool = requiredTool(commandURL(editor), displayName(editor));
    QStringList arguments = extensionInstallArguments;
    arguments.append(extension.identifier);
    // The result is the tool's exit status; output lines go to onLine, and stop can end the run.
    co_return co_await ToolRunner::stream(tool, arguments, developerToolEnvironment(), std::move(onLine),
                                          std::move(stop));
}

QCoro::Task<qint32> installPackage(PackageManager manager, QString name, ToolRunner::LineHandler onLine,
                                   std::stop_token stop)
{
    // As for extensions, the name is validated first and the validated name is what gets
    // installed.
    const GlobalPackage package = GlobalPackage::validateName(manager, name);
    const QString tool = requiredTool(commandURL(manager), displayName(manager));
    QStringList arguments = installArguments(manager);
    arguments.append(package.name);
    co_return co_await ToolRunner::stream(tool, arguments, packageManagerEnvironment(), std::move(onLine),
                                          std::move(stop));
}

QCoro::Task<DeveloperState> readState(std::optional<Homebrew> homebrew)
{
    DeveloperState state;
    // Without Homebrew the services stay empty; any failure to run or parse clears whatever was
    // read, so no partial list remains.
    if (homebrew) {
        try {
            const QByteArray listing
                = co_await ToolRunner::run(homebrew->executable(), brewServicesArguments, homebrew->environment());
            state.services = DeveloperState::parseServices(listing);
        } catch (...) {
            state.services.clear();
        }
    }
    // Each manager is read on its own. One that fails gets no entry at all, while one that
    // succeeds with nothing installed gets an empty set.
    for (const PackageManager manager : allPackageManagers()) {
        try {
            const QList<GlobalPackage> packages = co_await installedPackages(manager);
            QSet<QString>& names = state.packages[manager];
            for (const GlobalPackage& package : packages)
                names.insert(package.name);
        } catch (...) {
        }
    }
    // Editors follow the same rule: a failure leaves no entry, and success with no extensions
    // leaves an empty set.
    for (const Editor editor : allEditors()) {
        try {
            const QList<EditorExtension> extensions = co_await installedExtensions(editor);
            QSet<QString>& identifiers = state.extensions[editor];
            for (const EditorExtension& extension : extensions)
                identifiers.insert(extension.identifier);
        } catch (...) {
        }
    }
    co_return state;
}

QCoro::Task<QUrl> npmRegistry()
{
    const QString tool = requiredTool(commandURL(PackageManager::npm), displayName(PackageManager::npm));
    const QByteArray output = co_await ToolRunner::run(tool, npmRegistryArguments, packageManagerEnvironment());
    const QString configured = text::trimmedWhitespace(QString::fromUtf8(output));
    const QUrl url(configured, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        throw NpmRegistryError::unusableAddress(configured);
    co_return url;
}

} // namespace tolva::Developer
