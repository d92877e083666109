#include "../Screenshots.h"
#include "SetupListFixture.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/editors/AddPackagesSheet.h"
#include "ui/editors/ErrorStrip.h"
#include "ui/editors/ListBar.h"
#include "ui/editors/PackagesView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Shorthands that pair a manager with a UTF-8 name, so each package in a test table fits on one
// line.
GlobalPackage npm(const char* name)
{
    return {PackageManager::npm, QString::fromUtf8(name)};
}

GlobalPackage cargo(const char* name)
{
    return {PackageManager::cargo, QString::fromUtf8(name)};
}

GlobalPackage pipx(const char* name)
{
    return {PackageManager::pipx, QString::fromUtf8(name)};
}

// Renders packages as "manager:name" strings, e.g. cargo("ripgrep") becomes "cargo:ripgrep", so
// whole lists compare as one QStringList with their order kept.
QStringList texts(const QList<GlobalPackage>& packages)
{
    QStringList texts;
    for (const GlobalPackage& package : packages)
        texts.append(toString(package.manager) + u':' + package.name);
    return texts;
}

struct PackagesFixture : SetupListFixture {
    // Held by the fixture so the view lives until the test ends.
    std::unique_ptr<PackagesView> view;

    PackagesView& open(const std::optional<QList<GlobalPackage>>& packages)
    {
        // The setup is changed before the view is built, so the view reads these packages at
        // construction; std::nullopt stores no list at all.
        change([&](SavedSetup& setup) { setup.packages = packages; });
        view = std::make_unique<PackagesView>(model, setup(), nullptr, directory);
        // A fixed size that is shown, so rows are laid out and painted; the lookup and screenshot
        // tests depend on that.
        view->resize(820, 460);
        view->show();
        return *view;
    }
    // A stand-in manager answers its listing.
    void lists(const QString& manager, const QString& arguments, const QByteArray& output, int status = 0,
               const QByteArray& error = {})
    {
        // The answer applies only to these exact arguments; the view notices a newly added manager
        // only when it looks again, as the capture test's hide and show does.
        home.tools.add(manager).on(arguments, {output, error, status});
        home.tools.write();
    }
    void listsFile(const QString& manager, const QString& arguments, const QString& fixture)
    {
        // Same as lists, but the output is read from a fixture file.
        home.tools.add(manager).printsFile(arguments, fixture);
        home.tools.write();
    }
    // An absent list reads as empty here, so tests that must tell "no list" from "empty list" read
    // stored().packages directly.
    QList<GlobalPackage> storedPackages() const { return stored().packages.value_or(QList<GlobalPackage>{}); }
};

// The Delete key in the focused list.
void pressDelete(QWidget& view)
{
    // The key sequence only reaches the list once the window is active; if it never activates,
    // ASSERT_TRUE returns from this helper early.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* list = view.findChild<QListView*>(QStringLiteral("setupList"));
    list->setFocus();
    QTest::keySequence(list, QKeySequence::Delete);
}

const QString npmListing = QStringLiteral("ls --global --depth=0 --json");
const QString cargoListing = QStringLiteral("install --list");
const QString pipxListing = QStringLiteral("list --json");

} // namespace

