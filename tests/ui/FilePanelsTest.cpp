/*
 * Tests filePanels, the operations that ask a FilePanel for a path and then export a setup, a
 * flake or a Brewfile, or import a setup, reporting failures through the model's alert message.
 * Most tests drive a ScriptedFilePanel, which records each request and answers with the next path
 * in its answers list, cancelling when none is left; WindowTestHome gives each case its own model
 * and home folder. The closing fixture drives DialogFilePanel, the program's QFileDialog-based
 * panel, checking how the dialog is set up and what each way of ending it answers.
 */
#include "AwaitOutcome.h"
#include "ScriptedFilePanel.h"
#include "TestItems.h"
#include "WindowTestHome.h"

#include "model/Brewfile.h"
#include "model/SetupFile.h"
#include "model/export/NixDarwinFlake.h"
#include "platform/UserAccount.h"
#include "ui/items/DialogFilePanel.h"
#include "ui/items/FilePanels.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Request = ScriptedFilePanel::Request;

// Runs a file-panel operation to its end.
void run(QCoro::Task<void> task)
{
    // gtest's ASSERT here returns only from run, so the calling test goes on after a failed task.
    ASSERT_FALSE(awaitError(std::move(task)));
}

// One package of each kind, formula, cask and app, so exports and imports carry all three.
SavedSetup workSetup(const QString& name = QStringLiteral("Work"))
{
    return setupNamed(name, {formula(QStringLiteral("wget")), cask(QStringLiteral("firefox")),
                             app(497799835, QStringLiteral("Xcode"))});
}

// By these rows the slug is lowercased, keeps accented and Greek letters, joins runs of spaces and
// tabs with one hyphen, drops punctuation, and falls back to "setup" when nothing is left.
TEST(FilePanels, ExportedSetupIsProposedUnderTheSlugOfItsName)
{
    const struct {
        const char* name;
        const char* proposed;
    } rows[] = {
        {"My Setup!", "my-setup.tolva.json"},
        {"!?& -- ...", "setup.tolva.json"},
        {"Été 2024", "été-2024.tolva.json"},
        {"  Work \t  Laptop  ", "work-laptop.tolva.json"},
        {"Δουλειά", "δουλειά.tolva.json"},
    };
    for (const auto& row : rows) {
        WindowTestHome home;
        // answers is empty, so the panel cancels and nothing is written; only the recorded request
        // matters.
        ScriptedFilePanel panel; // cancels
        run(filePanels::exportSetup(home.m(), panel, workSetup(QString::fromUtf8(row.name))));
        EXPECT_EQ(panel.requests,
                  QList<Request>{ScriptedFilePanel::save(QStringLiteral("Export Setup"), QString::fromUtf8(row.proposed))})
            << row.name;
        EXPECT_FALSE(home.m().alertMessage()) << row.name;
    }
}

// The file is the setup file's JSON and one line feed, at the chosen path,
// replacing what was there.
TEST(FilePanels, ExportedSetupLandsWhereThePanelSaid)
{
    WindowTestHome home;
    const SavedSetup setup = workSetup();
    // An older export already sits at the chosen path, so the test also shows the write replaces
    // it.
    const QString path = home.modelHome.home.writeFile(QStringLiteral("Exports/work.tolva.json"), "an older export");
    ScriptedFilePanel panel;
    panel.answers = {path};

    run(filePanels::exportSetup(home.m(), panel, setup));

    const QByteArray written = readFile(path);
    // Trimmed on both sides so the check doesn't rest on trailing whitespace; the next line then
    // pins the ending to one line feed after the closing brace.
    EXPECT_EQ(written.trimmed(), SetupFile::write(setup).trimmed());
    EXPECT_TRUE(written.endsWith("}\n"));
    EXPECT_FALSE(home.m().alertMessage());
    // It reads back as the same setup.
    const SavedSetup back = SetupFile::read(written, Timestamp::now());
    EXPECT_EQ(back.name, setup.name);
    EXPECT_EQ(back.items, setup.items);
}

