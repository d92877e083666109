/*
 * Checks the setup screen: its title and subtitle for each section, the list of the setup's items
 * with its header, the comparison bar that sets the setup against what Homebrew reports installed,
 * the Add to Setup sheet and the extensions section's link. SetupFixture owns the model, a filter
 * text, a scripted file panel and the view. open adds the setup to the model if missing and builds
 * a fresh view on a destination; showSection moves that same view to another section. Most checks
 * change the model, then read the widgets the view exposes.
 */
#include "ItemListFixture.h"
#include "ScriptedFilePanel.h"
#include "Screenshots.h"
#include "TestItems.h"
#include "WindowTestHome.h"

#include "FixedLocale.h"

#include "catalog/LocaleFormat.h"
#include "ui/common/ScreenHeader.h"
#include "ui/editors/DotfilesView.h"
#include "ui/editors/ExtensionsView.h"
#include "ui/editors/MacPreferencesView.h"
#include "ui/editors/SetupLists.h"
#include "ui/editors/ServicesView.h"
#include "ui/items/ItemList.h"
#include "ui/items/ItemListModel.h"
#include "ui/window/AddExtrasSheet.h"
#include "ui/window/CollectionView.h"
#include "ui/window/ListFilterText.h"
#include "ui/window/SetupActions.h"
#include "ui/window/SetupComparisonBar.h"
#include "ui/window/SetupView.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A setup screen over a real model with Homebrew found and a setup "Work".
struct SetupFixture {
    // Homebrew is on unless a test turns it off.
    SetupFixture() { home.useHomebrew(true); }

    WindowTestHome home;
    TestModel& model = home.m();
    ListFilterText filter;
    ScriptedFilePanel panel;
    // Built by open, so each call replaces the previous view.
    std::unique_ptr<SetupView> view;

    // Homebrew lists these formulae and casks.
    void install(const QStringList& formulae, const QStringList& casks = {})
    {
        // Formulae are listed before casks.
        QList<Item> items;
        for (const QString& name : formulae)
            items.append(formula(name));
        for (const QString& name : casks)
            items.append(cask(name));
        home.installOnly(items);
    }

    SetupView& open(const SavedSetup& setup, SetupSection section = SetupSection::packages)
    {
        // Added only when the model holds no equal setup, so opening the same setup twice doesn't
        // duplicate it; a changed copy of a stored setup would be added as a new one.
        if (!model.setups().contains(setup))
            model.setSetups(model.setups() + QList<SavedSetup>{setup});
        // The view is built on a destination that names the setup by id and a section.
        view = std::make_unique<SetupView>(model, filter, panel, ScreenArguments{Destination::setup(setup.id, section)});
        view->resize(860, 560);
        view->show();
        return *view;
    }

    void showSection(const SavedSetup& setup, SetupSection section)
    {
        // Moves the existing view to another section rather than building a new one.
        view->setArguments(ScreenArguments{Destination::setup(setup.id, section)});
    }

    // Titles of the rows the list shows, after any filtering.
    QStringList rowTitles() const { return shownTitles(*view->collection()->list()); }
};

