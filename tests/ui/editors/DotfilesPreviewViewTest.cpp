/*
 * Tests the sheet that reviews and runs a dotfiles restore. Two tests build a DotfilesPreview of
 * made-up changes to check the button text and enabling, the row text, and closing while busy. The
 * others open the real editor through DotfilesEditorFixture, load the test repository, preview,
 * and restore into the test home, then check the files, the backups, the result or error text and
 * the buttons left. The restore ends asynchronously, so each test polls with qWaitFor until a
 * result or an error appears. One test passes its own restore function, which blocks on a
 * semaphore, to hold the sheet mid-restore.
 */
#include "DotfilesEditorFixture.h"

#include "../Screenshots.h"
#include "../UrlCatcher.h"
#include "FileMoveFaults.h"

#include "ui/common/ProgressIndicator.h"
#include "ui/editors/DotfilesPreviewView.h"

#include <QDirIterator>
#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Action = DotfilesPreview::Change::Action;

// A preview of made-up entries, one per action, for the sheet alone.
DotfilesPreview previewOf(const QList<Action>& actions)
{
    DotfilesPreview preview;
    preview.home = QStringLiteral("/nowhere/home");
    preview.repositoryDirectory = QStringLiteral("/nowhere/copy");
    preview.backupDirectory = QStringLiteral("/nowhere/backups/") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Entry n is .fileN at home with the source dots/fileN. Odd n links and even n copies, so
    // .file1 shows Link and .file2 shows Copy.
    int index = 0;
    for (const Action action : actions) {
        const QString name = QStringLiteral(".file%1").arg(++index);
        const Dotfile file{QUuid::createUuid(), DotfilePath::validated(QStringLiteral("dots/") + name.mid(1)),
                           DotfilePath::validated(name), index % 2 ? Dotfile::Mode::link : Dotfile::Mode::copy};
        // Only the action differs between entries; every other field of the change is fixed.
        const DotfilesPreview::Change change{file, preview.repositoryDirectory + QStringLiteral("/dots/") + name.mid(1),
                                             preview.home + u'/' + name, QStringLiteral("source"), std::nullopt,
                                             action};
        preview.changes.append(change);
    }
    return preview;
}

// Collects the texts of the buttons in the order buttons() gives them, which the tests compare
// against the Cancel, Restore, Show Backups and Done layouts.
QStringList buttonTexts(const DotfilesPreviewView& sheet)
{
    QStringList texts;
    for (const QPushButton* button : sheet.buttons())
        texts.append(button->text());
    return texts;
}

// Each row as "destination | source · method | action".
QStringList rowTexts(const DotfilesPreviewView& sheet)
{
    QStringList texts;
    const QAbstractItemModel& model = *sheet.list()->model();
    // Reads the three parts from column 0 under the display role and the sheet's detail and action
    // roles. The destination is shown with a ~ in place of the home path.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        texts.append(QStringList{index.data().toString(), index.data(DotfilesPreviewView::detailRole).toString(),
                                 index.data(DotfilesPreviewView::actionRole).toString()}
                         .join(QStringLiteral(" | ")));
    }
    return texts;
}

QString readText(const QString& path)
{
    return QString::fromUtf8(readFile(path));
}

