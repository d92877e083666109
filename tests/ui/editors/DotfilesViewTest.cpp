/*
 * Drives the dotfiles editor through a fixture that opens it in a window over a local source
 * repository, clicking its buttons, typing in its fields and waiting for its background loads and
 * previews with QTest::qWaitFor. Several tests keep one editor and run a table of steps or cases
 * in order, so each step sees the state the last one left: enabled buttons, the loaded repository,
 * the error and note texts, and the bytes of the saved setups file. suggestedDestination and the
 * static DotfilesView::popoverGeometry are also checked on their own against tables of inputs and
 * expected results.
 */
#include "DotfilesEditorFixture.h"

#include "../Screenshots.h"

#include "model/DotfilesError.h"
#include "ui/common/PlainText.h"
#include "ui/editors/DotfilesPreviewView.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Expected error for any destination the save refuses as a path; it is compared exactly, so any
// wording change in the editor must be made here too.
const QString pathMessage = QStringLiteral("Use a relative path such as .zshrc or .config/nvim, without ~/, .. or .git.");
// Expected error for a URL that is blank or has no scheme, shown both by a refused load and by a
// refused save.
const QString repositoryMessage = QStringLiteral("Enter an HTTPS or SSH Git URL, or choose a local repository.");
// Expected note after a successful load; a failed refresh, a changed URL or a later edit must take
// it away.
const QString loadedNote = QStringLiteral("Repository loaded. Add the files and folders you want to restore.");

// The save, load, preview and add buttons follow the fields, the loaded
// repository, the drafts and a run, step after step on one editor.
TEST(DotfilesView, EnablementFollowsTheFieldsTheRepositoryTheDraftsAndARun)
{
    // A fresh editor starts with empty fields, no drafts, the empty-files placeholder shown and
    // the column headers hidden.
    DotfilesEditorFixture f;
    DotfilesView& editor = f.open();
    EXPECT_EQ(editor.urlField()->text(), QString());
    EXPECT_EQ(editor.refField()->text(), QString());
    EXPECT_TRUE(editor.files().isEmpty());
    EXPECT_TRUE(f.isShown(QStringLiteral("dotfilesFilesEmpty")));
    EXPECT_FALSE(f.isShown(QStringLiteral("dotfilesColumns")));
    saveScreenshot(*f.window, QStringLiteral("dotfiles-editor-empty"));

    // Each step runs its action on the shared fixture and then states the expected enabled state
    // of save, load, preview and add, plus the load button's title.
    const struct {
        const char* step;
        std::function<void(DotfilesEditorFixture&)> act;
        bool save, load, preview, add;
        const char* loadTitle;
    } steps[] = {
        {"a setup without dotfiles", [](auto&) {}, false, false, false, false, "Load Repository"},
        {"a URL of blanks", [](auto& f) { f.editor->urlField()->setText(QStringLiteral("  ")); }, true, true, false,
         false, "Load Repository"},
        {"the repository loaded",
         [](auto& f) {
             // The URL must be set before loading, because the load reads the field; ASSERT inside
             // the lambda only returns from the lambda, not from the test.
             f.editor->urlField()->setText(f.source.url());
             ASSERT_TRUE(f.load());
         },
         true, true, false, true, "Refresh Repository"},
        {"a draft added", [](auto& f) { f.addPath(QStringLiteral(".zshrc")); }, true, true, true, true,
         "Refresh Repository"},
        {"a trailing blank and line break on both fields",
         [](auto& f) {
             // The trailing blank and line break are expected to be trimmed away, so the editor
             // still treats the loaded repository as current and keeps "Refresh Repository".
             f.editor->urlField()->setText(f.source.url() + QStringLiteral(" \n"));
             f.editor->refField()->setText(QStringLiteral(" "));
         },
         true, true, true, true, "Refresh Repository"},
        {"the default branch's name typed", [](auto& f) { f.editor->refField()->setText(QStringLiteral("main")); },
         true, true, false, false, "Load Repository"},
        {"the branch cleared again", [](auto& f) { f.editor->refField()->clear(); }, true, true, true, true,
         "Refresh Repository"},
        {"a run active", [](auto& f) { f.model.setIsInstalling(true); }, true, true, false, true,
         "Refresh Repository"},
        {"the run over", [](auto& f) { f.model.setIsInstalling(false); }, true, true, true, true,
         "Refresh Repository"},
        {"the URL emptied", [](auto& f) { f.editor->urlField()->clear(); }, false, false, false, false,
         "Load Repository"},
    };
    // The steps are cumulative, so reordering them changes what each one starts from; for example
    // "the branch cleared again" only re-enables preview because the repository stayed loaded from
    // the earlier step.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        // Typing "main" counts as a different ref from the empty one even though the source's
        // default branch is main, so preview and add turn off until the field is cleared again.
        step.act(f);
        EXPECT_EQ(editor.saveButton()->isEnabled(), step.save);
        EXPECT_EQ(editor.loadButton()->isEnabled(), step.load);
        EXPECT_EQ(editor.previewButton()->isEnabled(), step.preview);
        EXPECT_EQ(editor.addButton()->isEnabled(), step.add);
        EXPECT_EQ(editor.loadButton()->text(), QString::fromUtf8(step.loadTitle));
        // The choose button stays enabled in every step, including a run and an empty URL.
        EXPECT_TRUE(editor.chooseButton()->isEnabled());
    }
}