// Each export writes exactly what its exporter gives, under its own title
// and proposed name.
TEST(FilePanels, ExportsWriteWhatTheExportersGive)
{
    const SavedSetup setup = workSetup();
    const struct {
        const char* what;
        std::function<QCoro::Task<void>(AppModel&, FilePanel&)> start;
        Request request;
        QString expected;
    } rows[] = {
        {"flake",
         [&setup](AppModel& model, FilePanel& panel) { return filePanels::exportFlake(model, panel, setup); },
         ScriptedFilePanel::save(QStringLiteral("Export nix-darwin Flake"), QStringLiteral("flake.nix")),
         NixDarwinFlake::nixDarwinFlake(setup, platform::UserAccount::loginName(),
                                        filePanels::hostPlatform(filePanels::machineName()))},
        {"Brewfile",
         [&setup](AppModel& model, FilePanel& panel) { return filePanels::exportBrewfile(model, panel, setup.items); },
         ScriptedFilePanel::save(QStringLiteral("Export Brewfile"), QStringLiteral("Brewfile")),
         Brewfile::exportText(setup.items)},
    };
    for (const auto& row : rows) {
        WindowTestHome home;
        // Each row writes to its own file in a fresh home, named after the exporter.
        const QString path = home.modelHome.home.path(QStringLiteral("export-") + QString::fromUtf8(row.what));
        ScriptedFilePanel panel;
        panel.answers = {path};
        run(row.start(home.m(), panel));
        EXPECT_EQ(panel.requests, QList<Request>{row.request}) << row.what;
        EXPECT_EQ(QString::fromUtf8(readFile(path)), row.expected) << row.what;
        EXPECT_FALSE(home.m().alertMessage()) << row.what;
    }
}

// Tests run as root, which writes into read-only folders; a path through a
// regular file fails for everyone.
TEST(FilePanels, FailedWriteNamesTheFileAndLeavesNone)
{
    WindowTestHome home;
    // A regular file used as a folder makes the path fail even for root, who could write into a
    // read-only folder.
    const QString notAFolder = home.modelHome.home.writeFile(QStringLiteral("notes"), "text");
    const QString path = notAFolder + QStringLiteral("/work.tolva.json");
    ScriptedFilePanel panel;
    panel.answers = {path};

    run(filePanels::exportSetup(home.m(), panel, workSetup()));

    ASSERT_TRUE(home.m().alertMessage());
    // The alert names only the file, not the whole path, and quotes the system's own wording for
    // the failure.
    EXPECT_EQ(*home.m().alertMessage(),
              QStringLiteral("Couldn't save work.tolva.json: You don’t have permission to save the file "
                             "“work.tolva.json” in the folder “notes”."));
    // The regular file the path ran through is left as it was.
    EXPECT_EQ(readFile(notAFolder), QByteArray("text"));

    // saveText hands the same sentence back to its caller.
    panel.answers = {path};
    // saveText returns no message on success and the failure sentence otherwise; here it must
    // match what exportSetup put in the alert.
    const Outcome<std::optional<QString>> saved = awaitOutcome(
        filePanels::saveText(panel, QStringLiteral("x"), QStringLiteral("Export Brewfile"), QStringLiteral("Brewfile")));
    ASSERT_TRUE(saved.value);
    EXPECT_EQ(*saved.value, *home.m().alertMessage());
}

