// The exported files as their real readers see them: kept golden files,
// ansible-playbook's syntax check and Ansible's own YAML loader for
// playbooks, nix-instantiate's parser and evaluator for flakes. Everything
// runs locally; nothing is fetched.

#include "model/export/AnsiblePlaybook.h"
#include "model/export/NixDarwinFlake.h"

#include "ExportSetups.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::exporttest;
using tolva::testing::TestHome;

namespace {

// One case fed to both exporters. The name becomes the golden folder or the written file name.
// userName and hostPlatform reach only the Nix flake; the Ansible export is built from the setup
// alone.
struct Export {
    const char* name;
    SavedSetup setup;
    QString userName;
    QString hostPlatform;
};

// The setups kept as golden files.
QList<Export> goldenExports()
{
    // Each name becomes a fixture folder, so "typical" is compared with
    // export/typical/playbook.yml and export/typical/flake.nix.
    return {
        {"empty", emptySetup(), QStringLiteral("alex"), QStringLiteral("aarch64-darwin")},
        {"typical", typicalSetup(), QStringLiteral("alex"), QStringLiteral("aarch64-darwin")},
        {"everything", everythingSetup(), QStringLiteral("alex.doe"), QStringLiteral("x86_64-darwin")},
    };
}

// Corners the golden setups don't reach, checked by the real readers too.
QList<Export> moreExports()
{
    // Two apps reused below; "Old" is listed among the items and then given a remove policy.
    const Item xcode = app(497799835, QStringLiteral("Xcode"));
    const Item old = app(2, QStringLiteral("Old"));

    SavedSetup onlyApp = emptySetup(QStringLiteral("Only an app"));
    onlyApp.items = {xcode};

    // The mas formula and an app are both marked for removal while another app stays to be
    // installed, so the exporters must handle removing the tool beside apps still to install.
    SavedSetup masRemoved = emptySetup(QStringLiteral("mas removed"));
    masRemoved.items = {formula(QStringLiteral("mas")), xcode, old};
    masRemoved.policies = QList<PackagePolicy>{policy(formula(QStringLiteral("mas")), PackagePolicy::Rule::remove),
                                               policy(old, PackagePolicy::Rule::remove)};

    // An empty setup name, two apps sharing a display name under different numbers, and one domain
    // and key set twice with different values. It also holds the non-finite decimals infinity and
    // NaN.
    SavedSetup repeated = emptySetup(QString());
    repeated.items = {app(1, QStringLiteral("Same")), app(2, QStringLiteral("Same"))};
    repeated.macPreferences = QList<MacPreference>{
        preference(QStringLiteral("d"), QStringLiteral("k"), MacPreferenceValue::integer(1)),
        preference(QStringLiteral("d"), QStringLiteral("k"), MacPreferenceValue::integer(2)),
        preference(QStringLiteral("com.example"), QStringLiteral("infinite"),
                   MacPreferenceValue::decimal(std::numeric_limits<double>::infinity())),
        preference(QStringLiteral("com.example"), QStringLiteral("nan"),
                   MacPreferenceValue::decimal(std::numeric_limits<double>::quiet_NaN())),
    };
    // Two dotfiles share the destination ".x", and the second field of the configuration is empty.
    repeated.dotfiles = DotfilesConfiguration{QStringLiteral("file:///Users/alex/dotfiles"), QString(),
                                              {dotfile(QStringLiteral("a"), QStringLiteral(".x")),
                                               dotfile(QStringLiteral("b"), QStringLiteral(".x"))}};

    // The name holds a NUL, a lone high surrogate, U+FFFF, a byte order mark and the Nix
    // indented-string sequence ''${x}''. The app name adds a lone low surrogate and an ESC
    // followed by "[31m".
    SavedSetup oddText = emptySetup(QStringLiteral("a") + QChar(0) + QChar(0xD800) + QChar(0xFFFF) + QChar(0xFEFF)
                                    + QStringLiteral("''${x}''"));
    oddText.items = {app(7, QStringLiteral("x") + QChar(0) + QChar(0xDC00) + QChar(0x1B) + QStringLiteral("[31m"))};
    oddText.macPreferences = QList<MacPreference>{
        preference(QStringLiteral("com.example"), QStringLiteral("text"),
                   MacPreferenceValue::string(QStringLiteral("nul") + QChar(0) + QStringLiteral(" ''${x} '''"))),
    };

    // The user names test quoting in the flake: "in" is a Nix keyword, "9" starts with a digit,
    // and a"b${c} holds a quote and an interpolation.
    return {
        {"only-app", onlyApp, QStringLiteral("alex"), QStringLiteral("aarch64-darwin")},
        {"mas-removed", masRemoved, QStringLiteral("in"), QStringLiteral("aarch64-darwin")},
        {"repeated", repeated, QStringLiteral("9"), QStringLiteral("aarch64-darwin")},
        {"odd-text", oddText, QStringLiteral("a\"b${c}"), QStringLiteral("aarch64-darwin")},
    };
}

// exitCode stays -1 when the tool did not start, ran too long or crashed, so every
// EXPECT_EQ(exitCode, 0) fails in those cases too.
struct ToolResult {
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// Waits up to 10 s for the start and 120 s for the end. On either failure it kills the process and
// reaps it, returns -1, and puts Qt's error string in standardError. Output is read only after the
// process ended by itself.
ToolResult runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                   const QString& workingFolder = QString())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    ToolResult result;
    // When the start fails, the || skips waitForFinished and goes straight to the kill.
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.standardError = "did not run to the end: " + process.errorString().toUtf8();
        return result;
    }
    // After a crash exitCode() carries no meaning, so a crash is reported as -1, as a timeout is.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

