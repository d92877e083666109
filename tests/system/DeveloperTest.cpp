/*
 * Tests Developer. It finds editor command tools and package managers in configured folders,
 * builds the narrow environments they run in, and lists installed extensions and global packages.
 * It also installs them, reads npm's registry setting and gathers all listings into a
 * DeveloperState. The helpers below write scripted tools into a TestHome with StandInTools and
 * point the settings only at those folders. Each call's arguments and environment are recorded, so
 * tests compare them with Developer's own environment functions. Some tests look for a real npm,
 * cargo or pipx on the machine and skip when none is found.
 */
#include "system/Developer.h"

#include "model/DeveloperError.h"
#include "model/Json.h"
#include "model/Settings.h"
#include "system/NpmRegistryError.h"

#include "AwaitOutcome.h"
#include "ChildScripts.h"
#include "StandInTools.h"
#include "TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "ScopedVariable.h"

#include <gtest/gtest.h>

#include <mutex>
#include <signal.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Environment = QMap<QString, QString>;

// A bundle's command folder relative to an applications folder. Tests prefix it with
// "Applications/" or another applications folder to place a tool where Developer looks for it.
const QString vscodeInBundle = QStringLiteral("Visual Studio Code.app/Contents/Resources/app/bin");
const QString cursorInBundle = QStringLiteral("Cursor.app/Contents/Resources/app/bin");

// The variables a shell adds on its own.
Environment withoutShellAdditions(Environment environment)
{
    // Recorded environments are compared with Developer's maps only after these are removed,
    // because the tool's shell sets them whatever it was given.
    environment.remove(QStringLiteral("PWD"));
    environment.remove(QStringLiteral("SHLVL"));
    environment.remove(QStringLiteral("_"));
    return environment;
}

// Used to compare which variables two environments hold, ignoring their values.
QStringList sortedKeys(const Environment& environment)
{
    QStringList keys = environment.keys();
    keys.sort();
    return keys;
}

// Stand-ins for the package managers in one folder and for the editors'
// tools inside app bundles in the test home's Applications folder; the
// settings look nowhere else.
struct DeveloperTools {
    // Each group of tools gets its own folder in the test home. The settings are then narrowed:
    // only the managers folder and ~/Applications are searched, and the fixed editor command and
    // Homebrew locations are emptied, so no tool installed on the machine can be found.
    explicit DeveloperTools(const TestHome& home)
        : managers(home.path(QStringLiteral("managers")))
        , vscode(home.path(QStringLiteral("Applications/") + vscodeInBundle))
        , cursor(home.path(QStringLiteral("Applications/") + cursorInBundle))
        , brew(home.path(QStringLiteral("homebrew/bin")))
    {
        TestHome::changeSettings([this](Settings& settings) {
            settings.packageManagerFolders = {managers.folder()};
            settings.editorApplicationFolders = {QStringLiteral("~/Applications")};
            settings.vscodeCommandLocations = {};
            settings.cursorCommandLocations = {};
            settings.homebrewLocations = {};
        });
    }

    // The tool's file name is the manager's toString form, the same name Developer searches for.
    // The returned reference lets a test declare the tool's answers.
    StandInTools::Tool& manager(PackageManager manager) { return managers.add(toString(manager)); }
    // vscode's tool is "code" inside the vscode bundle folder, and cursor's is "cursor" inside its
    // own bundle folder.
    StandInTools::Tool& editor(Editor editor)
    {
        return editor == Editor::vscode ? vscode.add(QStringLiteral("code")) : cursor.add(QStringLiteral("cursor"));
    }
    QList<StandInTools::Call> calls(PackageManager manager) const { return managers.calls(toString(manager)); }
    QList<StandInTools::Call> calls(Editor editor) const
    {
        return editor == Editor::vscode ? vscode.calls(QStringLiteral("code")) : cursor.calls(QStringLiteral("cursor"));
    }
    // Built on the brew path even when no brew was added, so tests that use it must add and write
    // one first.
    Homebrew homebrew() const { return Homebrew(brew.path(QStringLiteral("brew"))); }

    // Tools exist on disk only after this, so every answer must be declared before the call.
    void write()
    {
        managers.write();
        vscode.write();
        cursor.write();
        brew.write();
    }

    StandInTools managers;
    StandInTools vscode;
    StandInTools cursor;
    StandInTools brew;
};

// The handler may be called from another thread while the test polls contains, so both go through
// the same mutex.
struct Lines {
    std::mutex lock;
    QStringList lines;
    // The handler captures this, so the Lines must outlive the run that uses it.
    ToolRunner::LineHandler handler()
    {
        return [this](const QString& line) {
            std::lock_guard guard(lock);
            lines.append(line);
        };
    }
    bool contains(const QString& line)
    {
        std::lock_guard guard(lock);
        return lines.contains(line);
    }
};

QStringList namesOf(const QList<GlobalPackage>& packages)
{
    QStringList names;
    for (const GlobalPackage& package : packages)
        names.append(package.name);
    return names;
}

