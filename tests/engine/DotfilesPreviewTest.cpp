/*
 * Tests how a dotfiles repository copy is previewed and then restored into a home folder.
 * DotfilesRepository::preview turns a configuration into one Change per entry, in entry order,
 * each with an action (create, replace or unchanged) and fingerprints of its source and
 * destination. DotfilesPreview::restore then applies the pending changes one by one, moving each
 * replaced original into a backup folder that belongs to that preview. The fixture gives each test
 * its own home, data folder and repository copy, and after every test it checks that no staging
 * item is left in the home. Injected rename and removal faults stand in for immutable files and
 * for backups on another volume, and messages are compared word for word.
 */
#include "engine/DotfilesPreview.h"

#include "engine/DotfileFiles.h"
#include "engine/DotfilesRepository.h"
#include "model/DotfilesError.h"
#include "system/CancellationError.h"

#include "AwaitOutcome.h"
#include "DotfilesTestSupport.h"
#include "FileMoveFaults.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stop_token>

#include <sys/stat.h>

using namespace tolva;
using namespace tolva::testing;
using Action = DotfilesPreview::Change::Action;
using Mode = Dotfile::Mode;
using Links = DotfileFiles::Links;

namespace {

// The address the fixture's repository counts as loaded from. A preview given any other address or
// a branch is refused, as RefusesAConfigurationOtherThanTheLoadedOne checks.
const QString repositoryAddress = QStringLiteral("https://example.com/me/dotfiles.git");
// userMessage appends this to the path that a changed-since-the-preview error holds. Tests build
// the whole expected message as "~/.b" or "b" plus this suffix.
const QString changedSuffix = QStringLiteral(" changed since the preview. Close the preview and check the changes again.");

// A repository copy laid out as a load leaves it, with the home folder, the
// application's data folder and the backups folder of a test.
class DotfilesPreviewTest : public ::testing::Test {
protected:
    // The copy folder is made before its path is resolved, so the path resolved is that of an
    // existing folder. The repository is then filled in as a load would leave it, without running
    // Git.
    DotfilesPreviewTest()
    {
        QDir().mkpath(copyFolder);
        repository.directory = DotfileFiles::resolvedPath(copyFolder);
        repository.repository = repositoryAddress;
    }

    // Every test, including those whose restore fails midway, must leave no staging item directly
    // in the home folder. EXPECT rather than ASSERT lets the failure be reported without cutting
    // teardown short.
    void TearDown() override { EXPECT_EQ(stagingItems(home.home()), QStringList()); }

public:
    // Built from the repository's own directory, which the constructor set to the resolved path.
    // Expected source paths therefore have the same spelling the preview uses.
    QString inCopy(const QString& relative) const { return repository.directory + u'/' + relative; }
    QString inHome(const QString& relative) const { return home.path(relative); }


protected:
    // Leaves the branch empty: a preview with any other branch, such as "dev", is refused as not
    // the loaded configuration.
    DotfilesConfiguration configuration(const QList<Dotfile>& files) const { return {repositoryAddress, {}, files}; }

    // Every call shares the one backups folder, but each preview picks a new backup directory
    // under it (see the check that the second preview's folder differs from the first's).
    DotfilesPreview preview(const QList<Dotfile>& files) const
    {
        return repository.preview(configuration(files), home.home(), backups);
    }