// Writes the text as UTF-8 under exports/ in the test home. It returns what writeFile returns, and
// callers pass that to the tools as the file path.
QString writeExport(const TestHome& home, const QString& fileName, const QString& text)
{
    return home.writeFile(QStringLiteral("exports/") + fileName, text.toUtf8());
}

// Compares with the kept file; TOLVA_UPDATE_GOLDEN=1 writes it instead.
void expectGolden(const QString& relative, const QString& text)
{
    // In update mode the kept file is written and nothing is compared, so an update run passes
    // whatever the exporter produced. qEnvironmentVariableIntValue gives 0 when the variable is
    // unset or not a number, so only exactly 1 switches modes.
    const QString path = tolva::testing::fixturePath(QStringLiteral("export/") + relative);
    if (qEnvironmentVariableIntValue("TOLVA_UPDATE_GOLDEN") == 1) {
        // Creates the folder first, because a new export name has no fixture folder yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // An ASSERT here returns only from this helper, so the calling loop goes on to the next
        // export.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return;
    }
    const QByteArray kept = tolva::testing::readFile(path);
    // An empty kept file counts as missing, so an export whose text is empty could never pass as
    // golden.
    ASSERT_FALSE(kept.isEmpty()) << "missing golden file " << path.toStdString();
    // Comparing std::string values makes gtest print both whole texts when they differ.
    EXPECT_EQ(text.toUtf8().toStdString(), kept.toStdString()) << relative.toStdString();
}

// --- Ansible ---------------------------------------------------------------

// An environment for ansible-playbook inside the test's home that finds the
// community.general collection Debian installs. Debian 12's copy predates
// the homebrew_services module; a stand-in module file is laid over it so
// that the name resolves, every other module staying Debian's own.
class AnsibleRun {
public:
    // Locates both tools on PATH. It then starts from the caller's environment and overrides only
    // what the runs depend on.
    explicit AnsibleRun(const TestHome& home)
        : m_home(home)
    {
        m_playbook = QStandardPaths::findExecutable(QStringLiteral("ansible-playbook"));
        m_galaxy = QStandardPaths::findExecutable(QStringLiteral("ansible-galaxy"));
        m_environment = QProcessEnvironment::systemEnvironment();
        // Ansible refuses to start under a locale that isn't UTF-8.
        m_environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // Without colour codes, the stderr checks match plain text. The two warnings are turned
        // off because every run uses the implicit localhost inventory.
        m_environment.insert(QStringLiteral("ANSIBLE_NOCOLOR"), QStringLiteral("1"));
        m_environment.insert(QStringLiteral("ANSIBLE_LOCALHOST_WARNING"), QStringLiteral("False"));
        m_environment.insert(QStringLiteral("ANSIBLE_INVENTORY_UNPARSED_WARNING"), QStringLiteral("False"));
        // Ansible's local temporary files go inside the test home rather than the user's home.
        m_environment.insert(QStringLiteral("ANSIBLE_LOCAL_TEMP"), home.temporaryFolder());
        // Points the galaxy server at the loopback address, so no collection server outside the
        // machine is used.
        m_environment.insert(QStringLiteral("ANSIBLE_GALAXY_SERVER"), QStringLiteral("http://127.0.0.1:9"));
    }