QStringList identifiersOf(const QList<EditorExtension>& extensions)
{
    QStringList identifiers;
    for (const EditorExtension& extension : extensions)
        identifiers.append(extension.identifier);
    return identifiers;
}

// Takes a copy, so listings whose order is not fixed can be compared.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A real package manager of this machine, looked up on the test process's
// own search path before the test home hides the user's folders. A rustup
// proxy is resolved to the toolchain's cargo, which needs no rustup home.
std::optional<QString> realTool(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        return std::nullopt;
    // canonicalFilePath follows links, so a cargo that is a rustup proxy shows up here under the
    // name rustup.
    const QString target = QFileInfo(found).canonicalFilePath();
    if (QFileInfo(target).fileName() != QLatin1String("rustup"))
        return found;
    QProcess which;
    // "rustup which <name>" prints the toolchain's own binary path. It is given 20 s, and any
    // timeout, crash or nonzero exit means no usable tool, so the test skips.
    which.start(target, {QStringLiteral("which"), name});
    if (!which.waitForFinished(20000) || which.exitStatus() != QProcess::NormalExit || which.exitCode() != 0)
        return std::nullopt;
    const QString resolved = QString::fromUtf8(which.readAllStandardOutput()).trimmed();
    // A printed path that is not an executable file also counts as no tool.
    return QFileInfo(resolved).isExecutable() ? std::optional(resolved) : std::nullopt;
}

// Only the folder of a real tool is searched.
void searchOnly(const QString& tool)
{
    // Replaces the search folders with the real tool's folder alone. This runs after TestHome is
    // set up, which would otherwise keep the default folders.
    TestHome::changeSettings([&](Settings& settings) { settings.packageManagerFolders = {QFileInfo(tool).path()}; });
}

} // namespace

// Order of preference: a bundle in an earlier applications folder beats one in a later folder, and
// any bundle beats the fixed command locations. Trace: nothing gives no URL, then linuxPlace alone
// is found, then the ~/Applications bundle wins, then the system bundle wins.
TEST(DeveloperLocate, EditorToolInTheFirstApplicationsFolderThatHasIt)
{
    TestHome home;
    const QString system = home.path(QStringLiteral("system/Applications"));
    const QString linuxPlace = home.path(QStringLiteral("usr/share/code/bin/code"));
    TestHome::changeSettings([&](Settings& settings) {
        settings.editorApplicationFolders = {system, QStringLiteral("~/Applications")};
        settings.vscodeCommandLocations = {linuxPlace};
        settings.cursorCommandLocations = {};
    });
    EXPECT_FALSE(Developer::commandURL(Editor::vscode));

    writeScript(linuxPlace, QString());
    EXPECT_EQ(Developer::commandURL(Editor::vscode), QUrl::fromLocalFile(linuxPlace));

    const QString user = writeScript(home.path(QStringLiteral("Applications/") + vscodeInBundle + QStringLiteral("/code")),
                                      QString());
    EXPECT_EQ(Developer::commandURL(Editor::vscode), QUrl::fromLocalFile(user));

    const QString inSystem = writeScript(system + u'/' + vscodeInBundle + QStringLiteral("/code"), QString());
    EXPECT_EQ(Developer::commandURL(Editor::vscode), QUrl::fromLocalFile(inSystem));

    // Each editor has its own bundle and tool name.
    EXPECT_FALSE(Developer::commandURL(Editor::cursor));
    // A tool named cursor inside the vscode bundle is not cursor's tool.
    writeScript(home.path(QStringLiteral("Applications/Visual Studio Code.app/Contents/Resources/app/bin/cursor")),
                QString());
    EXPECT_FALSE(Developer::commandURL(Editor::cursor));
    const QString cursor
        = writeScript(home.path(QStringLiteral("Applications/") + cursorInBundle + QStringLiteral("/cursor")), QString());
    EXPECT_EQ(Developer::commandURL(Editor::cursor), QUrl::fromLocalFile(cursor));
}

// A non-executable file in the first folder and a folder named npm in the second are skipped, so
// the script in the third folder is the result.
TEST(DeveloperLocate, PackageManagerIsTheFirstExecutableFileInTheFolders)
{
    TestHome home;
    const QString local = home.path(QStringLiteral("usr/local/bin"));
    TestHome::changeSettings([&](Settings& settings) {
        settings.packageManagerFolders = {local, QStringLiteral("~/.local/bin"), QStringLiteral("~/.cargo/bin")};
    });
    home.writeFile(QStringLiteral("usr/local/bin/npm"), "not executable");
    QDir().mkpath(home.path(QStringLiteral(".local/bin/npm"))); // a folder
    EXPECT_FALSE(Developer::commandURL(PackageManager::npm));

    const QString npm = writeScript(home.path(QStringLiteral(".cargo/bin/npm")), QString());
    EXPECT_EQ(Developer::commandURL(PackageManager::npm), QUrl::fromLocalFile(npm));

    // Found on the next call, as soon as it is there.
    const QString uv = writeScript(home.path(QStringLiteral(".local/bin/uv")), QString());
    EXPECT_EQ(Developer::commandURL(PackageManager::uv), QUrl::fromLocalFile(uv));
    EXPECT_FALSE(Developer::commandURL(PackageManager::pipx));
    EXPECT_FALSE(Developer::commandURL(PackageManager::cargo));
}