// Each section names itself under the setup's name and shows its content:
// the list with its header, or the section's editor made for this setup.
TEST(SetupView, EachSectionShowsItsContentUnderTheSetupsName)
{
    // A fixed locale keeps the formatted date in the header stable.
    FixedLocale locale;
    SetupFixture f;
    SavedSetup setup = setupNamed(QStringLiteral("Work"), {formula(QStringLiteral("sv-wget"))});
    // A UTC time on a fixed day, so the "Saved" subtitle can be predicted; 2024 must appear
    // whatever the date format.
    setup.createdAt = Timestamp::fromDateTime(QDateTime(QDate(2024, 6, 15), QTime(10, 0), QTimeZone::utc()));
    SetupView& view = f.open(setup);

    EXPECT_EQ(view.title(), QStringLiteral("Work"));
    // On the packages section the view has no subtitle; the date is in the list's header.
    EXPECT_EQ(view.subtitle(), QString());
    ASSERT_NE(view.collection(), nullptr);
    EXPECT_EQ(view.editor(), nullptr);
    const ScreenHeader& header = *view.collection()->header();
    EXPECT_EQ(header.symbol(), QStringLiteral("square.stack"));
    EXPECT_EQ(header.title(), QStringLiteral("Work"));
    EXPECT_EQ(header.subtitle(),
              QStringLiteral("Saved ") + LocaleFormat::abbreviatedDate(setup.createdAt.toDateTime()));
    EXPECT_TRUE(header.subtitle().contains(QStringLiteral("2024")));
    // The header has no symbol button, and the collection has setup actions instead of an install
    // button.
    EXPECT_EQ(header.symbolButton(), nullptr);
    ASSERT_NE(view.collection()->setupActions(), nullptr);
    EXPECT_EQ(view.collection()->installButton(), nullptr);

    // Each section's subtitle and its editor's object name; packages has no editor and shows the
    // list again.
    const struct {
        SetupSection section;
        const char* subtitle;
        const char* editor;
    } rows[] = {
        {SetupSection::services, "Services", "servicesView"},
        {SetupSection::extensions, "Extensions", "extensionsView"},
        {SetupSection::globalPackages, "Packages", "packagesView"},
        {SetupSection::dotfiles, "Dotfiles", "dotfilesView"},
        {SetupSection::preferences, "Preferences", "macPreferencesView"},
        {SetupSection::packages, "", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.subtitle);
        // QPointer turns null if the old editor is deleted, so the comparison below still works
        // after the switch.
        QPointer<QWidget> before = view.editor();
        f.showSection(setup, row.section);
        EXPECT_EQ(view.title(), QStringLiteral("Work"));
        EXPECT_EQ(view.subtitle(), QString::fromUtf8(row.subtitle));
        if (!row.editor) {
            EXPECT_EQ(view.editor(), nullptr);
            EXPECT_NE(view.collection(), nullptr);
            continue;
        }
        EXPECT_EQ(view.collection(), nullptr);
        QWidget* editor = view.editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->objectName(), QString::fromUtf8(row.editor));
        // Each kind of editor that keeps a setup id must hold this setup's id.
        if (auto* list = qobject_cast<SetupListEditor*>(editor)) {
            EXPECT_EQ(list->setupId(), setup.id);
        }
        if (auto* services = qobject_cast<ServicesView*>(editor)) {
            EXPECT_EQ(services->setupId(), setup.id);
        }
        if (auto* dotfiles = qobject_cast<DotfilesView*>(editor)) {
            EXPECT_EQ(dotfiles->setupId(), setup.id);
        }
        if (auto* preferences = qobject_cast<MacPreferencesView*>(editor)) {
            EXPECT_EQ(preferences->setupId(), setup.id);
        }
        EXPECT_NE(view.editor(), before.data()) << "a new editor for each section";
    }

    // A new name shows at once.
    f.model.renameSetup(setup.id, QStringLiteral("Home"));
    EXPECT_EQ(view.title(), QStringLiteral("Home"));
    // The loop ends on packages, so the list's header is back and follows the rename too.
    EXPECT_EQ(view.collection()->header()->title(), QStringLiteral("Home"));
}

