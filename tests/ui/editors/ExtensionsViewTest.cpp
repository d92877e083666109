/*
 * Tests the extensions editor end to end. Each test stores an extension list in the fixture's
 * setup, builds an ExtensionsView over the fixture's model and directory, and checks filtering,
 * removal, capture and registry rows. Capture runs an editor's command-line tool. editorLists
 * registers what that tool prints for --list-extensions, and capture tests wait until capturing()
 * clears before reading the stored setup. The small helpers tag identifiers with an editor and
 * turn lists back into "editor:identifier" strings, so one comparison checks both order and
 * editor.
 */
#include "../Screenshots.h"
#include "SetupListFixture.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/MenuButton.h"
#include "ui/editors/AddExtensionsSheet.h"
#include "ui/editors/ErrorStrip.h"
#include "ui/editors/ExtensionsView.h"
#include "ui/editors/ListBar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Builds a VS Code extension from a UTF-8 literal so the test tables can stay plain strings.
EditorExtension vscode(const char* id)
{
    return {Editor::vscode, QString::fromUtf8(id)};
}

EditorExtension cursor(const char* id)
{
    return {Editor::cursor, QString::fromUtf8(id)};
}

// Joins each extension's editor name and identifier with a colon, keeping list order. For example,
// VS Code with ms-python.python gives "vscode:ms-python.python".
QStringList texts(const QList<EditorExtension>& extensions)
{
    QStringList texts;
    for (const EditorExtension& extension : extensions)
        texts.append(toString(extension.editor) + u':' + extension.identifier);
    return texts;
}

// Holds the view under test and counts how often the view asks for the Dotfiles section.
struct ExtensionsFixture : SetupListFixture {
    std::unique_ptr<ExtensionsView> view;
    // Incremented only by the callback handed to the view; one click on the link should make it 1.
    int dotfilesShown = 0;

    ExtensionsView& open(const QList<EditorExtension>& extensions)
    {
        // The list is written into the setup before the view exists, so the view reads it when it
        // is built.
        change([&](SavedSetup& setup) { setup.extensions = extensions; });
        return open();
    }
    ExtensionsView& open()
    {
        // Replaces any earlier view. The callback captures the fixture, and the view is a member
        // of that fixture, so the view is destroyed with it.
        view = std::make_unique<ExtensionsView>(model, setup(), [this] { ++dotfilesShown; }, nullptr, directory);
        // A fixed 820 by 460 size gives every screenshot saved from this view the same dimensions.
        view->resize(820, 460);
        view->show();
        return *view;
    }
    // The stand-in tool of an editor lists these extensions.
    void editorLists(const QString& tool, const QByteArray& listing, int status = 0, const QByteArray& error = {})
    {
        // Re-registering replaces the tool's answer, and writing the tools again lets a later
        // capture or read see the new output. A nonzero status with error text is how the failure
        // test makes the listing fail.
        home.tools.add(tool).on(QStringLiteral("--list-extensions"), {listing, error, status});
        home.tools.write();
    }
    // An absent list and an empty one both read as empty here; the removal test uses stored()
    // directly to tell them apart.
    QList<EditorExtension> storedExtensions() const { return stored().extensions.value_or(QList<EditorExtension>{}); }
};

} // namespace