// The restore button counts what would change; nothing to change disables
// it; "Cancel" closes the sheet and no backup folder means no "Show Backups".
TEST(DotfilesPreviewView, TheRestoreButtonCountsThePendingEntries)
{
    // Only entries that are not unchanged are counted, so one create and one replace among three
    // rows reads "Restore 2 Entries", and one reads the singular "Entry". A count of zero disables
    // the button, which stays the default all the same.
    const struct {
        const char* name;
        QList<Action> actions;
        const char* restore;
        bool enabled;
    } cases[] = {
        {"all matching", {Action::unchanged, Action::unchanged}, "Restore 0 Entries", false},
        {"one to create", {Action::create, Action::unchanged}, "Restore 1 Entry", true},
        {"two to change", {Action::replace, Action::create, Action::unchanged}, "Restore 2 Entries", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DotfilesPreviewView sheet(previewOf(c.actions));
        sheet.open();
        EXPECT_EQ(sheet.size(), QSize(680, 520));
        EXPECT_EQ(sheet.title(), QStringLiteral("Review Dotfiles Restore"));
        EXPECT_EQ(buttonTexts(sheet), (QStringList{QStringLiteral("Cancel"), QString::fromUtf8(c.restore)}));
        QPushButton* restore = sheet.buttons().at(1);
        EXPECT_EQ(restore->isEnabled(), c.enabled);
        EXPECT_TRUE(restore->isDefault());
        EXPECT_EQ(sheet.list()->model()->rowCount(), c.actions.size());

        // In every case, Cancel finishes the dialog once and hides it.
        QSignalSpy finished(&sheet, &QDialog::finished);
        QTest::mouseClick(sheet.buttons().at(0), Qt::LeftButton);
        EXPECT_EQ(finished.size(), 1);
        EXPECT_FALSE(sheet.isVisible());
    }

    // The sheet is never opened here, because the row text comes straight from its model.
    const DotfilesPreviewView sheet(previewOf({Action::create, Action::replace, Action::unchanged}));
    EXPECT_EQ(rowTexts(sheet), (QStringList{"~/.file1 | dots/file1 \u00b7 Link | Create",
                                            "~/.file2 | dots/file2 \u00b7 Copy | Replace & Back Up",
                                            "~/.file3 | dots/file3 \u00b7 Link | Already Matches"}));
}

// Restoring two replaced files and one that already matched: the title and
// result say so, the files are in place and the originals in one new
// folder under "dotfile-backups", which "Show Backups" opens; "Done" closes
// the sheet and clears the editor's preview.
TEST(DotfilesPreviewView, RestoresAndShowsWhereTheOriginalsWent)
{
    DotfilesEditorFixture f;
    // Records the file URLs that are opened, so the test can check what Show Backups opened.
    UrlCatcher opened({QStringLiteral("file")});
    const QString home = f.home.modelHome.home.home();
    // The existing .zshrc and .gitconfig differ from the repository, so they need replacing.
    // .zshrc-copy already holds zsh/zshrc's text, so it counts as matching.
    f.home.modelHome.home.writeFile(QStringLiteral(".zshrc"), "old shell\n");
    f.home.modelHome.home.writeFile(QStringLiteral(".gitconfig"), "old git\n");
    f.home.modelHome.home.writeFile(QStringLiteral(".zshrc-copy"), "setopt autocd\n");
    DotfilesView& editor = f.open(DotfilesConfiguration{
        f.source.url(), QString(),
        {f.dotfile(QStringLiteral(".zshrc"), QStringLiteral(".zshrc")),
         f.dotfile(QStringLiteral(".gitconfig"), QStringLiteral(".gitconfig"), Dotfile::Mode::copy),
         f.dotfile(QStringLiteral("zsh/zshrc"), QStringLiteral(".zshrc-copy"), Dotfile::Mode::copy)}});
    // Each helper fails the test if its step does not end within 30 seconds, or ends without a
    // repository or a sheet.
    ASSERT_TRUE(f.load());
    ASSERT_TRUE(f.preview());
    DotfilesPreviewView& sheet = *editor.previewSheet();
    EXPECT_EQ(rowTexts(sheet), (QStringList{"~/.zshrc | .zshrc \u00b7 Link | Replace & Back Up",
                                            "~/.gitconfig | .gitconfig \u00b7 Copy | Replace & Back Up",
                                            "~/.zshrc-copy | zsh/zshrc \u00b7 Copy | Already Matches"}));
    EXPECT_EQ(buttonTexts(sheet), (QStringList{"Cancel", "Restore 2 Entries"}));
    // Before the restore, the result line exists but is hidden.
    EXPECT_FALSE(sheet.findChild<QWidget*>(QStringLiteral("dotfilesPreviewResultLine"))->isVisibleTo(&sheet));
    saveScreenshot(sheet, QStringLiteral("dotfiles-review-before"));

    QTest::mouseClick(sheet.buttons().at(1), Qt::LeftButton);
    // The wait ends on either outcome, so a failed restore shows up as its error message and not
    // as a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.result().has_value() || sheet.error().has_value(); }, 30000));
    ASSERT_FALSE(sheet.error().has_value()) << sheet.error()->toStdString();
    EXPECT_EQ(sheet.result()->restored, 2);
    EXPECT_EQ(sheet.result()->unchanged, 1);
    EXPECT_EQ(sheet.title(), QStringLiteral("Dotfiles Restored"));
    auto* result = sheet.findChild<QLabel*>(QStringLiteral("dotfilesPreviewResult"));
    EXPECT_EQ(result->text(), QStringLiteral("Restored 2; 1 already matched."));
    EXPECT_TRUE(result->isVisibleTo(&sheet));
    EXPECT_EQ(buttonTexts(sheet), (QStringList{"Show Backups", "Done"}));
    EXPECT_TRUE(sheet.buttons().at(1)->isDefault());
    saveScreenshot(sheet, QStringLiteral("dotfiles-review-after"));

    // In place: a link into the loaded copy, and a copy.
    const QString copy = editor.repository()->directory;
    // The link entry points at the file in the loaded repository copy, while the copy entry is a
    // regular file holding the repository's content.
    EXPECT_EQ(QFileInfo(home + QStringLiteral("/.zshrc")).symLinkTarget(), copy + QStringLiteral("/.zshrc"));
    EXPECT_EQ(readText(home + QStringLiteral("/.gitconfig")), QStringLiteral("[user]\n\tname = Test\n"));
    EXPECT_FALSE(QFileInfo(home + QStringLiteral("/.gitconfig")).isSymLink());
    // The originals, together in the one new backup folder.
    const QStringList backups = QDir(f.model.dotfilesBackupsDirectory()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(backups.size(), 1);
    const QString backup = f.model.dotfilesBackupsDirectory() + u'/' + backups.first();
    EXPECT_EQ(backup, sheet.preview().backupDirectory);
    EXPECT_EQ(readText(backup + QStringLiteral("/.zshrc")), QStringLiteral("old shell\n"));
    EXPECT_EQ(readText(backup + QStringLiteral("/.gitconfig")), QStringLiteral("old git\n"));
    // The matching entry was left alone, so none of it was backed up.
    EXPECT_FALSE(QFileInfo::exists(backup + QStringLiteral("/.zshrc-copy")));

    // The buttons are now Show Backups and then Done, and the first one opens the backup folder as
    // a file URL.
    QTest::mouseClick(sheet.buttons().at(0), Qt::LeftButton);
    EXPECT_EQ(opened.opened, QList<QUrl>{QUrl::fromLocalFile(backup)});

    QTest::mouseClick(sheet.buttons().at(1), Qt::LeftButton);
    // After Done, the editor drops both its sheet and its preview.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.previewSheet() == nullptr; }, 5000));
    EXPECT_FALSE(editor.preview().has_value());
}

// A file changed after the preview: the restore refuses before touching
// anything, the title stays, the error can be selected, only "Done" is
// left.
TEST(DotfilesPreviewView, ARestoreAfterAChangeShowsTheErrorAndOnlyDone)
{
    DotfilesEditorFixture f;
    const QString home = f.home.modelHome.home.home();
    f.home.modelHome.home.writeFile(QStringLiteral(".gitconfig"), "old git\n");
    DotfilesView& editor = f.open(DotfilesConfiguration{
        f.source.url(), QString(),
        {f.dotfile(QStringLiteral(".zshrc"), QStringLiteral(".zshrc")),
         f.dotfile(QStringLiteral(".gitconfig"), QStringLiteral(".gitconfig"), Dotfile::Mode::copy)}});
    ASSERT_TRUE(f.load());
    ASSERT_TRUE(f.preview());
    DotfilesPreviewView& sheet = *editor.previewSheet();
    // .gitconfig is changed after the preview, so the restore must refuse. .zshrc was due to be
    // created and is still absent afterwards, which shows the check runs before any entry is
    // written.
    f.home.modelHome.home.writeFile(QStringLiteral(".gitconfig"), "edited meanwhile\n");

    QTest::mouseClick(sheet.buttons().at(1), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.result().has_value() || sheet.error().has_value(); }, 30000));
    const QString expected
        = QStringLiteral("~/.gitconfig changed since the preview. Close the preview and check the changes again.");
    EXPECT_EQ(sheet.error(), expected);
    EXPECT_FALSE(sheet.result().has_value());
    EXPECT_EQ(sheet.title(), QStringLiteral("Review Dotfiles Restore"));
    auto* error = sheet.findChild<QLabel*>(QStringLiteral("dotfilesPreviewError"));
    EXPECT_EQ(error->text(), QChar(0x2068) + expected + QChar(0x2069));
    EXPECT_TRUE(error->isVisibleTo(&sheet));
    // The error can be selected with the mouse so that it can be copied.
    EXPECT_TRUE(error->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(buttonTexts(sheet), QStringList{"Done"});
    // Nothing was touched.
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.zshrc")));
    EXPECT_EQ(readText(home + QStringLiteral("/.gitconfig")), QStringLiteral("edited meanwhile\n"));

    // With only Done left, Return triggers it, and the editor drops the sheet and its preview.
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.previewSheet() == nullptr; }, 5000));
    EXPECT_FALSE(editor.preview().has_value());
}