    bool available() const { return !m_playbook.isEmpty() && !m_galaxy.isEmpty(); }

    // Empty when the collection resolves; otherwise what went wrong.
    QString prepareCollection()
    {
        const ToolResult listing = runTool(
            m_galaxy, {QStringLiteral("collection"), QStringLiteral("list"), QStringLiteral("community.general"),
                       QStringLiteral("--format"), QStringLiteral("json")},
            m_environment);
        const QJsonObject paths = QJsonDocument::fromJson(listing.standardOutput).object();
        QString collection;
        for (auto path = paths.begin(); path != paths.end() && collection.isEmpty(); ++path) {
            if (path.value().toObject().contains(QLatin1String("community.general")))
                collection = path.key() + QLatin1String("/community/general");
        }
        if (collection.isEmpty())
            return QStringLiteral("the community.general collection is not installed (Debian's ansible package "
                                  "ships it): ")
                + QString::fromUtf8(listing.standardError);
        // When the installed copy already has the module, the environment is left as it is and the
        // system collection is used.
        if (QFileInfo::exists(collection + QLatin1String("/plugins/modules/homebrew_services.py")))
            return {};

        // Builds a mirror of the collection inside the test home out of symbolic links. It
        // descends only through plugins and plugins/modules, so that modules can be a real folder
        // holding one extra real file beside the links. The ansible_collections/<namespace>/<name>
        // layout is how Ansible looks collections up under a collections path.
        const QString overlay = m_home.path(QStringLiteral("collections"));
        const QString root = overlay + QLatin1String("/ansible_collections/community/general");
        // Links every entry of from into to except the one named except. With an empty except
        // nothing is skipped, since no entry has an empty name. A failed link is not reported.
        const auto linkEntries = [](const QString& from, const QString& to, const QString& except) {
            QDir().mkpath(to);
            for (const QFileInfo& entry :
                 QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
                if (entry.fileName() != except)
                    QFile::link(entry.absoluteFilePath(), to + u'/' + entry.fileName());
            }
        };
        // The order goes top down. The root skips plugins, plugins skips modules, and modules
        // links everything, so each skipped folder is then created for real by the next call.
        linkEntries(collection, root, QStringLiteral("plugins"));
        linkEntries(collection + QLatin1String("/plugins"), root + QLatin1String("/plugins"), QStringLiteral("modules"));
        linkEntries(collection + QLatin1String("/plugins/modules"), root + QLatin1String("/plugins/modules"), QString());
        // The file holds only a comment; the syntax check needs the module name to resolve, not to
        // run.
        QFile standIn(root + QLatin1String("/plugins/modules/homebrew_services.py"));
        if (!standIn.open(QIODevice::WriteOnly))
            return QStringLiteral("could not write the stand-in module");
        standIn.write("# Stand-in: community.general has this module from version 9.3.0 on.\n");
        standIn.close();
        // Set only after the mirror and file exist, so the syntax checks that follow search the
        // mirror in place of the system copy.
        m_environment.insert(QStringLiteral("ANSIBLE_COLLECTIONS_PATH"), overlay);
        return {};
    }

    // All playbooks go to one ansible-playbook run, which yields one exit code for the whole list.
    ToolResult syntaxCheck(const QStringList& playbooks) const
    {
        return runTool(m_playbook, QStringList{QStringLiteral("--syntax-check")} + playbooks, m_environment);
    }

