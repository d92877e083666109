/*
 * Tests the sheet that searches a package manager's registry and adds packages to the saved setup
 * under the chosen manager. A fixture opens the sheet with no parent, deletes it when it finishes
 * and reads back the stored packages. The scope picker is driven by each manager's index in
 * allPackageManagers(), and the test server answers the crates search and the PyPI name lookup.
 * The tests cover adding, the placeholder for each manager, a huge answer cut to forty rows, and
 * failed searches that keep the earlier rows.
 */
#include "../Screenshots.h"
#include "SetupListFixture.h"

#include "ui/editors/AddPackagesSheet.h"
#include "ui/editors/AddRow.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace tolva;
using namespace tolva::testing;

namespace {

struct SheetFixture : SetupListFixture {
    // A QPointer, so it reads null once the sheet deletes itself after finishing, and the
    // destructor then deletes nothing.
    QPointer<AddPackagesSheet> sheet;

    AddPackagesSheet& open()
    {
        sheet = new AddPackagesSheet(model, id, nullptr, directory);
        QObject::connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
        sheet->open();
        return *sheet;
    }
    ~SheetFixture() { delete sheet.data(); }

    QStringList rowIds() const
    {
        QStringList ids;
        // Each row is taken to be an AddRow; ids come in the order shown.
        for (QWidget* row : sheet->rows())
            ids.append(static_cast<AddRow*>(row)->entry().id);
        return ids;
    }
    // An absent packages list reads as empty.
    QList<GlobalPackage> storedPackages() const { return stored().packages.value_or(QList<GlobalPackage>{}); }
};

int index(PackageManager manager)
{
    // The picker's index of a manager is its position in allPackageManagers(); it would be -1 for
    // a manager not in that list.
    return int(allPackageManagers().indexOf(manager));
}

} // namespace

// Results add to the end of the setup's list under the chosen manager, once
// each; "Added" counts that manager's packages only.
TEST(AddPackagesSheet, AddsResultsUnderTheChosenManager)
{
    SheetFixture f;
    f.change([](SavedSetup& setup) {
        // npm's ripgrep is saved beforehand, so the Cargo ripgrep of the same name shows that
        // "Added" goes by manager as well as name.
        setup.packages = QList<GlobalPackage>{{PackageManager::npm, QStringLiteral("ripgrep")}};
    });
    f.home.server.get(QStringLiteral("/api/v1/crates"),
                      {200, SetupListFixture::crates({SetupListFixture::crate(QStringLiteral("ripgrep"),
                                                                              QStringLiteral("Fast grep."), 1234),
                                                      SetupListFixture::crate(QStringLiteral("fd-find"),
                                                                              QStringLiteral("Find files."))})});
    AddPackagesSheet& sheet = f.open();
    EXPECT_EQ(sheet.manager(), PackageManager::npm);
    // The picker lists the managers in this order, npm first and chosen when the sheet opens.
    EXPECT_EQ(sheet.scopePicker()->texts(), (QStringList{"npm", "pipx", "uv", "Cargo"}));
    EXPECT_EQ(sheet.searchField()->placeholderText(), QStringLiteral("Search"));
    sheet.setKind(index(PackageManager::cargo));
    QTest::keyClicks(sheet.searchField(), QStringLiteral("rg"));
    WAIT_FOR(sheet.results().size() == 2);
    EXPECT_EQ(f.rowIds(), (QStringList{"ripgrep", "fd-find"}));
    EXPECT_FALSE(sheet.row(QStringLiteral("ripgrep"))->isAdded()) << "npm's ripgrep is another package";
    ASSERT_NE(sheet.row(QStringLiteral("ripgrep"))->popularityLabel(), nullptr);
    saveScreenshot(sheet, QStringLiteral("add-packages-sheet"));

    // The two clicks add the packages in order at the end of the list, and adding ripgrep again by
    // name leaves a single Cargo copy.
    sheet.row(QStringLiteral("ripgrep"))->addButton()->click();
    sheet.row(QStringLiteral("fd-find"))->addButton()->click();
    sheet.add(QStringLiteral("ripgrep"));
    EXPECT_EQ(f.storedPackages(),
              (QList<GlobalPackage>{{PackageManager::npm, QStringLiteral("ripgrep")},
                                    {PackageManager::cargo, QStringLiteral("ripgrep")},
                                    {PackageManager::cargo, QStringLiteral("fd-find")}}));
    EXPECT_TRUE(sheet.row(QStringLiteral("ripgrep"))->isAdded());
    EXPECT_TRUE(sheet.row(QStringLiteral("fd-find"))->isAdded());

    // A name the manager can't have is not added.
    sheet.add(QStringLiteral("bad name"));
    EXPECT_EQ(f.storedPackages().size(), 3);
}

// pipx and uv look up the name as typed; their prompt says so.
TEST(AddPackagesSheet, PipxLooksUpTheNameAsTyped)
{
    SheetFixture f;
    // pipx looks the name up at the PyPI path for that name, so only a search for exactly "ruff"
    // finds this answer.
    f.home.server.get(QStringLiteral("/pypi/ruff/json"),
                      {200, R"({"info": {"name": "ruff", "version": "0.4.4", "summary": "A linter."}})"});
    AddPackagesSheet& sheet = f.open();
    const struct {
        PackageManager manager;
        const char* prompt;
    } rows[] = {{PackageManager::pipx, "Package name"}, {PackageManager::uv, "Package name"},
                {PackageManager::cargo, "Search"}, {PackageManager::npm, "Search"}};
    // Each manager is picked in turn and its placeholder checked; pipx and uv prompt for a name,
    // Cargo and npm for a search.
    for (const auto& row : rows) {
        sheet.setKind(index(row.manager));
        EXPECT_EQ(sheet.searchField()->placeholderText(), QString::fromUtf8(row.prompt));
    }
    sheet.setKind(index(PackageManager::pipx));
    QTest::keyClicks(sheet.searchField(), QStringLiteral("ruff"));
    WAIT_FOR(sheet.results().size() == 1);
    EXPECT_EQ(f.rowIds(), QStringList{"ruff"});
    EXPECT_EQ(sheet.searchKey(), QStringLiteral("pipx|ruff"));
    // One lookup for the whole name: the keystrokes did not each send a request.
    EXPECT_EQ(f.home.server.requestCount(QStringLiteral("/pypi/ruff/json")), 1);
}

