/*
 * Tests the sheet that searches an editor's extension registry and adds what is picked to the
 * saved setup. A fixture opens the sheet with no parent and deletes it when it finishes, answers
 * the test server's marketplace (POST) or Open VSX (GET) search paths with a body, a status and a
 * delay, and counts the requests. Typing goes one key at a time, so the tests see the pause before
 * a search, one request for the last text, the typed identifier row, the error line, the switch
 * between editors and closing while a request is in flight.
 */
#include "../Screenshots.h"
#include "SetupListFixture.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/editors/AddExtensionsSheet.h"
#include "ui/editors/AddRow.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace tolva;
using namespace tolva::testing;

namespace {

// The search paths the two registries are answered on; the marketplace path takes a POST, any
// other a GET.
const QString marketplacePath = QStringLiteral("/_apis/public/gallery/extensionquery");
const QString openVsxPath = QStringLiteral("/api/-/search");

struct SheetFixture : SetupListFixture {
    // A QPointer, so it reads null once the sheet deletes itself on finishing and the destructor
    // then deletes nothing.
    QPointer<AddExtensionsSheet> sheet;

    AddExtensionsSheet& open()
    {
        // No parent widget: the fixture, or deleteLater after finished, owns the sheet.
        sheet = new AddExtensionsSheet(model, id, nullptr, directory);
        QObject::connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
        sheet->open();
        return *sheet;
    }
    ~SheetFixture() { delete sheet.data(); }

    void answer(const QString& path, const QByteArray& body, int status = 200, int delay = 0)
    {
        // delay holds the answer back for that many milliseconds, so a test can act while a search
        // is still running.
        home.server.route(path == marketplacePath ? "POST" : "GET", path, {status, body, "application/json", {}, delay});
    }
    int searches(const QString& path) const { return home.server.requestCount(path); }
    QStringList rowIds() const
    {
        QStringList ids;
        // Each row is taken to be an AddRow; ids come in the order the sheet shows them.
        for (QWidget* row : sheet->rows())
            ids.append(static_cast<AddRow*>(row)->entry().id);
        return ids;
    }
    // Types the text into the field, one key at a time.
    void type(const QString& text) { QTest::keyClicks(sheet->searchField(), text); }
    // An absent extensions list reads as empty.
    QList<EditorExtension> storedExtensions() const { return stored().extensions.value_or(QList<EditorExtension>{}); }
};

} // namespace

// Keystrokes in quick succession ask the registry once, for the last text,
// after the pause.
TEST(AddExtensionsSheet, QuickKeystrokesMakeOneRequestAfterThePause)
{
    SheetFixture f;
    f.answer(marketplacePath, SetupListFixture::marketplace({{"ms-python.python", "Python"}}));
    AddExtensionsSheet& sheet = f.open();
    EXPECT_EQ(sheet.editor(), Editor::vscode);
    EXPECT_TRUE(sheet.emptyState()->isVisible());
    EXPECT_TRUE(sheet.rows().isEmpty());

    QElapsedTimer sinceLastKey;
    f.type(QStringLiteral("pytho"));
    // The clock starts after the last key, so the elapsed time measures the pause that passes
    // before the search is sent.
    sinceLastKey.start();
    // The search key is the editor and the text joined by "|".
    EXPECT_EQ(sheet.searchKey(), QStringLiteral("vscode|pytho"));
    WAIT_FOR(!sheet.results().isEmpty());
    // At least 300 ms from the last key to the results, and only one request below, shows the
    // keystrokes were gathered into one search.
    EXPECT_GE(sinceLastKey.elapsed(), 300);
    EXPECT_EQ(f.searches(marketplacePath), 1);
    EXPECT_TRUE(f.home.server.requests().constLast().body.contains("pytho"));
    EXPECT_FALSE(sheet.isSearching());
    EXPECT_FALSE(sheet.spinner()->isVisible());
    EXPECT_EQ(f.rowIds(), QStringList{"ms-python.python"});
    EXPECT_FALSE(sheet.emptyState()->isVisible());
}

// A whole identifier that no result has offers itself first, trimmed and
// in lower case; adding it (twice) leaves one copy, marked "Added".
TEST(AddExtensionsSheet, AnIdentifierTypedInFullCanBeAddedByItsId)
{
    SheetFixture f;
    f.answer(marketplacePath, SetupListFixture::marketplace({{"acme.lint-fixer", "Lint Fixer"}}));
    AddExtensionsSheet& sheet = f.open();
    f.type(QStringLiteral("  Acme.Private-Ext "));
    // The trimmed, lower-case id appears at once, before any answer from the registry.
    EXPECT_EQ(f.rowIds(), QStringList{"acme.private-ext"}) << "at once, before the search";
    WAIT_FOR(!sheet.results().isEmpty());
    // The typed id stays first, ahead of the registry's results.
    EXPECT_EQ(f.rowIds(), (QStringList{"acme.private-ext", "acme.lint-fixer"}));
    AddRow* typed = sheet.row(QStringLiteral("acme.private-ext"));
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->entry().summary, QStringLiteral("Add by ID"));
    EXPECT_FALSE(typed->isAdded());
    saveScreenshot(sheet, QStringLiteral("add-extensions-sheet"));

    typed->addButton()->click();
    // Adding the same id again in another case leaves one stored entry, as the equality below
    // shows.
    sheet.add(QStringLiteral("ACME.private-ext"));
    EXPECT_EQ(f.storedExtensions(), (QList<EditorExtension>{EditorExtension{Editor::vscode, QStringLiteral("acme.private-ext")}}));
    EXPECT_TRUE(sheet.row(QStringLiteral("acme.private-ext"))->isAdded());
    EXPECT_FALSE(sheet.row(QStringLiteral("acme.lint-fixer"))->isAdded());

    // Not an identifier: no row of its own, and nothing added.
    sheet.setQuery(QStringLiteral("lint"));
    EXPECT_EQ(f.rowIds(), QStringList{"acme.lint-fixer"});
    // A text without a dot is not an identifier, so nothing is stored.
    sheet.add(QStringLiteral("no dot"));
    EXPECT_EQ(f.storedExtensions().size(), 1);
    // A result with the typed id stands for it.
    sheet.setQuery(QStringLiteral("Acme.Lint-Fixer"));
    // Typed in another case, the id matches the result's own id, so no extra typed row appears.
    EXPECT_EQ(f.rowIds(), QStringList{"acme.lint-fixer"});
}