// An item that can't be moved into the backups (an immutable file) is named
// in the error; the entry restored before it stays restored, and with
// nothing backed up there is no backup folder and no "Show Backups".
TEST(DotfilesPreviewView, AnItemThatCantBeBackedUpIsNamedWithoutAnEmptyBackupFolder)
{
    DotfilesEditorFixture f;
    const QString home = f.home.modelHome.home.home();
    f.home.modelHome.home.writeFile(QStringLiteral(".gitconfig"), "old git\n");
    DotfilesView& editor = f.open(DotfilesConfiguration{
        f.source.url(), QString(),
        {f.dotfile(QStringLiteral(".zshrc"), QStringLiteral(".zshrc")),
         f.dotfile(QStringLiteral(".gitconfig"), QStringLiteral(".gitconfig"), Dotfile::Mode::copy)}});
    ASSERT_TRUE(f.load());
    ASSERT_TRUE(f.preview());
    DotfilesPreviewView& sheet = *editor.previewSheet();
    const QString refused = home + QStringLiteral("/.gitconfig");
    // The fault is set up with EPERM and a check that matches only the home .gitconfig as the
    // source, and the test then expects the permission message for that file.
    const RenameFault immutable(EPERM, [&](const QString& source, const QString&) { return source == refused; });

    QTest::mouseClick(sheet.buttons().at(1), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.result().has_value() || sheet.error().has_value(); }, 30000));
    const QString expected = QStringLiteral("Couldn't back up ~/.gitconfig: you don’t have permission to move it. "
                                            "Earlier completed files remain restored.");
    EXPECT_EQ(sheet.error(), expected);
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("dotfilesPreviewError"))->text(), QChar(0x2068) + expected + QChar(0x2069));
    EXPECT_EQ(buttonTexts(sheet), QStringList{"Done"});
    // Nothing was backed up, so the backup folder that the preview named was never created.
    EXPECT_FALSE(QFileInfo::exists(sheet.preview().backupDirectory));
    // .zshrc comes before .gitconfig in the list and stays a link, as the message says.
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/.zshrc")).isSymLink());
    EXPECT_EQ(readText(refused), QStringLiteral("old git\n"));
    saveScreenshot(sheet, QStringLiteral("dotfiles-review-backup-refused"));
}