// A registry that sends far more than a page (a mirror that ignores the
// size) fills the sheet with its first 40 results, and the sheet goes on
// answering: adding, typing and "Done" work at once.
TEST(AddPackagesSheet, AHugeAnswerGivesFortyRowsAndTheSheetAnswers)
{
    SheetFixture f;
    QList<QJsonObject> many;
    // 20000 crates, named crate-0 to crate-19999 in order, far more than a page.
    for (int index = 0; index < 20000; ++index)
        many.append(SetupListFixture::crate(QStringLiteral("crate-%1").arg(index), QStringLiteral("One of many."), index));
    f.home.server.get(QStringLiteral("/api/v1/crates"), {200, SetupListFixture::crates(many)});
    AddPackagesSheet& sheet = f.open();
    sheet.setKind(index(PackageManager::cargo));
    QTest::keyClicks(sheet.searchField(), QStringLiteral("crate"));
    WAIT_FOR(!sheet.results().isEmpty());
    // Only the first 40 are kept, in the registry's order, so crate-39 is last and crate-40 has no
    // row.
    EXPECT_EQ(sheet.results().size(), 40);
    ASSERT_EQ(sheet.rows().size(), 40);
    EXPECT_EQ(f.rowIds().constFirst(), QStringLiteral("crate-0"));
    EXPECT_EQ(f.rowIds().constLast(), QStringLiteral("crate-39"));
    EXPECT_EQ(sheet.row(QStringLiteral("crate-40")), nullptr);
    saveScreenshot(sheet, QStringLiteral("add-packages-sheet-huge-answer"));

    sheet.row(QStringLiteral("crate-7"))->addButton()->click();
    EXPECT_TRUE(sheet.row(QStringLiteral("crate-7"))->isAdded());
    EXPECT_EQ(f.storedPackages(), (QList<GlobalPackage>{{PackageManager::cargo, QStringLiteral("crate-7")}}));
    // A further key makes the text "crates", so a second search starts while the forty rows are
    // still shown.
    QTest::keyClicks(sheet.searchField(), QStringLiteral("s"));
    EXPECT_EQ(sheet.searchKey(), QStringLiteral("cargo|crates"));
    // Waits for the second request to have been made and answered before counting rows again,
    // which again come to 40.
    WAIT_FOR(f.home.server.requestCount(QStringLiteral("/api/v1/crates")) == 2 && !sheet.isSearching());
    EXPECT_EQ(sheet.rows().size(), 40);
    sheet.doneButton()->click();
    // Done finishes the sheet, and the QPointer turning null shows it was deleted.
    WAIT_FOR(!f.sheet);
}

// A failed search says why in the error line, a registry's failed answer
// as its host and status, and keeps the earlier rows; the next search that
// works clears it.
TEST(AddPackagesSheet, AFailedSearchSaysWhyAboveTheEarlierRows)
{
    SheetFixture f;
    const QString path = QStringLiteral("/api/v1/crates");
    // The first search finds only ripgrep, the row every failure below has to keep.
    f.home.server.get(path, {200, SetupListFixture::crates({SetupListFixture::crate(QStringLiteral("ripgrep"), {})})});
    AddPackagesSheet& sheet = f.open();
    sheet.setKind(index(PackageManager::cargo));
    QTest::keyClicks(sheet.searchField(), QStringLiteral("rg"));
    WAIT_FOR(!sheet.results().isEmpty());

    const struct {
        int status;
        QByteArray body;
        const char* message;
    } failures[] = {
        {500, "oops", "127.0.0.1 returned 500"},
        {404, R"({"errors": []})", "127.0.0.1 returned 404"},
        {200, "<html>busy</html>", "The data couldn’t be read because it isn’t in the correct format."},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.status);
        f.home.server.get(path, {failure.status, failure.body, "text/plain"});
        // Each round adds an "x", so the text changes and a new search goes to the newly set
        // answer.
        QTest::keyClicks(sheet.searchField(), QStringLiteral("x"));
        WAIT_FOR(sheet.error() == QString::fromUtf8(failure.message));
        EXPECT_FALSE(sheet.isSearching());
        EXPECT_TRUE(sheet.errorLabel()->isVisible());
        // The label isolates the message with U+2068 and U+2069, as in the extension sheet.
        EXPECT_EQ(sheet.errorLabel()->text(), QChar(0x2068) + QString::fromUtf8(failure.message) + QChar(0x2069));
        EXPECT_EQ(f.rowIds(), QStringList{"ripgrep"});
    }
    saveScreenshot(sheet, QStringLiteral("add-packages-sheet-failed"));

    f.home.server.get(path, {200, SetupListFixture::crates({SetupListFixture::crate(QStringLiteral("fd-find"), {})})});
    // With a working answer set, the next key sends a search that clears the error and replaces
    // ripgrep with fd-find.
    QTest::keyClicks(sheet.searchField(), QStringLiteral("y"));
    WAIT_FOR(!sheet.error().has_value());
    EXPECT_EQ(f.rowIds(), QStringList{"fd-find"});
}