// A load disables the whole form while it runs, offers the repository's
// files and folders (not its submodule) and says so; a refresh that fails
// shows Git's complaint and keeps the repository loaded before; a URL of
// blanks is refused before Git runs.
TEST(DotfilesView, LoadsTheRepositoryAndAFailedRefreshKeepsIt)
{
    DotfilesEditorFixture f;
    DotfilesView& editor = f.open();
    editor.urlField()->setText(f.source.url());
    QTest::mouseClick(editor.loadButton(), Qt::LeftButton);
    // The load runs in the background: right after the click the editor reports loading, shows its
    // progress and disables the URL field and every action button.
    EXPECT_TRUE(editor.isLoading());
    EXPECT_TRUE(f.isShown(QStringLiteral("dotfilesLoadProgress")));
    EXPECT_FALSE(editor.urlField()->isEnabled());
    EXPECT_FALSE(editor.loadButton()->isEnabled());
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    EXPECT_FALSE(editor.previewButton()->isEnabled());
    // Waits up to 30 seconds for the real git clone to finish; the later checks then see the
    // finished state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isLoading(); }, 30000));

    // On failure the editor's error text is printed, since that is where Git's message ends up.
    ASSERT_TRUE(editor.repository().has_value()) << editor.error().value_or(QString()).toStdString();
    const DotfilesRepository loaded = *editor.repository();
    EXPECT_EQ(loaded.repository, f.source.url());
    // The clone is expected in a folder named after the setup's id, in upper case and without
    // braces, inside the model's dotfiles directory.
    EXPECT_TRUE(loaded.directory.startsWith(f.model.dotfilesDirectory() + u'/'
                                            + editor.setupId().toString(QUuid::WithoutBraces).toUpper() + u'/'))
        << loaded.directory.toStdString();
    // Both folders and the files inside them are offered as paths, so ".config/nvim" and
    // ".config/nvim/init.lua" appear side by side.
    for (const char* path : {".config/nvim", ".config/nvim/init.lua", ".zshrc", "vscode/settings.json"})
        EXPECT_TRUE(loaded.paths.contains(QString::fromUtf8(path))) << path;
    // "vendor/theme" is the submodule entry, which a load must not offer.
    EXPECT_FALSE(loaded.paths.contains(QStringLiteral("vendor/theme")));
    EXPECT_EQ(editor.note(), loadedNote);
    // The note label shows the text between the characters 0x2068 and 0x2069 rather than bare; the
    // same wrapping is expected on the error label.
    EXPECT_EQ(f.label(QStringLiteral("dotfilesNote")), QChar(0x2068) + loadedNote + QChar(0x2069));
    EXPECT_FALSE(f.isShown(QStringLiteral("dotfilesLoadProgress")));
    EXPECT_FALSE(editor.error().has_value());
    EXPECT_TRUE(editor.urlField()->isEnabled());

    // The source goes away: the refresh fails, the copy loaded before stays.
    ASSERT_TRUE(QDir().rename(f.source.path(), f.source.path() + QStringLiteral("-gone")));
    // The load button still says "Refresh Repository" because the URL field is unchanged since the
    // successful load.
    ASSERT_EQ(editor.loadButton()->text(), QStringLiteral("Refresh Repository"));
    ASSERT_TRUE(f.load(false));
    ASSERT_TRUE(editor.error().has_value());
    EXPECT_FALSE(editor.error()->isEmpty());
    // The error shown is Git's own complaint, so the test only checks that it is present and
    // matches the label, not its wording.
    EXPECT_EQ(f.label(QStringLiteral("dotfilesError")), QChar(0x2068) + *editor.error() + QChar(0x2069));
    // The error label must allow mouse selection so the user can copy Git's message.
    EXPECT_TRUE(f.editor->findChild<QLabel*>(QStringLiteral("dotfilesError"))->textInteractionFlags()
                & Qt::TextSelectableByMouse);
    EXPECT_FALSE(editor.note().has_value());
    // The failed refresh leaves the earlier repository in place, so adding paths still works.
    EXPECT_EQ(editor.repository(), loaded);
    EXPECT_EQ(editor.loadButton()->text(), QStringLiteral("Refresh Repository"));
    EXPECT_TRUE(editor.addButton()->isEnabled());

    // A URL of blanks is refused synchronously on click: no load starts and the loaded repository
    // is kept.
    editor.urlField()->setText(QStringLiteral("   "));
    QTest::mouseClick(editor.loadButton(), Qt::LeftButton);
    EXPECT_FALSE(editor.isLoading());
    EXPECT_EQ(editor.error(), repositoryMessage);
    EXPECT_EQ(editor.repository(), loaded);
}

