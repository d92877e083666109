// The command-line mode in this process: the model built as the program
// builds it, over a private home, a local catalogue server and stand-in
// brew and mas found through "homebrewPath"; what it prints is captured.
#include "app/CLI.h"

#include "AppModelHarness.h"
#include "CostlyPlists.h"
#include "StandInTools.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolva;
using namespace tolva::testing;
using namespace std::chrono_literals;

namespace {

// The exact help text: usage cases compare the whole of standard output against it.
const QString usage = QStringLiteral(
    "Usage: tolva apply <file.tolva.json | saved setup name> [--dry-run]\n"
    "\n"
    "Applies a setup: installs its apps and tools, sets its services, editor\n"
    "extensions and packages, restores its dotfiles and applies its Mac\n"
    "settings. --dry-run lists the steps without running them.\n");

// The first line of every command that goes on to check the machine; expected outputs start with
// it.
const QString checking = QStringLiteral("Checking this Mac…\n");

// Builds a setup document as JSON text, with the items joined by commas. version and format
// default to what a current file carries; tests change them to get a newer or foreign file.
// Example: setupFile("Work", {wget}) gives {"format": "tolva-setup", "version": 1, "name": "Work",
// "items": [{"formula": "wget"}]}.
QByteArray setupFile(const QString& name, const QStringList& itemLines, int version = 1,
                     const QString& format = QStringLiteral("tolva-setup"))
{
    // %3 and %4 are filled in a single arg call, so a name that contains a percent sequence isn't
    // substituted again.
    return QStringLiteral(R"({"format": "%1", "version": %2, "name": "%3", "items": [%4]})")
        .arg(format)
        .arg(version)
        .arg(name, itemLines.join(u','))
        .toUtf8();
}

// The three items differ in what the fixtures say about them. A plan over all three therefore
// holds jq and Zoom but never wget.
const QString wget = QStringLiteral(R"({"formula": "wget"})");       // installed
const QString zoom = QStringLiteral(R"({"cask": "zoom"})");          // in the catalogue, not installed
const QString jq = QStringLiteral(R"({"formula": "jq"})");           // neither

// The command line over a private home: the catalogue from a local server,
// brew and mas as stand-ins in a Homebrew prefix, no editors and no package
// managers, and the two streams written to files.
struct CommandLine {
    TestHttpServer server; // outlives the model's connections to it
    ModelHome home;
    StandInTools tools{home.home.path(QStringLiteral("homebrew/bin"))};
    // Holds the model of the latest run. Each run replaces it, so after a test it is the one the
    // last command built.
    std::unique_ptr<AppModel> model;
    // Counts factory calls, so a test can show that a command built no model at all.
    int modelsBuilt = 0;
    // Called with each model as it is built.
    std::function<void(AppModel&)> onBuilt;
    // Standard output and standard error go to two files in the home's temporary folder, which
    // printed and printedErrors read back.
    QTemporaryFile output{home.home.temporaryFolder() + QStringLiteral("/out.XXXXXX")};
    QTemporaryFile errors{home.home.temporaryFolder() + QStringLiteral("/err.XXXXXX")};

    // Settings are changed before any model exists. The catalogue URL points at the local server,
    // apps are looked for only in the home's Applications folder, and the editor and
    // package-manager searches are emptied. Nothing installed on the machine running the tests is
    // found.
    CommandLine()
    {
        TestHome::changeSettings([this](Settings& settings) {
            settings.homebrewFormulae = server.baseUrl();
            settings.applicationFolders = {home.home.path(QStringLiteral("Applications"))};
            settings.packageManagerFolders = {};
            settings.editorApplicationFolders = {};
            settings.vscodeCommandLocations = {};
            settings.cursorCommandLocations = {};
        });
        // Each catalogue endpoint serves its fixture file. A test that needs another answer
        // replaces one with server.get before running.
        for (const auto& [path, fixture] : QList<std::pair<QString, QString>>{
                 {QStringLiteral("/api/cask.json"), QStringLiteral("catalog/cask.json")},
                 {QStringLiteral("/api/formula.json"), QStringLiteral("catalog/formula.json")},
                 {QStringLiteral("/api/analytics/cask-install/365d.json"), QStringLiteral("catalog/cask-analytics.json")},
                 {QStringLiteral("/api/analytics/install-on-request/365d.json"),
                  QStringLiteral("catalog/formula-analytics.json")}})
            server.getFile(path, fixture);
        // mas answers from fixtures, so the check sees a fixed list of store apps and nothing
        // outdated.
        tools.add(QStringLiteral("mas"))
            .printsFile(QStringLiteral("list --json"), QStringLiteral("system/mas-list.json"))
            .prints(QStringLiteral("outdated --json"), "[]");
        home.defaults->setString(UserDefaults::homebrewPathKey, tools.path(QStringLiteral("brew")));
        // The files are opened once here, so their handles can be given to the console on every
        // run.
        EXPECT_TRUE(output.open());
        EXPECT_TRUE(errors.open());
    }

    // A test's own answers come first and win.
    StandInTools::Tool& brew() { return tools.add(QStringLiteral("brew")); }

    int run(const QStringList& arguments)
    {
        QList<QByteArray> encoded;
        // Each argument becomes the bytes the system would pass for it, the same path runWithBytes
        // takes for arguments that aren't valid text.
        for (const QString& argument : arguments)
            encoded.append(QFile::encodeName(argument));
        return runWithBytes(encoded);
    }

