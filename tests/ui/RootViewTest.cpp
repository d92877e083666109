/*
 * Drives the main window's content end to end: each test builds a RootViewFixture, sets up its
 * model, calls build(), and then acts through the model's setters, the search field, the source
 * picker, synthetic drag-and-drop events and the dialogs the window's presenter opens. The checks
 * read back the destination, titles, the current screen and the model's state. The presenter opens
 * dialogs on a later turn of the event loop, so a test must call settle() before it looks a dialog
 * up by its object name. Most table-driven tests reuse one window across rows, so each row first
 * resets the search text, the place or the model fields it checks.
 */
#include "ItemListFixture.h"
#include "RootViewFixture.h"
#include "ScriptedFilePanel.h"
#include "Screenshots.h"

#include "model/Json.h"
#include "model/OnboardingStep.h"
#include "ui/common/DataLabels.h"
#include "ui/common/DialogStack.h"
#include "ui/common/EmptyStateView.h"
#include "ui/common/MenuButton.h"
#include "ui/editors/ExtensionsView.h"
#include "ui/items/ItemList.h"
#include "ui/window/AddExtrasSheet.h"
#include "ui/window/CollectionView.h"
#include "ui/window/KitView.h"
#include "ui/run/OnboardingView.h"
#include "ui/run/RunView.h"
#include "ui/window/ConnectionBanner.h"
#include "ui/window/ListFilterText.h"
#include "ui/window/PlaceholderScreen.h"
#include "ui/window/SearchResults.h"
#include "ui/window/SelectionView.h"
#include "ui/window/SetupActions.h"
#include "ui/window/SetupView.h"
#include "ui/window/SourcePicker.h"
#include "ui/window/TapView.h"
#include "ui/window/WindowPresenter.h"

#include <QAbstractButton>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Settles first, so that dialogs the presenter has queued are open, then looks one up by object
// name; returns null when no dialog has that name or it isn't a Dialog, since qobject_cast gives
// null on a type mismatch.
template <typename Dialog = QDialog>
Dialog* shown(RootView& root, const QString& name)
{
    settle();
    return qobject_cast<Dialog*>(root.presenter().dialog(name));
}

// Removing the key rather than setting it to false shows that a missing key counts as not done:
// the assistant shows with the bundled steps and the split view stays hidden. Skipping then writes
// the key as true, drops the assistant widget and lands on browse, whose screen is a SearchResults
// titled Browse.
TEST(RootView, AFreshInstallShowsTheAssistantAndFinishingItShowsBrowse)
{
    RootViewFixture test;
    test.defaults.remove(UserDefaults::onboardingCompleteKey);
    RootView& root = test.build();
    ASSERT_TRUE(root.showsOnboarding());
    ASSERT_NE(root.onboarding(), nullptr);
    EXPECT_EQ(root.onboarding()->steps(), OnboardingStep::bundled());
    EXPECT_FALSE(root.splitView()->isVisible());
    saveScreenshot(root, QStringLiteral("root-assistant"));

    // settle() before the checks lets any work the click queued run first.
    root.onboarding()->skipButton()->click();
    settle();
    EXPECT_FALSE(root.showsOnboarding());
    EXPECT_EQ(root.onboarding(), nullptr);
    EXPECT_TRUE(test.defaults.boolean(UserDefaults::onboardingCompleteKey, false));
    EXPECT_EQ(root.destination(), Destination::browse());
    ASSERT_NE(qobject_cast<SearchResults*>(root.screen()), nullptr);
    EXPECT_EQ(root.title(), QStringLiteral("Browse"));
    EXPECT_EQ(root.windowTitle(), QStringLiteral("Browse"));
}

// onboardingSteps takes the loader as a parameter: a loader that throws JsonError yields an empty
// list instead of an exception, and the default loader gives the bundled steps.
TEST(RootView, StepsThatDontDecodeGiveAnAssistantWithoutStepPages)
{
    const auto broken = []() -> QList<OnboardingStep> {
        throw JsonError(JsonError::Case::dataCorrupted, QStringLiteral("not JSON"));
    };
    EXPECT_TRUE(RootView::onboardingSteps(broken).isEmpty());
    EXPECT_EQ(RootView::onboardingSteps(), OnboardingStep::bundled());
}

// Turning the key back to false while the window is open shows the assistant at once, with no
// settle, and starts it over at page 0 with no picks.
TEST(RootView, ShowAgainBringsTheAssistantBackAtOnceFromItsFirstPage)
{
    RootViewFixture test;
    RootView& root = test.build();
    ASSERT_FALSE(root.showsOnboarding());
    root.setDestination(Destination::history());

    test.defaults.setBoolean(UserDefaults::onboardingCompleteKey, false);
    ASSERT_TRUE(root.showsOnboarding());
    ASSERT_NE(root.onboarding(), nullptr);
    EXPECT_EQ(root.onboarding()->page(), 0);
    EXPECT_TRUE(root.onboarding()->picks().isEmpty());
    // The place is the window's own and stays.
    EXPECT_EQ(root.destination(), Destination::history());
}

// A reveal request from the model ends the assistant, marks it done, moves to the requested place
// and clears the request.
TEST(RootView, ANavigationRequestEndsTheAssistantAndCanBeMadeAgain)
{
    RootViewFixture test;
    test.setOnboardingComplete(false);
    RootView& root = test.build();
    ASSERT_TRUE(root.showsOnboarding());

    test.model.setReveal(Destination::history());
    EXPECT_FALSE(root.showsOnboarding());
    EXPECT_TRUE(test.defaults.boolean(UserDefaults::onboardingCompleteKey, false));
    EXPECT_EQ(root.destination(), Destination::history());
    EXPECT_FALSE(test.model.reveal().has_value()) << "cleared once acted on";
    EXPECT_EQ(root.title(), QStringLiteral("History"));

    // Because the first request was cleared, asking for history again is a new change of the
    // model's value and is acted on again, even though it equals the earlier request.
    root.setDestination(Destination::browse());
    test.model.setReveal(Destination::history());
    EXPECT_EQ(root.destination(), Destination::history()) << "the same request again";
    EXPECT_FALSE(test.model.reveal().has_value());
}