// With the test home active, "~" in the default folders expands to the test home, and the defaults
// come back in this order.
TEST(DeveloperLocate, DefaultFoldersHoldTheMacAndDebianPlaces)
{
    TestHome home;
    const QString h = home.home();
    EXPECT_EQ(Developer::packageManagerSearchDirectories(),
              (QList<QUrl>{QUrl::fromLocalFile("/opt/homebrew/bin"), QUrl::fromLocalFile("/usr/local/bin"),
                           QUrl::fromLocalFile(h + "/.local/bin"), QUrl::fromLocalFile(h + "/.cargo/bin"),
                           QUrl::fromLocalFile("/usr/bin")}));
    EXPECT_EQ(Developer::editorApplicationFolders(),
              (QList<QUrl>{QUrl::fromLocalFile("/Applications"), QUrl::fromLocalFile(h + "/Applications")}));
}

// Only HOME, TMPDIR, USER, LOGNAME and, when set, LANG are carried over, along with a fixed PATH.
// SECRET_TOKEN and the process's own PATH never reach the tools.
TEST(DeveloperEnvironment, FiveCopiedVariablesAndASearchPath)
{
    TestHome home;
    const ScopedVariable user("USER", QByteArray("me"));
    const ScopedVariable logname("LOGNAME", QByteArray("me"));
    // LANG is unset here, so exactly five keys are expected.
    const ScopedVariable lang("LANG", std::nullopt);
    const ScopedVariable secret("SECRET_TOKEN", QByteArray("do-not-pass"));
    const ScopedVariable path("PATH", QByteArray("/somewhere/else:/usr/bin"));

    const Environment editor = Developer::developerToolEnvironment();
    EXPECT_EQ(sortedKeys(editor), (QStringList{"HOME", "LOGNAME", "PATH", "TMPDIR", "USER"}));
    EXPECT_EQ(editor.value("HOME"), home.home());
    EXPECT_EQ(editor.value("TMPDIR"), home.temporaryFolder());
    EXPECT_EQ(editor.value("USER"), QStringLiteral("me"));
    EXPECT_EQ(editor.value("PATH"), QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin"));

    // The package managers' folders come first; /usr/bin is named once.
    const Environment managers = Developer::packageManagerEnvironment();
    EXPECT_EQ(sortedKeys(managers), sortedKeys(editor));
    // The search folders come first in their configured order, then the fixed PATH, with the
    // /usr/bin folder dropped from the first part because the fixed PATH already has it.
    EXPECT_EQ(managers.value("PATH"), QStringLiteral("/opt/homebrew/bin:/usr/local/bin:%1/.local/bin:%1/.cargo/bin:"
                                                     "/usr/bin:/bin:/usr/sbin:/sbin")
                                          .arg(home.home()));

    const ScopedVariable withLang("LANG", QByteArray("de_CH.UTF-8"));
    EXPECT_EQ(Developer::developerToolEnvironment().value("LANG"), QStringLiteral("de_CH.UTF-8"));
    // With LANG set it is copied as well, giving six variables.
    EXPECT_EQ(Developer::developerToolEnvironment().size(), 6);
}

// The listing is lowercased and stripped of "\r". The header line, blank lines and the warning are
// not taken as identifiers.
TEST(DeveloperInstalledExtensions, ListsIdentifiersAndDropsOtherLines)
{
    TestHome home;
    DeveloperTools tools(home);
    tools.editor(Editor::vscode)
        .prints(QStringLiteral("--list-extensions"), "Extensions installed on this machine:\n"
                                                     "MS-Python.Python\r\n"
                                                     "esbenp.prettier-vscode\n"
                                                     "\n"
                                                     "warning: the extension host is outdated\n"
                                                     "rust-lang.rust-analyzer\n");
    tools.editor(Editor::cursor).prints(QStringLiteral("--list-extensions"), "");
    tools.write();

    const auto extensions = awaitOutcome(Developer::installedExtensions(Editor::vscode));
    ASSERT_FALSE(extensions.error) << qPrintable(userMessage(extensions.error));
    EXPECT_EQ(identifiersOf(*extensions.value),
              (QStringList{"ms-python.python", "esbenp.prettier-vscode", "rust-lang.rust-analyzer"}));
    for (const EditorExtension& extension : *extensions.value)
        EXPECT_EQ(extension.editor, Editor::vscode);

    const auto calls = tools.calls(Editor::vscode);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].arguments, QStringList{"--list-extensions"});
    // Editor tools run with developerToolEnvironment, which has no package manager folders on
    // PATH.
    EXPECT_EQ(withoutShellAdditions(calls[0].environment), Developer::developerToolEnvironment());

    // Output with no lines is an empty list, not an error.
    const auto none = awaitOutcome(Developer::installedExtensions(Editor::cursor));
    ASSERT_FALSE(none.error);
    EXPECT_TRUE(none.value->isEmpty());
}