    // The arguments as the system passes them, which need not be valid text.
    int runWithBytes(const QList<QByteArray>& arguments)
    {
        // Default answers for checking the machine: installed formulae and taps from fixtures, and
        // no outdated casks. They are added on every run, after anything the test registered.
        brew()
            .printsFile(QStringLiteral("info --json=v2 --installed"), QStringLiteral("system/brew-info-installed.json"))
            .printsFile(QStringLiteral("tap-info --json --installed"),
                        QStringLiteral("system/brew-tap-info-installed.json"))
            .prints(QStringLiteral("outdated --greedy --json=v2"), outdatedCasks({}));
        // The scripts are written only now, so every answer registered before the run is in them.
        tools.write();
        // The command calls this only when it needs a model. Each call replaces model, counts one
        // more in modelsBuilt, and lets onBuilt attach hooks before the command uses the model.
        const CLI::ModelFactory factory = [this]() -> AppModel& {
            ++modelsBuilt;
            model = CLI::makeModel(home.session, *home.defaults, home.layers());
            if (onBuilt)
                onBuilt(*model);
            return *model;
        };
        // The console writes to the descriptors of the two temporary files.
        const CLI::Console console{output.handle(), errors.handle()};
        // waitFor runs the event loop until the command's coroutine yields its exit status.
        return QCoro::waitFor(CLI::run(arguments, console, factory));
    }

    // Reads the whole file each time, so output from several runs of one CommandLine accumulates.
    QString printed() const { return QString::fromUtf8(readFile(output.fileName())); }
    QString printedErrors() const { return QString::fromUtf8(readFile(errors.fileName())); }

    // Saved setups as the program stores them.
    void save(const QList<SavedSetup>& setups) const
    {
        // Writes setups.json in the model's local data folder, where the model reads saved setups
        // from.
        writeDocument(home.local() + QStringLiteral("/setups.json"), setups);
    }
    QString writeSetupFile(const QString& relative, const QByteArray& contents) const
    {
        return home.home.writeFile(relative, contents);
    }
    // Each recorded brew invocation as one command line. Tests use it to show that nothing was
    // installed, or that the machine was never checked.
    QStringList brewCalls() const { return tools.commandLines(QStringLiteral("brew")); }
};

} // namespace

// Help and a missing target both print only the usage, on standard output. Asking for help gives
// status 0; apply without a target gives 2. --dry-run, once or twice, is never taken as the
// target.
TEST(CLIRun, UsageAndStatusWithoutATarget)
{
    const struct {
        QStringList arguments;
        int status;
    } cases[] = {
        {{"help"}, 0},
        {{"--help"}, 0},
        {{"help", "apply", "setup.tolva.json"}, 0},
        {{"apply"}, 2},
        {{"apply", "--dry-run"}, 2},
        {{"apply", "--dry-run", "--dry-run"}, 2},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.arguments.join(u' ').toStdString());
        CommandLine command;
        EXPECT_EQ(command.run(example.arguments), example.status);
        EXPECT_EQ(command.printed(), usage);
        EXPECT_EQ(command.printedErrors(), QString());
        EXPECT_EQ(command.modelsBuilt, 0); // nothing else happens
    }
}

// An unknown name fails with status 1 before the machine is checked. When saved setups exist,
// their names follow in stored order, so a typo like Wrok can be spotted.
TEST(CLIRun, ANameThatMatchesNothing)
{
    {
        CommandLine command;
        EXPECT_EQ(command.run({"apply", "nothing-here"}), 1);
        EXPECT_EQ(command.printedErrors(), "No setup file or saved setup named \"nothing-here\".\n");
        EXPECT_EQ(command.printed(), QString());
        EXPECT_TRUE(command.brewCalls().isEmpty()); // this Mac is not checked
    }
    {
        CommandLine command;
        command.save({setupNamed("Work"), setupNamed("Home & Play")});
        EXPECT_EQ(command.run({"apply", "Wrok", "--dry-run"}), 1);
        EXPECT_EQ(command.printedErrors(), "No setup file or saved setup named \"Wrok\". Saved setups:\n"
                                           "  Work\n"
                                           "  Home & Play\n");
    }
}

// An unreadable setups file is said, so "no saved setup" can't mislead.
TEST(CLIRun, AnUnreadableSetupsFileIsSaidBeforeTheLookup)
{
    CommandLine command;
    // A truncated JSON array makes the saved setups unreadable.
    command.home.home.writeFile(QStringLiteral(".local/share/tolva/setups.json"), "[{\"name\": ");
    EXPECT_EQ(command.run({"apply", "Work"}), 1);
    const QStringList lines = command.printedErrors().split(u'\n');
    // The warning, the lookup's error, and the empty piece after the final newline make three
    // parts.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Warning: Couldn't read your saved setups (")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "No setup file or saved setup named \"Work\".");
    // The file is left as it was.
    EXPECT_EQ(readFile(command.home.local() + "/setups.json"), "[{\"name\": ");
}