// The picker's manager and the text narrow the list; "All" lifts the
// manager's restriction again.
TEST(PackagesView, FiltersByManagerAndTextInTheSetupsOrder)
{
    PackagesFixture f;
    PackagesView& view = f.open(QList<GlobalPackage>{npm("typescript"), cargo("ripgrep"), pipx("ruff"),
                                                     cargo("cargo-edit"), npm("prettier")});
    const QStringList all{"npm:typescript", "cargo:ripgrep", "pipx:ruff", "cargo:cargo-edit", "npm:prettier"};
    // Rows run in order, and each sets both the scope and the filter. "GREP" finding ripgrep shows
    // that matching ignores case, and " ruff" finding nothing shows that the filter is not
    // trimmed.
    const struct {
        std::optional<PackageManager> manager;
        const char* filter;
        QStringList shown;
    } rows[] = {
        {std::nullopt, "", all},
        {std::nullopt, "GREP", {"cargo:ripgrep"}},
        {std::nullopt, " ruff", {}},
        {PackageManager::cargo, "", {"cargo:ripgrep", "cargo:cargo-edit"}},
        {std::nullopt, "", all},
        {PackageManager::npm, "e", {"npm:typescript", "npm:prettier"}},
        {std::nullopt, "e", {"npm:typescript", "cargo:ripgrep", "cargo:cargo-edit", "npm:prettier"}},
        {PackageManager::pipx, "", {"pipx:ruff"}},
        {std::nullopt, "edit", {"cargo:cargo-edit"}},
        {PackageManager::uv, "", {}},
        {std::nullopt, "", all},
    };
    // "All", then the managers in their order.
    const QStringList scopes = view.scopePicker()->texts();
    auto choose = [&](std::optional<PackageManager> manager) {
        // Button 0 is "All"; a manager's button is its index in allPackageManagers() plus one.
        // With the order asserted below, uv at index 2 is button 3.
        view.scopePicker()->button(scopes.value(manager ? int(allPackageManagers().indexOf(*manager)) + 1 : 0))->click();
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.filter);
        SCOPED_TRACE(row.manager ? qPrintable(toString(*row.manager)) : "All");
        choose(row.manager);
        view.setFilter(QString::fromUtf8(row.filter));
        EXPECT_EQ(view.managerScope(), row.manager);
        EXPECT_EQ(texts(view.shownPackages()), row.shown);
        // The no-results view exists exactly when the filtered list is empty.
        EXPECT_EQ(view.noResults() != nullptr, row.shown.isEmpty());
        // The count is always the setup's total of 5, however much the filter and scope hide.
        EXPECT_EQ(view.listBar()->countLabel()->text(), QStringLiteral("5 packages"));
    }
    // The last row cleared the filter, so the title quotes an empty string; the uv scope alone
    // hides every package.
    choose(PackageManager::uv);
    ASSERT_NE(view.noResults(), nullptr);
    EXPECT_EQ(view.noResults()->title(), QStringLiteral("No Results for \u201c\u201d")) << "the scope hides them all";
    EXPECT_EQ(view.scopePicker()->texts(), (QStringList{"All", "npm", "pipx", "uv", "Cargo"}));
}

// A long list is one view over a model: rows are looked up as they are
// painted, not all at once.
TEST(PackagesView, AThousandsLongListLooksUpOnlyWhatItPaints)
{
    PackagesFixture f;
    QList<GlobalPackage> many;
    // Zero-padded to four digits, crate-0000 through crate-4999, so names sort and match
    // predictably.
    for (int index = 0; index < 5000; ++index)
        many.append({PackageManager::cargo, QStringLiteral("crate-%1").arg(index, 4, 10, QLatin1Char('0'))});
    PackagesView& view = f.open(many);
    EXPECT_EQ(view.list()->model()->rowCount(), 5000);
    view.grab();
    // grab() paints the view; this waits for the first row's registry record to arrive.
    WAIT_FOR(view.rows()->record(PackagesView::entry(many.first())).has_value());
    // Counts requests to the test server for these crates' registry records.
    const auto lookups = [&f] {
        int count = 0;
        for (const TestHttpServer::Request& request : f.home.server.requests())
            count += request.path.startsWith(QStringLiteral("/api/v1/crates/crate-")) ? 1 : 0;
        return count;
    };
    EXPECT_GT(lookups(), 0);
    // Some lookups, but far fewer than 5000: only the painted rows are asked for, and the last row
    // is not among them.
    EXPECT_LT(lookups(), 100);
    EXPECT_FALSE(view.rows()->record(PackagesView::entry(many.last())).has_value());

    // Filtering shrinks the model itself. "49" matches 4900-4999 (100), x49x (50) and xx49 (50),
    // minus 4949 counted twice, giving 199 rows.
    view.setFilter(QStringLiteral("49"));
    const auto matching = std::count_if(many.cbegin(), many.cend(), [](const GlobalPackage& package) {
        return package.name.contains(QStringLiteral("49"));
    });
    EXPECT_EQ(view.list()->model()->rowCount(), matching);
    view.setFilter(QString());
    // Scrolling to the bottom and painting again is what finally looks up the last row.
    view.list()->verticalScrollBar()->setValue(view.list()->verticalScrollBar()->maximum());
    view.grab();
    WAIT_FOR(view.rows()->record(PackagesView::entry(many.last())).has_value());
}

