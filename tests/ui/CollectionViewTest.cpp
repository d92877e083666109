/*
 * Tests for CollectionView, the list view of catalog entries with an install or select header.
 * Each test builds a fresh CollectionFixture: a WindowTestHome with Homebrew found, its TestModel,
 * a ScriptedFilePanel and five formulae. It then opens a view over a set of Inputs and checks the
 * header's buttons, the selection or the install run. Most tests are tables where every row gets
 * its own fixture, so installs, selection and flags never carry over between cases. The usual
 * order is open, then change the model, then set a filter, then read the buttons. That order makes
 * the header show model changes made after the view exists.
 */
#include "ScriptedFilePanel.h"
#include "Screenshots.h"
#include "TestItems.h"
#include "WindowTestHome.h"

#include "ui/common/ScreenHeader.h"
#include "ui/items/ItemList.h"
#include "ui/items/ItemListModel.h"
#include "ui/window/CollectionView.h"
#include "ui/window/SetupActions.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A shown collection over a real model with Homebrew found; five formulae
// of its own, in list order a to e.
struct CollectionFixture {
    // Homebrew starts out found, so Install Now can be enabled; a row turns it off later with
    // useHomebrew(false) to check the disabled case.
    CollectionFixture() { home.useHomebrew(true); }

    WindowTestHome home;
    // Bound to the model that home owns; home is declared first, so it is built before this
    // reference is taken.
    TestModel& model = home.m();
    ScriptedFilePanel panel;
    // Declared after home, model and panel, so it is destroyed first and never outlives the
    // objects it was built on; open() replaces it.
    std::unique_ptr<CollectionView> view;
    const QList<Item> five{formula(QStringLiteral("cv-a")), formula(QStringLiteral("cv-b")),
                           formula(QStringLiteral("cv-c")), formula(QStringLiteral("cv-d")),
                           formula(QStringLiteral("cv-e"))};
    // Never part of any list; it shows that selection outside the list is counted and kept as it
    // is.
    const Item outsider = formula(QStringLiteral("cv-outsider"));

    // Builds one entry per item, in the given order, passing the item's name in upper case (cv-a
    // gives CV-A) as the second argument.
    static QList<CatalogEntry> entriesOf(const QList<Item>& items)
    {
        QList<CatalogEntry> entries;
        for (const Item& item : items)
            entries.append(WindowTestHome::entry(item, item.ref()->name.toUpper()));
        return entries;
    }

    // Each call drops any earlier view. The fixed size and show() give the view a real layout,
    // which the screenshots and clicks depend on.
    CollectionView& open(CollectionView::Inputs inputs)
    {
        view = std::make_unique<CollectionView>(model, panel, std::move(inputs));
        view->resize(820, 480);
        view->show();
        return *view;
    }

    CollectionView& openFive()
    {
        // The Inputs fields in order: symbol, title, subtitle, the five entries in list order,
        // then no setup and no kit.
        return open({QStringLiteral("square.grid.2x2"), QStringLiteral("Five"), QStringLiteral("Five tools"),
                     entriesOf(five), std::nullopt, std::nullopt});
    }
};