// Each target that can't be a setup file fails with status 1 and exactly one line on standard
// error, before brew is ever called. Rows with an empty message check only that prefix and the
// line count.
TEST(CLIRun, TargetsThatAreNoSetupFile)
{
    const QString fifo = QStringLiteral("fifo.tolva.json");
    const struct {
        const char* name;
        QString target;
        QString message;
    } cases[] = {
        {"a folder", QStringLiteral("folder"), QStringLiteral("“folder” is a folder, not a file.")},
        // Read without waiting for a writer that never comes.
        {"a pipe", fifo, QStringLiteral("“fifo.tolva.json” isn’t a regular file.")},
        {"a device", QStringLiteral("/dev/null"), QStringLiteral("“null” isn’t a regular file.")},
        {"too large", QStringLiteral("large.tolva.json"),
         QStringLiteral("The file “large.tolva.json” is larger than 16 MiB.")},
        {"not JSON", QStringLiteral("text.tolva.json"), QString()},
        {"another format", QStringLiteral("brewfile.tolva.json"),
         QStringLiteral("This isn't a Tolva setup file, or it's damaged.")},
        {"a newer version", QStringLiteral("newer.tolva.json"),
         QStringLiteral("This setup was saved by a newer version of Tolva. Update Tolva to open it.")},
        {"a dangling link", QStringLiteral("gone.tolva.json"), QString()},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        CommandLine command;
        const QString folder = command.home.home.home();
        QDir().mkpath(folder + "/folder");
        // A named pipe: opening it for reading in the usual blocking way would wait for a writer.
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/" + fifo).constData(), 0600), 0);
        QFile large(command.writeSetupFile("large.tolva.json", setupFile("Large", {wget})));
        // One byte past CLI::maximumSetupFileSize, so the size alone must reject it.
        ASSERT_TRUE(large.resize(CLI::maximumSetupFileSize + 1)); // sparse
        command.writeSetupFile("text.tolva.json", "name: Work\n");
        command.writeSetupFile("brewfile.tolva.json", setupFile("Work", {wget}, 1, "brewfile"));
        command.writeSetupFile("newer.tolva.json", setupFile("Work", {wget}, 2));
        // A link whose target was never created.
        QFile::link(folder + "/missing.tolva.json", folder + "/gone.tolva.json");

        // Absolute targets such as /dev/null are used as they are; the others lie in the home
        // folder.
        const QString target = example.target.startsWith(u'/') ? example.target : folder + u'/' + example.target;
        EXPECT_EQ(command.run({"apply", target}), 1);
        const QString errors = command.printedErrors();
        EXPECT_TRUE(errors.startsWith("Couldn't read " + target + ": ")) << errors.toStdString();
        if (!example.message.isEmpty()) {
            EXPECT_EQ(errors, "Couldn't read " + target + ": " + example.message + "\n");
        }
        // Exactly one line: no reason spreads over several lines here.
        EXPECT_EQ(errors.count(u'\n'), 1);
        EXPECT_EQ(command.printed(), QString());
        EXPECT_TRUE(command.brewCalls().isEmpty());
    }
}

// The limit is inclusive. A file padded to exactly maximumSetupFileSize bytes is still read and
// applied.
TEST(CLIRun, ASetupFileOfTheLimitsSizeIsRead)
{
    CommandLine command;
    QByteArray contents = setupFile("Padded", {wget});
    // Trailing spaces keep the JSON valid while bringing it up to the size.
    contents += QByteArray(CLI::maximumSetupFileSize - contents.size(), ' ');
    const QString file = command.writeSetupFile("padded.tolva.json", contents);
    EXPECT_EQ(command.run({"apply", file, "--dry-run"}), 0);
    EXPECT_EQ(command.printed(), checking + "Nothing to do: this Mac already matches Padded.\n");
}

// A dry run prints the planned items by display name and never asks brew to install or update. The
// file's setup exists only in memory.
TEST(CLIRun, DryRunListsTheStepsAndChangesNothing)
{
    CommandLine command;
    const QString file = command.writeSetupFile("work.tolva.json", setupFile("Work", {wget, zoom, jq}));
    // The option may come first; arguments after the target are ignored.
    EXPECT_EQ(command.run({"apply", "--dry-run", file, "extra", "--verbose"}), 0);
    // wget is already installed, so it gets no line; jq and Zoom are planned.
    EXPECT_EQ(command.printed(), checking + "  jq\n  Zoom\n");
    EXPECT_EQ(command.printedErrors(), QString());
    for (const QString& call : command.brewCalls())
        EXPECT_FALSE(call.startsWith("install") || call.startsWith("update")) << call.toStdString();
    // The file's setup joined the model for this command only.
    ASSERT_TRUE(command.model);
    ASSERT_EQ(command.model->setups().size(), 1);
    EXPECT_EQ(command.model->setups().first().name, "Work");
    // No setups.json was written: the setup joined the model but was never saved.
    EXPECT_FALSE(QFileInfo::exists(command.home.local() + "/setups.json"));
}

TEST(CLIRun, DryRunWithNothingToDo)
{
    CommandLine command;
    // The only item is installed, so the dry run reports the setup's name instead of steps.
    const QString file = command.writeSetupFile("done.tolva.json", setupFile("All Set", {wget}));
    EXPECT_EQ(command.run({"apply", file, "--dry-run"}), 0);
    EXPECT_EQ(command.printed(), checking + "Nothing to do: this Mac already matches All Set.\n");
}

// Brewfiles often name a formula by an alias: Homebrew installs ripgrep for
// "rg" and lists it as ripgrep from then on. A stateful stand-in plays that,
// and the second apply finds nothing to do.
TEST(CLIRun, AnAliasInstalledOnceIsInstalledTheNextTime)
{
    CommandLine command;
    const QString formulae = QStringLiteral(R"([
        {"name": "ripgrep", "full_name": "ripgrep", "tap": "homebrew/core", "aliases": ["rg"], "oldnames": [],
         "desc": "Search tool like grep and The Silver Searcher", "deprecated": false, "disabled": false},
        {"name": "wget", "full_name": "wget", "tap": "homebrew/core", "aliases": [], "oldnames": [],
         "deprecated": false, "disabled": false}])");
    // The catalogue is replaced with one where ripgrep carries the alias rg.
    command.server.get(QStringLiteral("/api/formula.json"), {200, formulae.toUtf8()});
    const QString nothing = command.home.home.writeFile("brew/nothing.json", R"({"formulae": [], "casks": []})");
    const QString ripgrep = command.home.home.writeFile("brew/ripgrep.json", R"({"formulae": [
        {"name": "ripgrep", "full_name": "ripgrep", "tap": "homebrew/core", "aliases": ["rg"], "oldnames": [],
         "installed": [{"version": "14.1.1", "installed_as_dependency": false, "installed_on_request": true}],
         "pinned": false}], "casks": []})");
    const QString marker = command.home.home.path(QStringLiteral("brew/ripgrep-installed"));
    command.tools.addScript(QStringLiteral("brew"), QStringLiteral(R"(case "$*" in
  "install rg") : > '%1'; echo "==> Pouring ripgrep--14.1.1" ;;
  "info --json=v2 --installed") if [ -e '%1' ]; then cat '%2'; else cat '%3'; fi ;;
  "tap-info --json --installed") echo '[]' ;;
  "outdated --greedy --json=v2") echo '{"formulae": [], "casks": []}' ;;