TEST(PackagesView, RemovesWhatTheMenuOrDeleteActsOn)
{
    PackagesFixture f;
    PackagesView& view = f.open(QList<GlobalPackage>{npm("a"), npm("b"), cargo("c"), pipx("d")});
    const auto entry = [](const GlobalPackage& package) { return PackagesView::entry(package); };
    // a, c and d are selected, and b is not.
    view.select({entry(npm("a")), entry(cargo("c")), entry(pipx("d"))});
    // Row 2 is cargo c, which is in the selection, so the menu acts on all 3 selected packages.
    std::unique_ptr<QMenu> menu(view.contextMenu(view.menuTargets(view.list()->model()->index(2, 0))));
    EXPECT_EQ(menuEntries(*menu), QStringList{"Remove 3 from Setup"});

    // Row 1 is npm b, which is outside the selection, so the menu acts on b alone and the
    // selection of 3 survives.
    menu.reset(view.contextMenu(view.menuTargets(view.list()->model()->index(1, 0))));
    EXPECT_EQ(menuEntries(*menu), QStringList{"Remove from Setup"});
    menu->actions().first()->trigger();
    EXPECT_EQ(texts(f.storedPackages()), (QStringList{"npm:a", "cargo:c", "pipx:d"}));
    EXPECT_EQ(view.list()->selectionModel()->selectedRows().size(), 3);

    pressDelete(view);
    ASSERT_TRUE(f.stored().packages.has_value());
    // Removing every package stores an empty list rather than std::nullopt; contrast the capture
    // that finds nothing below.
    EXPECT_TRUE(f.stored().packages->isEmpty()) << "an emptied list stays a list";
    EXPECT_TRUE(view.selection().isEmpty());
    EXPECT_TRUE(view.showsEmptyState());
    EXPECT_EQ(view.emptyState()->title(), QStringLiteral("No Packages"));
}

// Capturing asks every manager found, in turn, and replaces the list with
// what they have; the marks follow the state read again.
TEST(PackagesView, CaptureTakesEveryManagersPackages)
{
    PackagesFixture f;
    PackagesView& view = f.open(QList<GlobalPackage>{npm("old")});
    EXPECT_FALSE(view.captureButton()->isEnabled()) << "no manager found";

    f.lists(QStringLiteral("npm"), npmListing, R"({"dependencies": {"typescript": {"version": "5.4.5"}}})");
    f.lists(QStringLiteral("cargo"), cargoListing, "ripgrep v14.1.0:\n    rg\n");
    // Hiding and showing makes the view look for managers again, now finding npm and cargo.
    view.hide();
    view.show();
    EXPECT_TRUE(view.captureButton()->isEnabled());

    // Capture runs asynchronously: the button stays disabled and the spinner stays visible until
    // isCapturing turns false.
    view.captureAllPackages();
    EXPECT_TRUE(view.isCapturing());
    EXPECT_FALSE(view.captureButton()->isEnabled());
    EXPECT_TRUE(view.captureSpinner()->isVisible());
    WAIT_FOR(!view.isCapturing());
    EXPECT_FALSE(view.captureSpinner()->isVisible());
    EXPECT_EQ(texts(f.storedPackages()), (QStringList{"npm:typescript", "cargo:ripgrep"}));
    EXPECT_EQ(view.error(), std::nullopt);
    // Both rows are marked installed because the state is read again after the capture.
    EXPECT_TRUE(view.rows()->isInstalled(0));
    EXPECT_TRUE(view.rows()->isInstalled(1));
    EXPECT_EQ(view.listBar()->countLabel()->text(), QStringLiteral("2 packages"));
}