// Every item of the setup is listed in its order, the ones ruled "remove"
// too, under its name when nothing knows it; the rows carry the setup.
TEST(SetupView, ListsEveryItemInTheSetupsOrder)
{
    SetupFixture f;
    const Item known = formula(QStringLiteral("sv-known"));
    // Only sv-known has a catalogue entry, so only it shows a title other than its name.
    f.model.setCatalogState(AppModel::CatalogState::ready(Catalog({WindowTestHome::entry(known, QStringLiteral("Known"))})));
    SavedSetup setup = setupNamed(QStringLiteral("Work"), {formula(QStringLiteral("sv-zeta")), known,
                                                          cask(QStringLiteral("sv-gone"))});
    // sv-gone is ruled remove and is still listed.
    setup.setRule(PackagePolicy::Rule::remove, cask(QStringLiteral("sv-gone")));
    SetupView& view = f.open(setup);
    EXPECT_EQ(f.rowTitles(), (QStringList{"sv-zeta", "Known", "sv-gone"}));
    // The list's rows hold the setup value they were built from.
    EXPECT_EQ(view.collection()->list()->rows()->setup(), setup);

    // Filtering narrows the rows without changing which setup they carry.
    f.filter.setText(QStringLiteral("zeta"));
    EXPECT_EQ(f.rowTitles(), QStringList{"sv-zeta"});
    // After the rule change the model's setup differs, and both the rows and the setup actions
    // take the new value.
    f.model.setRule(PackagePolicy::Rule::hold, known, setup.id);
    EXPECT_EQ(view.collection()->list()->rows()->setup(), f.model.setups().first());
    EXPECT_EQ(view.collection()->setupActions()->setup(), f.model.setups().first());
}

TEST(SetupView, ComparisonSummaryNamesEachDifferenceThereIs)
{
    // count identical items; only the sizes matter to the summary.
    const auto items = [](int count) { return QList<Item>(count, formula(QStringLiteral("x"))); };
    // Zero counts are left out and the rest are joined by a middle dot in the order missing, to
    // remove, extras; 1200 is written without separators, and all zeros give an empty summary.
    const struct {
        int missing;
        int toRemove;
        int extra;
        const char* summary;
    } rows[] = {
        {2, 0, 3, "2 not on this Mac \u00b7 3 on this Mac but not in this setup"},
        {2, 0, 0, "2 not on this Mac"},
        {1, 4, 12, "1 not on this Mac \u00b7 4 to remove \u00b7 12 on this Mac but not in this setup"},
        {0, 1, 0, "1 to remove"},
        {0, 0, 1200, "1200 on this Mac but not in this setup"},
        {0, 0, 0, ""},
    };
    for (const auto& row : rows) {
        // SetupDrift takes missing, extra, then toRemove, an order that differs from the table's
        // columns.
        const SetupDrift drift{items(row.missing), items(row.extra), items(row.toRemove)};
        EXPECT_EQ(SetupComparisonBar::summary(drift), QString::fromUtf8(row.summary)) << row.summary;
    }
}