// A tool that is absent gives ToolError::missing with the editor's display name. A nonzero exit
// gives ToolError::failed with the command line, the status and the trimmed stderr.
TEST(DeveloperInstalledExtensions, MissingToolAndFailedListing)
{
    TestHome home;
    DeveloperTools tools(home);
    tools.editor(Editor::vscode).on(QStringLiteral("--list-extensions"), {"", "cannot open the profile\n", 1});
    tools.write();

    // Only vscode was declared, so cursor's tool is absent.
    const auto missing = awaitOutcome(Developer::installedExtensions(Editor::cursor));
    ASSERT_TRUE(missing.errorAs<ToolError>());
    EXPECT_EQ(*missing.errorAs<ToolError>(), ToolError::missing(QStringLiteral("Cursor")));
    EXPECT_EQ(userMessage(missing.error), QStringLiteral("Cursor is not installed"));

    const auto failed = awaitOutcome(Developer::installedExtensions(Editor::vscode));
    ASSERT_TRUE(failed.errorAs<ToolError>());
    EXPECT_EQ(*failed.errorAs<ToolError>(),
              ToolError::failed(QStringLiteral("code --list-extensions"), 1, QStringLiteral("cannot open the profile")));
}

// Each manager is asked with its own listing arguments. In these cases npm drops a name with
// capitals while pipx keeps "Ruff", and cargo's "my.tool" entry yields no package.
TEST(DeveloperInstalledPackages, EachManagersListingWithItsArgumentsAndEnvironment)
{
    const struct {
        PackageManager manager;
        QByteArray listing;
        QString arguments;
        QStringList names; // in any order: JSON listings have none
    } cases[] = {
        {PackageManager::npm, readFile(fixturePath("developer/npm-ls-global.json")), "ls --global --depth=0 --json",
         {"@angular/cli", "typescript"}},
        {PackageManager::npm, R"({"dependencies": {"TypeScript": {}, "eslint": {}}})", "ls --global --depth=0 --json",
         {"eslint"}},
        {PackageManager::pipx, readFile(fixturePath("developer/pipx-list.json")), "list --json", {"Ruff", "black"}},
        {PackageManager::uv, readFile(fixturePath("developer/uv-tool-list.txt")), "tool list",
         {"black", "httpie", "ruff"}},
        {PackageManager::cargo, readFile(fixturePath("developer/cargo-install-list.txt")), "install --list",
         {"bat", "cargo-edit", "ripgrep"}},
        {PackageManager::cargo, "my.tool v1.0.0:\n    my-tool\n", "install --list", {}},
    };
    for (const auto& c : cases) {
        // The trace names the manager and the first 40 bytes of its listing, so failing cases can
        // be told apart.
        SCOPED_TRACE(qPrintable(toString(c.manager) + u' ' + QString::fromUtf8(c.listing.left(40))));
        // A fresh home per case, so each manager runs alone and its single call can be checked.
        TestHome home;
        DeveloperTools tools(home);
        tools.manager(c.manager).prints(c.arguments, c.listing);
        tools.write();

        const auto packages = awaitOutcome(Developer::installedPackages(c.manager));
        ASSERT_FALSE(packages.error) << qPrintable(userMessage(packages.error));
        EXPECT_EQ(sorted(namesOf(*packages.value)), c.names);
        for (const GlobalPackage& package : *packages.value)
            EXPECT_EQ(package.manager, c.manager);

        const auto calls = tools.calls(c.manager);
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].arguments.join(u' '), c.arguments);
        EXPECT_EQ(withoutShellAdditions(calls[0].environment), Developer::packageManagerEnvironment());
        // Package managers run with their folders leading PATH, starting with the managers folder.
        EXPECT_TRUE(calls[0].environment.value("PATH").startsWith(tools.managers.folder() + u':'));
    }
}

// Output that is not JSON gives JsonError, and a nonzero exit gives ToolError::failed. cargo and
// uv were never declared, so they report missing with their display names.
TEST(DeveloperInstalledPackages, ErrorsOfTheListingPassThrough)
{
    TestHome home;
    DeveloperTools tools(home);
    tools.manager(PackageManager::npm).prints(QStringLiteral("ls *"), "npm WARN config something\n");
    tools.manager(PackageManager::pipx).on(QStringLiteral("list --json"), {"", "no python\n", 2});
    tools.write();

    EXPECT_TRUE(awaitOutcome(Developer::installedPackages(PackageManager::npm)).errorAs<JsonError>());
    const auto failed = awaitOutcome(Developer::installedPackages(PackageManager::pipx)).errorAs<ToolError>();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, ToolError::Case::failed);
    EXPECT_EQ(failed->command, QStringLiteral("pipx list --json"));
    EXPECT_EQ(failed->status, 2);
    EXPECT_EQ(awaitOutcome(Developer::installedPackages(PackageManager::cargo)).errorAs<ToolError>(),
              ToolError::missing(QStringLiteral("Cargo")));
    EXPECT_EQ(awaitOutcome(Developer::installedPackages(PackageManager::uv)).errorAs<ToolError>(),
              ToolError::missing(QStringLiteral("uv")));
}