    // The playbook as Ansible's own YAML loader reads it, as JSON. Run by
    // the Python that runs ansible-playbook, named on its first line.
    ToolResult load(const QString& playbook) const
    {
        QFile script(m_playbook);
        QString python;
        if (script.open(QIODevice::ReadOnly)) {
            const QByteArray line = script.readLine().trimmed();
            if (line.startsWith("#!"))
                python = QString::fromUtf8(line.mid(2)).trimmed().section(u' ', 0, 0);
        }
        if (python.isEmpty() || python.endsWith(QLatin1String("/env")))
            python = QStringLiteral("python3");
        // Under -c, the playbook path lands in sys.argv[1]. The script prints the loaded document
        // as JSON, so YAML types come back as JSON strings, numbers and arrays.
        return runTool(python,
                       {QStringLiteral("-c"),
                        QStringLiteral("import json, sys\n"
                                       "from ansible.parsing.yaml.loader import AnsibleLoader\n"
                                       "with open(sys.argv[1], encoding='utf-8') as f:\n"
                                       "    print(json.dumps(AnsibleLoader(f.read()).get_single_data()))\n"),
                        playbook},
                       m_environment);
    }

private:
    // A reference, so the TestHome must outlive this object. Each test declares the home before
    // the AnsibleRun.
    const TestHome& m_home;
    QString m_playbook;
    QString m_galaxy;
    QProcessEnvironment m_environment;
};

// Only the golden setups have kept files; the extra setups are checked by the tools alone.
TEST(AnsiblePlaybookGolden, MatchesTheKeptFiles)
{
    for (const Export& entry : goldenExports())
        expectGolden(QString::fromLatin1(entry.name) + QLatin1String("/playbook.yml"),
                     AnsiblePlaybook::ansiblePlaybook(entry.setup));
}

// Every export is written to one folder and checked in a single run. A failure prints both
// streams, since ansible-playbook reports on either.
TEST(AnsiblePlaybookSyntaxCheck, EveryExportPasses)
{
    TestHome home;
    AnsibleRun ansible(home);
    if (!ansible.available())
        GTEST_SKIP() << "ansible-playbook is not installed (Debian package ansible)";
    const QString problem = ansible.prepareCollection();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();

    QStringList files;
    // Export names are distinct, so no file overwrites another.
    for (const Export& entry : goldenExports() + moreExports())
        files.append(writeExport(home, QString::fromLatin1(entry.name) + QLatin1String(".yml"),
                                 AnsiblePlaybook::ansiblePlaybook(entry.setup)));
    const ToolResult result = ansible.syntaxCheck(files);
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput.toStdString() << result.standardError.toStdString();
}

TEST(AnsiblePlaybookSyntaxCheck, CatchesAModuleThatDoesNotExist)
{
    // Guards the check itself: a misspelt module must fail it.
    TestHome home;
    AnsibleRun ansible(home);
    if (!ansible.available())
        GTEST_SKIP() << "ansible-playbook is not installed (Debian package ansible)";
    ASSERT_TRUE(ansible.prepareCollection().isEmpty());
    QString playbook = AnsiblePlaybook::ansiblePlaybook(typicalSetup());
    // Depends on the typical setup's playbook holding a homebrew_services task. Without one,
    // replace changes nothing and the exit code would be 0, failing the EXPECT_NE below.
    playbook.replace(QLatin1String("community.general.homebrew_services:"),
                     QLatin1String("community.general.homebrew_servicez:"));
    const ToolResult result = ansible.syntaxCheck({writeExport(home, QStringLiteral("bad.yml"), playbook)});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.standardError.contains("homebrew_servicez")) << result.standardError.toStdString();
}