// The header reads the whole list and the model, whatever the filter hides.
TEST(CollectionView, HeaderFollowsTheWholeListAndTheModel)
{
    using Prepare = std::function<void(CollectionFixture&)>;
    // One case per row: the button texts and enabled states expected on the header, after prepare
    // and the filter have run.
    const struct {
        const char* name;
        bool empty;
        Prepare prepare;
        const char* filter;
        const char* toggle;
        bool toggleEnabled;
        const char* install;
        bool installEnabled;
        const char* help;
    } rows[] = {
        {"an empty list", true, [](CollectionFixture&) {}, "", "Select All", false, "All Installed", false,
         "Everything here is already installed"},
        {"all installed", false, [](CollectionFixture& f) { f.home.installOnly(f.five); }, "", "Select All", true,
         "All Installed", false, "Everything here is already installed"},
        {"three of five missing", false, [](CollectionFixture& f) { f.home.installOnly({f.five[1], f.five[3]}); }, "",
         "Select All", true, "Install Now", true, "Install the 3 not installed yet"},
        {"missing, but no Homebrew", false,
         [](CollectionFixture& f) {
             f.home.installOnly({f.five[1], f.five[3]});
             f.home.useHomebrew(false);
         },
         "", "Select All", true, "Install Now", false, "Install the 3 not installed yet"},
        {"missing, during a run", false,
         [](CollectionFixture& f) {
             f.home.installOnly({f.five[1], f.five[3]});
             f.model.setIsInstalling(true);
         },
         "", "Select All", true, "Install Now", false, "Install the 3 not installed yet"},
        {"every listed item selected", false,
         [](CollectionFixture& f) { f.model.setSelection(f.five + QList<Item>{f.outsider}); }, "", "Deselect All",
         true, "Install Now", true, "Install the 5 not installed yet"},
        {"a filter showing one row", false,
         [](CollectionFixture& f) {
             f.home.installOnly({f.five[1], f.five[3]});
             f.model.setSelection(f.five);
         },
         "cv-a", "Deselect All", true, "Install Now", true, "Install the 3 not installed yet"},
        {"a filter showing no row", false,
         [](CollectionFixture& f) { f.model.setSelection({f.five[0], f.five[2]}); }, "zzz", "Select All", true,
         "Install Now", true, "Install the 5 not installed yet"},
    };
    // A new fixture per row, so installs, selection or the install flag set by one row never reach
    // the next.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CollectionFixture f;
        // The empty row opens with no entries at all, so both buttons are disabled and Install Now
        // reads All Installed.
        if (row.empty)
            f.open({QStringLiteral("square.grid.2x2"), QStringLiteral("Nothing"), QString(), {}, {}, {}});
        else
            f.openFive();
        // Runs after the view is open, so the header has to pick up installs, selection and flags
        // that change under it.
        row.prepare(f);
        // Set last; the cv-a and zzz rows show the counts come from the whole list. With zzz
        // hiding every row, two of five selected still reads Select All, and nothing installed
        // still reads 5.
        f.view->setFilter(QString::fromUtf8(row.filter));
        QPushButton& toggle = *f.view->selectToggle();
        QPushButton& install = *f.view->installButton();
        EXPECT_EQ(toggle.text(), QString::fromUtf8(row.toggle));
        EXPECT_EQ(toggle.isEnabled(), row.toggleEnabled);
        EXPECT_EQ(install.text(), QString::fromUtf8(row.install));
        EXPECT_EQ(install.isEnabled(), row.installEnabled);
        EXPECT_EQ(install.toolTip(), QString::fromUtf8(row.help));
        // Every row expects the install button to carry the prominent property, whatever its text
        // or state.
        EXPECT_TRUE(install.property("prominent").toBool());
        // No setup was passed in Inputs, so no setup actions exist alongside the install button.
        EXPECT_EQ(f.view->setupActions(), nullptr);
    }
}

