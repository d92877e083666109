/*
 * Tests how AppModel keeps its selection, resolves an item to a catalogue entry, decides whether
 * an item is installed, lists kits, and formats and orders titles. Each row or test builds a fresh
 * model from a ModelHome, so no state carries from one case to the next. The selection is kept
 * both as an ordered list and as a set, and the two must agree after every call; a call that
 * changes them emits selectionChanged once. Sources loads the catalogue state, the App Store
 * entries met and the added taps into a model. The installed, kit, title and order tests then rely
 * on what that resolution gives for each item.
 */
#include "AppModelHarness.h"

#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

// US English for one test, whatever the machine's language.
class ScopedLocale {
public:
    // Sets the process-wide default locale; m_saved is initialised before this body runs, so it
    // holds the previous default.
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    // Puts the earlier default back, so a test run under US English leaves nothing behind for
    // later tests.
    ~ScopedLocale() { QLocale::setDefault(m_saved); }

private:
    // A default-constructed QLocale is the default locale at that moment, which is what the
    // destructor restores.
    QLocale m_saved;
};

// Shared fixtures: three formulae, one cask and an App Store app with id 7 and name "Y", which the
// rows below mix freely.
const Item a = formula("a");
const Item b = formula("b");
const Item c = formula("c");
const Item x = cask("x");
const Item y = app(7, "Y");

// Each row starts from `before`, applies one operation and compares the result with `after`. The
// comparison covers the ordered list, the set and the number of selectionChanged signals.
TEST(AppModelSelection, TogglingKeepsTheListAndTheSetInStep)
{
    // toggle flips one item, toggleAll adds every missing item unless all are already selected
    // (then removes them), and deselect removes only the listed items that are selected.
    enum class Op { toggle, toggleAll, deselect };
    const struct {
        const char* row;
        QList<Item> before;
        Op op;
        QList<Item> argument;
        QList<Item> after;
    } rows[] = {
        {"an unselected item goes to the end", {a, b}, Op::toggle, {c}, {a, b, c}},
        {"a selected item leaves, the rest keep their order", {a, b, c}, Op::toggle, {b}, {a, c}},
        {"an App Store app with another name is another item", {y}, Op::toggle, {app(7, "Z")}, {y, app(7, "Z")}},
        {"only b selected: b stays, a then c follow", {x, b}, Op::toggleAll, {a, b, c}, {x, b, a, c}},
        {"all selected: exactly those leave", {x, a, y, b}, Op::toggleAll, {a, b}, {x, y}},
        {"an item listed twice is added once", {}, Op::toggleAll, {a, b, a}, {a, b}},
        {"an empty list changes nothing", {a}, Op::toggleAll, {}, {a}},
        {"deselecting ignores what is not selected", {a, b, c}, Op::deselect, {b, x}, {a, c}},
        {"deselecting everything", {a, b}, Op::deselect, {b, a}, {}},
    };
    // For example, with {x, b} selected, toggleAll {a, b, c} finds a and c missing, so it keeps x
    // and b in place and appends a then c, giving {x, b, a, c}.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ModelHome home;
        const auto model = home.build();
        model->setSelection(row.before);
        // The spy is attached after setSelection, so it counts only the signal from the operation
        // under test.
        QSignalSpy changes(model.get(), &AppModel::selectionChanged);

        switch (row.op) {
        case Op::toggle:
            model->toggleSelection(row.argument.first());
            break;
        case Op::toggleAll:
            model->toggleAll(row.argument);
            break;
        case Op::deselect:
            model->deselect(row.argument);
            break;
        }
        // Order matters for the list: survivors keep their places and new items go to the end in
        // argument order.
        EXPECT_EQ(model->selection(), row.after);
        // The set must hold exactly the list's items, so a duplicate in the argument cannot leave
        // the two out of step.
        EXPECT_EQ(model->selectedSet(), QSet<Item>(row.after.cbegin(), row.after.cend()));
        // A call that leaves the selection as it was emits nothing, for example an empty toggleAll
        // or deselecting only unselected items.
        EXPECT_EQ(changes.count(), row.before == row.after ? 0 : 1);
    }
}