esac
exit 0)").arg(marker, ripgrep, nothing));
    const QString file = command.writeSetupFile("search.tolva.json",
                                                setupFile("Search", {QStringLiteral(R"({"formula": "rg"})")}));

    // Both runs use the same CommandLine, so the second run's output follows the first's Done line
    // in printed.
    EXPECT_EQ(command.run({"apply", file}), 0);
    EXPECT_TRUE(command.printed().endsWith("Done.\n")) << command.printed().toStdString();
    EXPECT_EQ(command.run({"apply", file}), 0);
    EXPECT_TRUE(command.printed().endsWith("Done.\n" + checking + "Nothing to do: this Mac already matches Search.\n"))
        << command.printed().toStdString();
    QStringList installs;
    for (const QString& call : command.brewCalls()) {
        if (call.startsWith("install "))
            installs.append(call);
    }
    // One install over the two runs: the second run found rg installed under the name ripgrep.
    EXPECT_EQ(installs, QStringList{"install rg"});
    EXPECT_EQ(command.printedErrors(), QString());
}

// Names match regardless of letter case, but accents count, and a part of a name matches nothing.
// Of Work Laptop and WORK laptop, the first saved wins. The second holds zoom, so choosing it
// would have printed a step instead of nothing to do.
TEST(CLIRun, SavedSetupsAreFoundByNameInAnyLetterCase)
{
    const struct {
        QString typed;
        QString found; // empty: none
    } cases[] = {
        {"work laptop", "Work Laptop"}, // the first of two that differ only in case
        {"WORK LAPTOP", "Work Laptop"},
        {"äpfel", "Äpfel"},
        {"cafe", ""}, // accents count
        {"work", ""},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.typed.toStdString());
        CommandLine command;
        command.save({setupNamed("Äpfel"), setupNamed("Café"), setupNamed("Work Laptop"),
                      setupNamed("WORK laptop", {Item::cask(Ref::parse("zoom"))})});
        const int status = command.run({"apply", example.typed, "--dry-run"});
        if (example.found.isEmpty()) {
            EXPECT_EQ(status, 1);
            EXPECT_TRUE(command.printedErrors().startsWith("No setup file or saved setup named"));
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(command.printed(), checking + "Nothing to do: this Mac already matches " + example.found + ".\n");
        }
    }
}

// A file wins over a saved setup of the same name; the path is relative to
// the current folder.
TEST(CLIRun, AFileWinsOverASavedSetup)
{
    // A file named Work in the current folder is chosen over the saved setup named Work. Its zoom
    // step shows that the file was read.
    CommandLine command;
    command.save({setupNamed("Work")});
    command.writeSetupFile("Work", setupFile("From the file", {zoom}));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(command.home.home.home()));
    const int status = command.run({"apply", "Work", "--dry-run"});
    // The current folder is restored right after the run, before any check, so a failed
    // expectation can't leave it changed for later tests.
    QDir::setCurrent(previous);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(command.printed(), checking + "  Zoom\n");
}

// Failing brew queries and a failing catalogue each give one warning on standard error. The dry
// run still lists jq and ends with 0.
TEST(CLIRun, WhatCheckingThisMacCouldNotFindOutIsWarnedAbout)
{
    CommandLine command;
    command.brew()
        .on(QStringLiteral("info --json=v2 --installed"), {{}, "Error: installed state broken", 1})
        .on(QStringLiteral("outdated --greedy --json=v2"), {{}, "Error: outdated broken", 1});
    // A 503 from the formula endpoint makes loading the catalogue fail.
    command.server.get(QStringLiteral("/api/formula.json"), {503, "down"});
    const QString file = command.writeSetupFile("work.tolva.json", setupFile("Work", {jq}));
    EXPECT_EQ(command.run({"apply", file, "--dry-run"}), 0); // still a dry run
    EXPECT_EQ(command.printed(), checking + "  jq\n");
    // Empty parts are skipped, so the count is exactly the three warnings.
    const QStringList warnings = command.printedErrors().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(warnings.size(), 3) << command.printedErrors().toStdString();
    EXPECT_TRUE(warnings[0].startsWith("Warning: ") && warnings[0].contains("installed state broken"));
    EXPECT_TRUE(warnings[1].startsWith("Warning: ") && warnings[1].contains("outdated broken"));
    EXPECT_TRUE(warnings[2].startsWith("Warning: Couldn't load the catalog: "));
}

// With Homebrew present, checking this Mac reads the Info.plist of every
// catalogue app installed outside it. One that would stop the program, or
// hold it for minutes, is passed over as a missing one, and the command
// goes on.
TEST(CLIRun, AnInfoPlistThatCantBeReadSafelyIsPassedOver)
{
    // Each row puts one Info.plist that is costly to read under a catalogue app. A plain Nested
    // app is written beside it, so the one update found shows the check went past the costly file.
    for (const CostlyPlist& row : CostlyPlist::all()) {
        SCOPED_TRACE(row.what);
        CommandLine command;
        command.home.home.writeFile("Applications/Firefox Developer Edition.app/Contents/Info.plist", row.document);
        command.home.home.writeFile("Applications/Nested.app/Contents/Info.plist",
                                    "<plist><dict><key>CFBundleShortVersionString</key><string>1.0</string></dict>"
                                    "</plist>");
        const QString file = command.writeSetupFile("work.tolva.json", setupFile("Work", {jq}));
        EXPECT_EQ(command.run({"apply", file, "--dry-run"}), 0);
        EXPECT_EQ(command.printed(), checking + "  jq\n");
        // Passing over the costly file is silent: nothing reaches standard error.
        EXPECT_EQ(command.printedErrors(), QString());
        ASSERT_TRUE(command.model);
        const QList<AvailableUpdate> updates = command.model->updates().values();
        ASSERT_EQ(updates.size(), 1);
        EXPECT_EQ(updates.first().item, Item::cask(Ref::parse(QStringLiteral("nested"))));
    }
}