// The collection is not prepared here; loading only parses YAML and resolves no modules.
TEST(AnsiblePlaybookLoad, SetupTextsComeBackUnchanged)
{
    TestHome home;
    AnsibleRun ansible(home);
    if (!ansible.available())
        GTEST_SKIP() << "ansible-playbook is not installed (Debian package ansible)";

    const SavedSetup setup = everythingSetup();
    const QString file = writeExport(home, QStringLiteral("everything.yml"), AnsiblePlaybook::ansiblePlaybook(setup));
    const ToolResult result = ansible.load(file);
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    // The loaded playbook is a list of plays; the first is taken.
    const QJsonObject play = QJsonDocument::fromJson(result.standardOutput).array().at(0).toObject();
    EXPECT_EQ(play.value(QLatin1String("name")).toString(),
              QLatin1String("Set up ") + AnsiblePlaybook::ansibleSafeText(setup.name));

    // Tasks are keyed by name, and a later task with the same name replaces an earlier one, so
    // each lookup below assumes a unique name.
    QHash<QString, QJsonObject> tasks;
    for (const QJsonValue& task : play.value(QLatin1String("tasks")).toArray())
        tasks.insert(task.toObject().value(QLatin1String("name")).toString(), task.toObject());

    // A key that starts like a YAML list item and holds ": " must come back as the same string.
    const QJsonObject awkward = tasks.value(QStringLiteral("Set - key: with colon"))
                                    .value(QLatin1String("community.general.osx_defaults"))
                                    .toObject();
    EXPECT_EQ(awkward.value(QLatin1String("key")).toString(), QStringLiteral("- key: with colon"));
    EXPECT_EQ(awkward.value(QLatin1String("value")).toString(), awkwardText);

    const QJsonObject templated = tasks.value(QStringLiteral("Set key"))
                                      .value(QLatin1String("community.general.osx_defaults"))
                                      .toObject();
    // Text shaped like Jinja and like shell interpolation must load as literal strings.
    EXPECT_EQ(templated.value(QLatin1String("key")).toString(), QStringLiteral("{{ key }}"));
    EXPECT_EQ(templated.value(QLatin1String("value")).toString(), QStringLiteral("${not} a {{ template }}"));

    // Returns the raw JSON value, so a number the exporter wrote as a quoted string would not
    // equal the QJsonValue(double) it is compared with.
    const auto numberOf = [&](const char* name) {
        return tasks.value(QString::fromUtf8(name))
            .value(QLatin1String("community.general.osx_defaults"))
            .toObject()
            .value(QLatin1String("value"));
    };
    EXPECT_EQ(numberOf("Set in"), QJsonValue(0.5));
    // Keys such as "in" and "9lives" end up in task names like "Set in", checked alongside numbers
    // of very small and very large magnitude.
    EXPECT_EQ(numberOf("Set 9lives"), QJsonValue(48.0));
    EXPECT_EQ(numberOf("Set tiny"), QJsonValue(1e-05));
    EXPECT_EQ(numberOf("Set huge"), QJsonValue(-1.5e300));

    const QJsonObject apps = tasks.value(QStringLiteral("Install App Store apps (sign in to the App Store first)"))
                                 .value(QLatin1String("community.general.mas"))
                                 .toObject();
    // Both app ids must load as numbers, in this order, inside one mas task.
    EXPECT_EQ(apps.value(QLatin1String("id")).toArray(), (QJsonArray{497799835, 1111111111}));

    // Uses the fourth dotfile, so the everything setup must have at least four.
    const Dotfile& weird = setup.dotfiles->files[3];
    const QJsonObject copy = tasks.value(QLatin1String("Copy ~/") + AnsiblePlaybook::ansibleSafeText(
                                             weird.destination.value()))
                                 .value(QLatin1String("ansible.builtin.command"))
                                 .toObject();
    // The copy runs ditto with an argument list, not a shell line. The source sits under the fixed
    // dotfiles path with the source path appended, and the destination is passed unchanged.
    EXPECT_EQ(copy.value(QLatin1String("argv")).toArray(),
              (QJsonArray{QStringLiteral("ditto"),
                          QStringLiteral(".local/share/tolva/dotfiles/8b0d2a6e-3c1f-4e8a-9b7d-5f2e1c4a6b90/")
                              + weird.source.value(),
                          weird.destination.value()}));

    // Homebrew services are started through one looped task, and the loop keeps the setup's order.
    const QJsonObject services = tasks.value(QStringLiteral("Start Homebrew services"));
    EXPECT_EQ(services.value(QLatin1String("loop")).toArray(),
              (QJsonArray{QStringLiteral("postgresql@16"), QStringLiteral("nginx")}));
}