// Toggling one item twice restores the selection, but toggleAll twice does not when the set was
// only partly selected.
TEST(AppModelSelection, ToggleTwiceRestoresTheSelection)
{
    ModelHome home;
    const auto model = home.build();
    model->setSelection({a, b});
    model->toggleSelection(c);
    model->toggleSelection(c);
    EXPECT_EQ(model->selection(), (QList<Item>{a, b}));
    // From {a, b}, the first toggleAll {b, c} sees c missing and adds it, giving {a, b, c}. The
    // second sees both b and c selected and removes both, leaving {a} rather than {a, b}.
    model->toggleAll({b, c});
    model->toggleAll({b, c});
    EXPECT_EQ(model->selection(), (QList<Item>{a}));
}

// Fills summary and installs so that a resolved entry can never equal the bare {item, title}
// placeholder the model builds when nothing resolves.
CatalogEntry entryFor(const Item& item, const QString& title)
{
    CatalogEntry entry{item, title};
    entry.summary = title + QStringLiteral(" does things");
    entry.installs = 1234;
    return entry;
}

// Where the model finds an item's entry, first match first.
struct Sources {
    QList<CatalogEntry> catalogue; // used when `catalogueState` is ready
    // Only ready loads `catalogue`; failed loads a failure message, and loading sets nothing,
    // leaving the freshly built model's state.
    AppModel::CatalogState::Kind catalogueState = AppModel::CatalogState::Kind::ready;
    QList<CatalogEntry> appStore;
    QList<TapListing> taps;

    // Applies the catalogue state first, then the App Store entries and the taps; each row builds
    // a new model, so nothing needs clearing.
    void applyTo(TestModel& model) const
    {
        switch (catalogueState) {
        case AppModel::CatalogState::Kind::ready:
            model.setCatalogState(AppModel::CatalogState::ready(Catalog(catalogue)));
            break;
        case AppModel::CatalogState::Kind::failed:
            model.setCatalogState(AppModel::CatalogState::failed(QStringLiteral("offline")));
            break;
        case AppModel::CatalogState::Kind::loading:
            break;
        }
        // Keyed by Item, so an App Store app with the same id but another name is a different key
        // and does not match.
        QHash<Item, CatalogEntry> entries;
        for (const CatalogEntry& entry : appStore)
            entries.insert(entry.item, entry);
        model.setAppStoreEntries(entries);
        model.setTaps(taps);
    }
};