// The bar under the list compares the setup with this Mac as the model
// knows it, and offers the extras only when there are any.
TEST(SetupView, ComparisonBarFollowsTheSetupAndThisMac)
{
    using Prepare = std::function<void(SetupFixture&)>;
    // The setup lists sv-a, sv-b and the cask sv-c.
    const QList<Item> items{formula(QStringLiteral("sv-a")), formula(QStringLiteral("sv-b")),
                            cask(QStringLiteral("sv-c"))};
    // Each row prepares the installed state after the view is open, so the bar must follow
    // changes. Example: with sv-b, sv-x, sv-y and the cask sv-z installed, sv-a and sv-c are
    // missing (2) and sv-x, sv-y and sv-z are extras (3).
    const struct {
        const char* name;
        Prepare prepare;
        bool shown;
        const char* summary;
        bool offersExtras;
    } rows[] = {
        {"two missing and three extras",
         [](SetupFixture& f) { f.install({QStringLiteral("sv-b"), QStringLiteral("sv-x"), QStringLiteral("sv-y")},
                                         {QStringLiteral("sv-z")}); },
         true, "2 not on this Mac \u00b7 3 on this Mac but not in this setup", true},
        {"only missing", [](SetupFixture& f) { f.install({QStringLiteral("sv-a")}); }, true, "2 not on this Mac",
         false},
        {"in step", [](SetupFixture& f) { f.install({QStringLiteral("sv-a"), QStringLiteral("sv-b")},
                                                    {QStringLiteral("sv-c")}); },
         false, "", false},
        {"no Homebrew",
         [](SetupFixture& f) {
             // Items are installed, but with Homebrew off the bar hides.
             f.install({QStringLiteral("sv-x")});
             f.home.useHomebrew(false);
         },
         false, "", false},
        {"nothing read from Homebrew yet", [](SetupFixture&) {}, false, "", false},
        {"the installed state didn't read",
         [](SetupFixture& f) {
             // An error reading the installed state hides the bar even though items were listed
             // first.
             f.install({QStringLiteral("sv-x")});
             f.model.setInstalledError(QStringLiteral("brew failed"));
         },
         false, "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetupFixture f;
        SetupView& view = f.open(setupNamed(QStringLiteral("Work"), items));
        row.prepare(f);
        SetupComparisonBar& bar = *view.comparisonBar();
        // Hidden rows skip the rest; the list keeps its three rows in every case.
        EXPECT_EQ(bar.isVisible(), row.shown);
        EXPECT_EQ(f.rowTitles().size(), 3) << "the list stays";
        if (!row.shown)
            continue;
        EXPECT_EQ(bar.summaryLabel()->text(), QString::fromUtf8(row.summary));
        EXPECT_EQ(bar.addButton()->isVisible(), row.offersExtras);
        // The bar's top is at or below the list's bottom.
        EXPECT_GE(bar.geometry().top(), view.collection()->geometry().bottom()) << "under the list";
        if (row.offersExtras) {
            EXPECT_EQ(bar.addButton()->text(), QStringLiteral("Add to Setup\u2026"));
            EXPECT_EQ(bar.addButton()->toolTip(),
                      QStringLiteral("Choose apps and tools on this Mac to add to this setup"));
            // Only a row with extras saves the screenshot.
            saveScreenshot(view, QStringLiteral("setup-with-bar"));
        }
    }
}

// "Add to Setup…" offers the comparison's extras; the sheet goes with the
// screen.
TEST(SetupView, AddToSetupOffersWhatThisMacHasBeyondTheSetup)
{
    SetupFixture f;
    // The setup has sv-b; this Mac also has sv-x and the cask sv-y, the extras in that order.
    f.install({QStringLiteral("sv-b"), QStringLiteral("sv-x")}, {QStringLiteral("sv-y")});
    SetupView& view = f.open(setupNamed(QStringLiteral("Work"), {formula(QStringLiteral("sv-b"))}));
    QTest::mouseClick(view.comparisonBar()->addButton(), Qt::LeftButton);
    QPointer<AddExtrasSheet> sheet = view.extrasSheet();
    ASSERT_NE(sheet.data(), nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->extras(), (QList<Item>{formula(QStringLiteral("sv-x")), cask(QStringLiteral("sv-y"))}));
    // Asking again while the sheet is open keeps the same sheet.
    view.reviewExtras();
    EXPECT_EQ(view.extrasSheet(), sheet.data()) << "one sheet at a time";

    // Destroying the view deletes the sheet too, which the QPointer sees as null.
    f.view.reset();
    EXPECT_TRUE(sheet.isNull());
}

// The extensions section's link shows the same setup's dotfiles.
TEST(SetupView, TheExtensionsLinkShowsTheSetupsDotfiles)
{
    SetupFixture f;
    const SavedSetup setup = setupNamed(QStringLiteral("Work"));
    SetupView& view = f.open(setup, SetupSection::extensions);
    auto* extensions = qobject_cast<ExtensionsView*>(view.editor());
    ASSERT_NE(extensions, nullptr);
    EXPECT_EQ(extensions->dotfilesLink()->text(), QStringLiteral("Settings live in Dotfiles"));
    // The click only sets the model's reveal request to the same setup's dotfiles section.
    QTest::mouseClick(extensions->dotfilesLink(), Qt::LeftButton);
    EXPECT_EQ(f.model.reveal(), Destination::setup(setup.id, SetupSection::dotfiles));
}

} // namespace