// Each row gives the starting place, the typed text, the place expected after typing and whether
// the text went to the list filter. Places with a list (installed, updates, selection, kit, tap, a
// setup's packages) filter where they are; the others, including no place at all, switch to browse
// and search there.
TEST(RootView, SearchTextFiltersTheListWhereThePlaceHasOneAndSearchesElsewhere)
{
    RootViewFixture test;
    const SavedSetup setup = setupNamed(QStringLiteral("Work"));
    test.model.setSetups({setup});
    RootView& root = test.build();
    const struct {
        std::optional<Destination> place;
        const char* text;
        std::optional<Destination> shows;
        bool filters;
    } rows[] = {
        {Destination::history(), "g", Destination::browse(), false},
        {Destination::history(), "   ", Destination::browse(), false},
        {Destination::installed(), "g", Destination::installed(), true},
        {Destination::updates(), "vim", Destination::updates(), true},
        {Destination::selection(), " ", Destination::selection(), true},
        {Destination::kit(QStringLiteral("developer")), "g", Destination::kit(QStringLiteral("developer")), true},
        {Destination::tap(QStringLiteral("owner/repo")), "g", Destination::tap(QStringLiteral("owner/repo")), true},
        {Destination::setup(setup.id, SetupSection::packages), "g", Destination::setup(setup.id, SetupSection::packages),
         true},
        {Destination::setup(setup.id, SetupSection::services), "g", Destination::browse(), false},
        {Destination::setup(setup.id, SetupSection::dotfiles), "g", Destination::browse(), false},
        {std::nullopt, "g", Destination::browse(), false},
        {Destination::browse(), " ", Destination::browse(), false},
    };
    // The same window serves every row, so the field is cleared before the place is set; otherwise
    // the last row's text could move this row's place on to browse.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        root.searchField()->clear();
        root.setDestination(row.place);
        test.type(QString::fromUtf8(row.text));
        EXPECT_EQ(root.destination(), row.shows);
        EXPECT_EQ(root.listFilter().text(), row.filters ? QString::fromUtf8(row.text) : QString());
        // A browse screen must hold the typed text as its query; any other screen is accepted only
        // on a row that filters, so a row that should have gone to browse but didn't fails here.
        if (auto* browse = qobject_cast<SearchResults*>(root.screen()))
            EXPECT_EQ(browse->query(), QString::fromUtf8(row.text)) << "the browse screen searches for the text";
        else
            EXPECT_TRUE(row.filters);
    }
}

// Setting the text on history moves the view to browse, so the place is set a second time before
// clearing; the clear must then leave that place and empty the filter.
TEST(RootView, ClearingTheSearchFieldNeverChangesThePlace)
{
    RootViewFixture test;
    RootView& root = test.build();
    for (const Destination& place : {Destination::history(), Destination::installed()}) {
        root.setDestination(place);
        root.searchField()->setText(QStringLiteral("abc"));
        root.setDestination(place);
        root.searchField()->clear();
        EXPECT_EQ(root.destination(), place);
        EXPECT_EQ(root.listFilter().text(), QString());
    }
}

// A QPointer turns null if the first screen is deleted, so comparing against it tells a rebuilt
// screen from the same one.
TEST(RootView, ChoosingAnotherSourceBuildsTheBrowseScreenAfreshButTypingDoesNot)
{
    RootViewFixture test;
    RootView& root = test.build();
    QPointer<Screen> first = root.screen();
    ASSERT_NE(qobject_cast<SearchResults*>(first.data()), nullptr);

    // Typing only changes the query of the screen that is already shown; it builds no new screen.
    test.type(QStringLiteral("wg"));
    EXPECT_EQ(root.screen(), first.data());
    EXPECT_EQ(qobject_cast<SearchResults*>(root.screen())->query(), QStringLiteral("wg"));

    // Choosing a source builds a new SearchResults, which takes over the typed query "wg".
    root.sourcePicker()->button(QStringLiteral("Tools"))->click();
    settle();
    EXPECT_EQ(root.kind(), Item::Kind::formula);
    EXPECT_NE(root.screen(), first.data()) << "a new screen";
    auto* tools = qobject_cast<SearchResults*>(root.screen());
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->kind(), Item::Kind::formula);
    EXPECT_EQ(tools->query(), QStringLiteral("wg"));

    // Each picker label maps to a kind: All to no kind, Apps to cask, App Store to mas, Tools to
    // formula. The kind reaches both the window and its screen without a settle.
    const struct {
        const char* text;
        std::optional<Item::Kind> kind;
    } options[] = {{"All", std::nullopt}, {"Apps", Item::Kind::cask}, {"App Store", Item::Kind::mas}, {"Tools", Item::Kind::formula}};
    for (const auto& option : options) {
        root.sourcePicker()->button(QString::fromUtf8(option.text))->click();
        EXPECT_EQ(root.kind(), option.kind) << option.text;
        EXPECT_EQ(qobject_cast<SearchResults*>(root.screen())->kind(), option.kind) << option.text;
    }
}

// The field's geometry is taken on browse, so that off browse it can be compared with what the
// hidden picker leaves behind.
TEST(RootView, OffTheBrowseScreenTheSourcePickerKeepsItsPlaceButCantBeUsed)
{
    RootViewFixture test;
    RootView& root = test.build();
    SourcePicker& picker = *root.sourcePicker();
    const QRect field = root.searchField()->geometry();
    EXPECT_TRUE(picker.isVisible());
    EXPECT_TRUE(picker.isEnabled());
    saveScreenshot(root, QStringLiteral("root-browse-empty-catalogue"));

    // Picking Apps first checks that the chosen source survives the picker being hidden.
    root.sourcePicker()->button(QStringLiteral("Apps"))->click();
    for (const Destination& place : {Destination::history(), Destination::installed()}) {
        root.setDestination(place);
        settle();
        EXPECT_FALSE(picker.isVisible());
        EXPECT_FALSE(picker.isEnabled());
        // Because the hidden picker keeps its size, the search field doesn't shift into the space
        // it leaves.
        EXPECT_TRUE(picker.sizePolicy().retainSizeWhenHidden());
        EXPECT_EQ(root.searchField()->geometry(), field) << "nothing moves into its place";
    }
    // Setting no place shows the picker again, with Apps still checked and the kind still cask.
    root.setDestination(std::nullopt);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(root.kind(), Item::Kind::cask) << "the source outlives the picker's absence";
    EXPECT_TRUE(picker.button(QStringLiteral("Apps"))->isChecked());
}