// A bad destination, URL or overlapping pair shows the validation text and
// saves nothing, and edits leave that error; a good save writes the setups
// and names the setup, and the next edit takes that note away.
TEST(DotfilesView, SaveShowsTheValidationTextAndWritesOnlyAValidConfiguration)
{
    DotfilesEditorFixture f;
    // Two saved rows, the second in copy mode, open the editor without any load, which is why
    // saving is expected to work here.
    const DotfilesConfiguration saved{f.source.url(), QString(),
                                      {f.dotfile(QStringLiteral(".zshrc"), QStringLiteral(".zshrc")),
                                       f.dotfile(QStringLiteral(".config/nvim"), QStringLiteral(".config/nvim"),
                                                 Dotfile::Mode::copy)}};
    DotfilesView& editor = f.open(saved);
    ASSERT_EQ(f.rows().size(), 2);
    EXPECT_FALSE(f.isShown(QStringLiteral("dotfilesFilesEmpty")));
    EXPECT_TRUE(f.isShown(QStringLiteral("dotfilesColumns")));
    EXPECT_TRUE(editor.saveButton()->isEnabled()) << "saving needs no loaded repository";
    // The raw bytes of the setups file before any save; every refused case must leave them
    // unchanged.
    const QByteArray before = f.setupsFileBytes();

    // Each case sets the URL (null meaning the valid source URL) and the first row's destination,
    // then saves and expects exactly one error text.
    const struct {
        const char* name;
        const char* url;
        const char* destination; // of the first row
        QString expected;
    } cases[] = {
        {"an empty destination", nullptr, "", pathMessage},
        {"a destination with ~/", nullptr, "~/.zshrc", pathMessage},
        {"a destination with ..", nullptr, "a/../b", pathMessage},
        {"a trailing slash", nullptr, ".zshrc/", pathMessage},
        {"a folder around the other", nullptr, ".config",
         QStringLiteral("Destinations overlap: ~/.config/nvim and ~/.config. Choose separate files or folders.")},
        {"the same place in other letters", nullptr, ".CONFIG/NVIM",
         QStringLiteral("Destinations overlap: ~/.config/nvim and ~/.CONFIG/NVIM. Choose separate files or folders.")},
        {"a URL without a scheme", "github.com/me/dotfiles", ".zshrc", repositoryMessage},
        {"a URL with an access token", "https://ghp_secret@github.com/me/dotfiles.git", ".zshrc",
         QStringLiteral("Remove the password from the repository address: it would be saved with the setup and shown "
                        "in exported files and run output. Use an SSH key or a Git credential helper instead.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The URL is reset for every case, so a bad URL from one case never leaks into the next
        // one's destination check.
        editor.urlField()->setText(c.url ? QString::fromUtf8(c.url) : f.source.url());
        f.destinationField(0)->setText(QString::fromUtf8(c.destination));
        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        EXPECT_EQ(editor.error(), c.expected);
        EXPECT_EQ(f.label(QStringLiteral("dotfilesError")), QChar(0x2068) + c.expected + QChar(0x2069));
        EXPECT_FALSE(editor.note().has_value());
        // Both the file bytes and the parsed setup are compared, so a refused save that rewrote
        // the same content would still pass only if nothing changed.
        EXPECT_EQ(f.setupsFileBytes(), before);
        EXPECT_EQ(f.savedSetup().dotfiles, saved);
    }
    // An edit leaves the error until the next save.
    editor.urlField()->setText(f.source.url());
    f.destinationField(0)->setText(QStringLiteral(".zshrc-work"));
    // Edits alone do not clear the error: the last refused save's message stays until the next
    // save.
    EXPECT_EQ(editor.error(), cases[std::size(cases) - 1].expected);

    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(editor.error().has_value());
    EXPECT_FALSE(f.isShown(QStringLiteral("dotfilesErrorSection")));
    // "Work" is the name of the setup the fixture opens the editor on.
    EXPECT_EQ(editor.note(), QStringLiteral("Dotfiles configuration saved to Work."));
    EXPECT_TRUE(f.isShown(QStringLiteral("dotfilesNoteSection")));
    EXPECT_NE(f.setupsFileBytes(), before);
    const std::optional<DotfilesConfiguration> written = f.savedSetup().dotfiles;
    ASSERT_TRUE(written.has_value());
    ASSERT_EQ(written->files.size(), 2);
    EXPECT_EQ(written->files[0].destination.value(), QStringLiteral(".zshrc-work"));
    // Changing a destination keeps the row's id; the untouched second row is saved unchanged.
    EXPECT_EQ(written->files[0].id, saved.files[0].id);
    EXPECT_EQ(written->files[1], saved.files[1]);

    // Blanks around the branch are saved without them.
    editor.refField()->setText(QStringLiteral("  main \n"));
    // Editing the branch field removes the "saved" note before any save.
    EXPECT_FALSE(editor.note().has_value());
    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    // "  main \n" is saved as "main": blanks and the line break are trimmed on save.
    EXPECT_EQ(f.savedSetup().dotfiles->ref, QStringLiteral("main"));
    ASSERT_TRUE(editor.note().has_value());
    f.destinationField(0)->setText(QStringLiteral(".zshrc-home"));
    EXPECT_FALSE(editor.note().has_value());
}

// A preview that fails saves nothing and opens nothing; one that succeeds
// saves the configuration and then opens the review over the window, and
// closing it clears the preview. A setups file that failed to load lets the
// preview be computed but not shown.
TEST(DotfilesView, PreviewSavesOnlyAfterItSucceeds)
{
    DotfilesEditorFixture f;
    // The first row's source "gone.txt" is not in the source repository, so the first preview must
    // fail.
    DotfilesView& editor = f.open(DotfilesConfiguration{
        f.source.url(), QString(),
        {f.dotfile(QStringLiteral("gone.txt"), QStringLiteral(".gone")),
         f.dotfile(QStringLiteral(".zshrc"), QStringLiteral(".zshrc"))}});
    ASSERT_TRUE(f.load());
    const QByteArray before = f.setupsFileBytes();

    QTest::mouseClick(editor.previewButton(), Qt::LeftButton);
    EXPECT_TRUE(editor.isPreviewing());
    // While previewing, the button shows "Checking Files…" with an ellipsis character, and the
    // form is disabled as during a load.
    EXPECT_EQ(editor.previewButton()->text(), QStringLiteral("Checking Files\u2026"));
    EXPECT_FALSE(editor.previewButton()->isEnabled());
    EXPECT_FALSE(editor.urlField()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isPreviewing(); }, 30000));
    // A missing source makes the preview fail with a message naming it; no sheet opens and the
    // setups file keeps its bytes.
    EXPECT_EQ(editor.error(), QStringLiteral("gone.txt isn't in this repository. Load it again or remove the entry."));
    EXPECT_EQ(editor.previewSheet(), nullptr);
    EXPECT_FALSE(editor.preview().has_value());
    EXPECT_EQ(f.setupsFileBytes(), before);
    EXPECT_EQ(editor.previewButton()->text(), QStringLiteral("Preview Restore"));

    // Removing the bad row leaves only .zshrc, so the next preview can succeed.
    QTest::mouseClick(f.rows().at(0)->findChild<QToolButton*>(QStringLiteral("dotfileRemove")), Qt::LeftButton);
    ASSERT_EQ(f.rows().size(), 1);
    f.destinationField(0)->setText(QStringLiteral(".zshrc-tolva"));
    saveScreenshot(*f.window, QStringLiteral("dotfiles-editor-loaded"));
    ASSERT_TRUE(f.preview());
    DotfilesPreviewView* sheet = editor.previewSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // The sheet is parented to the window, not to the editor, so it covers the whole window.
    EXPECT_EQ(sheet->parentWidget(), f.window.get()) << "over the window, not the editor";
    EXPECT_FALSE(editor.error().has_value());
    EXPECT_FALSE(editor.note().has_value());
    ASSERT_TRUE(editor.preview().has_value());
    ASSERT_EQ(editor.preview()->changes.size(), 1);
    EXPECT_EQ(editor.preview()->changes[0].action, DotfilesPreview::Change::Action::create);
    // The preview only names a backup directory under the model's backups directory; it must not
    // create it yet.
    EXPECT_TRUE(editor.preview()->backupDirectory.startsWith(f.model.dotfilesBackupsDirectory() + u'/'));
    EXPECT_FALSE(QFileInfo::exists(editor.preview()->backupDirectory));
    // A successful preview has saved the edited configuration, including the new destination.
    ASSERT_TRUE(f.savedSetup().dotfiles.has_value());
    EXPECT_EQ(f.savedSetup().dotfiles->files.size(), 1);
    EXPECT_EQ(f.savedSetup().dotfiles->files[0].destination.value(), QStringLiteral(".zshrc-tolva"));

    // Cancelling closes the sheet asynchronously, so the test waits for the editor to drop it; the
    // preview is cleared with it.
    QTest::mouseClick(f.sheetButton(*sheet, QStringLiteral("Cancel")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.previewSheet() == nullptr; }, 5000));
    EXPECT_FALSE(editor.preview().has_value());
    EXPECT_TRUE(editor.previewButton()->isEnabled());

    // The setups can't be saved: the preview is dropped with the load error.
    f.model.setSetupsLoadError(QStringLiteral("The setups file is damaged."));
    // With a setups load error set, the preview still runs but ends with that error, no sheet and
    // no preview kept.
    f.destinationField(0)->setText(QStringLiteral(".zshrc-other"));
    QTest::mouseClick(editor.previewButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isPreviewing(); }, 30000));
    EXPECT_EQ(editor.error(), QStringLiteral("The setups file is damaged."));
    EXPECT_EQ(editor.previewSheet(), nullptr);
    EXPECT_FALSE(editor.preview().has_value());
}