// A failed search says why (a registry's failed answer as its host and
// status) above the earlier results; the next one that works clears it.
TEST(AddExtensionsSheet, AFailedSearchKeepsTheEarlierRows)
{
    SheetFixture f;
    // The title holds markup, but the test checks only ids and the error, not how the title is
    // shown.
    f.answer(marketplacePath, SetupListFixture::marketplace({{"acme.lint-fixer", "Lint <b>Fixer</b>"}}));
    AddExtensionsSheet& sheet = f.open();
    f.type(QStringLiteral("lint"));
    WAIT_FOR(!sheet.results().isEmpty());

    // From here the marketplace answers with a status of 500, and the next keystroke searches for
    // "lints".
    f.answer(marketplacePath, "{}", 500);
    f.type(QStringLiteral("s"));
    WAIT_FOR(sheet.error().has_value());
    EXPECT_FALSE(sheet.isSearching());
    EXPECT_EQ(f.rowIds(), QStringList{"acme.lint-fixer"});
    EXPECT_TRUE(sheet.errorLabel()->isVisible());
    // The label wraps the message in the Unicode directional isolates U+2068 and U+2069, so the
    // message's own direction does not mix with the text around it.
    EXPECT_EQ(sheet.errorLabel()->text(), QChar(0x2068) + *sheet.error() + QChar(0x2069));
    EXPECT_EQ(sheet.error(), QStringLiteral("127.0.0.1 returned 500"));
    saveScreenshot(sheet, QStringLiteral("add-extensions-sheet-failed"));

    f.answer(marketplacePath, SetupListFixture::marketplace({{"acme.linters", "Linters"}}));
    f.type(QStringLiteral("x"));
    // A working search after the failure clears the error and replaces the old rows with the new
    // results.
    WAIT_FOR(!sheet.error().has_value());
    EXPECT_EQ(f.rowIds(), QStringList{"acme.linters"});
}

// Another editor searches its own registry with the same text, and "Added"
// follows that editor at once.
TEST(AddExtensionsSheet, SwitchingTheEditorSearchesAgain)
{
    SheetFixture f;
    f.change([](SavedSetup& setup) {
        // The saved setup already holds Prettier for Cursor, but not for VS Code.
        setup.extensions = QList<EditorExtension>{{Editor::cursor, QStringLiteral("esbenp.prettier-vscode")}};
    });
    f.answer(marketplacePath, SetupListFixture::marketplace({{"esbenp.prettier-vscode", "Prettier"}}));
    // Open VSX answers 400 ms late, so the "Added" check right after the switch runs while that
    // search is still waiting.
    f.answer(openVsxPath, SetupListFixture::openVsx({{"esbenp.prettier-vscode", "Prettier"}, {"acme.other", "Other"}}),
             200, 400);
    AddExtensionsSheet& sheet = f.open();
    f.type(QStringLiteral("prettier"));
    WAIT_FOR(!sheet.results().isEmpty());
    EXPECT_FALSE(sheet.row(QStringLiteral("esbenp.prettier-vscode"))->isAdded());

    // The picker's index for an editor is its position in allEditors().
    sheet.setKind(int(allEditors().indexOf(Editor::cursor)));
    EXPECT_EQ(sheet.searchKey(), QStringLiteral("cursor|prettier"));
    // "Added" follows the new editor before its search returns, from the rows that are still
    // shown.
    EXPECT_TRUE(sheet.row(QStringLiteral("esbenp.prettier-vscode"))->isAdded()) << "before the new results";
    WAIT_FOR(sheet.results().size() == 2);
    EXPECT_EQ(f.searches(openVsxPath), 1);
    EXPECT_TRUE(sheet.row(QStringLiteral("esbenp.prettier-vscode"))->isAdded());
    EXPECT_FALSE(sheet.row(QStringLiteral("acme.other"))->isAdded());
}

// Closing while the registry answers leaves everything as it was.
TEST(AddExtensionsSheet, ClosingMidRequestChangesNothing)
{
    SheetFixture f;
    // A 300 ms delay keeps the search running when Done is clicked.
    f.answer(marketplacePath, SetupListFixture::marketplace({{"acme.lint-fixer", "Lint Fixer"}}), 200, 300);
    AddExtensionsSheet& sheet = f.open();
    const SavedSetup before = f.stored();
    f.type(QStringLiteral("lint"));
    WAIT_FOR(sheet.isSearching());
    sheet.doneButton()->click();
    // The sheet deletes itself on finishing, which the QPointer shows by turning null.
    WAIT_FOR(!f.sheet);

    // A later search of the same registry ends after the first one did.
    const QList<DirectoryEntry> later
        = QCoro::waitFor(f.directory.searchExtensions(QStringLiteral("lint"), Editor::vscode));
    EXPECT_EQ(later.size(), 1);
    settle();
    EXPECT_EQ(f.stored(), before);
    // Two requests in all, one from the sheet and one from the direct search above, so closing did
    // not send another.
    EXPECT_EQ(f.searches(marketplacePath), 2);
}