// The setup, the tap and the kit exist before build(), so every place in the table has a target.
TEST(RootView, EachPlaceShowsItsScreenAndAGoneTargetShowsWhy)
{
    RootViewFixture test;
    const SavedSetup setup = setupNamed(QStringLiteral("Work"));
    test.model.setSetups({setup});
    test.model.setTaps({tapNamed(QStringLiteral("owner/repo"))});
    const QString kitSlug = test.model.createKit(QStringLiteral("Favourites"), {formula(QStringLiteral("git"))});
    RootView& root = test.build();

    // Returns the title of the empty-state view inside a placeholder screen; nullopt when the
    // screen isn't a placeholder, has no body, or its body isn't an EmptyStateView.
    const auto bodyTitle = [&root]() -> std::optional<QString> {
        auto* placeholder = qobject_cast<PlaceholderScreen*>(root.screen());
        if (!placeholder || !placeholder->body())
            return std::nullopt;
        auto* empty = qobject_cast<EmptyStateView*>(placeholder->body());
        return empty ? std::optional<QString>(empty->title()) : std::nullopt;
    };

    // Expected titles and subtitles per place: a setup's packages section has no subtitle, while
    // its other sections name the section as the subtitle.
    const struct {
        Destination place;
        const char* title;
        const char* subtitle;
    } rows[] = {
        {Destination::history(), "History", ""},
        {Destination::updates(), "Updates", ""},
        {Destination::installed(), "Installed", ""},
        {Destination::selection(), "Selected", ""},
        {Destination::kit(kitSlug), "Favourites", ""},
        {Destination::tap(QStringLiteral("owner/repo")), "owner/repo", ""},
        {Destination::setup(setup.id, SetupSection::packages), "Work", ""},
        {Destination::setup(setup.id, SetupSection::services), "Work", "Services"},
        {Destination::setup(setup.id, SetupSection::globalPackages), "Work", "Packages"},
        {Destination::browse(), "Browse", ""},
    };
    for (const auto& row : rows) {
        root.setDestination(row.place);
        EXPECT_EQ(root.title(), QString::fromUtf8(row.title));
        EXPECT_EQ(root.subtitle(), QString::fromUtf8(row.subtitle)) << row.title;
    }
    // Browse is the last row, so the window title reads Browse.
    EXPECT_EQ(root.windowTitle(), QStringLiteral("Browse"));

    // Another section of the same setup keeps its screen.
    root.setDestination(Destination::setup(setup.id, SetupSection::packages));
    // Moving between sections of the same setup keeps this SetupView; the window title joins the
    // setup's name and the section with an em dash.
    QPointer<Screen> setupScreen = root.screen();
    root.setDestination(Destination::setup(setup.id, SetupSection::dotfiles));
    EXPECT_EQ(root.screen(), setupScreen.data());
    EXPECT_EQ(root.windowTitle(), QStringLiteral("Work \u2014 Dotfiles"));

    // Deleted while shown.
    test.model.deleteSetup(setup.id);
    EXPECT_EQ(bodyTitle(), QStringLiteral("This setup was deleted"));
    EXPECT_EQ(root.title(), QString());
    saveScreenshot(root, QStringLiteral("root-setup-deleted"));

    root.setDestination(Destination::tap(QStringLiteral("owner/repo")));
    test.model.removeTap(QStringLiteral("owner/repo"));
    EXPECT_EQ(bodyTitle(), QStringLiteral("This tap was removed"));

    // A deleted kit shows no empty-state view at all, unlike a deleted setup or a removed tap, and
    // its title is empty too.
    root.setDestination(Destination::kit(kitSlug));
    test.model.deleteKit(kitSlug);
    EXPECT_EQ(bodyTitle(), std::nullopt) << "a missing kit leaves the detail empty";
    EXPECT_EQ(root.title(), QString());

    // Choosing another place leaves these states.
    root.setDestination(Destination::browse());
    EXPECT_NE(qobject_cast<SearchResults*>(root.screen()), nullptr);
}

// The Extensions editor's link to the Dotfiles section takes the screen
// there, though the editor goes with the section it belonged to.
TEST(RootView, SettingsLiveInDotfilesShowsTheDotfilesSection)
{
    // The extensions section is opened first, so that the link is clicked from that section's
    // editor.
    RootViewFixture test;
    const SavedSetup setup = setupNamed(QStringLiteral("Work"));
    test.model.setSetups({setup});
    RootView& root = test.build();
    root.setDestination(Destination::setup(setup.id, SetupSection::extensions));
    auto* screen = qobject_cast<SetupView*>(root.screen());
    ASSERT_NE(screen, nullptr);
    QPointer<ExtensionsView> editor = qobject_cast<ExtensionsView*>(screen->editor());
    ASSERT_NE(editor, nullptr);

    // The link moves to Dotfiles inside the same SetupView and puts in a new editor named
    // dotfilesView.
    editor->dotfilesLink()->click();
    EXPECT_EQ(root.subtitle(), QStringLiteral("Dotfiles"));
    EXPECT_EQ(root.screen(), screen);
    ASSERT_NE(screen->editor(), nullptr);
    EXPECT_EQ(screen->editor()->objectName(), QStringLiteral("dotfilesView"));
    // Right after the click the old editor may still exist but must be hidden; qWaitFor turns the
    // event loop until the QPointer goes null, i.e. until the editor is deleted on a later turn.
    EXPECT_TRUE(editor.isNull() || !editor->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&editor] { return editor.isNull(); })) << "the old editor goes later";
}