// While the restore runs the sheet shows its progress and nothing closes
// it: not Escape, not the window's close.
TEST(DotfilesPreviewView, NothingClosesTheSheetWhileItRestores)
{
    // The gate starts at zero, so the restore function blocks in acquire until the test releases
    // it, and started tells the test the function is running. Both are held by shared_ptr and
    // copied into the lambda, so they stay alive on the restore's side.
    auto gate = std::make_shared<QSemaphore>(0);
    auto started = std::make_shared<std::atomic<bool>>(false);
    // The held restore always ends, also when the test fails early.
    struct Release {
        std::shared_ptr<QSemaphore> gate;
        // A release after the test's own release only raises the count. If an assertion returns
        // early, this release is what unblocks the held restore.
        ~Release() { gate->release(); }
    } release{gate};

    // The third argument replaces the restore itself. It reports one entry restored, none
    // unchanged, and an empty last field.
    DotfilesPreviewView sheet(previewOf({Action::create}), nullptr, [gate, started](const DotfilesPreview&) {
        *started = true;
        gate->acquire();
        return DotfilesRestoreResult{1, 0, std::nullopt};
    });
    QSignalSpy finished(&sheet, &QDialog::finished);
    sheet.open();
    // Return presses the default Restore button.
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started->load(); }, 5000));
    EXPECT_TRUE(sheet.isRestoring());
    EXPECT_TRUE(sheet.buttons().isEmpty());
    auto* progress = sheet.findChild<ProgressIndicator*>(QStringLiteral("dotfilesRestoring"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->text(), QStringLiteral("Restoring\u2026"));

    // Escape, close and reject all run while the restore is held. After settle(), the sheet must
    // still be shown and must never have finished.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    sheet.close();
    sheet.reject();
    settle();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(finished.size(), 0);

    // Releasing the gate lets the restore return, after which the sheet shows its result.
    gate->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.result().has_value(); }, 5000));
    EXPECT_FALSE(sheet.isRestoring());
    EXPECT_EQ(sheet.title(), QStringLiteral("Dotfiles Restored"));
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("dotfilesPreviewResult"))->text(),
              QStringLiteral("Restored 1; 0 already matched."));
    EXPECT_EQ(buttonTexts(sheet), QStringList{"Done"}) << "only created: nothing backed up";
    // Done is the only button left, and its click finishes the dialog for the first time.
    QTest::mouseClick(sheet.buttons().at(0), Qt::LeftButton);
    EXPECT_EQ(finished.size(), 1);
}

} // namespace