// The list narrows by editor, chosen in the picker, and by text as typed,
// in any letter case, and keeps the setup's order; "All" lifts the editor's
// restriction again. The bar counts the whole list.
TEST(ExtensionsView, FiltersByEditorAndTextInTheSetupsOrder)
{
    ExtensionsFixture f;
    ExtensionsView& view = f.open({vscode("ms-python.python"), cursor("esbenp.prettier-vscode"),
                                   vscode("github.copilot"), cursor("ms-python.python")});
    const QStringList all{"vscode:ms-python.python", "cursor:esbenp.prettier-vscode", "vscode:github.copilot",
                          "cursor:ms-python.python"};
    // Each row chooses a scope, where nullopt means All, and a filter, then lists what should
    // show, in setup order. The " python" row matches nothing, because the leading space is kept
    // in the search text.
    const struct {
        std::optional<Editor> editor;
        const char* filter;
        QStringList shown;
    } rows[] = {
        {std::nullopt, "", all},
        {std::nullopt, "PYTHON", {"vscode:ms-python.python", "cursor:ms-python.python"}},
        {std::nullopt, " python", {}},
        {Editor::cursor, "", {"cursor:esbenp.prettier-vscode", "cursor:ms-python.python"}},
        {std::nullopt, "", all},
        {Editor::vscode, "Copilot", {"vscode:github.copilot"}},
        {std::nullopt, "python", {"vscode:ms-python.python", "cursor:ms-python.python"}},
        {Editor::cursor, "copilot", {}},
    };
    // "All", then the editors in their order.
    const QStringList scopes = view.scopePicker()->texts();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.filter);
        // All sits at index 0, so an editor's picker text is one past its place in allEditors().
        // For example, Cursor at index 1 picks scopes[2], which is "Cursor".
        const QString scope = scopes.value(row.editor ? int(allEditors().indexOf(*row.editor)) + 1 : 0);
        SCOPED_TRACE(qPrintable(scope));
        view.scopePicker()->button(scope)->click();
        view.setFilter(QString::fromUtf8(row.filter));
        EXPECT_EQ(view.editorScope(), row.editor);
        EXPECT_EQ(texts(view.shownExtensions()), row.shown);
        EXPECT_EQ(view.list()->model()->rowCount(), row.shown.size());
        // The no-results view exists only while the filter leaves nothing to show.
        EXPECT_EQ(view.noResults() != nullptr, row.shown.isEmpty()) << "the search's no-results state";
        EXPECT_FALSE(view.showsEmptyState());
        // The bar counts the whole setup, so it reads 4 whatever the scope or filter.
        EXPECT_EQ(view.listBar()->countLabel()->text(), QStringLiteral("4 extensions"));
    }
    // The last row, Cursor with "copilot", leaves this title. It quotes the typed text in curly
    // quotes wrapped in Unicode isolate marks.
    EXPECT_EQ(view.noResults()->title(), QStringLiteral("No Results for \u201c\u2068copilot\u2069\u201d"));
    EXPECT_EQ(view.scopePicker()->texts(), (QStringList{"All", "VS Code", "Cursor"}));
}

// Without extensions the editor offers to add some, whatever the scope.
TEST(ExtensionsView, ASetupWithoutExtensionsShowsTheEmptyState)
{
    ExtensionsFixture f;
    ExtensionsView& view = f.open();
    EXPECT_TRUE(view.showsEmptyState());
    EXPECT_EQ(view.emptyState()->title(), QStringLiteral("No Extensions"));
    EXPECT_EQ(view.listBar()->countLabel()->text(), QStringLiteral("0 extensions"));
    // Changing scope and filter on an empty setup keeps the empty state and never produces a
    // no-results view.
    view.setScope(1);
    view.setFilter(QStringLiteral("x"));
    EXPECT_TRUE(view.showsEmptyState());
    EXPECT_EQ(view.noResults(), nullptr);
    saveScreenshot(view, QStringLiteral("extensions-empty"));

    // The add button is found inside the empty state view; clicking it must open the sheet the
    // view then exposes.
    auto* add = view.emptyState()->findChild<QPushButton*>();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("Add Extensions…"));
    add->click();
    ASSERT_NE(view.addSheet(), nullptr);
    EXPECT_EQ(view.addSheet()->objectName(), QStringLiteral("addExtensionsSheet"));
}

// The menu acts on the selection when the clicked row is in it, else on the
// clicked row; removing keeps the other selected rows selected.
TEST(ExtensionsView, RemovesWhatTheMenuOrDeleteActsOn)
{
    ExtensionsFixture f;
    ExtensionsView& view = f.open({vscode("a.one"), vscode("a.two"), vscode("a.three"), cursor("a.four")});
    const auto entry = [](const EditorExtension& extension) { return ExtensionsView::entry(extension); };
    const auto at = [&view](int row) { return view.list()->model()->index(row, 0); };

    // Rows 0 to 2 are selected. Row 0 lies inside the selection, so the menu targets all three and
    // its label counts them.
    view.select({entry(vscode("a.one")), entry(vscode("a.two")), entry(vscode("a.three"))});
    const QSet<SetupListEntry> three = view.menuTargets(at(0));
    EXPECT_EQ(three.size(), 3);
    std::unique_ptr<QMenu> menu(view.contextMenu(three));
    EXPECT_EQ(menuEntries(*menu), QStringList{"Remove 3 from Setup"});

    // A row outside the selection: that row alone.
    const QSet<SetupListEntry> one = view.menuTargets(at(3));
    menu.reset(view.contextMenu(one));
    EXPECT_EQ(menuEntries(*menu), QStringList{"Remove from Setup"});

    // Here row 1 (a.two) is outside the selection of a.one and a.three, so the menu's first action
    // removes a.two alone.
    view.select({entry(vscode("a.one")), entry(vscode("a.three"))});
    menu.reset(view.contextMenu(view.menuTargets(at(1))));
    menu->actions().first()->trigger();
    EXPECT_EQ(texts(f.storedExtensions()), (QStringList{"vscode:a.one", "vscode:a.three", "cursor:a.four"}));
    // Removing an unselected row leaves the view's selection and the list's selection model both
    // holding the same two rows.
    EXPECT_EQ(view.selection(), (QSet<SetupListEntry>{entry(vscode("a.one")), entry(vscode("a.three"))}));
    EXPECT_EQ(view.list()->selectionModel()->selectedRows().size(), 2);

    // Delete removes the selection and empties it.
    view.activateWindow();
    // The Delete shortcut reaches the list only once the window is active and the list has focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.list()->setFocus();
    QTest::keySequence(view.list(), QKeySequence::Delete);
    EXPECT_EQ(texts(f.storedExtensions()), QStringList{"cursor:a.four"});
    EXPECT_TRUE(view.selection().isEmpty());

    // The last one leaves an empty list, and the empty state.
    view.removeSelected({cursor("a.four")});
    ASSERT_TRUE(f.stored().extensions.has_value());
    EXPECT_TRUE(f.stored().extensions->isEmpty());
    EXPECT_TRUE(view.showsEmptyState());
}