// Every alert raised while the command runs is printed with its title, the
// same one again too; nobody is there to dismiss it.
TEST(CLIRun, AlertsRaisedWhileTheCommandRunsAreWarnings)
{
    CommandLine command;
    // Each change of isCheckingUpdatesChanged raises an alert: the title once, then the same
    // message twice.
    command.onBuilt = [](AppModel& model) {
        QObject::connect(&model, &AppModel::isCheckingUpdatesChanged, &model, [&model] {
            model.setAlertTitle(QStringLiteral("Heads up"));
            model.setAlertMessage(QStringLiteral("Something happened"));
            model.setAlertMessage(QStringLiteral("Something happened"));
        });
    };
    const QString file = command.writeSetupFile("work.tolva.json", setupFile("Work", {wget}));
    EXPECT_EQ(command.run({"apply", file, "--dry-run"}), 0);
    // Once when the check starts and once when it ends, each twice.
    EXPECT_EQ(command.printedErrors(), QString("Warning: Heads up: Something happened\n"
                                               "Warning: Something happened\n")
                                           .repeated(2));
}

// The run prints its lines as they come, tool output sanitized, counts the
// failed steps in the last line and answers 1 when any failed; the run
// joins the history, the file's setup does not join the saved setups.
TEST(CLIRun, ARunPrintsItsLinesAndCountsTheFailedSteps)
{
    CommandLine command;
    // install jq fails, printing a raw escape byte and an error line; install --cask zoom
    // succeeds.
    command.brew()
        .on(QStringLiteral("install jq"), {"Pouring jq\x1b[1m\n", "Error: jq exploded\n", 1})
        .on(QStringLiteral("install --cask zoom"), {"Installing Zoom\n", {}, 0});
    const QString file = command.writeSetupFile("work.tolva.json", setupFile("Work", {wget, zoom, jq}));
    EXPECT_EQ(command.run({"apply", file}), 1);
    // Each step's output is indented four spaces, with its escape byte shown as U+FFFD. The failed
    // step closes with its exit status and the good one with Done. The last line counts the
    // failures.
    EXPECT_EQ(command.printed(), checking
                                     + "==> Downloading 2 apps and tools\n"
                                       "==> jq\n"
                                       "    Pouring jq\uFFFD[1m\n"
                                       "    Error: jq exploded\n"
                                       "    Failed (exit status 1)\n"
                                       "==> Zoom\n"
                                       "    Installing Zoom\n"
                                       "    Done\n"
                                       "Done, 1 failed.\n");
    EXPECT_EQ(command.printedErrors(), QString());
    // The installed one is not touched.
    for (const QString& call : command.brewCalls())
        EXPECT_FALSE(call.startsWith("install") && call.contains("wget")) << call.toStdString();

    ASSERT_TRUE(command.model);
    ASSERT_EQ(command.model->history().size(), 1);
    // The history holds one record with the two steps that ran; wget, already installed, was never
    // a step.
    EXPECT_EQ(command.model->history().first().steps.size(), 2);
    // history.json is written for the run, while setups.json stays absent.
    EXPECT_TRUE(QFileInfo::exists(command.home.local() + "/history.json"));
    EXPECT_FALSE(QFileInfo::exists(command.home.local() + "/setups.json"));
}

// The last line and the status after a run; steps skipped because what they
// need failed are not counted as failed.
TEST(CLIRun, HowARunEnds)
{
    // For each row, the plan's length, the last line and the status are checked. In the skipped
    // row, node's install fails and the npm package is planned but not counted as failed. Two
    // steps give "Done, 1 failed." and status 1.
    const QString node = QStringLiteral(R"({"formula": "node"})");
    const QString npmPackage = QStringLiteral(R"("packages": [{"manager": "npm", "name": "typescript"}])");
    const struct {
        const char* name;
        QStringList items;
        QString more; // further fields of the setup file
        QStringList failing; // brew calls that fail
        qsizetype steps;
        QString lastLine;
        int status;
    } cases[] = {
        {"nothing to do", {wget}, {}, {}, 0, "Nothing to do: this Mac already matches Work.", 0},
        {"all done", {zoom, jq}, {}, {}, 2, "Done.", 0},
        {"every step failed", {zoom, jq}, {}, {"install jq", "install --cask zoom"}, 2, "Done, 2 failed.", 1},
        {"a skipped step", {node}, npmPackage, {"install node"}, 2, "Done, 1 failed.", 1},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        CommandLine command;
        for (const QString& call : example.failing)
            command.brew().on(call, {{}, "Error: no\n", 1});
        QByteArray contents = setupFile("Work", example.items);
        if (!example.more.isEmpty())
            contents.insert(contents.lastIndexOf('}'), ", " + example.more.toUtf8());
        const QString file = command.writeSetupFile("work.tolva.json", contents);
        EXPECT_EQ(command.run({"apply", file}), example.status);
        const QStringList lines = command.printed().split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), "Checking this Mac…");
        EXPECT_EQ(lines.last(), example.lastLine) << command.printed().toStdString();
        // run() is the model's last run. It exists even when there is nothing to do, with a plan
        // of zero steps.
        ASSERT_TRUE(command.model && command.model->run());
        EXPECT_EQ(command.model->run()->plan.steps.size(), example.steps);
        EXPECT_EQ(command.printedErrors(), QString());
    }
}