// Kits, setups, taps and the selection have their own screens, and the
// search text filters their lists.
TEST(RootView, CollectionPlacesShowTheirScreensFilteredByTheSearchText)
{
    // The setup, the tap, the kit and the selection each hold wget and then jq, so every list
    // should show those two titles in that order.
    RootViewFixture test;
    const Item wget = formula(QStringLiteral("wget"));
    const Item jq = formula(QStringLiteral("jq"));
    const SavedSetup setup = setupNamed(QStringLiteral("Work"), {wget, jq});
    test.model.setSetups({setup});
    test.model.setTaps({TapListing{QStringLiteral("owner/repo"), {QStringLiteral("wget"), QStringLiteral("jq")}, {}}});
    const QString kitSlug = test.model.createKit(QStringLiteral("Favourites"), {wget, jq});
    test.model.setSelection({wget, jq});
    RootView& root = test.build();
    // The catalogue is marked ready, with an empty Catalog, after build() and before the rows are
    // shown.
    test.model.setCatalogState(AppModel::CatalogState::ready(Catalog()));

    // Each row pairs a place with a function that pulls the ItemList out of that place's screen
    // type; it returns null when the screen is of another type, so a wrong screen fails the
    // ASSERT.
    const struct {
        Destination place;
        std::function<ItemList*(Screen*)> list;
    } rows[] = {
        {Destination::kit(kitSlug),
         [](Screen* screen) {
             auto* kit = qobject_cast<KitView*>(screen);
             return kit ? kit->collection()->list() : nullptr;
         }},
        {Destination::setup(setup.id, SetupSection::packages),
         [](Screen* screen) {
             auto* view = qobject_cast<SetupView*>(screen);
             return view && view->collection() ? view->collection()->list() : nullptr;
         }},
        {Destination::tap(QStringLiteral("owner/repo")),
         [](Screen* screen) {
             auto* tap = qobject_cast<TapView*>(screen);
             return tap ? tap->collection()->list() : nullptr;
         }},
        {Destination::selection(),
         [](Screen* screen) {
             auto* selection = qobject_cast<SelectionView*>(screen);
             return selection ? selection->list() : nullptr;
         }},
    };
    for (const auto& row : rows) {
        root.setDestination(row.place);
        // The field still holds "jq" from the last row; clearing it on a collection place must not
        // move the view and must bring back the full list.
        root.searchField()->clear();
        ItemList* list = row.list(root.screen());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(shownTitles(*list), (QStringList{"wget", "jq"}));
        // Typing "jq" here narrows the list in place instead of moving to browse.
        test.type(QStringLiteral("jq"));
        EXPECT_EQ(root.destination(), row.place) << "filtering, not browsing";
        EXPECT_EQ(shownTitles(*list), QStringList{"jq"});
    }
}

// The screens name their files through the window's panel.
TEST(RootView, ScreensNameFilesThroughTheWindowsPanel)
{
    // The packages section of a setup carries the setup actions menu whose export item asks for a
    // file name.
    RootViewFixture test;
    const SavedSetup setup = setupNamed(QStringLiteral("Work"));
    test.model.setSetups({setup});
    RootView& root = test.build();
    root.setDestination(Destination::setup(setup.id, SetupSection::packages));
    auto* screen = qobject_cast<SetupView*>(root.screen());
    ASSERT_NE(screen, nullptr);
    // The menu action is found by its title, ellipsis included, and triggered directly.
    findAction(*screen->collection()->setupActions()->menuButton()->menu(), QStringLiteral("Export Brewfile\u2026"))
        ->trigger();
    settle();
    // The panel cancels when it has no answers, so the test only checks the one save request it
    // recorded, with its title and suggested name.
    EXPECT_EQ(test.panel.requests, QList<ScriptedFilePanel::Request>{ScriptedFilePanel::save(
                                       QStringLiteral("Export Brewfile"), QStringLiteral("Brewfile"))});
}

TEST(RootView, TheBannerShowsAboveTheScreenWhileOffline)
{
    RootViewFixture test;
    // 40 tools and 10 apps make 50 cached entries; waiting, up to 5 s, for 50 shown results makes
    // sure the catalogue has loaded before going offline, and while online the banner has nothing
    // to show.
    QList<CatalogEntry> entries = generatedEntries(QStringLiteral("tool"), 40);
    entries.append(generatedEntries(QStringLiteral("app"), 10, Item::Kind::cask));
    test.cacheCatalog(entries);
    RootView& root = test.build();
    auto* browse = qobject_cast<SearchResults*>(root.screen());
    ASSERT_NE(browse, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return browse->shownResults().size() == 50; }, 5000));
    EXPECT_FALSE(root.banner()->current().has_value());

    // Going offline sets the banner's message at once; its height only grows over time.
    test.model.setConnection(AppModel::Connection::offline);
    ASSERT_TRUE(root.banner()->current().has_value());
    EXPECT_TRUE(root.banner()->isVisible());
    // Once it has slid in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.banner()->maximumHeight() == QWIDGETSIZE_MAX; }, 5000));
    settle();
    EXPECT_GT(root.banner()->height(), 0);
    // Once the banner is open its bottom edge lies at or above the top of the browse screen, so it
    // pushes the screen down instead of covering it.
    EXPECT_LE(root.banner()->geometry().bottom(), browse->geometry().top());
    saveScreenshot(root, QStringLiteral("root-offline-banner"));
}