// Nothing stops a preview: one that ends after the editor went still saves
// the configuration, and opens no sheet.
TEST(DotfilesView, APreviewEndingAfterTheEditorWentStillSaves)
{
    DotfilesEditorFixture f;
    DotfilesView& editor = f.open(DotfilesConfiguration{
        f.source.url(), QString(), {f.dotfile(QStringLiteral(".zshrc"), QStringLiteral(".zshrc"))}});
    // The repository is loaded first, as previewing needs it.
    ASSERT_TRUE(f.load());
    f.destinationField(0)->setText(QStringLiteral(".zshrc-late"));
    QTest::mouseClick(editor.previewButton(), Qt::LeftButton);
    ASSERT_TRUE(editor.isPreviewing());
    // Destroying the window mid-preview; the editor reference is not used after this line, only
    // the fixture's model and setups file.
    f.window.reset();

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Polls the saved setup until the late preview has written ".zshrc-late", the proof
            // that it still saved without an editor.
            const std::optional<DotfilesConfiguration> saved = f.savedSetup().dotfiles;
            return saved && !saved->files.isEmpty()
                && saved->files[0].destination.value() == QStringLiteral(".zshrc-late");
        },
        30000));
    // After pending events run, no modal widget and no preview view may exist at top level.
    settle();
    EXPECT_EQ(qApp->activeModalWidget(), nullptr);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<DotfilesPreviewView*>(widget), nullptr);
}