// Deselect All takes exactly the listed items out; Select All appends the
// unselected ones in list order and leaves the rest of the selection be,
// whatever the filter shows.
TEST(CollectionView, SelectToggleActsOnEveryListedItem)
{
    // A before selection, a filter, and the selection expected after one click on the toggle.
    const struct {
        const char* name;
        QList<int> before; // indices into five; -1 is the outsider
        const char* filter;
        QList<int> after;
    } rows[] = {
        {"all selected", {-1, 0, 1, 2, 3, 4}, "", {-1}},
        {"all selected, one row shown", {0, 1, -1, 2, 3, 4}, "cv-b", {-1}},
        {"some selected", {-1, 2, 0}, "", {-1, 2, 0, 1, 3, 4}},
        {"some selected, no row shown", {2, -1, 0}, "zzz", {2, -1, 0, 1, 3, 4}},
        {"none selected", {}, "", {0, 1, 2, 3, 4}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CollectionFixture f;
        // Maps indices to items, -1 giving the outsider, so a row's selection keeps its exact
        // order.
        const auto items = [&f](const QList<int>& indices) {
            QList<Item> items;
            for (const int index : indices)
                items.append(index < 0 ? f.outsider : f.five[index]);
            return items;
        };
        f.openFive();
        // The "some selected" row traced: before is outsider, cv-c, cv-a. Not all are selected, so
        // the click appends cv-b, cv-d and cv-e in list order, giving -1, 2, 0, 1, 3, 4.
        f.model.setSelection(items(row.before));
        f.view->setFilter(QString::fromUtf8(row.filter));
        // The filter is already in place, so rows with cv-b or zzz check that hidden rows are
        // acted on too.
        QTest::mouseClick(f.view->selectToggle(), Qt::LeftButton);
        EXPECT_EQ(f.model.selection(), items(row.after));
    }
}

// Install Now starts one install run of the missing items in list order,
// hidden rows too, and the stand-in brew installs them in that order.
TEST(CollectionView, InstallNowRunsTheMissingItemsInListOrder)
{
    CollectionFixture f;
    // List order differs from name order, to show runs follow the list: d, a, e, b, c.
    const QList<Item> order{f.five[3], f.five[0], f.five[4], f.five[1], f.five[2]};
    // With a and b installed, the missing items in list order are d, e and c.
    f.home.installOnly({f.five[0], f.five[1]});
    f.open({QStringLiteral("square.grid.2x2"), QStringLiteral("Five"), QString(), CollectionFixture::entriesOf(order),
            std::nullopt, std::nullopt});
    // Only cv-d is shown, yet missing() still holds all three, hidden rows included.
    f.view->setFilter(QStringLiteral("cv-d"));
    EXPECT_EQ(f.view->missing(), (QList<Item>{f.five[3], f.five[4], f.five[2]}));
    saveScreenshot(*f.view, QStringLiteral("collection-install-now"));

    QTest::mouseClick(f.view->installButton(), Qt::LeftButton);
    // Waits up to 20 seconds for a recorded run that has also finished, so the brew command lines
    // are complete before they are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.model.lastRun().has_value() && !f.model.isInstalling(); }, 20000));
    EXPECT_EQ(f.model.lastRun(), AppModel::RunKind::install({f.five[3], f.five[4], f.five[2]}));
    QStringList installs = f.home.tools.commandLines(QStringLiteral("brew"));
    // Keeps only the install commands; the tool may log other brew calls around them.
    installs.removeIf([](const QString& line) { return !line.startsWith(QStringLiteral("install ")); });
    // One brew install per missing item, in list order: d, e, c.
    EXPECT_EQ(installs, (QStringList{"install cv-d", "install cv-e", "install cv-c"}));
}

// Only the user's own kit offers a new icon through the header's symbol.
TEST(CollectionView, OnlyTheUsersOwnKitsIconIsAButton)
{
    // Fields in order: slug, symbol, title, subtitle, items; the slug is what a click on the icon
    // reports.
    const Kit own{QStringLiteral("my-collection-kit"), QStringLiteral("star"), QStringLiteral("Mine"), QString(), {}};
    const Kit builtIn{QStringLiteral("collection-kit"), QStringLiteral("hammer"), QStringLiteral("Theirs"),
                      QStringLiteral("A kit that ships"), {}};
    const struct {
        const char* name;
        std::optional<Kit> kit;
        bool button;
    } rows[] = {{"the user's own kit", own, true}, {"a built-in kit", builtIn, false}, {"no kit", std::nullopt, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CollectionFixture f;
        f.open({QStringLiteral("star"), QStringLiteral("Kit"), QString(), {}, std::nullopt, row.kit});
        QToolButton* button = f.view->header()->symbolButton();
        // Asserted, so a row that expects no button never goes on to use a null pointer.
        ASSERT_EQ(button != nullptr, row.button);
        if (!button)
            continue;
        EXPECT_EQ(button->toolTip(), QStringLiteral("Change Icon"));
        EXPECT_EQ(button->accessibleName(), QStringLiteral("Change Icon"));
        QTest::mouseClick(button, Qt::LeftButton);
        // Both rows that reach here use the user's own kit, so the click must put its slug into
        // the model's kitIconToChoose.
        EXPECT_EQ(f.model.kitIconToChoose(), own.slug);
    }
}

// A setup's list has the setup's actions where others have Install Now, and
// its rows carry the setup's rule menu; both follow the setup.
TEST(CollectionView, ASetupHasItsActionsInPlaceOfInstallNow)
{
    CollectionFixture f;
    // A saved setup named Work over the five formulae, passed as the fifth Inputs field.
    SavedSetup setup = setupNamed(QStringLiteral("Work"), f.five);
    f.open({QStringLiteral("square.stack"), setup.name, QString(), CollectionFixture::entriesOf(f.five), setup,
            std::nullopt});
    // With a setup, the header has setup actions instead of an install button, and missing() is
    // empty, so nothing is offered for install.
    EXPECT_EQ(f.view->installButton(), nullptr);
    ASSERT_NE(f.view->setupActions(), nullptr);
    EXPECT_EQ(f.view->setupActions()->setup(), setup);
    EXPECT_EQ(f.view->list()->rows()->setup(), setup);
    EXPECT_TRUE(f.view->missing().isEmpty());

    // Holding cv-a changes the setup, so it no longer equals the one the view was opened with.
    setup.setRule(PackagePolicy::Rule::hold, f.five[0]);
    // Starts from the view's current inputs, so only the setup changes when they are passed back.
    CollectionView::Inputs inputs = f.view->inputs();
    inputs.setup = setup;
    // After setInputs, both the header's actions and the list rows must carry the changed setup,
    // not the one they were built with.
    f.view->setInputs(inputs);
    EXPECT_EQ(f.view->setupActions()->setup(), setup);
    EXPECT_EQ(f.view->list()->rows()->setup(), setup);
}

} // namespace