// A cancelled panel reports nothing and changes nothing; an alert that is
// already up stays.
TEST(FilePanels, CancelLeavesNoAlert)
{
    const SavedSetup setup = workSetup();
    const struct {
        const char* what;
        std::function<QCoro::Task<void>(AppModel&, FilePanel&)> start;
        Request request;
    } rows[] = {
        {"export setup",
         [&setup](AppModel& model, FilePanel& panel) { return filePanels::exportSetup(model, panel, setup); },
         ScriptedFilePanel::save(QStringLiteral("Export Setup"), QStringLiteral("work.tolva.json"))},
        {"export flake",
         [&setup](AppModel& model, FilePanel& panel) { return filePanels::exportFlake(model, panel, setup); },
         ScriptedFilePanel::save(QStringLiteral("Export nix-darwin Flake"), QStringLiteral("flake.nix"))},
        {"export Brewfile",
         [&setup](AppModel& model, FilePanel& panel) { return filePanels::exportBrewfile(model, panel, setup.items); },
         ScriptedFilePanel::save(QStringLiteral("Export Brewfile"), QStringLiteral("Brewfile"))},
        {"import setup", [](AppModel& model, FilePanel& panel) { return filePanels::importSetup(model, panel); },
         ScriptedFilePanel::open(QStringLiteral("Import Setup"))},
    };
    for (const auto& row : rows) {
        // Each operation runs once with no alert up and once with "Earlier" already shown, to show
        // a cancel neither sets nor clears it.
        for (const std::optional<QString>& alert : {std::optional<QString>(), std::optional<QString>(QStringLiteral("Earlier"))}) {
            WindowTestHome home;
            home.m().setSetups({setup});
            home.m().setAlertMessage(alert);
            // The spy shows the alert wasn't even set to its own value again, since any
            // alertMessageChanged would count.
            QSignalSpy alerts(&home.m(), &AppModel::alertMessageChanged);
            ScriptedFilePanel panel;
            run(row.start(home.m(), panel));
            EXPECT_EQ(panel.requests, QList<Request>{row.request}) << row.what;
            EXPECT_EQ(home.m().alertMessage(), alert) << row.what;
            EXPECT_EQ(alerts.count(), 0) << row.what;
            // Setups and reveal are checked too, so a cancelled import adds no setup and moves no
            // view.
            EXPECT_EQ(home.m().setups(), QList<SavedSetup>{setup}) << row.what;
            EXPECT_FALSE(home.m().reveal()) << row.what;
        }
    }
}

// Each import is a new setup named from the file, at the top, and the last
// one is revealed on its Apps & Tools section.
TEST(FilePanels, ImportingOneFileTwiceAddsTwoSetups)
{
    WindowTestHome home;
    TestModel& model = home.m();
    const SavedSetup older = setupNamed(QStringLiteral("Home"));
    model.setSetups({older});
    SavedSetup exported = workSetup(QStringLiteral("Studio"));
    // A hold policy is added so the import is seen to carry policies as well as items.
    exported.policies = QList<PackagePolicy>{{cask(QStringLiteral("firefox")), PackagePolicy::Rule::hold}};
    const QString path = home.modelHome.home.writeFile(QStringLiteral("studio.tolva.json"), SetupFile::write(exported));
    QSignalSpy reveals(&model, &AppModel::revealChanged);

    ScriptedFilePanel panel;
    // Two answers, used in order, one per importSetup call, both the same file.
    panel.answers = {path, path};
    run(filePanels::importSetup(model, panel));
    run(filePanels::importSetup(model, panel));

    EXPECT_EQ(panel.requests, (QList<Request>{ScriptedFilePanel::open(QStringLiteral("Import Setup")),
                                              ScriptedFilePanel::open(QStringLiteral("Import Setup"))}));
    ASSERT_EQ(model.setups().size(), 3);
    // Each import goes to the top, so the later import is first, the earlier second and the older
    // setup last.
    const SavedSetup& second = model.setups()[0];
    const SavedSetup& first = model.setups()[1];
    EXPECT_EQ(model.setups()[2], older);
    // Each import gets a fresh id, different from the other import and from the exported setup.
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.id, exported.id);
    for (const SavedSetup& imported : {first, second}) {
        EXPECT_EQ(imported.name, QStringLiteral("Studio"));
        EXPECT_EQ(imported.items, exported.items);
        EXPECT_EQ(imported.policies, exported.policies);
    }
    EXPECT_EQ(reveals.count(), 2);
    // The reveal points at the later import's packages section, replacing the first import's
    // reveal.
    EXPECT_EQ(model.reveal(), Destination::setup(second.id, SetupSection::packages));
    EXPECT_FALSE(model.alertMessage());
    // Saved, too.
    EXPECT_EQ(model.setupsFile().read({}).size(), 3);
}