// "Choose Local Repository…" asks the panel for a folder and puts its
// "file:" address in the field, ending in "/"; cancelling changes nothing.
// An address with a space loads.
TEST(DotfilesView, ChoosingALocalFolderFillsTheField)
{
    DotfilesEditorFixture f;
    // A second repository whose folder name contains a space, to check the encoded "file:" address
    // loads.
    DotfilesTestRepository spaced(f.home.modelHome.home.path(QStringLiteral("my dotfiles")));
    spaced.write(QStringLiteral(".zshrc"), "export A=1\n");
    spaced.commit();
    DotfilesView& editor = f.open();
    editor.urlField()->setText(f.source.url());
    ASSERT_TRUE(f.load());
    ASSERT_TRUE(editor.note().has_value());

    FilePanel::OpenOptions folders;
    folders.foldersOnly = true;
    // The panel's scripted answers are used in order: the first (nullopt) acts as a cancel, the
    // second picks the spaced folder.
    f.panel.answers = {std::nullopt, spaced.path()};
    QTest::mouseClick(editor.chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.panel.requests.size() == 1; }, 5000));
    settle();
    // After the cancel the field, the loaded repository and the note are all unchanged.
    EXPECT_EQ(editor.repositoryURL(), f.source.url());
    EXPECT_TRUE(editor.note().has_value());

    QTest::mouseClick(editor.chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.repositoryURL() != f.source.url(); }, 5000));
    // Both clicks must open the panel with the same title and folders-only options.
    EXPECT_EQ(f.panel.requests,
              (QList<ScriptedFilePanel::Request>{ScriptedFilePanel::open(QStringLiteral("Choose Dotfiles Repository"), folders),
                                                 ScriptedFilePanel::open(QStringLiteral("Choose Dotfiles Repository"), folders)}));
    // The expected address percent-encodes the path while keeping "/", so a space becomes %20, and
    // it ends in a slash.
    const QString expected = QStringLiteral("file://") + QString::fromUtf8(QUrl::toPercentEncoding(spaced.path(), "/"))
        + u'/';
    EXPECT_EQ(editor.urlField()->text(), expected);
    EXPECT_EQ(editor.repositoryURL(), expected);
    // A new URL differs from the loaded one, so the note goes and the button falls back to "Load
    // Repository".
    EXPECT_FALSE(editor.note().has_value());
    EXPECT_EQ(editor.loadButton()->text(), QStringLiteral("Load Repository"));

    ASSERT_TRUE(f.load());
    ASSERT_TRUE(editor.repository().has_value()) << editor.error().value_or(QString()).toStdString();
    // The spaced repository holds only .zshrc, so that is its only offered path.
    EXPECT_EQ(editor.repository()->paths, QStringList{QStringLiteral(".zshrc")});
    EXPECT_TRUE(editor.repositoryIsCurrent());
}