    // home is declared before the folders below because members are initialised in declaration
    // order, and dataFolder reads home.dataFolder().
    TestHome home;
    QString dataFolder = home.dataFolder() + QStringLiteral("/tolva");
    QString backups = dataFolder + QStringLiteral("/dotfile-backups");
    // The copy sits under dotfiles/SETUP in the data folder, in a folder named by 40 repeated
    // characters. A destination inside the data folder is refused, as the
    // ".local/share/.../SETUP/x" refusal row shows.
    QString copyFolder = dataFolder + QStringLiteral("/dotfiles/SETUP/") + QString(40, u'a');
    // Default-constructed, with no submodules unless a test sets them, as the refusal test does.
    DotfilesRepository repository;
};

class DotfilesPreviewActions : public DotfilesPreviewTest {};

TEST_F(DotfilesPreviewActions, DecidesPerEntryAndARestoreLeavesEveryEntryInPlace)
{
    using Setup = std::function<void(const QString& destination, const QString& source)>;
    // A setup that leaves nothing at the destination, so the entry is expected to be created.
    const Setup nothing = [](const QString&, const QString&) {};
    // Each row sets up the destination before the preview and gives the action expected for that
    // mode. For example, a regular file with the same bytes is still a replace in link mode,
    // because only a link to the source counts. In copy mode, the same bytes with mode 0600
    // instead of the source's 0644 is also a replace, because permissions are compared too.
    const struct {
        const char* what;
        Mode mode;
        Setup destination;
        Action action;
    } cases[] = {
        {"link, nothing there", Mode::link, nothing, Action::create},
        {"link, an absolute link to the source", Mode::link,
         [](const QString& destination, const QString& source) { makeLink(destination, source); }, Action::unchanged},
        {"link, a relative link to the source", Mode::link,
         [](const QString& destination, const QString& source) {
             // The link target is written relative to the link's own folder, as a path with ".."
             // steps up to the copy. The preview still treats it as pointing at the source, so the
             // row expects unchanged.
             makeLink(destination, QDir(QFileInfo(destination).path()).relativeFilePath(source));
         },
         Action::unchanged},
        {"link, a link elsewhere", Mode::link,
         [](const QString& destination, const QString& source) { makeLink(destination, source + QStringLiteral("x")); },
         Action::replace},
        {"link, a file with the same bytes", Mode::link,
         [](const QString& destination, const QString& source) { QFile::copy(source, destination); }, Action::replace},
        {"copy, nothing there", Mode::copy, nothing, Action::create},
        {"copy, the same bytes and permissions", Mode::copy,
         [](const QString& destination, const QString& source) { DotfileFiles::copyItem(source, destination); },
         Action::unchanged},
        {"copy, the same bytes with other permissions", Mode::copy,
         [](const QString& destination, const QString& source) {
             DotfileFiles::copyItem(source, destination);
             ::chmod(QFile::encodeName(destination).constData(), 0600);
         },
         Action::replace},
        {"copy, a link to the source", Mode::copy,
         [](const QString& destination, const QString& source) { makeLink(destination, source); }, Action::replace},
    };

    QList<Dotfile> files;
    // Each row gets its own source files/entryN and destination conf/entryN, numbered by row, so
    // rows can't disturb each other. The fourth row, for example, uses entry3.
    int row = 0;
    for (const auto& item : cases) {
        const QString name = QStringLiteral("entry%1").arg(row++);
        // The source is given mode 0644, so the copy row that sets 0600 on the destination differs
        // only in permissions.
        writeFile(inCopy(QStringLiteral("files/") + name), "alias ll='ls -l'\n", 0644);
        QDir().mkpath(inHome(QStringLiteral("conf")));
        item.destination(inHome(QStringLiteral("conf/") + name), inCopy(QStringLiteral("files/") + name));
        files.append(dotfile(QStringLiteral("files/") + name, QStringLiteral("conf/") + name, item.mode));
    }
    // A whole folder, copied.
    writeFile(inCopy(QStringLiteral(".config/nvim/init.lua")), "vim.o.number = true\n");
    writeFile(inCopy(QStringLiteral(".config/nvim/lua/keys.lua")), "-- keys\n", 0600);
    // A folder entry with nothing at ~/.config/nvim, so it comes after the table's rows and is
    // expected to be created. One of its files is 0600, so the folder copy has to carry
    // permissions as well.
    files.append(dotfile(QStringLiteral(".config/nvim"), QStringLiteral(".config/nvim"), Mode::copy));

    const DotfilesPreview first = preview(files);

    // One change per entry, in configuration order; the loop below pairs changes[i] with files[i]
    // on that basis.
    ASSERT_EQ(first.changes.size(), files.size());
    int pending = 0;
    for (qsizetype i = 0; i < first.changes.size(); ++i) {
        const DotfilesPreview::Change& change = first.changes[i];
        EXPECT_EQ(change.file, files[i]);
        EXPECT_EQ(change.source, inCopy(files[i].source.value()));
        // The destination is built from the preview's own home, the resolved path, not from
        // inHome.
        EXPECT_EQ(change.destination, first.home + u'/' + files[i].destination.value());
        // Indexes past the case table belong to the folder entry, which has nothing at its
        // destination and so is a create.
        const Action expected = i < qsizetype(std::size(cases)) ? cases[i].action : Action::create;
        SCOPED_TRACE(i < qsizetype(std::size(cases)) ? cases[i].what : "a folder");
        EXPECT_EQ(change.action, expected);
        // A destination fingerprint exists exactly when something stood at the destination. A
        // create has nothing to fingerprint, while both replace and unchanged do.
        EXPECT_EQ(change.destinationFingerprint.has_value(), expected != Action::create);
        // Pending counts every create and replace. With the table above that is six of the nine
        // rows, plus the folder, so seven of ten.
        pending += expected != Action::unchanged;
    }
    EXPECT_EQ(first.pendingCount(), pending);

    // Restores every pending change of the first preview, which needs no stop token or callback.
    const DotfilesRestoreResult result = first.restore();

    // restored counts the pending entries that were applied, and unchanged counts the rest, so
    // together they equal the number of entries.
    EXPECT_EQ(result.restored, pending);
    EXPECT_EQ(result.unchanged, int(files.size()) - pending);
    EXPECT_EQ(result.backupDirectory, first.backupDirectory);
    // A fresh preview of the same entries finds nothing pending, which shows every entry ended in
    // the place the first preview planned.
    const DotfilesPreview second = preview(files);
    EXPECT_EQ(second.pendingCount(), 0);
    // Each preview names its own backup directory, so a later restore can't mix its originals with
    // an earlier one's.
    EXPECT_NE(second.backupDirectory, first.backupDirectory);
}

TEST_F(DotfilesPreviewActions, ReplacingKeepsTheOriginalInTheBackupFolder)
{
    // Both modes run on one fixture: the sources are rewritten and the home items are removed at
    // the end of each pass, so the second pass again finds items to replace.
    for (const Mode mode : {Mode::link, Mode::copy}) {
        SCOPED_TRACE(Dotfile::toString(mode).toStdString());
        writeFile(inCopy(QStringLiteral("zsh/zshrc")), "export EDITOR=nvim\n", 0644);
        writeFile(inCopy(QStringLiteral("nvim/init.lua")), "-- new\n");
        const QString zshrc = writeFile(inHome(QStringLiteral(".zshrc")), "old zshrc\n", 0600);
        writeFile(inHome(QStringLiteral(".config/nvim/init.vim")), "\" old\n");
        // The old folder is fingerprinted whole before the restore, so the backup can be shown to
        // be the same folder with all its contents.
        const std::optional<QString> oldFolder = fingerprintOf(inHome(QStringLiteral(".config/nvim")));
        const QList<Dotfile> files{dotfile(QStringLiteral("zsh/zshrc"), QStringLiteral(".zshrc"), mode),
                                   dotfile(QStringLiteral("nvim"), QStringLiteral(".config/nvim"), mode)};

        const DotfilesPreview preview = this->preview(files);
        // The first change must be a replace, or the backup checks below would test nothing.
        ASSERT_EQ(preview.changes[0].action, Action::replace);
        const DotfilesRestoreResult result = preview.restore();

        // Both entries are restored, none is left unchanged, and the result names the backup
        // directory the preview chose.
        EXPECT_EQ(result, (DotfilesRestoreResult{2, 0, preview.backupDirectory}));
        EXPECT_TRUE(preview.backupDirectory.startsWith(backups + u'/'));
        // Originals keep their path relative to the home inside the backup directory, here /.zshrc
        // and /.config/nvim.
        EXPECT_EQ(readFile(preview.backupDirectory + QStringLiteral("/.zshrc")), "old zshrc\n");
        EXPECT_EQ(fingerprintOf(preview.backupDirectory + QStringLiteral("/.config/nvim")), oldFolder);
        if (mode == Mode::link) {
            EXPECT_TRUE(DotfileFiles::isSymbolicLink(zshrc));
            EXPECT_EQ(DotfileFiles::linkTarget(zshrc), inCopy(QStringLiteral("zsh/zshrc")));
            EXPECT_EQ(DotfileFiles::linkTarget(inHome(QStringLiteral(".config/nvim"))), inCopy(QStringLiteral("nvim")));
        } else {
            EXPECT_FALSE(DotfileFiles::isSymbolicLink(zshrc));
            // In copy mode the placed file must match the source fingerprint recorded when the
            // preview was made.
            EXPECT_EQ(fingerprintOf(zshrc, Links::refused), preview.changes[0].sourceFingerprint);
            EXPECT_EQ(fingerprintOf(inHome(QStringLiteral(".config/nvim")), Links::refused),
                      preview.changes[1].sourceFingerprint);
        }
        // Clears the home items so the next mode starts from the same layout. The backups stay,
        // but the next preview picks a new backup directory.
        QFile::remove(zshrc);
        DotfileFiles::removeItem(inHome(QStringLiteral(".config")));
    }
}

TEST_F(DotfilesPreviewActions, ARestoreWithoutReplacementsMakesNoBackupFolder)
{
    // Default dotfile() entries are links here, as the linkTarget check below shows.
    writeFile(inCopy(QStringLiteral("zshrc")), "x");
    writeFile(inCopy(QStringLiteral("vimrc")), "y");
    makeLink(inHome(QStringLiteral(".vimrc")), inCopy(QStringLiteral("vimrc")));
    // deep/er doesn't exist in the home, so the restore has to make the missing parent folders for
    // the created link.
    const QList<Dotfile> files{dotfile(QStringLiteral("zshrc"), QStringLiteral("deep/er/.zshrc")),
                               dotfile(QStringLiteral("vimrc"), QStringLiteral(".vimrc"))};

    const DotfilesRestoreResult result = preview(files).restore();

    // One create and one link already in place. Since nothing was replaced, the result has no
    // backup directory and the backups folder is never made.
    EXPECT_EQ(result, (DotfilesRestoreResult{1, 1, std::nullopt}));
    EXPECT_EQ(DotfileFiles::linkTarget(inHome(QStringLiteral("deep/er/.zshrc"))), inCopy(QStringLiteral("zshrc")));
    EXPECT_FALSE(QFileInfo::exists(backups));

    // Everything in place: nothing to do, and still no backup folder.
    const DotfilesPreview again = preview(files);
    EXPECT_EQ(again.pendingCount(), 0);
    // Restoring a preview with nothing pending is allowed: it reports every entry unchanged and
    // still makes no backup folder.
    EXPECT_EQ(again.restore(), (DotfilesRestoreResult{0, 2, std::nullopt}));
    EXPECT_FALSE(QFileInfo::exists(backups));
}

TEST_F(DotfilesPreviewActions, TheHomeFolderAndCopyAreUsedWithoutLinks)
{
    writeFile(inCopy(QStringLiteral("zshrc")), "x");
    // home-link is a symbolic link to the home placed inside the home, so the home path given to
    // the preview below goes through a link.
    makeLink(inHome(QStringLiteral("home-link")), home.home());
    // Overrides the resolved path set by the constructor, so the preview has to resolve the copy
    // folder itself.
    repository.directory = copyFolder; // not resolved by the caller

    const DotfilesPreview preview = repository.preview(configuration({dotfile("zshrc", ".zshrc")}),
                                                       inHome(QStringLiteral("home-link")), backups);

    // The preview keeps the canonical paths of both folders, and the link it places points at the
    // canonical copy path. Its target therefore doesn't depend on the link used to name the home.
    EXPECT_EQ(preview.home, QFileInfo(home.home()).canonicalFilePath());
    EXPECT_EQ(preview.repositoryDirectory, QFileInfo(copyFolder).canonicalFilePath());
    preview.restore();
    EXPECT_EQ(DotfileFiles::linkTarget(inHome(QStringLiteral(".zshrc"))),
              QFileInfo(copyFolder).canonicalFilePath() + QStringLiteral("/zshrc"));
}

class DotfilesPreviewRefusals : public DotfilesPreviewTest {};

TEST_F(DotfilesPreviewRefusals, RefusesWhatCantBeRestoredSafely)
{
    writeFile(inCopy(QStringLiteral("zshrc")), "x");
    writeFile(inCopy(QStringLiteral(".config/nvim/init.lua")), "x");
    // alias is a link to a file inside the copy, and with-link/inner is a relative link inside a
    // folder; both kinds of entry are refused.
    makeLink(inCopy(QStringLiteral("alias")), inCopy(QStringLiteral("zshrc")));
    makeLink(inCopy(QStringLiteral("with-link/inner")), QStringLiteral("../zshrc"));
    // A submodule path in the repository, which the refusal message says isn't downloaded. Entries
    // that contain it, are it, or lie inside it are all refused.
    repository.submodules = {DotfilePath::validated(QStringLiteral(".config/nvim/pack/x"))};
    QDir().mkpath(inHome(QStringLiteral("real")));
    // linked is a link to a real folder and plain is a regular file. A destination whose path goes
    // through either is refused as not a regular folder.
    makeLink(inHome(QStringLiteral("linked")), inHome(QStringLiteral("real")));
    writeFile(inHome(QStringLiteral("plain")), "a file");

    const QString submodule = QStringLiteral(
        " contains the Git submodule .config/nvim/pack/x, which isn't downloaded. Choose individual files outside it, "
        "or load that repository separately.");
    const QString tolvaData = QStringLiteral(" would replace Tolva's repository or saved data. Choose another destination.");
    const QString linkedFolder
        = QStringLiteral(" isn't a regular folder. Choose a destination without linked folders in its path.");
    const struct {
        QString source;
        QString destination;
        QString message;
    } cases[] = {
        {".config/nvim", ".config/nvim", ".config/nvim" + submodule},
        {".config/nvim/pack/x", "x", ".config/nvim/pack/x" + submodule},
        {".CONFIG/nvim/Pack/x/init.lua", "init.lua", ".CONFIG/nvim/Pack/x/init.lua" + submodule},
        {"zshrc", ".local", "~/.local" + tolvaData},
        {"zshrc", ".Local/share", "~/.Local/share" + tolvaData},
        {"zshrc", ".local/share/tolva/dotfiles/SETUP/x", "~/.local/share/tolva/dotfiles/SETUP/x" + tolvaData},
        {"zshrc", "linked/.zshrc", home.home() + "/linked" + linkedFolder},
        {"zshrc", "plain/.zshrc", home.home() + "/plain" + linkedFolder},
        {"missing/file", ".zshrc", "missing/file isn't in this repository. Load it again or remove the entry."},
        {"alias", ".zshrc",
         "alias is a symbolic link inside the repository. Select its original file or folder instead."},
        {"with-link", ".zshrc",
         "inner is a symbolic link inside the repository. Select its original file or folder instead."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE((row.source + u' ' + row.destination).toStdString());
        // A good entry first: one refused entry refuses the whole preview.
        const QList<Dotfile> files{dotfile(QStringLiteral("zshrc"), QStringLiteral("good")),
                                   dotfile(row.source, row.destination)};
        // Only preview is called here; failureMessage yields the user message of what it throws.
        EXPECT_EQ(failureMessage([&] { preview(files); }), row.message);
    }
    // The good entry was never placed and no backups folder exists, which shows a refused preview
    // writes nothing.
    EXPECT_FALSE(QFileInfo::exists(inHome(QStringLiteral("good"))));
    EXPECT_FALSE(QFileInfo::exists(backups));
}

TEST_F(DotfilesPreviewRefusals, RefusesAConfigurationOtherThanTheLoadedOne)
{
    writeFile(inCopy(QStringLiteral("zshrc")), "x");
    const QList<Dotfile> files{dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc"))};
    const QString reload = QStringLiteral("Load the repository again after changing its URL or branch.");

    EXPECT_EQ(failureMessage([&] {
                  // A different address gets the same reload message as a different branch.
                  repository.preview({QStringLiteral("https://example.com/other.git"), {}, files}, home.home(), backups);
              }),
              reload);
    EXPECT_EQ(failureMessage([&] { repository.preview({repositoryAddress, QStringLiteral("dev"), files}, home.home(), backups); }),
              reload);
    // The address as the user typed it, with blanks around.
    EXPECT_EQ(failureMessage([&] {
                  // Blanks and a trailing newline around the loaded address are ignored, so the
                  // preview succeeds and failureMessage reports "no error".
                  repository.preview({u' ' + repositoryAddress + u'\n', {}, files}, home.home(), backups);
              }),
              QStringLiteral("no error"));
    // An address that isn't a URL gets the format message rather than the reload message, so the
    // format is checked before the comparison with the loaded address.
    EXPECT_EQ(failureMessage([&] { repository.preview({QStringLiteral("nonsense"), {}, files}, home.home(), backups); }),
              QStringLiteral("Enter an HTTPS or SSH Git URL, or choose a local repository."));
}

class DotfilesPreviewRestore : public DotfilesPreviewTest {
protected:
    // Two entries: .a is created, .b replaces a file.
    DotfilesPreview twoEntries(Mode mode = Mode::link, bool folderA = false)
    {
        // Removes whatever an earlier call left at "a", so switching between the file and folder
        // forms starts clean.
        DotfileFiles::removeItem(inCopy(QStringLiteral("a")));
        writeFile(inCopy(folderA ? QStringLiteral("a/inside") : QStringLiteral("a")), "new a");
        writeFile(inCopy(QStringLiteral("b")), "new b");
        writeFile(inHome(QStringLiteral(".b")), "old b");
        // changes[0] is .a, with nothing in the home, so it is a create. changes[1] is .b, over an
        // existing "old b" file, so it is a replace. Tests index the changes in this order.
        return preview({dotfile(QStringLiteral("a"), QStringLiteral(".a"), mode),
                        dotfile(QStringLiteral("b"), QStringLiteral(".b"), mode)});
    }
};

TEST_F(DotfilesPreviewRestore, AnythingChangedSinceThePreviewStopsItBeforeAnyChange)
{
    using Edit = std::function<void(DotfilesPreviewRestore& test)>;
    const struct {
        const char* what;
        Edit edit;
        // held is the path the changed error carries. Home destinations are shown with "~/", and
        // sources relative to the repository.
        QString held;
    } cases[] = {
        {"a destination edited",
         [](DotfilesPreviewRestore& test) { writeFile(test.inHome(QStringLiteral(".b")), "edited"); }, "~/.b"},
        {"a destination's permissions changed",
         [](DotfilesPreviewRestore& test) {
             ::chmod(QFile::encodeName(test.inHome(QStringLiteral(".b"))).constData(), 0600);
         },
         "~/.b"},
        {"a destination removed", [](DotfilesPreviewRestore& test) { QFile::remove(test.inHome(QStringLiteral(".b"))); },
         "~/.b"},
        {"a destination appeared",
         [](DotfilesPreviewRestore& test) { writeFile(test.inHome(QStringLiteral(".a")), "appeared"); }, "~/.a"},
        {"a source edited", [](DotfilesPreviewRestore& test) { writeFile(test.inCopy(QStringLiteral("b")), "edited"); },
         "b"},
        {"a source removed", [](DotfilesPreviewRestore& test) { QFile::remove(test.inCopy(QStringLiteral("b"))); }, "b"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // Clears both destinations before each row. Otherwise an earlier row's edit would change
        // what the next preview plans.
        for (const QString& name : {QStringLiteral(".a"), QStringLiteral(".b")})
            QFile::remove(inHome(name));
        // Copy mode, so an edit to a source's bytes is a change the restore can detect.
        const DotfilesPreview preview = twoEntries(Mode::copy);
        // The edit comes after the preview, so every row makes the preview out of date.
        row.edit(*this);
        // The state is fingerprinted after the edit, so the checks below show the restore touched
        // nothing. For example, in the ".b edited" row, .a, which comes first, is still absent, so
        // all entries are checked before the first one is changed.
        const std::optional<QString> a = fingerprintOf(inHome(QStringLiteral(".a")));
        const std::optional<QString> b = fingerprintOf(inHome(QStringLiteral(".b")));

        try {
            preview.restore();
            ADD_FAILURE() << "restored";
        } catch (const DotfilesError& error) {
            // The error kind is checked apart from its text, so callers can tell a changed entry
            // from other failures.
            EXPECT_EQ(error.kind, DotfilesError::Case::changed);
            EXPECT_EQ(error.text, row.held);
            EXPECT_EQ(userMessage(error), row.held + changedSuffix);
        }
        EXPECT_EQ(fingerprintOf(inHome(QStringLiteral(".a"))), a);
        EXPECT_EQ(fingerprintOf(inHome(QStringLiteral(".b"))), b);
        // No backups folder is ever made, because the check fails before any original is moved.
        EXPECT_FALSE(QFileInfo::exists(backups));
    }
}

TEST_F(DotfilesPreviewRestore, ThePreviewCantBeRestoredTwice)
{
    const DotfilesPreview preview = twoEntries();
    preview.restore();

    // After a restore, .a now exists where the preview saw nothing. So the first entry fails the
    // check, and the second restore stops there.
    EXPECT_EQ(failureMessage([&] { preview.restore(); }), "~/.a" + changedSuffix);
}

TEST_F(DotfilesPreviewRestore, AStopLeavesEarlierEntriesRestoredAndLaterOnesUntouched)
{
    const DotfilesPreview preview = twoEntries();
    std::stop_source stop;

    try {
        // The callback runs once per change after its item is staged. The stop requested during
        // .a's callback takes effect only before .b, so .a is still placed.
        preview.restore(stop.get_token(), [&stop](const DotfilesPreview::Change&) { stop.request_stop(); });
        ADD_FAILURE() << "not stopped";
    } catch (const CancellationError& error) {
        // A stop surfaces as CancellationError with a general message, not as a DotfilesError.
        EXPECT_EQ(userMessage(error), QStringLiteral("The operation couldn’t be completed."));
    }

    EXPECT_EQ(DotfileFiles::linkTarget(inHome(QStringLiteral(".a"))), inCopy(QStringLiteral("a")));
    // The later entry keeps its old content, and since it was never replaced no backups folder
    // exists.
    EXPECT_EQ(readFile(inHome(QStringLiteral(".b"))), "old b");
    EXPECT_FALSE(QFileInfo::exists(backups));
}

TEST_F(DotfilesPreviewRestore, AStopWithNothingLeftToChangeIsNoFailure)
{
    writeFile(inCopy(QStringLiteral("a")), "a");
    makeLink(inHome(QStringLiteral(".a")), inCopy(QStringLiteral("a")));
    const DotfilesPreview preview = this->preview({dotfile(QStringLiteral("a"), QStringLiteral(".a"))});
    std::stop_source stop;
    // The stop is requested before the restore starts.
    stop.request_stop();

    // With nothing pending, the stop doesn't matter: the result comes back normally instead of a
    // CancellationError.
    EXPECT_EQ(preview.restore(stop.get_token()), (DotfilesRestoreResult{0, 1, std::nullopt}));
}

TEST_F(DotfilesPreviewRestore, WhatAppearsAtTheLastMomentIsNeitherReplacedNorLost)
{
    const QString moveRefused = QStringLiteral(" because an item with the same name already exists");
    const struct {
        const char* what;
        Mode mode;
        bool folderA;
        // Selects which change the callback interferes with, indexing twoEntries' change order.
        int entry; // 0: .a is created, 1: .b replaces a file
        std::function<void(const QString& destination)> appear;
    } cases[] = {
        {"a file where a link goes", Mode::link, false, 0,
         [](const QString& destination) { writeFile(destination, "appeared"); }},
        {"a file where a copied file goes", Mode::copy, false, 0,
         [](const QString& destination) { writeFile(destination, "appeared"); }},
        {"an empty folder where a copied folder goes", Mode::copy, true, 0,
         [](const QString& destination) { QDir().mkpath(destination); }},
        {"a file where a replaced file was", Mode::copy, false, 1,
         [](const QString& destination) { writeFile(destination, "appeared"); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        for (const QString& name : {QStringLiteral(".a"), QStringLiteral(".b")})
            DotfileFiles::removeItem(inHome(name));
        // Backups are cleared so each row can check whether its own preview's backup directory was
        // made.
        DotfileFiles::removeItem(backups);
        const DotfilesPreview preview = twoEntries(row.mode, row.folderA);
        // A reference into preview.changes, valid while the preview lives for this iteration.
        const DotfilesPreview::Change& target = preview.changes[row.entry];
        std::optional<QString> appeared;

        const QString message = failureMessage([&] {
            // The callback fires between staging and placing. For the target entry it puts
            // something at the destination, so the placement finds the name taken.
            preview.restore({}, [&](const DotfilesPreview::Change& change) {
                if (change.id() != target.id())
                    return;
                row.appear(change.destination);
                appeared = fingerprintOf(change.destination);
            });
        });

        const QString destination = target.destination;
        // Whatever appeared at the destination is still there, byte for byte, after the failed
        // placement.
        EXPECT_EQ(fingerprintOf(destination), appeared);
        // The staged item is named as the dotfile it was to become.
        const QString shown = QStringLiteral("~/") + target.file.destination.value();
        EXPECT_TRUE(message.startsWith(QStringLiteral("Couldn't restore ") + shown + QStringLiteral(": “") + shown
                                       + QStringLiteral("” couldn’t be moved to “~”")))
            << message.toStdString();
        EXPECT_FALSE(message.contains(QLatin1String(".tolva-stage-"))) << message.toStdString();
        // For .a, a create, nothing was backed up yet. So the message ends at the refusal, with no
        // mention of earlier files, and no backup directory exists.
        if (row.entry == 0) {
            // Nothing was restored or backed up before: no earlier files to
            // speak of, no folder to name, none made.
            EXPECT_TRUE(message.endsWith(moveRefused + u'.')) << message.toStdString();
            EXPECT_FALSE(message.contains(QLatin1String("Earlier"))) << message.toStdString();
            EXPECT_FALSE(QFileInfo::exists(preview.backupDirectory));
        } else {
            // For .b, the original had already gone to the backups before the placement. The
            // appeared file blocks moving it back, so it stays in the backup directory and the
            // message gives its path.
            const QString original = preview.backupDirectory + QStringLiteral("/.b");
            EXPECT_EQ(readFile(original), "old b");
            EXPECT_TRUE(message.contains(moveRefused + QStringLiteral(". Its original is at ") + original
                                         + QStringLiteral(". Moving it back also failed: “") + original
                                         + QStringLiteral("” couldn’t be moved")))
                << message.toStdString();
            // The entry before it stays restored.
            EXPECT_EQ(readFile(inHome(QStringLiteral(".a"))), "new a");
        }
    }
}

TEST_F(DotfilesPreviewRestore, AFailedPlacementPutsTheReplacedItemBack)
{
    const DotfilesPreview preview = twoEntries(Mode::copy);
    QString staging;

    // The staged item goes missing just before it is moved into place.
    const QString message = failureMessage([&] {
        // Runs only for .b, after its staged item is made in the home and its original is already
        // in the backups.
        preview.restore({}, [&](const DotfilesPreview::Change& change) {
            if (change.file.destination.value() != QLatin1String(".b"))
                return;
            for (const QString& name : QDir(home.home()).entryList(QDir::Hidden | QDir::AllEntries)) {
                // Staging items are named with this prefix in the destination's folder, here the
                // home.
                if (name.startsWith(QLatin1String(".tolva-stage-")))
                    staging = inHome(name);
            }
            // Deleting the staged item makes the placement fail with "doesn't exist", so the
            // restore must move the original back.
            DotfileFiles::removeItem(staging);
        });
    });

    // .a was created, not replaced: once .b is back the backups hold nothing.
    EXPECT_EQ(message, QStringLiteral("Couldn't restore ~/.b: The file “~/.b” doesn’t exist. Earlier completed files "
                                      "remain restored."));
    EXPECT_EQ(readFile(inHome(QStringLiteral(".b"))), "old b");
    EXPECT_EQ(readFile(inHome(QStringLiteral(".a"))), "new a");
    EXPECT_FALSE(QFileInfo::exists(preview.backupDirectory));
}

// A replaced item that can't be moved into the backups (an immutable file,
// say) is named as the item at fault, not the backup folder; the entry stays
// as it was, entries done before stay done, and no backup folder is left
// empty.
TEST_F(DotfilesPreviewRestore, AnItemThatCantBeBackedUpIsNamedAndLeavesNoEmptyBackupFolder)
{
    const struct {
        const char* what;
        // With this set, a .zshrc entry comes first, so one replace has already succeeded when the
        // refused item is met.
        bool replacesFirst;    // an entry before it replaces .zshrc
        // The refused item is relative to the home. The nested rows make the restore create parent
        // folders inside the backup directory before the move fails.
        QString refused;       // relative to the home
        bool leavesBackups;
    } rows[] = {
        {"the only replaced entry, nested", false, QStringLiteral(".config/zsh/.zshrc2"), false},
        {"after a replaced entry", true, QStringLiteral(".zshrc2"), true},
        {"after a replaced entry, nested", true, QStringLiteral(".config/zsh/.zshrc2"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DotfileFiles::removeItem(inHome(QStringLiteral(".config")));
        writeFile(inCopy(QStringLiteral("zshrc")), "new zshrc");
        writeFile(inCopy(QStringLiteral("zshrc2")), "new zshrc2");
        writeFile(inHome(QStringLiteral(".zshrc")), "old zshrc");
        writeFile(inHome(row.refused), "old zshrc2");
        QList<Dotfile> files{dotfile(QStringLiteral("zshrc2"), row.refused, Mode::copy)};
        if (row.replacesFirst)
            files.prepend(dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc"), Mode::copy));
        const DotfilesPreview preview = this->preview(files);
        const QString refused = inHome(row.refused);
        // Any rename whose source is the refused item fails with EPERM for the rest of this
        // iteration. Other renames, such as backing up .zshrc, go through.
        const RenameFault immutable(EPERM, [&](const QString& source, const QString&) { return source == refused; });

        const QString message = failureMessage([&] { preview.restore(); });

        // The message lists only what applies: "Earlier completed files remain restored" when an
        // entry came before, and the backup path only when a backup is left.
        EXPECT_EQ(message, QStringLiteral("Couldn't back up ~/") + row.refused
                               + QStringLiteral(": you don’t have permission to move it")
                               + (row.replacesFirst ? QStringLiteral(". Earlier completed files remain restored")
                                                    : QString())
                               + (row.leavesBackups ? QStringLiteral(". Backups are at ") + preview.backupDirectory
                                                    : QString())
                               + u'.');
        // The refused item keeps its content in the home, since the entry is left as it was.
        EXPECT_EQ(readFile(refused), "old zshrc2");
        if (row.leavesBackups) {
            EXPECT_EQ(readFile(inHome(QStringLiteral(".zshrc"))), "new zshrc");
            EXPECT_EQ(readFile(preview.backupDirectory + QStringLiteral("/.zshrc")), "old zshrc");
            // Only .zshrc is in the backup directory. No empty .config/zsh folder made for the
            // refused item is left behind.
            EXPECT_EQ(QDir(preview.backupDirectory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{".zshrc"});
        } else {
            EXPECT_EQ(readFile(inHome(QStringLiteral(".zshrc"))), "old zshrc");
            // With no earlier replace, the backup directory, nested parents included, is removed
            // again, so nothing empty is left.
            EXPECT_FALSE(QFileInfo::exists(preview.backupDirectory));
        }
    }
}

// The same with a file that really is immutable, on one volume and across
// two: the copy made for the backup goes again when the original can't be
// removed.
TEST_F(DotfilesPreviewRestore, AnImmutableItemIsLeftAsItWasWithNoBackupFolder)
{
    writeFile(inCopy(QStringLiteral("zshrc2")), "new zshrc2");
    const QString refused = writeFile(inHome(QStringLiteral(".config/.zshrc2")), "old zshrc2");
    // Tries to make the file really immutable. The test is skipped where that isn't possible.
    const ImmutableFile immutable(refused);
    if (!immutable.isSet())
        GTEST_SKIP() << "files can't be made immutable here (needs the privilege and a file system with the flag)";
    const QList<Dotfile> files{dotfile(QStringLiteral("zshrc2"), QStringLiteral(".config/.zshrc2"), Mode::copy)};
    for (const bool acrossVolumes : {false, true}) {
        SCOPED_TRACE(acrossVolumes ? "across volumes" : "on one volume");
        std::optional<RenameFault> otherVolume;
        // EXDEV makes every rename fail as if across volumes, so the backup has to be a copy
        // followed by a removal.
        if (acrossVolumes)
            otherVolume.emplace(EXDEV);
        const DotfilesPreview preview = this->preview(files);

        const QString message = failureMessage([&] { preview.restore(); });

        // On one volume the rename is refused. Across volumes the copy succeeds but removing the
        // original is refused, and the message names that removal.
        EXPECT_EQ(message, acrossVolumes ? QStringLiteral("Couldn't back up ~/.config/.zshrc2: “~/.config/.zshrc2” "
                                                          "couldn’t be removed because you don’t have permission to "
                                                          "access it.")
                                         : QStringLiteral("Couldn't back up ~/.config/.zshrc2: you don’t have "
                                                          "permission to move it."));
        EXPECT_EQ(readFile(refused), "old zshrc2");
        EXPECT_FALSE(QFileInfo::exists(preview.backupDirectory));
        // The copy made for the backup is removed again: no staging item and no backup directory
        // remain.
        EXPECT_EQ(stagingItems(backups), QStringList());
    }
}

// A staged item that can't be made is named as the dotfile it was to
// become, in the folder it goes in, both under the home folder.
TEST_F(DotfilesPreviewRestore, AStagedItemThatCantBeMadeIsNamedAsItsDotfile)
{
    writeFile(inCopy(QStringLiteral("nvim/init.lua")), "-- new");
    QDir().mkpath(inHome(QStringLiteral(".config")));
    // With .config immutable, nothing can be created in it, neither a staged folder nor a staged
    // link.
    const ImmutableFile immutable(inHome(QStringLiteral(".config")));
    if (!immutable.isSet())
        GTEST_SKIP() << "folders can't be made immutable here (needs the privilege and a file system with the flag)";
    for (const Mode mode : {Mode::copy, Mode::link}) {
        SCOPED_TRACE(Dotfile::toString(mode).toStdString());
        const DotfilesPreview preview
            = this->preview({dotfile(QStringLiteral("nvim"), QStringLiteral(".config/nvim"), mode)});

        // The message names the dotfile ~/.config/nvim and its folder with "~", in both modes.
        EXPECT_EQ(failureMessage([&] { preview.restore(); }),
                  "You don’t have permission to save the file “~/.config/nvim” in the folder “~/.config”.");
        // Nothing is left at the destination, not even a partial staged item.
        EXPECT_FALSE(DotfileFiles::itemAttributes(inHome(QStringLiteral(".config/nvim"))));
    }
}

// Each entry is checked again just before it is staged, not only once when
// the restore starts.
TEST_F(DotfilesPreviewRestore, AnEntryChangedWhileEarlierOnesAreRestoredIsLeftAlone)
{
    writeFile(inCopy(QStringLiteral("a")), "new a");
    writeFile(inCopy(QStringLiteral("b")), "new b");
    writeFile(inCopy(QStringLiteral("c")), "new c");
    writeFile(inHome(QStringLiteral(".b")), "old b");
    const DotfilesPreview preview = this->preview({dotfile(QStringLiteral("a"), QStringLiteral(".a"), Mode::copy),
                                                   dotfile(QStringLiteral("b"), QStringLiteral(".b"), Mode::copy),
                                                   dotfile(QStringLiteral("c"), QStringLiteral(".c"), Mode::copy)});

    const QString message = failureMessage([&] {
        preview.restore({}, [&](const DotfilesPreview::Change& change) {
            // While .a is being restored, .b is edited, after the restore's first check of all
            // entries has already passed.
            if (change.file.destination.value() == QLatin1String(".a"))
                writeFile(inHome(QStringLiteral(".b")), "edited meanwhile");
        });
    });

    // The second entry fails its own check made just before staging, so the edit is caught even
    // though the first check had passed.
    EXPECT_EQ(message, "~/.b" + changedSuffix);
    EXPECT_EQ(readFile(inHome(QStringLiteral(".a"))), "new a");
    EXPECT_EQ(readFile(inHome(QStringLiteral(".b"))), "edited meanwhile");
    // The third entry is never reached, and no backups exist because .b was never backed up.
    EXPECT_FALSE(QFileInfo::exists(inHome(QStringLiteral(".c"))));
    EXPECT_FALSE(QFileInfo::exists(backups));
}

// Replaced originals go to the backups with a copy when the backups lie on
// another volume than the home folder, where a rename can't reach.
TEST_F(DotfilesPreviewRestore, BackupsOnAnotherVolumeKeepEveryReplacedOriginal)
{
    // /dev/shm is used as a likely second volume. The test is skipped when it can't be made, or
    // when the stat device numbers show it shares the home's volume.
    QTemporaryDir otherVolume(QStringLiteral("/dev/shm/tolva-backups-XXXXXX"));
    struct stat homeStatus {};
    struct stat otherStatus {};
    if (!otherVolume.isValid() || ::stat(QFile::encodeName(home.home()).constData(), &homeStatus) != 0
        || ::stat(QFile::encodeName(otherVolume.path()).constData(), &otherStatus) != 0
        || homeStatus.st_dev == otherStatus.st_dev)
        GTEST_SKIP() << "no second volume at /dev/shm";
    // Overrides the fixture's backups folder; preview() reads the member on each call, so this
    // preview uses it.
    backups = otherVolume.path() + QStringLiteral("/dotfile-backups");

    writeFile(inCopy(QStringLiteral("zshrc")), "new zshrc");
    writeFile(inCopy(QStringLiteral("nvim/init.lua")), "-- new");
    writeFile(inCopy(QStringLiteral("gitconfig")), "new gitconfig");
    writeFile(inHome(QStringLiteral(".zshrc")), "old zshrc", 0600);
    writeFile(inHome(QStringLiteral(".config/nvim/init.vim")), "\" old", 0640);
    writeFile(inHome(QStringLiteral(".config/nvim/lua/plugins.lua")), "-- old");
    writeFile(inHome(QStringLiteral("elsewhere/gitconfig")), "old gitconfig");
    // .gitconfig is a link to a file elsewhere in the home. Its backup must stay a link to that
    // file, and the file itself must keep its content.
    makeLink(inHome(QStringLiteral(".gitconfig")), inHome(QStringLiteral("elsewhere/gitconfig")));
    const std::optional<QString> oldZshrc = fingerprintOf(inHome(QStringLiteral(".zshrc")));
    const std::optional<QString> oldFolder = fingerprintOf(inHome(QStringLiteral(".config/nvim")));
    const DotfilesPreview preview
        = this->preview({dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc"), Mode::copy),
                         dotfile(QStringLiteral("nvim"), QStringLiteral(".config/nvim"), Mode::link),
                         dotfile(QStringLiteral("gitconfig"), QStringLiteral(".gitconfig"), Mode::copy)});

    // All three entries are replaces, so all three originals go to the backup directory on the
    // other volume.
    EXPECT_EQ(preview.restore(), (DotfilesRestoreResult{3, 0, preview.backupDirectory}));

    EXPECT_EQ(fingerprintOf(preview.backupDirectory + QStringLiteral("/.zshrc")), oldZshrc);
    EXPECT_EQ(fingerprintOf(preview.backupDirectory + QStringLiteral("/.config/nvim")), oldFolder);
    EXPECT_EQ(DotfileFiles::linkTarget(preview.backupDirectory + QStringLiteral("/.gitconfig")),
              inHome(QStringLiteral("elsewhere/gitconfig")));
    EXPECT_EQ(readFile(inHome(QStringLiteral(".zshrc"))), "new zshrc");
    EXPECT_EQ(DotfileFiles::linkTarget(inHome(QStringLiteral(".config/nvim"))), inCopy(QStringLiteral("nvim")));
    EXPECT_EQ(readFile(inHome(QStringLiteral(".gitconfig"))), "new gitconfig");
    EXPECT_EQ(readFile(inHome(QStringLiteral("elsewhere/gitconfig"))), "old gitconfig");
}

// Across volumes, a folder that could be copied but only partly removed and
// not made whole again (something took the place of what went): the copy is
// the one whole item left, and the message says where it is.
TEST_F(DotfilesPreviewRestore, APartlyRemovedFolderNamesItsWholeCopy)
{
    writeFile(inCopy(QStringLiteral("nvim/init.lua")), "-- new");
    writeFile(inHome(QStringLiteral(".config/nvim/a/a.lua")), "a");
    const QString failing = writeFile(inHome(QStringLiteral(".config/nvim/z.lua")), "z");
    const std::optional<QString> oldFolder = fingerprintOf(inHome(QStringLiteral(".config/nvim")));
    const DotfilesPreview preview
        = this->preview({dotfile(QStringLiteral("nvim"), QStringLiteral(".config/nvim"), Mode::copy)});
    // Every rename fails as across volumes, so the folder is copied into the backups and then
    // removed.
    const RenameFault otherVolume(EXDEV);
    // Removing z.lua fails with EACCES. The last callback puts a file at the path of the subfolder
    // a, so the partly removed folder can't be rebuilt in the home.
    const RemovalFault fault(
        EACCES, [&](const QString& removed) { return removed == failing; },
        [&] { writeFile(inHome(QStringLiteral(".config/nvim/a")), "meanwhile"); });

    const QString message = failureMessage([&] { preview.restore(); });

    const QString copy = preview.backupDirectory + QStringLiteral("/.config/nvim");
    // The message says part of the folder is gone and gives the path of the whole copy in the
    // backups.
    EXPECT_EQ(message, QStringLiteral("Couldn't back up ~/.config/nvim: “~/.config/nvim/z.lua” couldn’t be removed "
                                      "because you don’t have permission to access it. Part of it was removed; a "
                                      "whole copy is at ")
                           + copy + QStringLiteral(". Backups are at ") + preview.backupDirectory + u'.');
    // The copy in the backups matches the old folder as it was before the restore.
    EXPECT_EQ(fingerprintOf(copy), oldFolder);
    // z.lua stays in the home, because its removal was refused.
    EXPECT_EQ(readFile(failing), "z");
    EXPECT_EQ(stagingItems(backups), QStringList());
}

// A replaced folder holding a folder that the user can't take entries out
// of (one owned by another user, say): a rename moves it whole, but between
// volumes it would only be partly removed, so the restore refuses it before
// anything of it changes.
TEST_F(DotfilesPreviewRestore, AFolderThatCantBeRemovedWholeIsLeftAsItWas)
{
    const struct {
        const char* what;
        bool acrossVolumes;
        bool earlierEntry; // an entry before it replaces .zshrc
    } rows[] = {
        {"on one volume", false, false},
        {"across volumes", true, false},
        {"across volumes, after a restored entry", true, true},
    };
    writeFile(inCopy(QStringLiteral("nvim/init.lua")), "-- new");
    writeFile(inCopy(QStringLiteral("zshrc")), "new zshrc");
    const QString refusing = inHome(QStringLiteral(".config/nvim/rootowned"));
    // Entries of this one folder can't be removed. A rename still moves the whole tree, but a
    // copy-and-remove couldn't finish.
    const UnremovableEntries unremovable([&](const QString& folder) { return folder == refusing; });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DotfileFiles::removeItem(inHome(QStringLiteral(".config")));
        writeFile(inHome(QStringLiteral(".zshrc")), "old zshrc");
        writeFile(inHome(QStringLiteral(".config/nvim/init.lua")), "-- old");
        writeFile(inHome(QStringLiteral(".config/nvim/a/a")), "a");
        writeFile(refusing + QStringLiteral("/r"), "r");
        // Fingerprinted per row after the layout is rebuilt, so each row compares against its own
        // old folder.
        const std::optional<QString> oldFolder = fingerprintOf(inHome(QStringLiteral(".config/nvim")));
        QList<Dotfile> files{dotfile(QStringLiteral("nvim"), QStringLiteral(".config/nvim"), Mode::copy)};
        if (row.earlierEntry)
            files.prepend(dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc"), Mode::copy));
        const DotfilesPreview preview = this->preview(files);
        std::optional<RenameFault> otherVolume;
        if (row.acrossVolumes)
            otherVolume.emplace(EXDEV);

        const QString message = failureMessage([&] { preview.restore(); });

        const QString backup = preview.backupDirectory + QStringLiteral("/.config/nvim");
        if (!row.acrossVolumes) {
            // On one volume the rename succeeds, and the backup holds the whole old folder; the
            // checks for another volume are skipped.
            EXPECT_EQ(message, "no error");
            EXPECT_EQ(fingerprintOf(backup), oldFolder);
            continue;
        }
        // Across volumes the restore refuses before changing any of the folder. The backup path is
        // mentioned only when an earlier entry has already used the backup directory.
        EXPECT_EQ(message, QStringLiteral("Couldn't back up ~/.config/nvim: “~/.config/nvim/rootowned/r” couldn’t be "
                                          "removed because you don’t have permission to access it")
                               + (row.earlierEntry ? QStringLiteral(". Earlier completed files remain restored. "
                                                                    "Backups are at ")
                                          + preview.backupDirectory
                                                   : QString())
                               + u'.');
        // The folder in the home is untouched, and no backup item of it exists.
        EXPECT_EQ(fingerprintOf(inHome(QStringLiteral(".config/nvim"))), oldFolder);
        EXPECT_FALSE(DotfileFiles::itemAttributes(backup));
        // The backup directory exists only when the earlier .zshrc replace made it.
        EXPECT_EQ(QFileInfo::exists(preview.backupDirectory), row.earlierEntry);
        EXPECT_EQ(readFile(inHome(QStringLiteral(".zshrc"))), row.earlierEntry ? "new zshrc" : "old zshrc");
        EXPECT_EQ(stagingItems(backups), QStringList());
    }
}

// Between volumes, a removal that fails midway all the same puts back what
// it took, wherever the move is: backing up the replaced folder, placing the
// staged one, or moving the replaced folder back after a failed placement.
TEST_F(DotfilesPreviewRestore, AFailedRemovalAcrossVolumesPutsTheFolderBackWhole)
{
    using Picks = std::function<bool(const DotfilesPreview& preview, const QString& path)>;
    const struct {
        const char* what;
        Picks fails;
        // Makes the placement fail so the original has to be moved back from the backups, which is
        // the third path this test covers.
        bool loseStagedItem; // the staged item goes missing before it is placed
        // The "<backup>" placeholder is replaced with the real backup item path before the
        // comparison below.
        QString message;     // "<backup>" stands for the backup item's path
        bool originalInHome; // else it stays in the backups
    } rows[] = {
        {"backing up", [](const DotfilesPreview& preview, const QString& path) {
             // The removal of the old folder's a/a, while moving it into the backups, fails.
             return path == preview.home + QStringLiteral("/.config/nvim/a/a");
         },
         false,
         "Couldn't back up ~/.config/nvim: “~/.config/nvim/a/a” couldn’t be removed because you don’t have "
         "permission to access it.",
         true},
        {"placing", [](const DotfilesPreview&, const QString& path) {
             // The removal of init.lua inside the staged folder fails, while moving it from the
             // staging folder into place.
             return path.contains(QLatin1String("/.tolva-stage-")) && path.endsWith(QLatin1String("/init.lua"));
         },
         false,
         "Couldn't restore ~/.config/nvim: “~/.config/nvim/init.lua” couldn’t be removed because you don’t have "
         "permission to access it.",
         true},
        {"moving back", [](const DotfilesPreview& preview, const QString& path) {
             // The removal of a/a inside the backup copy fails, while moving the original back to
             // the home.
             return path == preview.backupDirectory + QStringLiteral("/.config/nvim/a/a");
         },
         true,
         "Couldn't restore ~/.config/nvim: The file “~/.config/nvim” doesn’t exist. Its original is at <backup>. "
         "Moving it back also failed: “<backup>/a/a” couldn’t be removed because you don’t have permission to "
         "access it.",
         false},
    };
    writeFile(inCopy(QStringLiteral("nvim/init.lua")), "-- new");
    const RenameFault otherVolume(EXDEV);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DotfileFiles::removeItem(inHome(QStringLiteral(".config")));
        writeFile(inHome(QStringLiteral(".config/nvim/init.lua")), "-- old");
        writeFile(inHome(QStringLiteral(".config/nvim/a/a")), "a");
        writeFile(inHome(QStringLiteral(".config/nvim/z/z")), "z");
        // A relative link inside the folder, so putting the folder back has to recreate it as a
        // link.
        makeLink(inHome(QStringLiteral(".config/nvim/z/link")), QStringLiteral("../a"));
        ::chmod(QFile::encodeName(inHome(QStringLiteral(".config/nvim/a"))).constData(), 0555);
        const std::optional<QString> oldFolder = fingerprintOf(inHome(QStringLiteral(".config/nvim")));
        const DotfilesPreview preview
            = this->preview({dotfile(QStringLiteral("nvim"), QStringLiteral(".config/nvim"), Mode::copy)});
        bool failed = false;
        // The fault fires only on the first matching path, because failed is set when it fires.
        // The removals that put the folder back can then succeed.
        const RemovalFault fault(EACCES, [&](const QString& path) { return !failed && row.fails(preview, path); },
                                 [&] { failed = true; });
        const QString backup = preview.backupDirectory + QStringLiteral("/.config/nvim");

        const QString message = failureMessage([&] {
            preview.restore({}, [&](const DotfilesPreview::Change&) {
                if (row.loseStagedItem) {
                    // Staging items are made in the destination's parent, here .config, and
                    // deleting them makes the placement fail.
                    for (const QString& staging : stagingItems(inHome(QStringLiteral(".config"))))
                        DotfileFiles::removeItem(staging);
                }
            });
        });

        EXPECT_TRUE(failed);
        EXPECT_EQ(message, QString(row.message).replace(QLatin1String("<backup>"), backup));
        // In the first two rows the original folder is back whole in the home and no backup
        // directory is left.
        if (row.originalInHome) {
            EXPECT_EQ(fingerprintOf(inHome(QStringLiteral(".config/nvim"))), oldFolder);
            EXPECT_FALSE(QFileInfo::exists(preview.backupDirectory));
        } else {
            // When moving back fails, the original stays whole in the backups and nothing is at
            // the destination.
            EXPECT_EQ(fingerprintOf(backup), oldFolder);
            EXPECT_FALSE(DotfileFiles::itemAttributes(inHome(QStringLiteral(".config/nvim"))));
        }
        EXPECT_EQ(stagingItems(backups), QStringList());
    }
}

// A replaced folder holding a symbolic link, with the backups on another
// volume: the backup keeps the link as a link, as a rename does.
TEST_F(DotfilesPreviewRestore, AFolderWithLinksIsBackedUpAcrossVolumesWithItsLinks)
{
    writeFile(inCopy(QStringLiteral("nvim/init.lua")), "-- new");
    const QString hostname = writeFile(inHome(QStringLiteral("etc/hostname")), "mac\n");
    for (const Mode mode : {Mode::copy, Mode::link}) {
        SCOPED_TRACE(Dotfile::toString(mode).toStdString());
        DotfileFiles::removeItem(inHome(QStringLiteral(".config")));
        writeFile(inHome(QStringLiteral(".config/nvim/init.vim")), "\" old");
        // A link inside the replaced folder pointing at a file elsewhere in the home.
        makeLink(inHome(QStringLiteral(".config/nvim/host")), hostname);
        const std::optional<QString> oldFolder = fingerprintOf(inHome(QStringLiteral(".config/nvim")));
        const DotfilesPreview preview
            = this->preview({dotfile(QStringLiteral("nvim"), QStringLiteral(".config/nvim"), mode)});
        ASSERT_EQ(preview.changes[0].action, Action::replace);
        // Scoped to this pass, so only the restore below runs with every rename failing as across
        // volumes.
        const RenameFault otherVolume(EXDEV);

        EXPECT_EQ(preview.restore(), (DotfilesRestoreResult{1, 0, preview.backupDirectory}));

        EXPECT_EQ(fingerprintOf(preview.backupDirectory + QStringLiteral("/.config/nvim")), oldFolder);
        // The backup keeps host as a link to the same target, as a rename would, and the target
        // file is unchanged.
        EXPECT_EQ(DotfileFiles::linkTarget(preview.backupDirectory + QStringLiteral("/.config/nvim/host")), hostname);
        EXPECT_EQ(readFile(hostname), "mac\n");
        if (mode == Mode::link)
            EXPECT_EQ(DotfileFiles::linkTarget(inHome(QStringLiteral(".config/nvim"))), inCopy(QStringLiteral("nvim")));
        else
            EXPECT_EQ(fingerprintOf(inHome(QStringLiteral(".config/nvim")), Links::refused),
                      preview.changes[0].sourceFingerprint);
    }
}

TEST_F(DotfilesPreviewRestore, RunsOnALoadedRepository)
{
    // A real source repository with a commit, so the preview runs on a copy made by load, not one
    // laid out by hand.
    SourceRepository source(inHome(QStringLiteral("source")));
    source.write(QStringLiteral("zsh/.zshrc"), "export EDITOR=nvim\n");
    source.commit();
    writeFile(inHome(QStringLiteral(".zshrc")), "old\n");
    const DotfilesConfiguration configuration{source.url(), {}, {dotfile("zsh/.zshrc", ".zshrc")}};
    const Outcome<DotfilesRepository> loaded
        = awaitOutcome(DotfilesRepository::load(configuration, dataFolder + QStringLiteral("/dotfiles/SETUP")));
    ASSERT_TRUE(loaded.value) << userMessage(loaded.error).toStdString();

    // The same configuration as the load, so the preview accepts it.
    const DotfilesPreview preview = loaded.value->preview(configuration, home.home(), backups);
    const DotfilesRestoreResult result = preview.restore();

    EXPECT_EQ(result, (DotfilesRestoreResult{1, 0, preview.backupDirectory}));
    EXPECT_EQ(readFile(inHome(QStringLiteral(".zshrc"))), "export EDITOR=nvim\n");
    // The placed link points into the directory the load reports, under the zsh/.zshrc source
    // path.
    EXPECT_EQ(DotfileFiles::linkTarget(inHome(QStringLiteral(".zshrc"))),
              loaded.value->directory + QStringLiteral("/zsh/.zshrc"));
}

} // namespace