// --- Nix -------------------------------------------------------------------

QString nixInstantiate()
{
    // Empty when nix-instantiate is not on PATH, which makes the Nix tests skip.
    return QStandardPaths::findExecutable(QStringLiteral("nix-instantiate"));
}

// Parsing and evaluating need no store; the dummy one also spares a
// non-root user Nix's state folders.
QProcessEnvironment nixEnvironment(const TestHome& home)
{
    // Nix state and configuration are redirected into the test home, leaving the user's own Nix
    // setup untouched.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NIX_STATE_DIR"), home.path(QStringLiteral("nix/state")));
    environment.insert(QStringLiteral("NIX_CONF_DIR"), home.path(QStringLiteral("nix/conf")));
    return environment;
}

// The flake text depends on userName and hostPlatform, so each golden entry supplies its own.
TEST(NixDarwinFlakeGolden, MatchesTheKeptFiles)
{
    for (const Export& entry : goldenExports())
        expectGolden(QString::fromLatin1(entry.name) + QLatin1String("/flake.nix"),
                     NixDarwinFlake::nixDarwinFlake(entry.setup, entry.userName, entry.hostPlatform));
}

// Each export is parsed in a separate run, so a failure names the entry it came from.
TEST(NixDarwinFlakeParse, EveryExportParses)
{
    const QString nix = nixInstantiate();
    if (nix.isEmpty())
        GTEST_SKIP() << "nix-instantiate is not installed (Debian package nix-bin)";
    TestHome home;
    for (const Export& entry : goldenExports() + moreExports()) {
        const QString file = writeExport(home, QString::fromLatin1(entry.name) + QLatin1String(".nix"),
                                         NixDarwinFlake::nixDarwinFlake(entry.setup, entry.userName,
                                                                        entry.hostPlatform));
        // --parse checks syntax only, so imports and inputs inside the flake are never resolved.
        const ToolResult result = runTool(nix, {QStringLiteral("--parse"), QStringLiteral("--store"),
                                                QStringLiteral("dummy://"), file},
                                          nixEnvironment(home));
        EXPECT_EQ(result.exitCode, 0) << entry.name << ": " << result.standardError.toStdString();
    }
}