TEST(FilePanels, ImportErrorsNameTheFileAndChangeNothing)
{
    const QString notSetup = QStringLiteral("This isn't a Tolva setup file, or it's damaged.");
    QByteArray valid = SetupFile::write(setupNamed(QStringLiteral("Big")));
    QByteArray newer = valid;
    // The version field is raised by one so the file reads as from a newer program; the ASSERT_NE
    // shows the replace matched.
    newer.replace("\"version\": 1", "\"version\": 2");
    ASSERT_NE(newer, valid);
    // Pads the valid file with spaces to exactly size bytes; size must be at least valid's size.
    // Trailing spaces keep the JSON valid, so only the size decides between the largest and huge
    // rows.
    const auto padded = [&valid](qint64 size) { return valid + QByteArray(size - valid.size(), ' '); };

    enum class Make { file, folder, pipe, nothing };
    const struct {
        const char* name;
        Make make;
        QByteArray contents;
        std::optional<QString> message; // none: imported
    } rows[] = {
        {"notes.txt", Make::file, "brew \"wget\"\n", notSetup},
        {"empty.tolva.json", Make::file, "", notSetup},
        {"future.tolva.json", Make::file, newer,
         QStringLiteral("This setup was saved by a newer version of Tolva. Update Tolva to open it.")},
        {"folder.tolva.json", Make::folder, {}, notSetup},
        {"pipe.tolva.json", Make::pipe, {}, notSetup},
        {"huge.tolva.json", Make::file, padded(filePanels::largestSetupFile + 1), notSetup},
        {"largest.tolva.json", Make::file, padded(filePanels::largestSetupFile), std::nullopt},
        {"gone.tolva.json", Make::nothing, {},
         QStringLiteral("The file “gone.tolva.json” couldn’t be opened because there is no such file.")},
    };
    for (const auto& row : rows) {
        WindowTestHome home;
        TestModel& model = home.m();
        const SavedSetup kept = setupNamed(QStringLiteral("Kept"));
        model.setSetups({kept});
        const QString name = QString::fromUtf8(row.name);
        const QString path = home.modelHome.home.path(name);
        switch (row.make) {
        case Make::file:
            home.modelHome.home.writeFile(name, row.contents);
            break;
        case Make::folder:
            ASSERT_TRUE(QDir().mkpath(path));
            break;
        case Make::pipe:
            // A named pipe at the path, readable and writable by its owner only; the import must
            // refuse it as not a setup file.
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        case Make::nothing:
            break;
        }
        ScriptedFilePanel panel;
        panel.answers = {path};
        run(filePanels::importSetup(model, panel));

        if (row.message) {
            // Each failure reads "Couldn't import" with the file name, then its reason, and leaves
            // the setups and reveal as they were.
            EXPECT_EQ(model.alertMessage(), QStringLiteral("Couldn't import %1: %2").arg(name, *row.message)) << row.name;
            EXPECT_EQ(model.setups(), QList<SavedSetup>{kept}) << row.name;
            EXPECT_FALSE(model.reveal()) << row.name;
        } else {
            EXPECT_FALSE(model.alertMessage()) << row.name;
            ASSERT_EQ(model.setups().size(), 2) << row.name;
            // Only the largest.tolva.json row reaches here, so the new top setup is the padded one
            // named Big.
            EXPECT_EQ(model.setups().first().name, QStringLiteral("Big")) << row.name;
        }
    }
}