// What the run could not do before its steps reaches standard error, and so
// does why no run started.
TEST(CLIRun, ARunsWarningsAndARunThatDidNotStart)
{
    {
        SCOPED_TRACE("the package list not updated");
        CommandLine command;
        // A failed brew update is only a warning: the install still runs and the status stays 0.
        command.brew().on(QStringLiteral("update"), {{}, "Error: no network\n", 1});
        const QString file = command.writeSetupFile("work.tolva.json", setupFile("Work", {jq}));
        EXPECT_EQ(command.run({"apply", file}), 0);
        EXPECT_TRUE(command.printed().endsWith("==> jq\n    Done\nDone.\n")) << command.printed().toStdString();
        const QString errors = command.printedErrors();
        EXPECT_TRUE(errors.startsWith("Warning: Couldn't update Homebrew first: ")) << errors.toStdString();
        EXPECT_EQ(errors.count(u'\n'), 1);
    }
    {
        SCOPED_TRACE("a history that didn't load");
        CommandLine command;
        // A truncated history file: reading it fails, yet the run goes ahead.
        command.home.home.writeFile(QStringLiteral(".local/share/tolva/history.json"), "[{\"date\": ");
        const QString file = command.writeSetupFile("work.tolva.json", setupFile("Work", {jq}));
        EXPECT_EQ(command.run({"apply", file}), 0);
        const QStringList errors = command.printedErrors().split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_TRUE(errors.first().startsWith("Warning: Couldn't read your install history"))
            << errors.first().toStdString();
        // The run still happened, and the file is left as it was.
        EXPECT_TRUE(command.printed().endsWith("Done.\n"));
        EXPECT_EQ(readFile(command.home.local() + "/history.json"), "[{\"date\": ");
    }
    {
        SCOPED_TRACE("the setup gone before the run planned it");
        CommandLine command;
        // Deletes the setup as soon as preparing starts, so the command reports that the run
        // couldn't start and returns status 1 after the check line.
        command.onBuilt = [](AppModel& model) {
            QObject::connect(&model, &AppModel::isPreparingChanged, &model, [&model] {
                if (model.isPreparing() && !model.setups().isEmpty())
                    model.deleteSetup(model.setups().first().id);
            });
        };
        const QString file = command.writeSetupFile("work.tolva.json", setupFile("Work", {jq}));
        EXPECT_EQ(command.run({"apply", file}), 1);
        EXPECT_EQ(command.printed(), checking);
        EXPECT_EQ(command.printedErrors(), "Couldn't start the run: the setup is no longer there.\n");
    }
}

// A path is bytes: one that isn't valid text is still found and read, and
// named in messages as well as it decodes.
TEST(CLIRun, ATargetPathThatIsNotValidText)
{
    // The paths are built as raw bytes, so they reach the command exactly as stored, without any
    // text decoding.
    CommandLine command;
    const QByteArray folder = QFile::encodeName(command.home.home.home());
    const QByteArray file = folder + "/caf\xe9.tolva.json"; // Latin-1, not UTF-8
    const QByteArray bad = folder + "/bad-\xff.tolva.json";
    // Qt can't name these files, so its clean-up of the home can't remove them.
    struct RemovedAtEnd {
        QByteArray path;
        // Runs when the test ends, however it ends, so the two files don't outlive the test.
        ~RemovedAtEnd() { ::unlink(path.constData()); }
    };
    const RemovedAtEnd removeFile{file};
    const RemovedAtEnd removeBad{bad};
    // Writes through the raw byte path with POSIX open and write. A failed ASSERT here ends only
    // this lambda, not the test.
    const auto write = [](const QByteArray& path, const QByteArray& contents) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, contents.constData(), size_t(contents.size())), contents.size());
        ::close(fd);
    };
    write(file, setupFile("Café", {jq}));
    write(bad, "not json");

    // runWithBytes hands the bytes on unchanged, so the Latin-1 name is found and its setup is
    // read.
    EXPECT_EQ(command.runWithBytes({"apply", file, "--dry-run"}), 0);
    EXPECT_EQ(command.printed(), checking + "  jq\n");
    EXPECT_EQ(command.printedErrors(), QString());

    CommandLine other;
    EXPECT_EQ(other.runWithBytes({"apply", bad}), 1);
    // Messages name the path as QFile::decodeName renders it.
    const QString shown = QFile::decodeName(bad);
    EXPECT_TRUE(other.printedErrors().startsWith("Couldn't read " + shown + ": ")) << other.printedErrors().toStdString();
    EXPECT_TRUE(other.brewCalls().isEmpty());
}

// A catalogue server that accepts and never answers holds the command only
// as long as the session's inactivity time-out.
TEST(CLIRun, ASilentCatalogueServerEndsInAWarning)
{
    CommandLine command;
    // The catalogue URL points at a listener that accepts but never answers. With a 300 ms stall
    // time-out, the load gives up and the dry run goes on.
    QTcpServer silent; // accepts, never reads, never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TestHome::changeSettings([&silent](Settings& settings) {
        settings.homebrewFormulae = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        settings.stalledTransferTimeout = 300ms;
    });
    const QString file = command.writeSetupFile("work.tolva.json", setupFile("Work", {jq}));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(command.run({"apply", file, "--dry-run"}), 0);
    // A loose bound: it only shows that the command wasn't held for long by the silent server.
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(command.printed(), checking + "  jq\n");
    EXPECT_EQ(command.printedErrors(), "Warning: Couldn't load the catalog: The request timed out.\n");
}

// Without Homebrew the real run would fail each brew and mas step; a dry
// run says so once, and only when there are such steps.
TEST(CLIRun, ADryRunWarnsWhenHomebrewIsMissing)
{
    // Each row removes homebrewPath, so the model finds no Homebrew in the test home. Only a plan
    // with brew steps gets the warning; an npm package alone, or an empty plan, prints nothing on
    // standard error.
    const QString npmPackage = QStringLiteral(R"("packages": [{"manager": "npm", "name": "typescript"}])");
    const struct {
        const char* name;
        QStringList items;
        bool package;
        bool warned;
    } cases[] = {
        {"brew steps", {jq, zoom}, true, true},
        {"a global package only", {}, true, false},
        {"nothing to do", {}, false, false},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        CommandLine command;
        command.home.defaults->remove(UserDefaults::homebrewPathKey);
        QByteArray contents = setupFile("Work", example.items);
        if (example.package)
            contents.insert(contents.lastIndexOf('}'), ", " + npmPackage.toUtf8());
        const QString file = command.writeSetupFile("work.tolva.json", contents);
        EXPECT_EQ(command.run({"apply", file, "--dry-run"}), 0);
        ASSERT_TRUE(command.model);
        EXPECT_FALSE(command.model->homebrew());
        EXPECT_EQ(command.printedErrors(),
                  example.warned ? QStringLiteral("Warning: Homebrew isn't installed, so its steps will fail.\n")
                                 : QString());
        // With Homebrew missing, brew is never called, not even to check the machine.
        EXPECT_TRUE(command.brewCalls().isEmpty());
    }
}