TEST(RootView, TheUninstallConfirmationNamesWhatGoesAndCancelIsTheDefault)
{
    RootViewFixture test;
    test.home.useHomebrew(true);
    RootView& root = test.build();
    const Item wget = formula(QStringLiteral("wget"));
    // One item of each kind: a formula, a cask and an App Store app by id, to exercise the plural
    // wording.
    const QList<Item> three{wget, cask(QStringLiteral("firefox")), app(12345, QStringLiteral("Pages"))};
    // One item is named inside isolate marks (U+2068 and U+2069); any other count uses the plural
    // form, zero included.
    const struct {
        QList<Item> items;
        const char* title;
        const char* message;
    } rows[] = {
        {{wget}, "Uninstall \u2068wget\u2069?", "It's removed from this Mac. Settings and documents it made stay."},
        {three, "Uninstall 3 apps and tools?", "They're removed from this Mac. Settings and documents they made stay."},
        {{}, "Uninstall 0 apps and tools?", "They're removed from this Mac. Settings and documents they made stay."},
    };
    // The brew call count is taken before the rows, so that the end can show that cancelling ran
    // no brew command.
    const qsizetype brewCalls = test.home.tools.calls(QStringLiteral("brew")).size();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        test.model.setItemsToRemove(row.items);
        auto* box = shown<QMessageBox>(root, QStringLiteral("uninstallConfirmation"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString::fromUtf8(row.title));
        EXPECT_EQ(box->informativeText(), QString::fromUtf8(row.message));
        ASSERT_EQ(box->buttons().size(), 2);
        QAbstractButton* cancel = messageBoxButton(*box, QStringLiteral("Cancel"));
        ASSERT_NE(messageBoxButton(*box, QStringLiteral("Uninstall")), nullptr);
        EXPECT_EQ(box->buttonRole(messageBoxButton(*box, QStringLiteral("Uninstall"))), QMessageBox::DestructiveRole);
        // Cancel is the default button, so Return dismisses the box without uninstalling;
        // Uninstall carries the destructive role.
        EXPECT_EQ(box->defaultButton(), cancel);
        if (row.items.size() == 3)
            saveScreenshot(*box, QStringLiteral("root-uninstall-confirmation"));
        // Return presses Cancel: nothing is uninstalled.
        QTest::keyClick(box, Qt::Key_Return);
        settle();
        // Dismissing clears the model's request and the presenter drops the dialog, so the next
        // row's request opens a new box.
        EXPECT_FALSE(test.model.itemsToRemove().has_value());
        EXPECT_EQ(root.presenter().dialog(QStringLiteral("uninstallConfirmation")), nullptr);
    }
    settle();
    EXPECT_FALSE(test.model.isInstalling());
    EXPECT_FALSE(test.model.run().has_value());
    EXPECT_EQ(test.home.tools.calls(QStringLiteral("brew")).size(), brewCalls) << "no brew command ran";
}

TEST(RootView, UninstallRemovesExactlyTheItemsTheConfirmationNamed)
{
    // The scripted brew reports wget and jq as installed formulae and firefox as a cask, and no
    // taps, so the removal runs against a known installed state.
    RootViewFixture test;
    // wget, jq and Firefox are on this Mac; wget and Firefox go.
    test.home.tools.add(QStringLiteral("brew"))
        .prints(QStringLiteral("info --json=v2 --installed"),
                R"({"formulae":[{"full_name":"wget","installed":[{"installed_on_request":true}]},)"
                R"({"full_name":"jq","installed":[{"installed_on_request":true}]}],)"
                R"("casks":[{"full_token":"firefox"}]})")
        .prints(QStringLiteral("tap-info --json --installed"), "[]");
    test.home.tools.write();
    test.home.useHomebrew(true);
    RootView& root = test.build();
    const QList<Item> going{formula(QStringLiteral("wget")), cask(QStringLiteral("firefox"))};

    test.model.setItemsToRemove(going);
    auto* box = shown<QMessageBox>(root, QStringLiteral("uninstallConfirmation"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Uninstall 2 apps and tools?"));
    // Clicking Uninstall clears the request at once; the run then goes on in the background, and
    // the wait allows up to 10 s for it to end.
    messageBoxButton(*box, QStringLiteral("Uninstall"))->click();
    EXPECT_FALSE(test.model.itemsToRemove().has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return test.model.lastRun().has_value() && !test.model.isInstalling(); }, 10000));

    EXPECT_EQ(test.model.lastRun(), AppModel::RunKind::remove(going));
    QStringList removals;
    // Only the uninstall command lines are kept: wget is removed as a formula, firefox with
    // --cask, in the confirmed order, and jq is never touched.
    for (const QString& call : test.home.tools.commandLines(QStringLiteral("brew"))) {
        if (call.startsWith(QStringLiteral("uninstall")))
            removals.append(call);
    }
    EXPECT_EQ(removals, (QStringList{QStringLiteral("uninstall wget"), QStringLiteral("uninstall --cask firefox")}));
    EXPECT_NE(shown(root, QStringLiteral("runSheet")), nullptr) << "the run shows in its sheet";
}

// Counts the reads of what Homebrew has installed.
qsizetype installedReads(const WindowTestHome& home)
{
    // Counts the brew command lines that match the installed-state read exactly; other brew calls
    // don't count.
    return home.tools.commandLines(QStringLiteral("brew")).count(QStringLiteral("info --json=v2 --installed"));
}

// Columns: whether syncing is on, whether an install is under way, and whether activation should
// read the setups file. Every row expects one more read of the installed state, even while
// installing.
TEST(RootView, BecomingActiveReadsThisMacAgainAndSyncedSetupsWhenNoRunIsUnderWay)
{
    const struct {
        bool syncs;
        bool installing;
        bool readsSetups;
    } rows[] = {
        {false, false, false},
        {true, true, false},
        {true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "syncs " << row.syncs << " installing " << row.installing);
        // Each row builds its own fixture, because the row rewrites the setups file and changes
        // the defaults.
        RootViewFixture test;
        test.home.useHomebrew(true);
        RootView& root = test.build();
        const qsizetype before = installedReads(test.home);
        test.defaults.setBoolean(UserDefaults::syncsWithICloudDriveKey, row.syncs);
        test.model.setIsInstalling(row.installing);
        // Someone else changed the setups file meanwhile.
        writeDocument(test.model.setupsFile().file, QList<SavedSetup>{setupNamed(QStringLiteral("From elsewhere"))});

        root.reloadOnActivation();
        // The count is checked straight after the call with no wait, so the setups file must be
        // read inside reloadOnActivation itself; 0 means the model still has none.
        EXPECT_EQ(test.model.setups().size(), row.readsSetups ? 1 : 0) << "read at once, before the refresh";
        ASSERT_TRUE(QTest::qWaitFor([&] { return installedReads(test.home) == before + 1; }, 5000));
    }
}