// "Use This Mac's" offers the editors whose tools are found when it opens.
TEST(ExtensionsView, CaptureEntriesFollowTheToolsFound)
{
    ExtensionsFixture f;
    // Only Cursor's tool exists, so menuEntries shows VS Code's entry with a leading "!". Once
    // code is added, asking captureMenu() again lists it plainly without reopening the view.
    f.editorLists(QStringLiteral("cursor"), "");
    ExtensionsView& view = f.open();
    EXPECT_EQ(menuEntries(*view.captureMenu()), (QStringList{"!VS Code", "Cursor"}));
    f.editorLists(QStringLiteral("code"), "");
    EXPECT_EQ(menuEntries(*view.captureMenu()), (QStringList{"VS Code", "Cursor"}));
}

// Capturing one editor keeps the other's extensions first and then takes
// the tool's list in its order; the marks follow the state read again.
TEST(ExtensionsView, CaptureReplacesOneEditorsExtensions)
{
    ExtensionsFixture f;
    // The listing mixes identifiers with a line containing spaces. The expected result takes
    // b.listed, a.listed and c.listed in that order and drops "Some warning line".
    f.editorLists(QStringLiteral("code"), "b.listed\nSome warning line\na.listed\nc.listed\n");
    ExtensionsView& view = f.open({vscode("old.one"), cursor("keep.me"), vscode("old.two")});

    // Capture runs in the background. capturing() names the editor and the capture button stays
    // disabled until the run finishes.
    view.captureExtensions(Editor::vscode);
    EXPECT_EQ(view.capturing(), Editor::vscode);
    EXPECT_FALSE(view.captureButton()->isEnabled());
    WAIT_FOR(!view.capturing());
    // The old VS Code entries go, cursor:keep.me moves first, and the listed identifiers follow in
    // the tool's order.
    EXPECT_EQ(texts(f.storedExtensions()),
              (QStringList{"cursor:keep.me", "vscode:b.listed", "vscode:a.listed", "vscode:c.listed"}));
    EXPECT_TRUE(view.captureButton()->isEnabled());
    EXPECT_EQ(view.error(), std::nullopt);
    const SetupListModel& rows = *view.rows();
    // Installed marks come from reading the tools again after capture. No Cursor tool exists yet,
    // so keep.me stays unmarked while a.listed is marked.
    EXPECT_FALSE(rows.isInstalled(rows.rowOf(ExtensionsView::entry(cursor("keep.me")))));
    EXPECT_TRUE(rows.isInstalled(rows.rowOf(ExtensionsView::entry(vscode("a.listed")))));

    // An editor that lists nothing keeps an empty list.
    f.editorLists(QStringLiteral("cursor"), "");
    view.captureExtensions(Editor::cursor);
    WAIT_FOR(!view.capturing());
    EXPECT_EQ(texts(f.storedExtensions()), (QStringList{"vscode:b.listed", "vscode:a.listed", "vscode:c.listed"}));
}