// A warning over several lines (a tool's error) keeps its lines, each made
// printable; only the first carries the prefix.
TEST(CLIRun, AWarningOverSeveralLinesKeepsItsLines)
{
    CommandLine command;
    // The update's error has a CRLF, an escape byte and a trailing blank line. The warning keeps
    // two lines: the CR is dropped, the escape replaced, and the empty line left out.
    command.brew().on(QStringLiteral("update"),
                      {{}, "Error: Failed to update tap homebrew/core\r\nfatal: \x1b[31mno network\n\n", 1});
    const QString file = command.writeSetupFile("work.tolva.json", setupFile("Work", {jq}));
    EXPECT_EQ(command.run({"apply", file}), 0);
    EXPECT_EQ(command.printedErrors(), "Warning: Couldn't update Homebrew first: Error: Failed to update tap homebrew/core\n"
                                       "fatal: \uFFFD[31mno network\n");
}

// So does a failed step's error: git's lines reach the terminal as lines,
// whichever line break ends them, and the step closes without a status that
// no process returned. The address keeps no secret, printed or kept.
TEST(CLIRun, AFailedStepsErrorOverSeveralLinesKeepsItsLines)
{
    CommandLine command;
    command.tools.addScript(QStringLiteral("git"),
                            QStringLiteral("printf \"Cloning into '/tmp/copy'...\\r\\n"
                                           "remote: Counting objects: 10%%\\rremote: Counting objects: 100%%\\n"
                                           "next\\302\\205line\\342\\200\\250separator\\342\\200\\251paragraph\\n"
                                           "fatal: \\033[31mno network\\n\" >&2; "
                                           "exit 128"));
    TestHome::changeSettings([&command](Settings& settings) { settings.git = command.tools.path(QStringLiteral("git")); });
    QByteArray contents = setupFile("Work", {});
    contents.insert(contents.lastIndexOf('}'),
                    R"(, "dotfiles": {"repository": "https://host.invalid/dotfiles.git?access_token=secret-token", )"
                    R"("ref": "", "files": [)"
                    R"({"id": "11111111-2222-4333-8444-555555555555", "source": "zshrc", "destination": ".zshrc", )"
                    R"("mode": "link"}]})");
    const QString file = command.writeSetupFile("work.tolva.json", contents);
    EXPECT_EQ(command.run({"apply", file}), 1);
    // The reason holds the lines raw. The terminal gets each one through CLI::printable, while the
    // history keeps them unchanged.
    const QStringList reason{"Cloning into '/tmp/copy'...",
                             "remote: Counting objects: 10%",
                             "remote: Counting objects: 100%",
                             "next",
                             "line",
                             "separator",
                             "paragraph",
                             "fatal: \x1b[31mno network"};
    // The values in the address's query are masked with ellipses in the progress line.
    const QString downloading = "Downloading https://host.invalid/dotfiles.git?access_token=\u2026\u2026";
    QString printed = checking + "==> Restore 1 dotfile\n    " + downloading + "\n";
    for (const QString& line : reason)
        printed += "    " + CLI::printable(line) + "\n";
    EXPECT_EQ(command.printed(), printed + "    Failed\nDone, 1 failed.\n");
    EXPECT_EQ(command.printedErrors(), QString());

    ASSERT_TRUE(command.model);
    ASSERT_EQ(command.model->history().size(), 1);
    const QList<RunRecord::Step>& steps = command.model->history().first().steps;
    ASSERT_EQ(steps.size(), 1);
    // The printed step ends with a bare Failed, with no exit status, and the record holds -1 where
    // a status would go.
    EXPECT_EQ(steps.first().result, RunRecord::Step::Result::failed(-1, reason));
}

// A git that fails without a word leaves the words to us: they quote the
// clone's command, whose address keeps no secret on the terminal or in the
// history.
TEST(CLIRun, OurWordsForAFailedCloneKeepNoSecretOfTheAddress)
{
    CommandLine command;
    // A git that prints nothing leaves only the quoted clone command to report. Both the query
    // value and the fragment value are masked.
    command.tools.addScript(QStringLiteral("git"), QStringLiteral("exit 128"));
    TestHome::changeSettings([&command](Settings& settings) { settings.git = command.tools.path(QStringLiteral("git")); });
    QByteArray contents = setupFile("Work", {});
    contents.insert(contents.lastIndexOf('}'),
                    R"(, "dotfiles": {"repository": "https://host.invalid/d.git?access_token=secret-token#t=secret-too", )"
                    R"("ref": "", "files": [)"
                    R"({"id": "11111111-2222-4333-8444-555555555555", "source": "zshrc", "destination": ".zshrc", )"
                    R"("mode": "link"}]})");
    const QString file = command.writeSetupFile("work.tolva.json", contents);
    EXPECT_EQ(command.run({"apply", file}), 1);
    const QString shown = "https://host.invalid/d.git?access_token=\u2026#t=\u2026";
    const QStringList printed = command.printed().split(u'\n');
    ASSERT_GE(printed.size(), 4) << command.printed().toStdString();
    // The fourth piece from the end is the quoted command, because the empty piece after the final
    // newline comes last.
    EXPECT_TRUE(printed[printed.size() - 4].startsWith("    git -c "));
    EXPECT_TRUE(printed[printed.size() - 4].contains(" clone --depth 1 --no-local -- " + shown + " /"))
        << command.printed().toStdString();
    EXPECT_TRUE(printed[printed.size() - 4].endsWith(" failed")) << command.printed().toStdString();
    EXPECT_EQ(printed.mid(printed.size() - 3), (QStringList{"    Failed", "Done, 1 failed.", ""}));
    EXPECT_FALSE(command.printed().contains("secret")) << command.printed().toStdString();

    ASSERT_TRUE(command.model);
    const QString stored = QString::fromUtf8(readFile(command.model->localDataDirectory() + "/history.json"));
    // The stored command shows the same masked values, followed by a space.
    EXPECT_TRUE(stored.contains("?access_token=\u2026#t=\u2026 ")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("secret")) << stored.toStdString();
}