// The popover offers the loaded paths that no row uses, with folder and
// document symbols, narrowed by its search as typed; a choice hidden by the
// search can't be added; adding appends a linked row with the proposed
// destination and closes the popover; removing the row offers the path
// again.
TEST(DotfilesView, AddPopoverOffersUnusedPathsAndAddsTheChosenOne)
{
    DotfilesEditorFixture f;
    DotfilesView& editor = f.open(DotfilesConfiguration{
        f.source.url(), QString(), {f.dotfile(QStringLiteral(".zshrc"), QStringLiteral(".zshrc"))}});
    // The popover offers paths only from a loaded repository.
    ASSERT_TRUE(f.load());
    ASSERT_TRUE(editor.note().has_value());

    QTest::mouseClick(editor.addButton(), Qt::LeftButton);
    QWidget* popover = editor.addPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(editor.isChoosingFile());
    // 440 by 380 is the same size the geometry test below passes to popoverGeometry.
    EXPECT_EQ(popover->size(), QSize(440, 380));
    auto* search = popover->findChild<QLineEdit*>(QStringLiteral("dotfilesSearch"));
    auto* list = popover->findChild<QListView*>(QStringLiteral("dotfilesPaths"));
    auto* add = popover->findChild<QPushButton*>(QStringLiteral("dotfilesAddSelected"));
    auto* noPaths = popover->findChild<QLabel*>(QStringLiteral("dotfilesNoPaths"));
    ASSERT_TRUE(search && list && add && noPaths);

    QStringList expected = editor.repository()->paths;
    // ".zshrc" is already used by a row, so it is the one path left out of the list.
    expected.removeAll(QStringLiteral(".zshrc"));
    EXPECT_EQ(f.listed(*list), expected);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(noPaths->isVisible());
    // Folders and files by their symbols.
    const auto symbolOf = [&](const QString& path) {
        const int row = int(f.listed(*list).indexOf(path));
        return list->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey();
    };
    EXPECT_TRUE(editor.isFolder(QStringLiteral(".config/nvim")));
    EXPECT_FALSE(editor.isFolder(QStringLiteral(".config/nvim/init.lua")));
    EXPECT_FALSE(editor.isFolder(QStringLiteral("zsh/zshrc")));
    EXPECT_EQ(symbolOf(QStringLiteral(".config/nvim")), symbolOf(QStringLiteral("vscode")));
    EXPECT_EQ(symbolOf(QStringLiteral(".config/nvim/init.lua")), symbolOf(QStringLiteral("zsh/zshrc")));
    EXPECT_NE(symbolOf(QStringLiteral(".config/nvim")), symbolOf(QStringLiteral("zsh/zshrc")));
    saveScreenshot(*popover, QStringLiteral("dotfiles-add-popover"));

    // Search matches ignore case but keep blanks: "NVIM" finds every nvim path, while "nvim " with
    // a trailing blank matches only "notes/nvim tips.md".
    const struct {
        const char* search;
        QStringList offered;
    } searches[] = {
        {"NVIM",
         {".config/nvim", ".config/nvim/init.lua", ".config/nvim/lua", ".config/nvim/lua/plugins.lua",
          "notes/nvim tips.md"}},
        {"nvim ", {"notes/nvim tips.md"}},
        {"zshrc", {"zsh/zshrc"}},
        {"nothing like it", {}},
    };
    // For each search the list, the editor's availablePaths and the no-paths label must agree.
    for (const auto& s : searches) {
        SCOPED_TRACE(s.search);
        search->setText(QString::fromUtf8(s.search));
        EXPECT_EQ(f.listed(*list), s.offered);
        EXPECT_EQ(editor.availablePaths(), s.offered);
        EXPECT_EQ(noPaths->isVisible(), s.offered.isEmpty());
    }

    // A choice the search hides can't be added, and comes back with it.
    search->setText(QStringLiteral("settings"));
    ASSERT_EQ(f.listed(*list), QStringList{QStringLiteral("vscode/settings.json")});
    // Clicks the centre of the first listed row to choose it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(editor.chosenPath(), QStringLiteral("vscode/settings.json"));
    EXPECT_TRUE(add->isEnabled());
    // A search that hides the choice disables the add button but keeps the chosen path, so
    // clearing the search enables it again and reselects the row.
    search->setText(QStringLiteral("zsh"));
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(editor.chosenPath(), QStringLiteral("vscode/settings.json"));
    search->clear();
    EXPECT_TRUE(add->isEnabled());
    ASSERT_EQ(list->selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(list->selectionModel()->selectedIndexes().at(0).data().toString(),
              QStringLiteral("vscode/settings.json"));

    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(editor.addPopover(), nullptr);
    EXPECT_FALSE(editor.isChoosingFile());
    EXPECT_FALSE(editor.note().has_value());
    ASSERT_EQ(editor.files().size(), 2);
    const DotfilesView::FileDraft added = editor.files().at(1);
    EXPECT_EQ(added.source, QStringLiteral("vscode/settings.json"));
    // The new row gets the suggested destination for a VS Code settings file and defaults to link
    // mode.
    EXPECT_EQ(added.destination, QStringLiteral("Library/Application Support/Code/User/settings.json"));
    EXPECT_EQ(added.mode, Dotfile::Mode::link);
    ASSERT_EQ(f.rows().size(), 2);
    EXPECT_EQ(f.destinationField(1)->text(), added.destination);

    // Opening again starts afresh, without the path now used.
    QTest::mouseClick(editor.addButton(), Qt::LeftButton);
    ASSERT_NE(editor.addPopover(), nullptr);
    // Reopening resets the search and the choice and leaves out the path just added.
    EXPECT_EQ(search->text(), QString());
    EXPECT_FALSE(editor.chosenPath().has_value());
    EXPECT_FALSE(f.listed(*list).contains(QStringLiteral("vscode/settings.json")));
    popover->close();
    EXPECT_FALSE(editor.isChoosingFile());

    QTest::mouseClick(f.rows().at(1)->findChild<QToolButton*>(QStringLiteral("dotfileRemove")), Qt::LeftButton);
    EXPECT_EQ(editor.files().size(), 1);
    // Removing the row makes its path available again.
    EXPECT_TRUE(editor.availablePaths().contains(QStringLiteral("vscode/settings.json")));

    // Paths without a proposal get their name with a leading dot.
    f.addPath(QStringLiteral(".config/nvim"));
    f.addPath(QStringLiteral("zsh/zshrc"));
    ASSERT_EQ(editor.files().size(), 3);
    // Without a suggestion the destination is the last path component with a dot in front:
    // ".config/nvim" gives ".nvim", "zsh/zshrc" gives ".zshrc".
    EXPECT_EQ(editor.files().at(1).destination, QStringLiteral(".nvim"));
    EXPECT_EQ(editor.files().at(2).destination, QStringLiteral(".zshrc"));
}

// A row shows its source in one line with the full text as its tooltip,
// names its controls after the source, and writes its destination (typed
// or chosen from the editor locations) and method into its draft.
TEST(DotfilesView, RowsEditTheirDraft)
{
    DotfilesEditorFixture f;
    const QString longSource = QStringLiteral("configuration/of/a/rather/deeply/nested/editor/keybindings.json");
    DotfilesView& editor = f.open(DotfilesConfiguration{
        f.source.url(), QString(), {f.dotfile(longSource, QStringLiteral(".keys"))}});
    // Saving first sets a note, so the later checks can see that an edit removes it.
    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(editor.note().has_value());

    QWidget* row = f.rows().at(0);
    auto* source = row->findChild<QLabel*>(QStringLiteral("dotfileSource"));
    auto* location = row->findChild<QToolButton*>(QStringLiteral("dotfileLocation"));
    auto* method = row->findChild<QComboBox*>(QStringLiteral("dotfileMethod"));
    auto* remove = row->findChild<QToolButton*>(QStringLiteral("dotfileRemove"));
    ASSERT_TRUE(source && location && method && remove);
    // The long source is shown elided in the middle with "…", keeping its start and its ".json"
    // ending, while the tooltip holds the full text.
    EXPECT_NE(source->text(), longSource);
    EXPECT_TRUE(source->text().contains(QStringLiteral("\u2026")));
    EXPECT_TRUE(source->text().startsWith(QStringLiteral("conf")));
    EXPECT_TRUE(source->text().endsWith(QStringLiteral(".json")));
    EXPECT_EQ(source->toolTip(), plainText::forToolTip(longSource));
    EXPECT_EQ(f.destinationField(0)->accessibleName(), QStringLiteral("Destination for ") + longSource);
    EXPECT_EQ(location->toolTip(), plainText::forToolTip(QStringLiteral("Editor settings locations")));
    EXPECT_EQ(location->accessibleName(), QStringLiteral("Choose an editor settings location for ") + longSource);
    EXPECT_EQ(method->accessibleName(), QStringLiteral("Restore method for ") + longSource);
    EXPECT_EQ(remove->toolTip(),
              plainText::forToolTip(QStringLiteral("Remove ") + longSource + QStringLiteral(" from this setup")));
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove ") + longSource);
    EXPECT_EQ(method->currentText(), QStringLiteral("Link"));
    EXPECT_EQ(method->count(), 2);

    ASSERT_NE(location->menu(), nullptr);
    // The menu lists one section per editor, each with its three locations.
    EXPECT_EQ(menuEntries(*location->menu()),
              (QStringList{"-VS Code", "settings.json", "keybindings.json", "snippets", "-Cursor", "settings.json",
                           "keybindings.json", "snippets"}));
    // actions() counts the section entries too, so index 7 is the eighth entry listed above.
    location->menu()->actions().at(7)->trigger(); // Cursor, snippets
    EXPECT_EQ(editor.files().at(0).destination, QStringLiteral("Library/Application Support/Cursor/User/snippets"));
    EXPECT_EQ(f.destinationField(0)->text(), editor.files().at(0).destination);
    EXPECT_FALSE(editor.note().has_value());
    location->menu()->actions().at(2)->trigger(); // VS Code, keybindings.json
    EXPECT_EQ(editor.files().at(0).destination,
              QStringLiteral("Library/Application Support/Code/User/keybindings.json"));

    // Index 1 of the two methods is copy; switching it leaves the source untouched.
    method->setCurrentIndex(1);
    EXPECT_EQ(editor.files().at(0).mode, Dotfile::Mode::copy);
    EXPECT_EQ(editor.files().at(0).source, longSource);

    // An empty destination is the row's to hold and the save's to refuse.
    f.destinationField(0)->clear();
    // Clearing the field stores an empty destination in the draft, which only the save then
    // refuses.
    EXPECT_EQ(editor.files().at(0).destination, QString());
    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    EXPECT_EQ(editor.error(), pathMessage);
}

TEST(SuggestedDestination, EditorSettingsGoToTheEditorsUserFolder)
{
    // Each path maps to a destination in an editor's user folder or to none when expected is null.
    const struct {
        const char* path;
        const char* expected; // null: no suggestion
    } cases[] = {
        {"vscode/settings.json", "Library/Application Support/Code/User/settings.json"},
        {"Cursor/keybindings.json", "Library/Application Support/Cursor/User/keybindings.json"},
        {"editors/code/snippets", "Library/Application Support/Code/User/snippets"},
        {"cursor-and-vscode/settings.json", "Library/Application Support/Cursor/User/settings.json"},
        {"decode/keybindings.json", "Library/Application Support/Code/User/keybindings.json"},
        {"VSCode/Snippets", nullptr},
        {"settings.json", nullptr},
        {"zsh/zshrc", nullptr},
        {".gitconfig", nullptr},
        {"vscode/extensions.json", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QString> expected
            = c.expected ? std::optional<QString>(QString::fromUtf8(c.expected)) : std::nullopt;
        EXPECT_EQ(suggestedDestination(QString::fromUtf8(c.path)), expected) << c.path;
    }
}

} // namespace

// The add popover opens below its button when it fits there, above it when
// it doesn't, and always whole within the screen's available area, so that
// "Cancel" and "Add Selected" stay in reach.
TEST(DotfilesView, AddPopoverStaysWithinTheScreen)
{
    // Each case calls popoverGeometry with a 4-pixel gap between the anchor and the popover.
    const QSize size(440, 380);
    const QRect screen(0, 0, 1440, 900);
    const struct {
        const char* name;
        QRect anchor;
        QRect available;
        QRect expected;
    } cases[] = {
        {"room below", QRect(100, 100, 80, 24), screen, QRect(100, 128, 440, 380)},
        {"no room below: above", QRect(100, 700, 80, 24), screen, QRect(100, 316, 440, 380)},
        {"room neither below nor above: as low as it shows whole", QRect(100, 300, 80, 24), QRect(0, 0, 1440, 600),
         QRect(100, 220, 440, 380)},
        {"near the right edge", QRect(1300, 100, 80, 24), screen, QRect(1000, 128, 440, 380)},
        {"a second screen under a menu bar", QRect(1500, 1000, 80, 24), QRect(1440, 25, 1280, 1000),
         QRect(1500, 616, 440, 380)},
        {"a screen lower than the popover", QRect(100, 200, 80, 24), QRect(0, 0, 1024, 300), QRect(100, 0, 440, 300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DotfilesView::popoverGeometry(c.anchor, size, c.available, 4), c.expected);
    }

    // Four file rows and the window low on the screen: it opens above.
    DotfilesEditorFixture f;
    DotfilesView& editor = f.open(DotfilesConfiguration{
        f.source.url(), QString(),
        {f.dotfile(QStringLiteral(".zshrc"), QStringLiteral(".zshrc")),
         f.dotfile(QStringLiteral(".gitconfig"), QStringLiteral(".gitconfig")),
         f.dotfile(QStringLiteral("zsh/zshrc"), QStringLiteral(".zshrc-extra")),
         f.dotfile(QStringLiteral(".config/nvim"), QStringLiteral(".config/nvim"))}});
    // Four rows make the editor tall enough that the add button ends up low in the window.
    ASSERT_TRUE(f.load());
    const QRect available = editor.screen()->availableGeometry();
    const int buttonTop = editor.addButton()->mapTo(f.window.get(), QPoint(0, 0)).y();
    // Puts the add button's top 60 pixels above the bottom of the available area, too little for
    // the 380-high popover below it.
    f.window->move(available.left(), available.bottom() - 60 - buttonTop);
    QTest::mouseClick(editor.addButton(), Qt::LeftButton);
    QWidget* popover = editor.addPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(available.contains(popover->geometry()));
    // Its bottom lies above the button's top, so it opened above.
    EXPECT_LT(popover->geometry().bottom(), editor.addButton()->mapToGlobal(QPoint(0, 0)).y()) << "above the button";
    for (const char* name : {"dotfilesAddCancel", "dotfilesAddSelected"}) {
        auto* button = popover->findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        // Both buttons must lie inside the available area, not only the popover's frame.
        EXPECT_TRUE(available.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()))) << name;
    }
    saveScreenshot(*popover, QStringLiteral("dotfiles-add-popover-above"));
    popover->close();
}