// A manager that fails leaves the list as it was, and the last failure is
// the one shown; the others are still asked.
TEST(PackagesView, AFailedListingKeepsTheSetupsPackages)
{
    PackagesFixture f;
    // npm and cargo both exit with status 1, while pipx answers with an empty venvs object.
    f.lists(QStringLiteral("npm"), npmListing, "", 1, "npm broke\n");
    f.lists(QStringLiteral("cargo"), cargoListing, "", 1, "cargo broke\n");
    f.lists(QStringLiteral("pipx"), pipxListing, R"({"venvs": {}})");
    PackagesView& view = f.open(QList<GlobalPackage>{npm("keep"), pipx("me")});
    const SavedSetup before = f.stored();

    view.captureAllPackages();
    WAIT_FOR(!view.isCapturing());
    // Neither failure changes the stored setup at all.
    EXPECT_EQ(f.stored(), before);
    ASSERT_TRUE(view.error().has_value());
    // The error names Cargo rather than npm, and it carries cargo's stderr text.
    EXPECT_TRUE(view.error()->startsWith(QStringLiteral("Couldn't list Cargo packages: "))) << view.error()->toStdString();
    EXPECT_TRUE(view.error()->contains(QStringLiteral("cargo broke")));
    EXPECT_EQ(f.home.tools.calls(QStringLiteral("pipx")).size() > 0, true);
    EXPECT_TRUE(view.errorStrip()->isVisible());
    saveScreenshot(view, QStringLiteral("packages-capture-failed"));
}

// Nothing found anywhere: no list at all, and the empty state.
TEST(PackagesView, ACaptureThatFindsNothingStoresNoList)
{
    PackagesFixture f;
    // Only npm is found, and its listing is empty, so the stored list becomes std::nullopt rather
    // than an empty list.
    f.listsFile(QStringLiteral("npm"), npmListing, QStringLiteral("developer/npm-ls-global-empty.json"));
    PackagesView& view = f.open(QList<GlobalPackage>{cargo("gone")});
    view.captureAllPackages();
    WAIT_FOR(!view.isCapturing());
    EXPECT_EQ(view.error(), std::nullopt);
    EXPECT_EQ(f.stored().packages, std::nullopt);
    EXPECT_TRUE(view.showsEmptyState());
    EXPECT_EQ(view.listBar()->countLabel()->text(), QStringLiteral("0 packages"));
}

// Rows are titled by the package's name; the record adds its summary and
// version.
TEST(PackagesView, RowsShowTheRegistryRecordUnderThePackagesName)
{
    PackagesFixture f;
    // The registry answers for ripgrep only; left-pad gets no record.
    f.home.server.get(QStringLiteral("/api/v1/crates/ripgrep"),
                      {200, QJsonDocument(QJsonObject{{"crate", SetupListFixture::crate(QStringLiteral("Ripgrep"),
                                                                                       QStringLiteral("Fast grep."))}})
                                .toJson()});
    f.lists(QStringLiteral("cargo"), cargoListing, "ripgrep v14.1.0:\n    rg\n");
    PackagesView& view = f.open(QList<GlobalPackage>{cargo("ripgrep"), npm("left-pad")});
    WAIT_FOR(view.rows()->record(PackagesView::entry(cargo("ripgrep"))).has_value());
    WAIT_FOR(view.rows()->isInstalled(0));
    const DirectoryRow::Content known = view.rows()->content(0);
    // The title is the package's own name, not the record's "Ripgrep".
    EXPECT_EQ(DirectoryRow::title(known), QStringLiteral("ripgrep"));
    EXPECT_EQ(DirectoryRow::secondLine(known), QStringLiteral("Fast grep."));
    // The version is the record's 1.2.0, not the v14.1.0 that cargo's listing reports.
    EXPECT_EQ(DirectoryRow::version(known), QStringLiteral("1.2.0"));
    EXPECT_EQ(known.detail, QStringLiteral("Cargo"));
    const DirectoryRow::Content unknown = view.rows()->content(1);
    EXPECT_EQ(DirectoryRow::secondLine(unknown), QStringLiteral("npm"));
    EXPECT_FALSE(view.rows()->isInstalled(1));
    saveScreenshot(view, QStringLiteral("packages-view"));
}