// The .npmrc in the test home moves npm's global prefix into the home. An empty lib/node_modules
// then lists nothing, and one package.json makes one package.
TEST(DeveloperInstalledPackages, RealNpmListsAPrefixOfItsOwn)
{
    const std::optional<QString> npm = realTool(QStringLiteral("npm"));
    if (!npm)
        GTEST_SKIP() << "npm is not installed on this machine";
    TestHome home;
    searchOnly(*npm);
    const QString prefix = home.path(QStringLiteral("npm-global"));
    QDir().mkpath(prefix + QStringLiteral("/lib/node_modules"));
    // Offline: nothing to tell about updates, and no registry that answers.
    home.writeFile(QStringLiteral(".npmrc"),
                   QStringLiteral("prefix=%1\nupdate-notifier=false\nregistry=http://127.0.0.1:9/\n").arg(prefix).toUtf8());

    const auto empty = awaitOutcome(Developer::installedPackages(PackageManager::npm));
    ASSERT_FALSE(empty.error) << qPrintable(userMessage(empty.error));
    EXPECT_TRUE(empty.value->isEmpty());

    home.writeFile(QStringLiteral("npm-global/lib/node_modules/left-pad/package.json"),
                   R"({"name": "left-pad", "version": "1.3.0"})");
    const auto one = awaitOutcome(Developer::installedPackages(PackageManager::npm));
    ASSERT_FALSE(one.error) << qPrintable(userMessage(one.error));
    EXPECT_EQ(namesOf(*one.value), QStringList{"left-pad"});
}

// cargo reads installed crates from the test home's .cargo/.crates.toml. With no file the list is
// empty, and one record gives the crate name without its version or source.
TEST(DeveloperInstalledPackages, RealCargoListsItsOwnHome)
{
    const std::optional<QString> cargo = realTool(QStringLiteral("cargo"));
    if (!cargo)
        GTEST_SKIP() << "cargo is not installed on this machine";
    TestHome home;
    searchOnly(*cargo);

    const auto empty = awaitOutcome(Developer::installedPackages(PackageManager::cargo));
    ASSERT_FALSE(empty.error) << qPrintable(userMessage(empty.error));
    EXPECT_TRUE(empty.value->isEmpty());

    // What `cargo install` records about an installed crate.
    home.writeFile(QStringLiteral(".cargo/.crates.toml"),
                   "[v1]\n\"ripgrep 14.1.0 (registry+https://github.com/rust-lang/crates.io-index)\" = [\"rg\"]\n");
    const auto one = awaitOutcome(Developer::installedPackages(PackageManager::cargo));
    ASSERT_FALSE(one.error) << qPrintable(userMessage(one.error));
    EXPECT_EQ(namesOf(*one.value), QStringList{"ripgrep"});
}

TEST(DeveloperInstalledPackages, RealPipxListsAnEmptyHome)
{
    const std::optional<QString> pipx = realTool(QStringLiteral("pipx"));
    if (!pipx)
        GTEST_SKIP() << "pipx is not installed on this machine (Debian package pipx)";
    TestHome home;
    searchOnly(*pipx);

    // A pipx with an empty home answers with no packages rather than an error.
    const auto empty = awaitOutcome(Developer::installedPackages(PackageManager::pipx));
    ASSERT_FALSE(empty.error) << qPrintable(userMessage(empty.error));
    EXPECT_TRUE(empty.value->isEmpty());
}

