/*
 * Checks the status footer, which turns the model's catalogue, file and Homebrew state into rows
 * of text, symbol and help. RowsFollowTheModel starts each case from a model where all is well and
 * applies one change. It then compares the static rows(model), the rows the footer shows, its
 * visibility, each row's tooltip and its try-again button. Cases with more than one row also save
 * a screenshot. TryAgainRefreshesTheCatalogue drives the try-again button against the test server,
 * first to a success and then to a 503.
 */
#include "Screenshots.h"
#include "TestItems.h"
#include "WindowTestHome.h"

#include "system/FetchError.h"
#include "ui/common/PlainText.h"
#include "ui/window/StatusFooter.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Row = StatusFooter::Row;

// The symbol every warning row uses.
const QString warning = QStringLiteral("exclamationmark.triangle");

// A one-entry catalogue, so the state can be ready with something shown.
Catalog smallCatalog()
{
    return Catalog({WindowTestHome::entry(formula(QStringLiteral("footer-tool")), QStringLiteral("Footer Tool"))});
}

// Everything fine: a catalogue shown, Homebrew found, every file read.
void allWell(WindowTestHome& home)
{
    home.useHomebrew(true);
    home.m().setCatalogState(AppModel::CatalogState::ready(smallCatalog()));
}

TEST(StatusFooter, RowsFollowTheModel)
{
    // A row is its text, its symbol, an optional help text and a fourth field that only
    // refreshFailed sets to true; cases compare whole rows, so every field must match.
    const Row updating{QStringLiteral("Updating catalog…"), QStringLiteral("arrow.triangle.2.circlepath")};
    const Row refreshFailed{QStringLiteral("Couldn't update the catalog. Using the saved copy."), warning,
                            QStringLiteral("The server said <b>503</b>."), true};
    const Row history{QStringLiteral("Install history couldn't be read. Tolva won't change the file."), warning,
                      QStringLiteral("history.json is damaged")};
    const Row taps{QStringLiteral("Taps couldn't be read. Tolva won't change the file."), warning,
                   QStringLiteral("taps.json is damaged")};
    const Row setups{QStringLiteral("Saved setups couldn't be read. Tolva won't change the file."), warning,
                     QStringLiteral("setups.json is damaged")};
    const Row noHomebrew{QStringLiteral("Homebrew not found. Tolva needs it to install."), warning};
    const Row installed{QStringLiteral("Couldn't check what's installed."), warning,
                        QStringLiteral("brew info failed")};

    // Each case names itself for failure messages, applies its change after allWell, and lists the
    // rows expected in order.
    const struct {
        const char* name;
        std::function<void(TestModel&)> change;
        QList<Row> rows;
    } cases[] = {
        {"all well", [](TestModel&) {}, {}},
        {"a refresh of a shown catalogue", [](TestModel& model) { model.setIsRefreshingCatalog(true); }, {updating}},
        {"the first download",
         [](TestModel& model) {
             // Refreshing with nothing shown yet expects no rows, unlike the refresh of a shown
             // catalogue above.
             model.setCatalogState(AppModel::CatalogState::loading());
             model.setIsRefreshingCatalog(true);
         },
         {}},
        {"a retry with nothing shown",
         [](TestModel& model) {
             model.setCatalogState(AppModel::CatalogState::failed(QStringLiteral("offline")));
             model.setIsRefreshingCatalog(true);
         },
         {}},
        {"a failed refresh",
         [&](TestModel& model) { model.setCatalogRefreshError(*refreshFailed.help); },
         {refreshFailed}},
        {"a retry of a failed refresh",
         [&](TestModel& model) {
             model.setCatalogRefreshError(*refreshFailed.help);
             model.setIsRefreshingCatalog(true);
         },
         {updating, refreshFailed}},
        {"three unreadable files set in another order",
         [&](TestModel& model) {
             // Set as setups, history, taps but expected as history, taps, setups: the footer
             // orders rows by kind, not by when each error arrived.
             model.setSetupsLoadError(*setups.help);
             model.setHistoryLoadError(*history.help);
             model.setTapsLoadError(*taps.help);
         },
         {history, taps, setups}},
        {"no Homebrew hides the installed error",
         [&](TestModel& model) {
             // Without Homebrew, only the not-found row is expected and the installed error gives
             // none.
             model.setInstalledError(*installed.help);
             model.setHomebrew(std::nullopt);
         },
         {noHomebrew}},
        {"the installed state unreadable", [&](TestModel& model) { model.setInstalledError(*installed.help); },
         {installed}},
        {"custom kits unreadable",
         [](TestModel& model) { model.setKitsLoadError(QStringLiteral("kits.json is damaged")); },
         {}},
        {"everything at once",
         [&](TestModel& model) {
             model.setIsRefreshingCatalog(true);
             model.setCatalogRefreshError(*refreshFailed.help);
             model.setHistoryLoadError(*history.help);
             model.setTapsLoadError(*taps.help);
             model.setSetupsLoadError(*setups.help);
             model.setInstalledError(*installed.help);
         },
         {updating, refreshFailed, history, taps, setups, installed}},
    };
    // A fresh home, model and column for each case, so no state carries over between cases.
    for (const auto& row : cases) {
        WindowTestHome home;
        allWell(home);
        QWidget column;
        auto* footer = new StatusFooter(home.m(), &column);
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(footer);
        // Shown before the change, so the footer has to follow the model while visible.
        column.show();
        row.change(home.m());

        EXPECT_EQ(StatusFooter::rows(home.m()), row.rows) << row.name;
        EXPECT_EQ(footer->shownRows(), row.rows) << row.name;
        // The footer hides when it has no rows.
        EXPECT_EQ(footer->isVisible(), !row.rows.isEmpty()) << row.name;
        for (int index = 0; index < row.rows.size(); ++index) {
            const std::optional<QString>& help = row.rows[index].help;
            // A row without help is expected to have an empty tooltip.
            EXPECT_EQ(footer->rowWidget(index)->toolTip(), help ? plainText::forToolTip(*help) : QString())
                << row.name << " row " << index;
        }
        // Only a case whose rows include the failed refresh gets a try-again button.
        EXPECT_EQ(footer->tryAgainButton() != nullptr, row.rows.contains(refreshFailed)) << row.name;
        if (row.rows.size() > 1) {
            // The column's width, and the height its wrapped lines take there.
            column.resize(230, 10);
            settle();
            column.resize(230, column.heightForWidth(230));
            // The file name comes from the case name with spaces made hyphens, as in
            // status-footer-a-failed-refresh.
            saveScreenshot(column, QStringLiteral("status-footer-") + QString::fromUtf8(row.name).replace(u' ', u'-'));
        }
    }
}