// Each row gives the sources, the item, the entry that entry() should return (nullopt when nothing
// resolves) and the title that displayEntry() should show.
TEST(AppModelSelection, ResolvesFromEachSourceInTurn)
{
    const Item pages = app(45, "Pages");
    const Item wget = formula("wget");
    const Item firefox = cask("firefox");
    const Item tool = formula("owner/repo/tool");
    const Item tapCask = cask("owner/repo/viewer");

    // What the model builds for an App Store app it has not met: the homepage joins the configured
    // App Store web address with "/app/id" and the id, and the bundle name is the app's name plus
    // ".app".
    CatalogEntry pagesPlaceholder{pages, QStringLiteral("Pages")};
    pagesPlaceholder.homepage = QUrl(QStringLiteral("https://store.test:8443/app/id45"));
    pagesPlaceholder.appBundleName = QStringLiteral("Pages.app");

    // What the model builds for an item listed by an added tap: the summary names the tap, and the
    // homepage joins the configured GitHub address with the tap's owner and "homebrew-" plus its
    // repository.
    const auto fromTap = [](const Item& item, const QString& title) {
        CatalogEntry entry{item, title};
        entry.summary = QStringLiteral("From owner/repo");
        entry.homepage = QUrl(QStringLiteral("https://git.test/owner/homebrew-repo"));
        return entry;
    };
    // Two listings share the short name "tool"; only the one named "owner/repo" matches
    // owner/repo/tool, so row order {other, repo} shows the tap's name is what selects it.
    const TapListing repo{QStringLiteral("owner/repo"), {QStringLiteral("tool")}, {QStringLiteral("viewer")}};
    const TapListing other{QStringLiteral("owner/other"), {QStringLiteral("tool")}, {}};
    // The tap's name must match exactly; a listing of another name does not
    // stand in even when it is the only one.
    const TapListing upper{QStringLiteral("Owner/Repo"), {QStringLiteral("tool")}, {}};

    using Kind = AppModel::CatalogState::Kind;
    // Sources is given in field order, so {{}, Kind::loading} means an empty catalogue that stays
    // loading, with no App Store entries and no taps.
    const struct {
        const char* row;
        Sources sources;
        Item item;
        std::optional<CatalogEntry> entry;
        QString displayTitle;
    } rows[] = {
        {"an App Store app met in a search", {{}, Kind::ready, {entryFor(pages, "Pages for Mac")}}, pages,
         entryFor(pages, "Pages for Mac"), "Pages for Mac"},
        {"an App Store app never met", {{}, Kind::loading}, pages, pagesPlaceholder, "Pages"},
        {"an App Store app with another name", {{}, Kind::ready, {entryFor(app(45, "Keynote"), "Keynote")}}, pages,
         pagesPlaceholder, "Pages"},
        {"a formula in the catalogue", {{entryFor(wget, "Wget")}}, wget, entryFor(wget, "Wget"), "Wget"},
        {"a cask in the catalogue", {{entryFor(firefox, "Firefox")}}, firefox, entryFor(firefox, "Firefox"),
         "Firefox"},
        {"a formula the catalogue lacks", {{entryFor(firefox, "Firefox")}}, wget, std::nullopt, "wget"},
        {"a formula while the catalogue loads", {{}, Kind::loading}, wget, std::nullopt, "wget"},
        {"a formula when the catalogue failed", {{}, Kind::failed}, wget, std::nullopt, "wget"},
        {"a tapped formula in the catalogue", {{entryFor(tool, "Tool")}, Kind::ready, {}, {repo}}, tool,
         entryFor(tool, "Tool"), "Tool"},
        {"a tapped formula of an added tap", {{}, Kind::ready, {}, {other, repo}}, tool, fromTap(tool, "tool"),
         "tool"},
        {"a tapped cask of an added tap, catalogue loading", {{}, Kind::loading, {}, {repo}}, tapCask,
         fromTap(tapCask, "viewer"), "viewer"},
        {"a tapped formula of a tap not added", {{}, Kind::ready, {}, {other, upper}}, tool, std::nullopt, "tool"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ModelHome home;
        // Settings are changed before build(), and the placeholder and tap homepages above are
        // built from these two addresses.
        TestHome::changeSettings([](Settings& settings) {
            settings.appStoreWeb = QUrl(QStringLiteral("https://store.test:8443"));
            settings.githubWeb = QUrl(QStringLiteral("https://git.test"));
        });
        const auto model = home.build();
        row.sources.applyTo(*model);
        // An App Store app always resolves, to the met entry or to a placeholder, while a formula
        // or cask resolves to nullopt unless the ready catalogue or an added tap lists it.
        EXPECT_EQ(model->entry(row.item), row.entry);
        const CatalogEntry shown = model->displayEntry(row.item);
        // When something resolves, displayEntry shows exactly that entry; otherwise it falls back
        // to the item with its bare name as title, such as "wget" or "tool" (the last part of
        // "owner/repo/tool").
        if (row.entry) {
            EXPECT_EQ(shown, *row.entry);
        } else {
            EXPECT_EQ(shown, (CatalogEntry{row.item, row.displayTitle})) << "a bare placeholder";
        }
        EXPECT_EQ(shown.title, row.displayTitle);
    }
}

// entry() reads the current catalogue state on each call: the same formula resolves once the
// catalogue is ready and stops resolving when the state goes back to loading.
TEST(AppModelSelection, ResolutionFollowsTheModelsStateAsItChanges)
{
    ModelHome home;
    const auto model = home.build();
    const Item wget = formula("wget");
    EXPECT_EQ(model->entry(wget), std::nullopt);
    model->setCatalogState(AppModel::CatalogState::ready(Catalog({entryFor(wget, "Wget")})));
    EXPECT_EQ(model->entry(wget), entryFor(wget, "Wget"));
    model->setCatalogState(AppModel::CatalogState::loading());
    EXPECT_EQ(model->entry(wget), std::nullopt);
}

// Builds an installed state in which every formula given also counts as requested, so tests need
// only name what is installed.
InstalledState installedWith(QSet<QString> formulae, QSet<QString> casks = {}, QHash<qint64, QString> masApps = {},
                             QSet<QString> appBundles = {})
{
    InstalledState state;
    state.formulae = std::move(formulae);
    state.requestedFormulae = state.formulae;
    state.casks = std::move(casks);
    state.masApps = std::move(masApps);
    state.appBundles = std::move(appBundles);
    return state;
}

// Each row checks isInstalled against the entry the item resolves to, so conflicts and bundle
// names count only once that entry is known.
TEST(AppModelSelection, InstalledTestsUseTheResolvedEntry)
{
    const Item wget = formula("wget");
    const Item firefox = cask("firefox");
    const Item firefoxEsr = cask("firefox@esr");
    const Item pages = app(45, "Pages");
    const Item numbers = app(46, "Numbers");
    const Item viewer = cask("owner/repo/viewer");

    // firefox@esr counts as installed when the cask it conflicts with is, but only when the
    // catalogue supplies this conflicts list; while loading the same installed state gives false.
    CatalogEntry esr = entryFor(firefoxEsr, "Firefox ESR");
    esr.conflicts = QList<Item>{firefox};
    // An App Store entry met with its own bundle name; once it is met, the model looks for
    // "numbers pro.app" and no longer for a bundle named after the app.
    CatalogEntry numbersMet = entryFor(numbers, "Numbers");
    numbersMet.appBundleName = QStringLiteral("Numbers Pro.app");
    // Installed bundle names are given in lower case here ("bundled.app" for "Bundled.app"), so
    // the model compares bundle names in lower case.
    CatalogEntry bundled = entryFor(cask("bundled"), "Bundled");
    bundled.appBundleName = QStringLiteral("Bundled.app");

    using Kind = AppModel::CatalogState::Kind;
    // An App Store app counts as installed by its id in masApps or by its bundle. A tapped cask
    // counts by its full "owner/repo/name" in the installed casks.
    const struct {
        const char* row;
        Sources sources;
        InstalledState installed;
        Item item;
        bool isInstalled;
    } rows[] = {
        {"a formula the catalogue knows nothing of, while it loads", {{}, Kind::loading}, installedWith({"wget"}), wget,
         true},
        {"a formula not installed", {{entryFor(wget, "Wget")}}, installedWith({"curl"}), wget, false},
        {"a cask whose conflicting cask is installed", {{esr}}, installedWith({}, {"firefox"}), firefoxEsr, true},
        {"the same cask before the catalogue gives its conflicts", {{}, Kind::loading}, installedWith({}, {"firefox"}),
         firefoxEsr, false},
        {"a cask whose app bundle is there", {{bundled}}, installedWith({}, {}, {}, {"bundled.app"}), cask("bundled"),
         true},
        {"an App Store app by its id", {}, installedWith({}, {}, {{45, "Pages"}}), pages, true},
        {"an App Store app by a bundle of its name", {}, installedWith({}, {}, {}, {"numbers.app"}), numbers, true},
        {"an App Store app by the bundle of the entry met", {{}, Kind::ready, {numbersMet}},
         installedWith({}, {}, {}, {"numbers pro.app"}), numbers, true},
        {"not by a bundle of its name when the entry names another", {{}, Kind::ready, {numbersMet}},
         installedWith({}, {}, {}, {"numbers.app"}), numbers, false},
        {"a tapped cask by its full name", {{}, Kind::ready, {}, {tapNamed("owner/repo")}},
         installedWith({}, {"owner/repo/viewer"}), viewer, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ModelHome home;
        const auto model = home.build();
        row.sources.applyTo(*model);
        model->setInstalled(row.installed);
        EXPECT_EQ(model->isInstalled(row.item), row.isInstalled);
    }
}

// The count goes through isInstalled for each selected item. It is 0 with nothing selected,
// however much is installed.
TEST(AppModelSelection, CountsTheInstalledItemsOfTheSelection)
{
    ModelHome home;
    const auto model = home.build();
    // Formulae a and c and the App Store app with id 7 are installed, which matches y = app(7,
    // "Y").
    model->setInstalled(installedWith({"a", "c"}, {}, {{7, "Y"}}));
    EXPECT_EQ(model->installedSelectionCount(), 0);
    model->setSelection({a, b, c, x, y});
    // Of a, b, c, x and y, only a, c and y are installed, giving 3.
    EXPECT_EQ(model->installedSelectionCount(), 3);
}

// A built-in kit lists only items that resolve, while a custom kit lists displayEntry for every
// item in kit order, placeholders included.
TEST(AppModelSelection, KitEntriesListWhatResolvesOrEverythingForCustomKits)
{
    const Item wget = formula("wget");
    const Item unknown = formula("unknown");
    const Item pages = app(45, "Pages");
    const QList<Item> items{unknown, wget, pages, formula("owner/none/tool")};

    ModelHome home;
    const auto model = home.build();
    model->setCatalogState(AppModel::CatalogState::ready(Catalog({entryFor(wget, "Wget")})));

    // With the catalogue holding only wget, unknown and owner/none/tool resolve to nothing, while
    // pages still resolves to its App Store placeholder.
    const Kit builtIn{QStringLiteral("developer"), QStringLiteral("hammer"), QStringLiteral("Developer"), {}, items};
    Kit custom = builtIn;
    // Only the slug differs from the built-in kit, so the slug alone is what makes the model treat
    // the kit as custom.
    custom.slug = QStringLiteral("my-0f8fad5b-d9cb-469f-a165-70867728950e");

    // The built-in kit gives wget and pages in kit order; unknown and the tapped formula of an
    // absent tap are left out.
    const QList<CatalogEntry> resolved{model->displayEntry(wget), model->displayEntry(pages)};
    EXPECT_EQ(model->kitEntries(builtIn), resolved);
    QList<CatalogEntry> all;
    for (const Item& item : items)
        all.append(model->displayEntry(item));
    // The custom kit keeps all four items, each as displayEntry shows it.
    EXPECT_EQ(model->kitEntries(custom), all);
    EXPECT_EQ(model->kitEntries(custom).at(0), (CatalogEntry{unknown, QStringLiteral("unknown")}));

    // Nothing resolves: the built-in kit lists nothing, the custom kit one
    // bare placeholder per item.
    model->setCatalogState(AppModel::CatalogState::loading());
    Kit onlyFormulae = builtIn;
    onlyFormulae.items = {wget, unknown};
    // Once the catalogue is loading neither formula resolves, so the built-in kit is empty; the
    // custom slug turns the same items into bare placeholders.
    EXPECT_TRUE(model->kitEntries(onlyFormulae).isEmpty());
    onlyFormulae.slug = custom.slug;
    EXPECT_EQ(model->kitEntries(onlyFormulae),
              (QList<CatalogEntry>{{wget, QStringLiteral("wget")}, {unknown, QStringLiteral("unknown")}}));
}

// Titles come from displayEntry, so a catalogue title ("Wget"), an App Store name ("Pages") and a
// bare name ("unknown") can all appear in one sentence.
TEST(AppModelSelection, FormatsTitlesAsAListSentence)
{
    // The joining words and the comma before "and" depend on the locale, so US English is fixed
    // for this test.
    const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    ModelHome home;
    const auto model = home.build();
    model->setCatalogState(AppModel::CatalogState::ready(Catalog({entryFor(formula("wget"), "Wget")})));
    const struct {
        QList<Item> items;
        QString text;
    } rows[] = {
        {{}, ""},
        {{formula("wget")}, "Wget"},
        {{formula("wget"), app(45, "Pages")}, "Wget and Pages"},
        {{app(45, "Pages"), formula("wget"), formula("unknown")}, "Pages, Wget, and unknown"},
    };
    // Empty gives an empty string, one title stands alone, two are joined by "and", and three or
    // more take commas with one before "and".
    for (const auto& row : rows)
        EXPECT_EQ(model->formattedTitles(row.items), row.text);
}

// Sorting compares display titles: "alpha" before "Beta" despite case, and "Item 9" before "Item
// 10" because the numbers compare by value.
TEST(AppModelSelection, OrdersByDisplayTitle)
{
    const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    ModelHome home;
    const auto model = home.build();
    const Item zed = formula("zed");
    const Item item10 = formula("item10");
    model->setCatalogState(AppModel::CatalogState::ready(
        Catalog({entryFor(zed, "Zed"), entryFor(item10, "Item 10"), entryFor(formula("item9"), "Item 9")})));

    // Display titles: App Store names, catalogue titles and bare names.
    QList<Item> items{zed, app(1, "Beta"), item10, formula("alpha"), formula("item9")};
    // titleOrder must give a strict ordering for std::sort, so it is false in both directions for
    // titles that compare equal.
    std::sort(items.begin(), items.end(), [&](const Item& l, const Item& r) { return model->titleOrder(l, r); });
    EXPECT_EQ(items, (QList<Item>{formula("alpha"), app(1, "Beta"), formula("item9"), item10, zed}));

    // "Same" and "same" differ only in case and compare equal, so neither comes first even though
    // the ids differ.
    EXPECT_FALSE(model->titleOrder(app(1, "Same"), app(2, "same"))) << "equal titles are not ordered";
    EXPECT_FALSE(model->titleOrder(app(2, "same"), app(1, "Same")));
}

} // namespace