// Each install is run once with exit status 0 and once with 3. The status comes back as the value,
// not as an error, and lines from stdout and stderr both reach the handler. Their relative order
// is not fixed, so they are sorted first.
TEST(DeveloperInstall, RunsTheInstallCommandAndReturnsItsStatus)
{
    const struct {
        std::optional<Editor> editor;
        std::optional<PackageManager> manager;
        QString identifier;
        QString arguments;
    } cases[] = {
        {Editor::vscode, {}, "ms-python.python", "--install-extension ms-python.python"},
        {Editor::cursor, {}, "esbenp.prettier-vscode", "--install-extension esbenp.prettier-vscode"},
        {{}, PackageManager::npm, "@angular/cli", "install --global @angular/cli"},
        {{}, PackageManager::pipx, "Ruff", "install Ruff"},
        {{}, PackageManager::uv, "ruff", "tool install ruff"},
        {{}, PackageManager::cargo, "cargo-edit", "install cargo-edit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments));
        for (const int status : {0, 3}) {
            TestHome home;
            DeveloperTools tools(home);
            StandInTools::Tool& tool = c.editor ? tools.editor(*c.editor) : tools.manager(*c.manager);
            // The tool answers only to exactly these arguments, so other arguments would not
            // produce these lines.
            tool.on(c.arguments, {"Installing\nDone\n", "a warning\n", status});
            tools.write();

            Lines received;
            const auto outcome
                = awaitOutcome(c.editor ? Developer::installExtension(*c.editor, c.identifier, received.handler())
                                        : Developer::installPackage(*c.manager, c.identifier, received.handler()));
            ASSERT_FALSE(outcome.error) << qPrintable(userMessage(outcome.error));
            EXPECT_EQ(*outcome.value, status);
            EXPECT_EQ(sorted(received.lines), (QStringList{"Done", "Installing", "a warning"}));

            const auto calls = c.editor ? tools.calls(*c.editor) : tools.calls(*c.manager);
            ASSERT_EQ(calls.size(), 1);
            EXPECT_EQ(calls[0].arguments.join(u' '), c.arguments);
            EXPECT_EQ(withoutShellAdditions(calls[0].environment),
                      c.editor ? Developer::developerToolEnvironment() : Developer::packageManagerEnvironment());
        }
    }
}

// Text that starts with "-" is refused for editors and managers alike, and so is an npm name with
// capitals. Each gives DeveloperError before any tool is run.
TEST(DeveloperInstall, RefusesWhatIsNoIdentifierOrNameAndRunsNothing)
{
    TestHome home;
    DeveloperTools tools(home);
    tools.editor(Editor::vscode);
    tools.manager(PackageManager::npm);
    tools.manager(PackageManager::cargo);
    tools.write();

    const struct {
        std::optional<Editor> editor;
        std::optional<PackageManager> manager;
        QString text;
    } refused[] = {
        {Editor::vscode, {}, "--enable-proposed-api=x.y"},
        {{}, PackageManager::npm, "--prefix=/tmp/elsewhere"},
        {{}, PackageManager::cargo, "--git=https://example.invalid/x"},
        {{}, PackageManager::npm, "TypeScript"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(qPrintable(c.text));
        // The empty handler is fine because nothing is run.
        const auto outcome = awaitOutcome(c.editor ? Developer::installExtension(*c.editor, c.text, {})
                                                   : Developer::installPackage(*c.manager, c.text, {}));
        EXPECT_TRUE(outcome.errorAs<DeveloperError>());
    }
    EXPECT_TRUE(tools.calls(Editor::vscode).isEmpty());
    EXPECT_TRUE(tools.calls(PackageManager::npm).isEmpty());
    EXPECT_TRUE(tools.calls(PackageManager::cargo).isEmpty());

    // Blanks around an identifier are no reason to refuse it.
    EXPECT_EQ(awaitOutcome(Developer::installExtension(Editor::vscode, QStringLiteral(" MS-Python.Python "), {})).value,
              0);
    EXPECT_EQ(tools.calls(Editor::vscode).value(0).arguments,
              (QStringList{"--install-extension", "ms-python.python"}));

    // A valid name still needs its tool, and uv was never written.
    const auto missing = awaitOutcome(Developer::installPackage(PackageManager::uv, QStringLiteral("ruff"), {}));
    EXPECT_EQ(missing.errorAs<ToolError>(), ToolError::missing(QStringLiteral("uv")));
}

// Stopping ends cargo, the compiler script it started and that script's background sleep, not just
// the direct child.
TEST(DeveloperInstall, StopTerminatesCargoAndTheCompilerItStarted)
{
    TestHome home;
    DeveloperTools tools(home);
    const QString folder = home.path(QString());
    // The compiler script writes its own pid, prints a line, starts a long sleep in the
    // background, writes that pid and waits for it.
    const QString compiler = writeScript(home.path(QStringLiteral("rustc")),
                                         QStringLiteral("echo $$ > '%1/rustc.pid'\necho Compiling ripgrep\n"
                                                        "/bin/sleep 1000 &\necho $! > '%1/sleep.pid'\nwait")
                                             .arg(folder));
    // cargo starts the compiler in the background and waits for it, so "Installed" is printed only
    // if the compiler ends on its own.
    tools.managers.addScript(QStringLiteral("cargo"),
                             QStringLiteral("echo $$ > '%1/cargo.pid'\n'%2' &\nwait\necho Installed").arg(folder, compiler));
    tools.write();

    Lines received;
    std::stop_source stop;
    QCoro::Task<qint32> task
        = Developer::installPackage(PackageManager::cargo, QStringLiteral("ripgrep"), received.handler(), stop.get_token());
    // Waiting for both the output line and sleep.pid ensures all three pid files exist before they
    // are read.
    ASSERT_TRUE(waitUntil([&] { return received.contains(QStringLiteral("Compiling ripgrep")); }));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(folder + QStringLiteral("/sleep.pid")); }));
    QList<qint64> pids;
    for (const char* name : {"cargo.pid", "rustc.pid", "sleep.pid"})
        pids.append(readPid(folder + u'/' + QLatin1String(name)));

    // Requesting a stop through the token passed to installPackage ends the install.
    stop.request_stop();
    // The task yields SIGTERM as its status.
    EXPECT_EQ(QCoro::waitFor(task), SIGTERM);
    // "Installed" never appears, which shows cargo itself was ended while still waiting.
    EXPECT_FALSE(received.contains(QStringLiteral("Installed")));
    for (const qint64 pid : pids)
        EXPECT_TRUE(waitUntil([&] { return !isRunning(pid); }, 5000)) << "still running: " << pid;
}