TEST(FilePanels, FlakePlatformFromTheMachineName)
{
    const struct {
        const char* machine;
        const char* platform;
    } rows[] = {
        {"x86_64", "x86_64-darwin"}, {"arm64", "aarch64-darwin"},   {"aarch64", "aarch64-darwin"},
        {"", "aarch64-darwin"},       {"X86_64", "aarch64-darwin"}, {"x86_64h", "aarch64-darwin"},
        {" x86_64", "aarch64-darwin"}, {"i386", "aarch64-darwin"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(filePanels::hostPlatform(QString::fromUtf8(row.machine)), QString::fromUtf8(row.platform))
            << row.machine;
    // machineName reads the running host, so it must give some name.
    EXPECT_FALSE(filePanels::machineName().isEmpty());
}

// The program's own panel: a file dialog modal to its window, answered
// here by its own buttons.
class FilePanelsDialog : public ::testing::Test {
protected:
    // The home folder the save panel starts in; the proposed file path is checked against it.
    TestHome home;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // The panel is built on window, so window must be declared first; the dialog it opens is found
    // as a window child named filePanel.
    DialogFilePanel panel{window.get()};

    QFileDialog* dialog() const { return window->findChild<QFileDialog*>(QStringLiteral("filePanel")); }
};

TEST_F(FilePanelsDialog, SavePanelProposesTheNameAndAnswersThePath)
{
    window->show();
    QCoro::Task<std::optional<QString>> task
        = panel.chooseSaveLocation(QStringLiteral("Export Brewfile"), QStringLiteral("Brewfile"));
    QFileDialog* shown = dialog();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Export Brewfile"));
    EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
    EXPECT_EQ(shown->acceptMode(), QFileDialog::AcceptSave);
    // Either no name filters or the single all-files filter passes, so nothing narrows what can be
    // saved.
    EXPECT_TRUE(shown->nameFilters().isEmpty() || shown->nameFilters() == QStringList{QStringLiteral("All Files (*)")});
    ASSERT_FALSE(shown->selectedFiles().isEmpty());
    EXPECT_EQ(shown->selectedFiles().first(), home.home() + QStringLiteral("/Brewfile"));

    // Called through QDialog, where accept is public; the call is virtual, so the file dialog's
    // own accept still runs.
    static_cast<QDialog*>(shown)->accept();
    const Outcome<std::optional<QString>> chosen = awaitOutcome(std::move(task));
    ASSERT_TRUE(chosen.value);
    EXPECT_EQ(*chosen.value, home.home() + QStringLiteral("/Brewfile"));
}

TEST_F(FilePanelsDialog, OpenPanelCancelsOnRejectAndWhenItsWindowGoes)
{
    window->show();
    QCoro::Task<std::optional<QString>> rejected = panel.chooseFileToOpen(QStringLiteral("Import Setup"));
    QFileDialog* shown = dialog();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Import Setup"));
    EXPECT_EQ(shown->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(shown->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(shown->labelText(QFileDialog::Accept), QStringLiteral("Open"));
    // A rejected dialog answers with no path, not an error: the outcome holds a value, and that
    // value is empty.
    shown->reject();
    Outcome<std::optional<QString>> outcome = awaitOutcome(std::move(rejected));
    ASSERT_TRUE(outcome.value);
    EXPECT_FALSE(*outcome.value);

    QCoro::Task<std::optional<QString>> orphaned = panel.chooseFileToOpen(QStringLiteral("Import Setup"));
    ASSERT_TRUE(dialog());
    // Destroying the window takes the dialog with it, and the wait still ends with no path.
    window.reset();
    outcome = awaitOutcome(std::move(orphaned));
    ASSERT_TRUE(outcome.value);
    EXPECT_FALSE(*outcome.value);
}

TEST_F(FilePanelsDialog, OpenPanelTakesItsOptions)
{
    window->show();
    const QString start = home.home() + QStringLiteral("/start");
    ASSERT_TRUE(QDir().mkpath(start));
    // foldersOnly must switch the dialog to folder mode with folders alone shown; the other
    // options set the start folder, show hidden files and rename the accept button.
    FilePanel::OpenOptions options;
    options.foldersOnly = true;
    options.startFolder = start;
    options.showsHiddenFiles = true;
    options.acceptText = QStringLiteral("Restore");
    QCoro::Task<std::optional<QString>> choosing = panel.chooseFileToOpen(QStringLiteral("Choose Folder"), options);
    QFileDialog* shown = dialog();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(shown->testOption(QFileDialog::ShowDirsOnly));
    // Canonical paths are compared so a start folder reached through a symbolic link still
    // matches.
    EXPECT_EQ(QDir(shown->directory()).canonicalPath(), QDir(start).canonicalPath());
    EXPECT_TRUE(shown->filter().testFlag(QDir::Hidden));
    EXPECT_EQ(shown->labelText(QFileDialog::Accept), QStringLiteral("Restore"));
    // Rejecting after checking ends the task with no path, so no dialog or wait is left behind.
    shown->reject();
    const Outcome<std::optional<QString>> outcome = awaitOutcome(std::move(choosing));
    ASSERT_TRUE(outcome.value);
    EXPECT_FALSE(*outcome.value);
}

} // namespace