// A failed listing shows why and changes nothing; a later capture that
// works takes the message away.
TEST(ExtensionsView, AFailedCaptureShowsWhyAndKeepsTheSetup)
{
    ExtensionsFixture f;
    // The tool exits with status 1 and prints an error line, which the view must pass on in its
    // error text.
    f.editorLists(QStringLiteral("code"), "", 1, "code: cannot read extensions\n");
    ExtensionsView& view = f.open({vscode("old.one"), cursor("keep.me")});
    const SavedSetup before = f.stored();

    view.captureExtensions(Editor::vscode);
    WAIT_FOR(!view.capturing());
    // A failed capture leaves the whole stored setup equal to the copy taken before it.
    EXPECT_EQ(f.stored(), before);
    ASSERT_TRUE(view.error().has_value());
    EXPECT_TRUE(view.error()->contains(QStringLiteral("code: cannot read extensions"))) << view.error()->toStdString();
    EXPECT_TRUE(view.errorStrip()->isVisible());
    EXPECT_EQ(view.errorStrip()->message(), *view.error());
    saveScreenshot(view, QStringLiteral("extensions-capture-failed"));

    // A later successful capture clears the error and hides the strip. It also replaces keep.me
    // with new.one while vscode:old.one stays first.
    f.editorLists(QStringLiteral("cursor"), "new.one\n");
    view.captureExtensions(Editor::cursor);
    WAIT_FOR(!view.capturing());
    EXPECT_EQ(view.error(), std::nullopt);
    EXPECT_FALSE(view.errorStrip()->isVisible());
    EXPECT_EQ(texts(f.storedExtensions()), (QStringList{"vscode:old.one", "cursor:new.one"}));
}

// Rows show the registry's record once painted, and "Installed" where this
// Mac's editor has the extension.
TEST(ExtensionsView, RowsShowTheRegistryRecordAndThisMacsMark)
{
    ExtensionsFixture f;
    // The server answers the registry path built from the identifier split at its dot. The body is
    // the record that openVsxExtension builds for Prettier version 10.4.0.
    f.home.server.get(QStringLiteral("/api/esbenp/prettier-vscode"),
                      {200, QJsonDocument(SetupListFixture::openVsxExtension(QStringLiteral("esbenp.prettier-vscode"),
                                                                             QStringLiteral("Prettier"),
                                                                             QStringLiteral("10.4.0")))
                                .toJson()});
    // What this Mac's editors have, as the editor reads it when it shows.
    f.editorLists(QStringLiteral("cursor"), "esbenp.prettier-vscode\n");
    f.editorLists(QStringLiteral("code"), "ms-python.python\n");
    ExtensionsView& view = f.open({cursor("esbenp.prettier-vscode"), cursor("ms-python.python")});
    // Records arrive asynchronously. Both rows must get one, including ms-python.python, for which
    // the server has no route.
    WAIT_FOR(view.rows()->record(ExtensionsView::entry(cursor("esbenp.prettier-vscode"))).has_value());
    WAIT_FOR(view.rows()->record(ExtensionsView::entry(cursor("ms-python.python"))).has_value());
    WAIT_FOR(view.rows()->isInstalled(0));

    const DirectoryRow::Content known = view.rows()->content(0);
    EXPECT_EQ(DirectoryRow::title(known), QStringLiteral("Prettier"));
    EXPECT_EQ(DirectoryRow::version(known), QStringLiteral("10.4.0"));
    // The second line of a known row is the summary taken from openVsxExtension's record.
    EXPECT_EQ(DirectoryRow::secondLine(known), QStringLiteral("Prettier for your editor."));
    const DirectoryRow::Content unknown = view.rows()->content(1);
    EXPECT_EQ(DirectoryRow::title(unknown), QStringLiteral("ms-python.python"));
    // An unknown row falls back to its identifier as title and shows "identifier · editor name"
    // both as second line and as detail.
    EXPECT_EQ(DirectoryRow::secondLine(unknown), QStringLiteral("ms-python.python \u00b7 Cursor"));
    EXPECT_EQ(unknown.detail, QStringLiteral("ms-python.python \u00b7 Cursor"));
    EXPECT_TRUE(view.rows()->isInstalled(0));
    // Only code lists ms-python.python, and this row belongs to Cursor, so it is not marked.
    EXPECT_FALSE(view.rows()->isInstalled(1)) << "installed for VS Code only";
    saveScreenshot(view, QStringLiteral("extensions-view"));
}

// The link asks the screen for the Dotfiles section.
TEST(ExtensionsView, TheDotfilesLinkShowsDotfiles)
{
    ExtensionsFixture f;
    ExtensionsView& view = f.open();
    EXPECT_EQ(view.dotfilesLink()->text(), QStringLiteral("Settings live in Dotfiles"));
    // One click calls the callback once.
    view.dotfilesLink()->click();
    EXPECT_EQ(f.dotfilesShown, 1);
}