// Both the typed name and the saved setup's name pass through printable before reaching standard
// error.
TEST(CLIRun, ControlCharactersNeverReachTheTerminal)
{
    CommandLine command;
    command.save({setupNamed("Bell\aand\x1b[2Jclear")});
    EXPECT_EQ(command.run({"apply", "line\nbreak\x1b]0;title\x07", "--dry-run"}), 1);
    EXPECT_EQ(command.printedErrors(),
              "No setup file or saved setup named \"line\uFFFDbreak\uFFFD]0;title\uFFFD\". Saved setups:\n"
              "  Bell\uFFFDand\uFFFD[2Jclear\n");
}

// printable replaces each control character but tab, DEL, and each character that reorders or
// breaks text with one U+FFFD. Joined emoji and right-to-left letters pass unchanged.
TEST(CLIPrint, ControlAndDirectionCharactersAreReplaced)
{
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"plain text", "plain text"},
        {"tab\there", "tab\there"},
        {"esc\x1b[31mred", "esc\uFFFD[31mred"},
        {"cr\rlf\nnul" + QString(QChar(0)) + "end", "cr\uFFFDlf\uFFFDnul\uFFFDend"},
        {"del\x7f c1\u009b", "del\uFFFD c1\uFFFD"},
        {"emoji 👩‍💻 and right-to-left \u05d0", "emoji 👩‍💻 and right-to-left \u05d0"},
        // What reorders the text after it: a name can't pass for another.
        {"evil\u202Efdp.exe", "evil\uFFFDfdp.exe"},
        {"\u202A\u202B\u202C\u202D", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"iso\u2066late\u2067d\u2068x\u2069", "iso\uFFFDlate\uFFFDd\uFFFDx\uFFFD"},
        {"marks\u200E\u200F", "marks\uFFFD\uFFFD"},
        {"arabic letter mark\u061C\u0627", "arabic letter mark\uFFFD\u0627"},
        {"line\u2028para\u2029end", "line\uFFFDpara\uFFFDend"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.text.toStdString());
        EXPECT_EQ(CLI::printable(example.text), example.shown);
    }
}

// Each call's text is in the file as soon as the call returns, newline included, so nothing waits
// in a buffer.
TEST(CLIPrint, EachLineIsWrittenAtOnce)
{
    TestHome home;
    QTemporaryFile output(home.temporaryFolder() + "/out.XXXXXX");
    QTemporaryFile errors(home.temporaryFolder() + "/err.XXXXXX");
    ASSERT_TRUE(output.open() && errors.open());
    const CLI::Console console{output.handle(), errors.handle()};
    CLI::printLine(QStringLiteral("==> wget"), console);
    EXPECT_EQ(readFile(output.fileName()), "==> wget\n");
    CLI::printError(QStringLiteral("Couldn't read x: gone"), console);
    EXPECT_EQ(readFile(errors.fileName()), "Couldn't read x: gone\n");
    CLI::printLine(QStringLiteral("    Done"), console);
    EXPECT_EQ(readFile(output.fileName()), "==> wget\n    Done\n");
}

TEST(CLIModel, BuiltAsTheProgramBuildsIt)
{
    ModelHome home;
    writeDocument(home.local() + "/setups.json", QList<SavedSetup>{setupNamed("Work")});
    // Built from the same session, defaults and layers the command uses, so what it reads comes
    // from the test home.
    const std::unique_ptr<AppModel> model = CLI::makeModel(home.session, *home.defaults, home.layers());
    EXPECT_EQ(model->localDataDirectory(), home.home.dataFolder() + "/tolva");
    EXPECT_EQ(model->fetch().cacheFile, home.home.cachesFolder() + "/tolva/catalog-v5.json");
    EXPECT_EQ(model->fetch().maxAge, 86400);
    EXPECT_EQ(model->applicationFolders().size(), 3);
    EXPECT_FALSE(model->kits().isEmpty()); // the kits that ship with the program
    ASSERT_EQ(model->setups().size(), 1);
    EXPECT_EQ(model->setups().first().name, "Work");
    EXPECT_FALSE(model->homebrew()); // none in the usual places, which lie in the test home
    EXPECT_FALSE(model->hasStarted());
    // The session gets the inactivity time-out of the settings.
    EXPECT_EQ(home.session.transferTimeout(), 60000);

    // Homebrew is looked for in its usual places, the last one too.
    const QString usual = Settings::current().homebrewLocations.last();
    StandInTools tools(QFileInfo(usual).path());
    tools.add(QStringLiteral("brew"));
    tools.write();
    const std::unique_ptr<AppModel> found = CLI::makeModel(home.session, *home.defaults, home.layers());
    ASSERT_TRUE(found->homebrew());
    EXPECT_EQ(found->homebrew()->executable(), usual);
}

// Verbs match exactly: other letter case, a short flag, a trailing space and the empty string are
// all rejected.
TEST(CLIVerbs, OnlyTheExactVerbsChooseTheCommandLine)
{
    for (const char* verb : {"apply", "help", "--help"})
        EXPECT_TRUE(CLI::verbs().contains(verb)) << verb;
    for (const char* other : {"Apply", "HELP", "-h", "--askpass", "apply ", ""})
        EXPECT_FALSE(CLI::verbs().contains(other)) << other;
}