TEST(NixDarwinFlakeEval, SetupTextsComeBackUnchanged)
{
    const QString nix = nixInstantiate();
    if (nix.isEmpty())
        GTEST_SKIP() << "nix-instantiate is not installed (Debian package nix-bin)";
    TestHome home;
    const SavedSetup setup = everythingSetup();
    const QString user = QStringLiteral("alex.doe");
    const QString file = writeExport(home, QStringLiteral("flake.nix"),
                                     NixDarwinFlake::nixDarwinFlake(setup, user, QStringLiteral("x86_64-darwin")));
    // The flake's outputs called with stand-ins for its inputs.
    const QString expression = QStringLiteral(
        "let f = import ./flake.nix;\n"
        "    inputs = { self = {}; nixpkgs = {}; nix-darwin = { lib.darwinSystem = a: a; };\n"
        "      home-manager = { darwinModules.home-manager = \"home-manager\"; }; dotfiles = \"/dotfiles\"; };\n"
        "in { inherit (f) description inputs;\n"
        "     modules = (f.outputs (builtins.intersectAttrs (builtins.functionArgs f.outputs) inputs))\n"
        "       .darwinConfigurations.tolva.modules; }");
    // Runs in the flake's folder so ./flake.nix resolves. --strict forces nested values to be
    // evaluated, so --json can print the whole tree.
    const ToolResult result = runTool(nix,
                                      {QStringLiteral("--eval"), QStringLiteral("--strict"), QStringLiteral("--json"),
                                       QStringLiteral("--store"), QStringLiteral("dummy://"), QStringLiteral("-E"),
                                       expression},
                                      nixEnvironment(home), QFileInfo(file).absolutePath());
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    const QJsonObject flake = QJsonDocument::fromJson(result.standardOutput).object();

    EXPECT_EQ(flake.value(QLatin1String("description")).toString(), setup.name + QLatin1String(", set up by Tolva"));
    // The dotfiles input must keep its URL, with the reference's escaped ampersand, and be marked
    // as not a flake.
    EXPECT_EQ(flake.value(QLatin1String("inputs")).toObject().value(QLatin1String("dotfiles")).toObject(),
              (QJsonObject{{QStringLiteral("url"),
                            QStringLiteral("git+ssh://git@github.com/alex/dotfiles.git?ref=release/2024%26co")},
                           {QStringLiteral("flake"), false}}));

    const QJsonArray modules = flake.value(QLatin1String("modules")).toArray();
    // Three modules: the system configuration, the home-manager module (here the string it was
    // given), and the home-manager user configuration.
    ASSERT_EQ(modules.size(), 3);
    const QJsonObject system = modules[0].toObject();
    EXPECT_EQ(system.value(QLatin1String("system")).toObject().value(QLatin1String("primaryUser")).toString(), user);
    EXPECT_EQ(system.value(QLatin1String("users")).toObject().value(QLatin1String("users")).toObject().value(user)
                  .toObject()
                  .value(QLatin1String("home"))
                  .toString(),
              QLatin1String("/Users/") + user);

    const QJsonObject homebrew = system.value(QLatin1String("homebrew")).toObject();
    // masApps maps app names to numbers. 3333333333 exceeds the 32-bit int maximum of 2147483647,
    // so it is written as qint64 to compare as the same JSON number.
    EXPECT_EQ(homebrew.value(QLatin1String("masApps")).toObject(),
              (QJsonObject{{QStringLiteral("Xcode"), 497799835},
                           {awkwardText, 1111111111},
                           {QStringLiteral("- Dash app"), qint64(3333333333)}}));
    EXPECT_EQ(homebrew.value(QLatin1String("taps")).toArray(), (QJsonArray{QStringLiteral("hashicorp/tap"),
                                                                          QStringLiteral("homebrew/cask-fonts")}));

    const QJsonObject awkward = system.value(QLatin1String("system"))
                                    .toObject()
                                    .value(QLatin1String("defaults"))
                                    .toObject()
                                    .value(QLatin1String("CustomUserPreferences"))
                                    .toObject()
                                    .value(QLatin1String("com.example.awkward"))
                                    .toObject();
    // The same awkward keys and values as in the Ansible check, now read back as Nix attribute
    // names and values.
    EXPECT_EQ(awkward.value(QLatin1String("- key: with colon")).toString(), awkwardText);
    EXPECT_EQ(awkward.value(QLatin1String("{{ key }}")).toString(), QStringLiteral("${not} a {{ template }}"));
    EXPECT_EQ(awkward.value(QLatin1String("in")).toDouble(), 0.5);
    EXPECT_EQ(awkward.value(QLatin1String("9lives")).toDouble(), 48.0);
    EXPECT_EQ(awkward.value(QLatin1String("tiny")).toDouble(), 1e-05);
    EXPECT_EQ(awkward.value(QLatin1String("huge")).toDouble(), -1.5e300);

    // Shows the home-manager module input went straight into the list unchanged.
    EXPECT_EQ(modules[1].toString(), QStringLiteral("home-manager"));
    const QJsonObject files = modules[2]
                                  .toObject()
                                  .value(QLatin1String("home-manager"))
                                  .toObject()
                                  .value(QLatin1String("users"))
                                  .toObject()
                                  .value(user)
                                  .toObject()
                                  .value(QLatin1String("home"))
                                  .toObject()
                                  .value(QLatin1String("file"))
                                  .toObject();
    // Equal counts plus one lookup per destination mean each dotfile appears exactly once, with
    // source "/dotfiles/" followed by its own source path.
    ASSERT_EQ(files.size(), setup.dotfiles->files.size());
    for (const Dotfile& dotfile : setup.dotfiles->files)
        EXPECT_EQ(files.value(dotfile.destination.value()).toObject().value(QLatin1String("source")).toString(),
                  QLatin1String("/dotfiles/") + dotfile.source.value())
            << dotfile.destination.value().toStdString();
}

} // namespace