// Each part of DeveloperState is included only when its tool exists, succeeds and gives readable
// output. A listing that is read but empty still adds an entry with no names. The expected values
// show that service names are lowercased, that "registered" maps to atLogin, and that npm leaves
// out its own npm entry.
TEST(DeveloperStateRead, WhatWasReadAndWhatIsLeftOut)
{
    const QByteArray services = R"([{"name": "Redis", "running": true}, {"name": "postgresql@16", "registered": true}])";
    const QByteArray npmListing = R"({"dependencies": {"typescript": {}, "npm": {}}})";

    // Tools that are there and what they answer: "" is missing, "!" fails.
    const struct {
        const char* name;
        bool homebrew;
        QByteArray brew;
        QByteArray npm, pipx, uv, cargo, vscode, cursor;
        DeveloperState expected;
    } cases[] = {
        {"nothing installed", false, "", "", "", "", "", "", "", {}},
        {"only uv and Cursor, no Homebrew",
         false,
         "",
         "",
         "",
         "ruff v0.4.4\n- ruff\n",
         "",
         "",
         "anysphere.remote-ssh\n",
         {{{Editor::cursor, {"anysphere.remote-ssh"}}}, {}, {{PackageManager::uv, {"ruff"}}}}},
        {"everything",
         true,
         services,
         npmListing,
         R"({"venvs": {"black": {}}})",
         "ruff v0.4.4\n- ruff\n",
         "ripgrep v14.1.0:\n    rg\n",
         "MS-Python.Python\n",
         "anysphere.remote-ssh\n",
         {{{Editor::vscode, {"ms-python.python"}}, {Editor::cursor, {"anysphere.remote-ssh"}}},
          {{"redis", ServiceState::running}, {"postgresql@16", ServiceState::atLogin}},
          {{PackageManager::npm, {"typescript"}},
           {PackageManager::pipx, {"black"}},
           {PackageManager::uv, {"ruff"}},
           {PackageManager::cargo, {"ripgrep"}}}}},
        {"listings that are read but empty",
         true,
         "[]",
         "{}",
         R"({"venvs": {}})",
         "\n",
         "",
         "",
         "",
         {{}, {}, {{PackageManager::npm, {}}, {PackageManager::pipx, {}}, {PackageManager::uv, {}}}}},
        {"failures leave each part out",
         true,
         "Error: services is not a command",
         "not json",
         "!",
         "ruff v0.4.4\n",
         "!",
         "!",
         "a.b\n",
         {{{Editor::cursor, {"a.b"}}}, {}, {{PackageManager::uv, {"ruff"}}}}},
        {"Homebrew whose services fail to run", true, "!", "", "", "", "", "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        DeveloperTools tools(home);
        // "!" makes the tool exit 1 on any arguments. Any other output is printed for any
        // arguments with status 0.
        const auto declare = [](StandInTools::Tool& tool, const QByteArray& output) {
            if (output == "!")
                tool.otherwise({"", "broken\n", 1});
            else
                tool.otherwise({output, {}, 0});
        };
        const std::pair<PackageManager, QByteArray> managers[] = {
            {PackageManager::npm, c.npm}, {PackageManager::pipx, c.pipx}, {PackageManager::uv, c.uv},
            {PackageManager::cargo, c.cargo}};
        // An empty output leaves the tool unwritten, so it counts as missing.
        for (const auto& [manager, output] : managers) {
            if (!output.isEmpty())
                declare(tools.manager(manager), output);
        }
        if (!c.vscode.isEmpty())
            declare(tools.editor(Editor::vscode), c.vscode);
        if (!c.cursor.isEmpty())
            declare(tools.editor(Editor::cursor), c.cursor);
        if (c.homebrew)
            declare(tools.brew.add(QStringLiteral("brew")), c.brew);
        tools.write();

        // Without Homebrew, readState is given nullopt and reads no services.
        const std::optional<Homebrew> homebrew = c.homebrew ? std::optional(tools.homebrew()) : std::nullopt;
        const DeveloperState state = QCoro::waitFor(Developer::readState(homebrew));
        EXPECT_EQ(state.services, c.expected.services);
        EXPECT_EQ(state.packages, c.expected.packages);
        EXPECT_EQ(state.extensions, c.expected.extensions);
        if (c.homebrew) {
            const auto calls = tools.brew.calls(QStringLiteral("brew"));
            ASSERT_EQ(calls.size(), 1);
            // brew is called exactly once, with these arguments and Homebrew's own environment.
            EXPECT_EQ(calls[0].arguments, (QStringList{"services", "info", "--all", "--json"}));
            EXPECT_EQ(withoutShellAdditions(calls[0].environment), tools.homebrew().environment());
        }
    }
}

// readState runs the tools one at a time. Each script logs start and end around a 0.1 s sleep, so
// overlapping runs would interleave in the log.
TEST(DeveloperStateRead, RunsTheToolsOneAfterAnotherInOrder)
{
    TestHome home;
    DeveloperTools tools(home);
    const QString order = home.path(QStringLiteral("order.log"));
    // Each tool notes when it starts and ends; a slow one shows any overlap.
    const auto script = [&](const QString& name, const QString& output) {
        return QStringLiteral("echo 'start %1' >> '%2'\n/bin/sleep 0.1\necho 'end %1' >> '%2'\nprintf '%3'\n")
            .arg(name, order, output);
    };
    tools.brew.addScript(QStringLiteral("brew"), script(QStringLiteral("brew"), QStringLiteral("[]")));
    // Each manager prints "{}" here, an empty listing.
    for (const PackageManager manager : allPackageManagers())
        tools.managers.addScript(toString(manager), script(toString(manager), QStringLiteral("{}")));
    tools.vscode.addScript(QStringLiteral("code"), script(QStringLiteral("code"), QString()));
    tools.cursor.addScript(QStringLiteral("cursor"), script(QStringLiteral("cursor"), QString()));
    tools.write();

    QCoro::waitFor(Developer::readState(tools.homebrew()));
    QStringList expected;
    // The expected order is brew, the managers in allPackageManagers order, then the two editors,
    // each ending before the next starts.
    for (const char* name : {"brew", "npm", "pipx", "uv", "cargo", "code", "cursor"})
        expected << QStringLiteral("start ") + QLatin1String(name) << QStringLiteral("end ") + QLatin1String(name);
    EXPECT_EQ(QString::fromUtf8(readFile(order)).split(u'\n', Qt::SkipEmptyParts), expected);
}

// Only http and https registry addresses are accepted. A file address, "undefined" or an empty
// answer gives NpmRegistryError, which carries the trimmed answer and produces the quoted message.
TEST(DeveloperNpmRegistry, WhatNpmIsConfiguredWith)
{
    const struct {
        QByteArray answer;
        std::optional<QUrl> registry; // none: NpmRegistryError
    } cases[] = {
        {"https://registry.npmjs.example/\n", QUrl("https://registry.npmjs.example/")},
        {"http://127.0.0.1:4873/npm/\n", QUrl("http://127.0.0.1:4873/npm/")},
        {"file:///srv/npm\n", std::nullopt},
        {"undefined\n", std::nullopt},
        {"\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.constData());
        TestHome home;
        DeveloperTools tools(home);
        tools.manager(PackageManager::npm).prints(QStringLiteral("config get registry"), c.answer);
        tools.write();

        const auto outcome = awaitOutcome(Developer::npmRegistry());
        if (c.registry) {
            ASSERT_FALSE(outcome.error) << qPrintable(userMessage(outcome.error));
            EXPECT_EQ(*outcome.value, *c.registry);
        } else {
            const auto error = outcome.errorAs<NpmRegistryError>();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->configured, QString::fromUtf8(c.answer).trimmed());
            EXPECT_EQ(userMessage(outcome.error),
                      QStringLiteral("npm's registry setting “%1” isn't an http or https address.")
                          .arg(QString::fromUtf8(c.answer).trimmed()));
        }
        // Exactly one npm call per case, made with the package manager environment.
        ASSERT_EQ(tools.calls(PackageManager::npm).size(), 1);
        EXPECT_EQ(withoutShellAdditions(tools.calls(PackageManager::npm)[0].environment),
                  Developer::packageManagerEnvironment());
    }

    // With no npm written, the registry lookup reports npm missing.
    TestHome home;
    DeveloperTools tools(home);
    tools.write();
    EXPECT_EQ(awaitOutcome(Developer::npmRegistry()).errorAs<ToolError>(), ToolError::missing(QStringLiteral("npm")));
}

// A real npm reads the .npmrc in the test home, since HOME points there.
TEST(DeveloperNpmRegistry, RealNpmReadsTheUsersConfiguration)
{
    const std::optional<QString> npm = realTool(QStringLiteral("npm"));
    if (!npm)
        GTEST_SKIP() << "npm is not installed on this machine";
    TestHome home;
    searchOnly(*npm);
    home.writeFile(QStringLiteral(".npmrc"), "update-notifier=false\nregistry=http://127.0.0.1:4873/mirror/\n");

    const auto outcome = awaitOutcome(Developer::npmRegistry());
    ASSERT_FALSE(outcome.error) << qPrintable(userMessage(outcome.error));
    EXPECT_EQ(*outcome.value, QUrl("http://127.0.0.1:4873/mirror/"));
}
