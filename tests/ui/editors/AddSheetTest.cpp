/*
 * Drives the add sheet and its rows through Qt's test tools. The sheet is built with a title, a
 * search prompt and a scope combo box, then fed queries, rows, a busy state and an error, while
 * the tests check its empty-state view, spinner, error label and queryChanged signal. Rows are
 * AddRow widgets made from DirectoryEntry values, and setRows replaces all of them at once. One
 * test swaps the rows from inside a row's own addRequested handler to show that the old row
 * outlives that handler. The row test walks popularity, id and added states case by case.
 */
#include "../Screenshots.h"
#include "../WindowTestHome.h"

#include "FixedLocale.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/editors/AddRow.h"
#include "ui/editors/AddSheet.h"
#include "ui/editors/DirectoryIcon.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Builds a DirectoryEntry from only the fields the tests vary. Popularity and summary stay empty
// unless passed, which gives the row test its no-popularity case.
DirectoryEntry result(const QString& id, const QString& title, std::optional<qint64> popularity = {},
                      std::optional<QString> summary = {})
{
    DirectoryEntry entry;
    entry.id = id;
    entry.title = title;
    entry.popularity = popularity;
    entry.summary = std::move(summary);
    return entry;
}

// Gives each sheet a fresh combo box holding two scope items, passed in at construction.
QComboBox* scopePicker()
{
    auto* scope = new QComboBox;
    scope->addItems({QStringLiteral("npm"), QStringLiteral("pipx")});
    return scope;
}

// "Search to Add" shows while the query holds nothing but blanks; a query
// with no rows shows the empty list; the spinner and the error line follow
// the caller.
TEST(AddSheet, ShowsSearchToAddOnlyForABlankQuery)
{
    AddSheet sheet(QStringLiteral("Add Packages"), QStringLiteral("Search npm"), scopePicker());
    QSignalSpy queries(&sheet, &AddSheet::queryChanged);
    sheet.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(sheet.size(), QSize(620, 560));
    EXPECT_TRUE(sheet.emptyState()->isVisible());
    EXPECT_EQ(sheet.emptyState()->title(), QStringLiteral("Search to Add"));
    EXPECT_EQ(sheet.emptyState()->description(), std::nullopt);
    EXPECT_FALSE(sheet.spinner()->isVisible());
    EXPECT_FALSE(sheet.errorLabel()->isVisible());
    saveScreenshot(sheet, QStringLiteral("add-sheet-empty"));

    // Pairs each query with whether the empty state should show. A no-break space counts as blank
    // along with spaces and tabs, a null QString is blank, and a lone newline is not.
    const struct {
        QString query;
        bool empty;
    } rows[] = {
        {QStringLiteral(" \t \u00a0"), true},
        {QString(), true},
        {QStringLiteral(" ty "), false},
        {QStringLiteral("\n"), false}, // only spaces and tabs count as blank
    };
    for (const auto& row : rows) {
        sheet.setQuery(row.query);
        EXPECT_EQ(sheet.emptyState()->isVisible(), row.empty) << row.query.toStdString();
    }
    // setQuery by itself never adds rows, so the list is still empty after every query above.
    EXPECT_EQ(sheet.rows().size(), 0);
    // Only open and the setQuery calls ran since the spy was made, so at least one of them emitted
    // queryChanged.
    EXPECT_FALSE(queries.isEmpty());
    // trimmedQuery drops the leading tab and space and the trailing space and em space but keeps
    // the inner space, so the result is "ty pe".
    EXPECT_EQ(AddSheet::trimmedQuery(QStringLiteral("\t ty pe \u2003")), QStringLiteral("ty pe"));

    // Typing into the field, not just setQuery, must emit queryChanged, and the last emission
    // carries the whole text "ts" as its first argument.
    sheet.searchField()->clear();
    QTest::keyClicks(sheet.searchField(), QStringLiteral("ts"));
    EXPECT_EQ(queries.last().at(0).toString(), QStringLiteral("ts"));
    EXPECT_FALSE(sheet.emptyState()->isVisible());

    sheet.setSearching(true);
    EXPECT_TRUE(sheet.spinner()->isVisible());
    sheet.setError(QStringLiteral("registry.npmjs.org returned 503"));
    EXPECT_TRUE(sheet.errorLabel()->isVisible());
    // The message is shown as plain text wrapped in the Unicode isolate marks U+2068 and U+2069,
    // so its own text direction stays apart from the label's.
    EXPECT_EQ(sheet.errorLabel()->text(), QStringLiteral("\u2068registry.npmjs.org returned 503\u2069"));
    EXPECT_EQ(sheet.errorLabel()->textFormat(), Qt::PlainText);
    saveScreenshot(sheet, QStringLiteral("add-sheet-searching-error"));
    sheet.setSearching(false);
    sheet.setError(std::nullopt);
    EXPECT_FALSE(sheet.spinner()->isVisible());
    EXPECT_FALSE(sheet.errorLabel()->isVisible());
}