// "Try again" downloads the catalogue again from the server: the progress
// row shows while it runs, the failure row goes when it succeeds and comes
// back with the new reason when it fails.
TEST(StatusFooter, TryAgainRefreshesTheCatalogue)
{
    WindowTestHome home;
    TestModel& model = home.m();
    allWell(home);
    model.setCatalogRefreshError(QStringLiteral("The request timed out."));
    StatusFooter footer(model);
    footer.show();
    // The catalogue is served before the click.
    serveCatalogue(home.server, 300);

    ASSERT_TRUE(footer.tryAgainButton());
    EXPECT_EQ(footer.tryAgainButton()->text(), QStringLiteral("Try again"));
    QTest::mouseClick(footer.tryAgainButton(), Qt::LeftButton);
    // Waits for the refresh to start; the updating row then shows first and the failure row stays
    // until it ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.isRefreshingCatalog(); }));
    EXPECT_EQ(footer.shownRows().size(), 2);
    EXPECT_EQ(footer.shownRows().first().text, QStringLiteral("Updating catalog…"));
    // A second click while it runs downloads nothing more.
    QTest::mouseClick(footer.tryAgainButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isRefreshingCatalog(); }));
    // Both clicks together made a single catalogue request.
    EXPECT_EQ(home.server.requestCount(catalogueCaskPath), 1);
    EXPECT_FALSE(model.catalogRefreshError());
    EXPECT_TRUE(footer.shownRows().isEmpty());
    EXPECT_FALSE(footer.isVisible());
    EXPECT_FALSE(footer.tryAgainButton());

    // A failure over the catalogue now shown brings the row back with its reason.
    home.server.get(catalogueCaskPath, {503, "busy"});
    // The error is set again so the button comes back; after the success the footer had none.
    model.setCatalogRefreshError(QStringLiteral("The request timed out."));
    QTest::mouseClick(footer.tryAgainButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.server.requestCount(catalogueCaskPath) == 2; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isRefreshingCatalog(); }));
    // The expected reason is built from a FetchError for an HTTP 503 at that URL, the same way as
    // the model's text, so the wording isn't written out here.
    const QString reason = localizedDescription(FetchError::http(home.server.url(catalogueCaskPath), 503));
    EXPECT_EQ(model.catalogRefreshError(), reason);
    ASSERT_EQ(footer.shownRows().size(), 1);
    EXPECT_EQ(footer.shownRows().first().help, reason);
    EXPECT_EQ(footer.rowWidget(0)->toolTip(), plainText::forToolTip(reason));
}

} // namespace