TEST(RootView, ActivationsDuringARefreshStartOneMoreRefreshAfterIt)
{
    RootViewFixture test;
    test.home.useHomebrew(true);
    RootView& root = test.build();
    // Each read takes a moment.
    test.home.tools.add(QStringLiteral("brew")).on(QStringLiteral("info --json=v2 --installed"),
                                                  {"{\"formulae\":[],\"casks\":[]}", "", 0, 0.4});
    test.home.tools.write();
    const qsizetype before = installedReads(test.home);

    root.reloadOnActivation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return installedReads(test.home) == before + 1; }, 5000));
    // Four activations during the running read fold into one more read: the count reaches
    // before+2, not before+5.
    for (int i = 0; i < 4; ++i)
        root.reloadOnActivation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return installedReads(test.home) == before + 2; }, 5000));
    // Wait out the second read: nothing more follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return test.home.tools.endedCalls(QStringLiteral("brew")) >= 2; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(installedReads(test.home), before + 2);

    // Once it is over, an activation reads again.
    root.reloadOnActivation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return installedReads(test.home) == before + 3; }, 5000));
}

// Drops URLs on the split view; whether the drop was taken.
bool drop(RootView& root, const QList<QUrl>& urls, const QString& text = {})
{
    // The MIME data gets URLs and text only when they are given, so a row can drop text alone or
    // URLs alone.
    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
    // Enter and then Drop are sent straight to the split view at the same point; sendEvent
    // delivers them at once, so the result is known on return.
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(root.splitView(), &enter);
    QDropEvent dropped(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(root.splitView(), &dropped);
    // Acceptance of the drop event is what tells a taken drop from a refused one.
    return dropped.isAccepted();
}

TEST(RootView, ADroppedBrewfileSelectsItsItemsAndShowsTheSummary)
{
    RootViewFixture test;
    RootView& root = test.build();
    // The first file lists git, firefox, and wget with args; the second lists a formula that never
    // turns up in the selection, so only the first dropped file is read.
    const QString first = test.home.modelHome.home.writeFile(
        QStringLiteral("Downloads/work.Brewfile"), "brew \"git\"\ncask \"firefox\"\nbrew \"wget\", args: [\"HEAD\"]\n");
    const QString second
        = test.home.modelHome.home.writeFile(QStringLiteral("Downloads/Brewfile"), "brew \"never\"\n");
    // git is selected already and keeps its place.
    test.model.toggleSelection(formula(QStringLiteral("jq")));
    test.model.toggleSelection(formula(QStringLiteral("git")));

    EXPECT_TRUE(drop(root, {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    EXPECT_EQ(test.model.selection(), (QList<Item>{formula(QStringLiteral("jq")), formula(QStringLiteral("git")),
                                                   cask(QStringLiteral("firefox")), formula(QStringLiteral("wget"))}));
    // The import's name is the first file's name without its .Brewfile ending.
    EXPECT_EQ(test.model.lastImportName(), QStringLiteral("work"));
    ASSERT_TRUE(test.model.lastImport().has_value());
    // wget's args count as one set of ignored options.
    EXPECT_EQ(test.model.lastImport()->optionsIgnored, 1);
    EXPECT_EQ(root.destination(), Destination::selection());
    auto* summary = shown<QMessageBox>(root, QStringLiteral("importSummary"));
    ASSERT_NE(summary, nullptr);
    // The summary reports the file's three entries, git included, even though the selection grew
    // by only two.
    EXPECT_EQ(summary->informativeText(),
              QStringLiteral("\u2068Added 3 items to your selection.\nOptions on 1 lines were ignored.\u2069"));
}

TEST(RootView, ADroppedFileThatIsntUtf8TextIsReportedAndChangesNothing)
{
    RootViewFixture test;
    RootView& root = test.build();
    // The file begins with a valid line and then has bytes that can't be read as UTF-8, so
    // decoding the whole file fails.
    const QString bad
        = test.home.modelHome.home.writeFile(QStringLiteral("bad.Brewfile"), QByteArray("brew \"git\"\n\xff\xfe\x80"));
    test.model.toggleSelection(formula(QStringLiteral("jq")));

    // The drop is still taken: the failure shows as an alert naming the file, the selection and
    // the import stay as they were, and the view still moves to the selection.
    EXPECT_TRUE(drop(root, {QUrl::fromLocalFile(bad)}));
    EXPECT_EQ(test.model.alertMessage(),
              QStringLiteral("Couldn't read bad.Brewfile: The file \u201cbad.Brewfile\u201d couldn\u2019t be opened "
                             "using text encoding Unicode (UTF-8)."));
    EXPECT_EQ(test.model.selection(), QList<Item>{formula(QStringLiteral("jq"))});
    EXPECT_FALSE(test.model.lastImport().has_value());
    EXPECT_EQ(test.model.lastImportName(), QString());
    EXPECT_EQ(root.destination(), Destination::selection());
    EXPECT_NE(shown(root, QStringLiteral("generalAlert")), nullptr);
}

TEST(RootView, OnlyALocalRegularFileOfAtMostFourMegabytesIsRead)
{
    RootViewFixture test;
    RootView& root = test.build();
    const TestHome& home = test.home.modelHome.home;
    // The inputs are a folder, a named pipe made with mkfifo (read and write for the owner), a
    // file of exactly 4 MiB and one byte more than that.
    QDir().mkpath(home.path(QStringLiteral("Brewfiles")));
    const QString pipe = home.path(QStringLiteral("pipe.Brewfile"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray comment("# a Brewfile of comments\n");
    QByteArray fourMegabytes;
    // Whole comment lines are appended while they still fit, then '#' pads the rest, so the size
    // is exactly 4 × 1024 × 1024 bytes.
    while (fourMegabytes.size() + comment.size() <= 4 * 1024 * 1024)
        fourMegabytes += comment;
    fourMegabytes += QByteArray(4 * 1024 * 1024 - fourMegabytes.size(), '#');
    ASSERT_EQ(fourMegabytes.size(), 4 * 1024 * 1024);
    const QString largest = home.writeFile(QStringLiteral("largest.Brewfile"), fourMegabytes);
    // One more byte than the largest, so the 4 MiB limit is inclusive: 4194304 bytes are read,
    // 4194305 are refused.
    const QString larger = home.writeFile(QStringLiteral("larger.Brewfile"), fourMegabytes + '\n');

    // A remote URL and plain text are refused, so the place stays on history. Every local path is
    // taken: the folder, the pipe, the /dev/zero device (named by its last component), the
    // oversized file and the missing file each give their alert. The 4 MiB file is imported with
    // no alert.
    const struct {
        QList<QUrl> urls;
        QString text;
        bool taken;
        std::optional<QString> alert;
    } rows[] = {
        {{QUrl(QStringLiteral("https://example.com/Brewfile"))}, {}, false, std::nullopt},
        {{}, QStringLiteral("brew \"git\""), false, std::nullopt},
        {{QUrl::fromLocalFile(home.path(QStringLiteral("Brewfiles")))}, {}, true,
         QStringLiteral("Couldn't read Brewfiles: \u201cBrewfiles\u201d is a folder, not a file.")},
        {{QUrl::fromLocalFile(pipe)}, {}, true,
         QStringLiteral("Couldn't read pipe.Brewfile: \u201cpipe.Brewfile\u201d isn\u2019t a regular file.")},
        {{QUrl::fromLocalFile(QStringLiteral("/dev/zero"))}, {}, true,
         QStringLiteral("Couldn't read zero: \u201czero\u201d isn\u2019t a regular file.")},
        {{QUrl::fromLocalFile(larger)}, {}, true,
         QStringLiteral("Couldn't read larger.Brewfile: The file \u201clarger.Brewfile\u201d is larger than 4 MiB.")},
        {{QUrl::fromLocalFile(home.path(QStringLiteral("missing.Brewfile")))}, {}, true,
         QStringLiteral("Couldn't read missing.Brewfile: The file \u201cmissing.Brewfile\u201d couldn\u2019t be opened "
                        "because there is no such file.")},
        {{QUrl::fromLocalFile(largest)}, {}, true, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.urls.isEmpty() ? row.text.toStdString() : row.urls.first().toString().toStdString());
        // Each row resets the place, the alert and the last import, so nothing one row sets leaks
        // into the next.
        root.setDestination(Destination::history());
        test.model.setAlertMessage(std::nullopt);
        test.model.setLastImport(std::nullopt);
        EXPECT_EQ(drop(root, row.urls, row.text), row.taken);
        EXPECT_EQ(test.model.alertMessage(), row.alert);
        EXPECT_EQ(root.destination(), row.taken ? Destination::selection() : Destination::history());
        // An import is recorded only for a drop that was taken and raised no alert; the
        // comment-only file adds nothing, so the selection stays empty in every row.
        EXPECT_EQ(test.model.lastImport().has_value(), row.taken && !row.alert);
        EXPECT_TRUE(test.model.selection().isEmpty());
    }
}

TEST(RootView, AnAlertDuringARunShowsOverTheRunSheetWhichOnlyDoneCloses)
{
    RootViewFixture test;
    RootView& root = test.build();
    const InstallStep step{InstallStep::Action::install(formula(QStringLiteral("wget"))), {}};
    // The install flag is set before the run, so the sheet opens with the run still going and its
    // Done button hidden.
    test.model.setIsInstalling(true);
    test.model.setRun(RunState(InstallPlan{{step}, {}}));
    auto* sheet = shown(root, QStringLiteral("runSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto* view = sheet->findChild<RunView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->doneButton()->isHidden()) << "no Done while the run goes on";

    // Escape and closing ask in vain.
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    settle();
    // The same sheet stays registered and visible after Escape and close, so only Done can end it.
    EXPECT_EQ(root.presenter().dialog(QStringLiteral("runSheet")), sheet);
    EXPECT_TRUE(sheet->isVisible());

    test.model.setAlertMessage(QStringLiteral("Something else failed"));
    auto* alert = shown(root, QStringLiteral("generalAlert"));
    ASSERT_NE(alert, nullptr);
    // An alert raised during a run is parented to the run sheet and becomes the presenter's top;
    // accepting it makes the sheet the top again.
    EXPECT_EQ(alert->parentWidget(), sheet) << "over the run sheet";
    EXPECT_EQ(root.presenter().top(), alert);
    alert->done(QDialog::Accepted);
    settle();
    EXPECT_EQ(root.presenter().top(), sheet);

    test.model.setIsInstalling(false);
    // Done appears only after the install flag clears, on a later turn, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->doneButton()->isHidden(); }));
    ASSERT_TRUE(view->doneButton()->isEnabled());
    view->doneButton()->click();
    settle();
    // Done clears both the run and its step output and closes the sheet.
    EXPECT_FALSE(test.model.run().has_value());
    EXPECT_TRUE(test.model.stepOutput().isEmpty());
    EXPECT_EQ(root.presenter().dialog(QStringLiteral("runSheet")), nullptr);
}

// A run and an alert asked for in one turn: the run sheet opens first and
// the alert over it, whatever order the requests came in.
TEST(RootView, AnAlertAskedForWithARunOpensOverTheRunSheet)
{
    RootViewFixture test;
    RootView& root = test.build();
    const InstallStep step{InstallStep::Action::install(formula(QStringLiteral("wget"))), {}};
    // The alert is asked for before the run; after one settle both are open, with the alert over
    // the sheet anyway.
    test.model.setAlertMessage(QStringLiteral("Something else failed"));
    test.model.setIsInstalling(true);
    test.model.setRun(RunState(InstallPlan{{step}, {}}));
    settle();
    QDialog* sheet = root.presenter().dialog(QStringLiteral("runSheet"));
    QDialog* alert = root.presenter().dialog(QStringLiteral("generalAlert"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->parentWidget(), sheet);
    EXPECT_EQ(root.presenter().top(), alert);
    // Everything is closed and cleared, so the fixture is torn down with no dialog or run left
    // open.
    alert->done(QDialog::Accepted);
    test.model.setIsInstalling(false);
    test.model.setRun(std::nullopt);
    settle();
}

// A run started while an editor's own sheet is open (from the tray, say)
// shows over that sheet, and stays when the sheet closes under it.
TEST(RootView, ARunStartedOverAnOpenEditorSheetShowsAboveIt)
{
    RootViewFixture test;
    RootView& root = test.build();
    const SavedSetup setup = setupNamed(QStringLiteral("Work"));
    test.model.setSetups({setup});
    // With no dialog open, sheets are parented to the window itself.
    EXPECT_EQ(dialogStack::topmostDialog(&root), nullptr);
    EXPECT_EQ(dialogStack::sheetParent(&root), root.window());

    // The extras sheet is opened here, not by the presenter, and deleteLater frees it once it
    // finishes; the presenter still sees it as the topmost dialog.
    auto* extras = new AddExtrasSheet(test.model, setup, {formula(QStringLiteral("topmost-extra"))},
                                      dialogStack::sheetParent(&root));
    QObject::connect(extras, &QDialog::finished, extras, &QObject::deleteLater);
    extras->open();
    EXPECT_EQ(dialogStack::topmostDialog(&root), extras);
    EXPECT_EQ(root.presenter().topmostDialog(), extras) << "one it didn't open";

    const InstallStep step{InstallStep::Action::install(formula(QStringLiteral("topmost-wget"))), {}};
    test.model.setIsInstalling(true);
    test.model.setRun(RunState(InstallPlan{{step}, {}}));
    QDialog* sheet = shown(root, QStringLiteral("runSheet"));
    ASSERT_NE(sheet, nullptr);
    // The run sheet is parented to the open extras sheet and becomes the top, from the window and
    // from inside the extras sheet alike.
    EXPECT_EQ(sheet->parentWidget(), extras) << "over the editor's sheet";
    EXPECT_EQ(dialogStack::topmostDialog(&root), sheet);
    // A sheet opened from inside a dialog still finds the top.
    EXPECT_EQ(dialogStack::topmostDialog(extras), sheet);

    // The editor's sheet closes under the run sheet: the run sheet stays.
    const QPointer<QDialog> runSheet(sheet);
    // Rejecting the extras sheet would take its children with it; the QPointer turns null if the
    // run sheet went too, and instead it must survive, moved onto the window and still registered.
    extras->done(QDialog::Rejected);
    settle();
    ASSERT_FALSE(runSheet.isNull());
    EXPECT_TRUE(runSheet->isVisible());
    EXPECT_EQ(runSheet->parentWidget(), &root);
    EXPECT_EQ(root.presenter().dialog(QStringLiteral("runSheet")), runSheet.data());

    test.model.setIsInstalling(false);
    // Ending the install and dismissing the run leaves no dialog open.
    test.model.dismissRun();
    settle();
    EXPECT_EQ(dialogStack::topmostDialog(&root), nullptr);
}

// At the window's smallest size a setup with a very long name keeps the
// sidebar at its width, and its screen's title is cut with an ellipsis.
TEST(RootView, ALongNameAtTheSmallestSizeLeavesTheSidebarItsWidth)
{
    RootViewFixture test;
    const SavedSetup setup = setupNamed(QStringLiteral("A setup for the team that builds the mobile apps, the web "
                                                       "front end and the services behind them, with every tool"));
    test.model.setSetups({setup});
    RootView& root = test.build();
    // The sidebar's width is taken at this size before the long-named setup is shown, and it must
    // stay the same afterwards.
    root.resize(820, 520);
    settle();
    const int sidebar = root.sidebarColumn()->width();
    root.setDestination(Destination::setup(setup.id, SetupSection::packages));
    settle();
    EXPECT_EQ(root.sidebarColumn()->width(), sidebar);
    EXPECT_GE(root.sidebarColumn()->width(), 230);
    // The header label keeps the full name as its text while the text it shows is cut, so it
    // contains U+2026.
    auto* title = root.screen()->findChild<ElidedLabel*>(QStringLiteral("screenHeaderTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), setup.name);
    EXPECT_TRUE(title->shownText().contains(QChar(0x2026)));
    saveScreenshot(root, QStringLiteral("root-long-setup-name"));
}

TEST(RootView, AlertsAskedForTogetherOpenOneAfterAnotherInTheirOrder)
{
    RootViewFixture test;
    RootView& root = test.build();
    // Four requests are made in one turn, the general alert first.
    test.model.setAlertMessage(QStringLiteral("Later"));
    test.model.setLastImport(Brewfile::Import{});
    test.model.setItemsToRemove(QList<Item>{formula(QStringLiteral("wget"))});
    test.model.setNamePrompt(AppModel::NamePrompt::addTap());
    settle();

    // They open one at a time in this fixed order, whatever order they were asked in; Escape
    // dismisses each one and clears its request in the model.
    const QStringList order{QStringLiteral("uninstallConfirmation"), QStringLiteral("namePrompt"),
                            QStringLiteral("importSummary"), QStringLiteral("generalAlert")};
    for (const QString& name : order) {
        SCOPED_TRACE(name.toStdString());
        QDialog* top = root.presenter().top();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->objectName(), name);
        EXPECT_EQ(root.presenter().openDialogs().size(), 1) << "one alert at a time";
        QTest::keyClick(top, Qt::Key_Escape);
        settle();
    }
    // After the last Escape no dialog is left and all four model fields are empty.
    EXPECT_EQ(root.presenter().top(), nullptr);
    EXPECT_FALSE(test.model.alertMessage().has_value());
    EXPECT_FALSE(test.model.lastImport().has_value());
    EXPECT_FALSE(test.model.itemsToRemove().has_value());
    EXPECT_FALSE(test.model.namePrompt().has_value());
}

} // namespace