// Rows come and go; a replaced row is deleted later, never in the handler
// of its own button.
TEST(AddSheet, ReplacesItsRowsSafelyAndDoneIsTheDefault)
{
    WindowTestHome home;
    FixedLocale fixed;
    AddSheet sheet(QStringLiteral("Add Packages"), QStringLiteral("Search npm"), scopePicker());
    sheet.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.setQuery(QStringLiteral("type"));
    auto* first = new AddRow(result("typescript", "typescript", 1234, QStringLiteral("TypeScript is a language")),
                             QStringLiteral("shippingbox"), false);
    // The QPointer turns null once first is deleted, so the test can watch for that deletion
    // without touching a dangling pointer.
    QPointer<AddRow> firstGuard(first);
    // Clicking first's Add replaces all rows with an added copy of its entry. The check inside the
    // handler proves that setRows did not delete first while its own signal was still running.
    QObject::connect(first, &AddRow::addRequested, &sheet, [&] {
        auto* replaced = new AddRow(first->entry(), QStringLiteral("shippingbox"), true);
        sheet.setRows({replaced});
        EXPECT_TRUE(firstGuard) << "still alive inside its own click";
    });
    sheet.setRows({first, new AddRow(result("ts-node", "TS Node", 0), QStringLiteral("shippingbox"), true)});
    EXPECT_EQ(sheet.rows().size(), 2);
    EXPECT_FALSE(sheet.emptyState()->isVisible());
    saveScreenshot(sheet, QStringLiteral("add-sheet-rows"));

    // The click runs the handler above, leaving one row that is marked added. first disappears
    // only after control returns to the event loop, which qWaitFor spins.
    QTest::mouseClick(first->addButton(), Qt::LeftButton);
    ASSERT_EQ(sheet.rows().size(), 1);
    EXPECT_TRUE(static_cast<AddRow*>(sheet.rows().at(0))->isAdded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !firstGuard; }));

    // Return in the search field accepts the dialog through its default button, Done.
    QSignalSpy accepted(&sheet, &QDialog::accepted);
    sheet.searchField()->setFocus();
    QTest::keyClick(sheet.searchField(), Qt::Key_Return);
    EXPECT_EQ(accepted.size(), 1);
    EXPECT_TRUE(sheet.doneButton()->isDefault());
}

// The id beside a differing title, the compact popularity only above 0,
// and "Added" in place of the button.
TEST(AddRow, ShowsIdPopularityAndAdded)
{
    FixedLocale fixed;
    const struct {
        const char* row;
        DirectoryEntry entry;
        bool added;
        std::optional<QString> popularity;
    } rows[] = {
        {"no popularity", result("ruff", "ruff"), false, std::nullopt},
        {"popularity 0", result("ruff", "ruff", 0), false, std::nullopt},
        {"negative", result("ruff", "ruff", -5), false, std::nullopt},
        {"1,234", result("typescript", "TypeScript", 1234), false, QStringLiteral("1.2K")},
        {"added", result("ms-python.python", "Python", 150000000), true, QStringLiteral("150M")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        AddRow addRow(row.entry, QStringLiteral("puzzlepiece.extension"), row.added);
        EXPECT_EQ(AddRow::popularityText(row.entry), row.popularity);
        EXPECT_EQ(AddRow::showsId(row.entry), row.entry.id != row.entry.title);
        if (row.popularity) {
            ASSERT_NE(addRow.popularityLabel(), nullptr);
            EXPECT_EQ(addRow.popularityLabel()->text(), *row.popularity);
            EXPECT_EQ(addRow.popularityLabel()->toolTip(), QStringLiteral("Installs or downloads"));
        } else {
            EXPECT_EQ(addRow.popularityLabel(), nullptr);
        }
        EXPECT_EQ(addRow.addButton()->isHidden(), row.added);
        EXPECT_EQ(addRow.addedLabel()->isHidden(), !row.added);
        EXPECT_EQ(addRow.icon()->symbol(), QStringLiteral("puzzlepiece.extension"));

        QSignalSpy add(&addRow, &AddRow::addRequested);
        addRow.show();
        if (!row.added) {
            EXPECT_EQ(addRow.addButton()->text(), QStringLiteral("Add"));
            QTest::mouseClick(addRow.addButton(), Qt::LeftButton);
            EXPECT_EQ(add.size(), 1);
            EXPECT_FALSE(addRow.isAdded()) << "the caller decides";
        } else {
            auto* text = addRow.addedLabel()->findChild<QLabel*>(QStringLiteral("addRowAddedText"));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), QStringLiteral("Added"));
        }
    }
    AddRow row(result("a", "b"), QStringLiteral("shippingbox"), false);
    row.setAdded(true);
    EXPECT_TRUE(row.addButton()->isHidden());
    EXPECT_FALSE(row.addedLabel()->isHidden());
}

} // namespace
