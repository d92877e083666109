/*
 * Drives ItemList through ItemListFixture: context menu contents and actions, keys, double clicks,
 * clicks on a row's painted controls, accessibility, tooltips, filtering, the reach-end callback,
 * in-place row updates and icon loading. Table-driven tests build a fresh fixture per row, apply
 * an optional setup to the model or list, then act and read the model's selection, preview, items
 * to remove, kits, held items and setups. Mouse and tooltip events go to the view's viewport at
 * points taken from each row's geometry, so row layout and these tests depend on each other.
 */
#include "ItemListFixture.h"
#include "Screenshots.h"

#include "ui/items/ItemListModel.h"
#include "ui/items/ListFilter.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Prepare = std::function<void(ItemListFixture&)>;

// What the context menu offers, over the model's states.
TEST(ItemList, ContextMenuFollowsTheModelState)
{
    // Quick Look only appears for a single item whose row the filter shows, and install and
    // uninstall entries count only the items they apply to. Uninstall is offered only for items
    // installed through Homebrew or the App Store, so viewer, present only as a bundle, gets none,
    // and it is disabled without Homebrew or during a run. Kit lists add "Remove from Kit", with a
    // count for several items, and "Hold at This Version". A held item with an update offers
    // "Update Now" and "Allow Updates".
    const struct {
        const char* name;
        Prepare setup;
        std::function<QList<Item>(const ItemListFixture&)> items;
        QStringList entries; // "!" marks a disabled entry
    } rows[] = {
        {"one installed through Homebrew, one missing", {},
         [](const ItemListFixture& f) { return QList<Item>{f.wget, f.git}; },
         {"Install Now", "Add to Selection", "Uninstall\u2026", "Add to Kit"}},
        {"three missing without Homebrew", [](ItemListFixture& f) { f.home.useHomebrew(false); },
         [](const ItemListFixture& f) { return QList<Item>{f.git, f.cli, f.pages}; },
         {"!Install 3 Now", "Add to Selection", "Add to Kit"}},
        {"a held cask with a pending update",
         [](ItemListFixture& f) {
             f.model.setUpdates({{f.firefox, AvailableUpdate{f.firefox, "1", "2", true, true}}});
             f.model.setHeldItems({f.firefox});
             f.model.setSelection({f.firefox});
         },
         [](const ItemListFixture& f) { return QList<Item>{f.firefox}; },
         {"Quick Look", "Update Now", "Remove from Selection", "Uninstall\u2026", "Add to Kit", "Allow Updates"}},
        {"the same while a run is active",
         [](ItemListFixture& f) {
             f.model.setUpdates({{f.firefox, AvailableUpdate{f.firefox, "1", "2", true, true}}});
             f.model.setHeldItems({f.firefox});
             f.model.setIsInstalling(true);
         },
         [](const ItemListFixture& f) { return QList<Item>{f.firefox}; },
         {"Quick Look", "!Update Now", "Add to Selection", "!Uninstall\u2026", "Add to Kit", "Allow Updates"}},
        {"an installed formula: updates without Homebrew, never held",
         [](ItemListFixture& f) {
             f.home.useHomebrew(false);
             f.model.setUpdates({{f.wget, AvailableUpdate{f.wget, "1", "2", true, false}}});
         },
         [](const ItemListFixture& f) { return QList<Item>{f.wget}; },
         {"Quick Look", "Update Now", "Add to Selection", "!Uninstall\u2026", "Add to Kit"}},
        {"an App Store app in a kit",
         [](ItemListFixture& f) {
             InstalledState installed = f.model.installed();
             installed.masApps = {{12345, QStringLiteral("Pages")}};
             f.model.setInstalled(installed);
             f.list->setKit(kitNamed(QStringLiteral("my-work"), QStringLiteral("Work")));
         },
         [](const ItemListFixture& f) { return QList<Item>{f.pages}; },
         {"Quick Look", "Add to Selection", "Uninstall\u2026", "Add to Kit", "Remove from Kit", "Hold at This Version"}},
        {"two items in a kit",
         [](ItemListFixture& f) { f.list->setKit(kitNamed(QStringLiteral("my-work"), QStringLiteral("Work"))); },
         [](const ItemListFixture& f) { return QList<Item>{f.git, f.firefox}; },
         {"Install Now", "Add to Selection", "Uninstall\u2026", "Add to Kit", "Remove 2 from Kit",
          "Hold at This Version"}},
        {"an app installed without Homebrew", {}, [](const ItemListFixture& f) { return QList<Item>{f.viewer}; },
         {"Quick Look", "Add to Selection", "Add to Kit"}},
        {"a row the filter hides has no Quick Look", [](ItemListFixture& f) { f.list->setFilter(QStringLiteral("wget")); },
         [](const ItemListFixture& f) { return QList<Item>{f.git}; }, {"Install Now", "Add to Selection", "Add to Kit"}},
        {"all selected", [](ItemListFixture& f) { f.model.setSelection({f.git, f.wget}); },
         [](const ItemListFixture& f) { return QList<Item>{f.wget, f.git}; },
         {"Install Now", "Remove from Selection", "Uninstall\u2026", "Add to Kit"}},
    };
    for (const auto& row : rows) {
        ItemListFixture f;
        if (row.setup)
            row.setup(f);
        // The test takes ownership of each menu so it is deleted at the end of the row.
        std::unique_ptr<QMenu> menu(f.list->contextMenu(row.items(f)));
        EXPECT_EQ(menuEntries(*menu), row.entries) << row.name;
    }
}

TEST(ItemList, AddToKitListsTheOtherCustomKits)
{
    const Kit own = kitNamed(QStringLiteral("my-own"), QStringLiteral("Own"));
    const Kit other = kitNamed(QStringLiteral("my-other"), QStringLiteral("Fish & Chips"));
    // The submenu lists custom kits in the model's order, leaving out the list's own kit, then a
    // separator and "New Kit…"; "&&" is how a literal ampersand reads in a Qt action's text, where
    // a single & marks a shortcut.
    const struct {
        const char* name;
        QList<Kit> customKits;
        std::optional<Kit> listKit;
        QStringList entries;
    } rows[] = {
        {"no custom kits", {}, std::nullopt, {"New Kit\u2026"}},
        {"the list's own kit only", {own}, own, {"-", "New Kit\u2026"}},
        {"another kit too", {other, own}, own, {"Fish && Chips", "-", "New Kit\u2026"}},
        {"no list kit", {own, other}, std::nullopt, {"Own", "Fish && Chips", "-", "New Kit\u2026"}},
    };
    for (const auto& row : rows) {
        ItemListFixture f;
        f.model.setCustomKits(row.customKits);
        f.list->setKit(row.listKit);
        std::unique_ptr<QMenu> menu(f.list->contextMenu({f.git}));
        QAction* kits = findAction(*menu, QStringLiteral("Add to Kit"));
        ASSERT_TRUE(kits && kits->menu()) << row.name;
        EXPECT_EQ(menuEntries(*kits->menu()), row.entries) << row.name;
    }
}

TEST(ItemList, ContextMenuEntriesCallTheModel)
{
    ItemListFixture f;
    const Kit work{QStringLiteral("my-work"), QStringLiteral("star"), QStringLiteral("Work"), QString(), {f.wget, f.git}};
    const Kit other{QStringLiteral("my-other"), QStringLiteral("star"), QStringLiteral("Fish & Chips"), QString(), {}};
    f.model.setCustomKits({work, other});
    f.list->setKit(work);
    InstalledState installed = f.model.installed();
    installed.masApps = {{12345, QStringLiteral("Pages")}};
    f.model.setInstalled(installed);

    // Each trigger builds a fresh menu for the given items and fires the action found by its text;
    // an ASSERT inside the lambda only leaves the lambda, so the test carries on.
    const auto trigger = [&f](const QList<Item>& items, const QString& text) {
        std::unique_ptr<QMenu> menu(f.list->contextMenu(items));
        QAction* action = findAction(*menu, text);
        ASSERT_TRUE(action) << text.toStdString();
        action->trigger();
    };

    trigger({f.firefox}, QStringLiteral("Quick Look"));
    EXPECT_EQ(f.model.previewEntry(), f.entryOf(f.firefox));

    // Adding keeps the items in the order given, git then wget.
    trigger({f.git, f.wget}, QStringLiteral("Add to Selection"));
    EXPECT_EQ(f.model.selection(), (QList<Item>{f.git, f.wget}));
    trigger({f.git, f.wget}, QStringLiteral("Remove from Selection"));
    EXPECT_TRUE(f.model.selection().isEmpty());

    // Only wget and firefox are installed among the three, hence "Uninstall 2…".
    trigger({f.wget, f.git, f.firefox}, QStringLiteral("Uninstall 2\u2026"));
    EXPECT_EQ(f.model.itemsToRemove(), (QList<Item>{f.wget, f.firefox}));

    // "Fish & Chips" is the second custom kit, and the items go in as given.
    trigger({f.pages, f.firefox}, QStringLiteral("Fish && Chips"));
    EXPECT_EQ(f.model.customKits()[1].items, (QList<Item>{f.pages, f.firefox}));

    // New Kit doesn't create a kit at once; it opens a name prompt that carries the items.
    trigger({f.cli}, QStringLiteral("New Kit\u2026"));
    ASSERT_TRUE(f.model.namePrompt());
    ASSERT_EQ(f.model.namePrompt()->kind(), AppModel::NamePrompt::Kind::newKit);
    EXPECT_EQ(std::get<AppModel::NamePrompt::NewKit>(f.model.namePrompt()->value).items, QList<Item>{f.cli});

    // The list's kit is work, holding wget and git, so removing wget leaves git.
    trigger({f.wget}, QStringLiteral("Remove from Kit"));
    EXPECT_EQ(f.model.customKits()[0].items, QList<Item>{f.git});

    // Of the three items only pages and firefox become held; the formula wget is left out.
    trigger({f.pages, f.firefox, f.wget}, QStringLiteral("Hold at This Version"));
    EXPECT_EQ(f.model.heldItems(), (QSet<Item>{f.pages, f.firefox}));
    trigger({f.firefox}, QStringLiteral("Allow Updates"));
    EXPECT_EQ(f.model.heldItems(), QSet<Item>{f.pages});

    // Install starts a run; nothing is thrown back at the list.
    trigger({f.git}, QStringLiteral("Install Now"));
    // settle lets the started run get going so any alert it raised would show.
    settle();
    EXPECT_FALSE(f.model.alertMessage());
}

// The keys act on the highlight; Space among the rows shown, the others
// over all entries.
TEST(ItemList, KeysActOnTheHighlight)
{
    enum class Outcome { nothing, preview, selection, remove };
    // Space previews the first highlighted row in list order among those shown, and does nothing
    // if that row is hidden. Return and Enter add every highlighted item to the selection in list
    // order, hidden or not. Control, which Qt maps to Command on macOS, with Backspace or Delete
    // asks to remove the highlighted items installed through Homebrew, even without Homebrew; git
    // isn't installed and viewer is only a bundle. An extra Shift, Backspace alone or a running
    // install do nothing.
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        Prepare setup;
        std::function<QSet<Item>(const ItemListFixture&)> highlight;
        Outcome outcome;
        std::function<QList<Item>(const ItemListFixture&)> expected; // preview: one entry's item
    } rows[] = {
        {"space previews the first highlighted row shown", Qt::Key_Space, Qt::NoModifier, {},
         [](const ItemListFixture& f) { return QSet<Item>{f.firefox, f.wget}; }, Outcome::preview,
         [](const ItemListFixture& f) { return QList<Item>{f.wget}; }},
        {"space without a highlight", Qt::Key_Space, Qt::NoModifier, {}, {}, Outcome::nothing, {}},
        {"space when the highlighted row is hidden", Qt::Key_Space, Qt::NoModifier,
         [](ItemListFixture& f) { f.list->setFilter(QStringLiteral("fire")); },
         [](const ItemListFixture& f) { return QSet<Item>{f.wget}; }, Outcome::nothing, {}},
        {"return ticks in list order", Qt::Key_Return, Qt::NoModifier, {},
         [](const ItemListFixture& f) { return QSet<Item>{f.firefox, f.wget}; }, Outcome::selection,
         [](const ItemListFixture& f) { return QList<Item>{f.wget, f.firefox}; }},
        {"enter too", Qt::Key_Enter, Qt::KeypadModifier, {},
         [](const ItemListFixture& f) { return QSet<Item>{f.pages}; }, Outcome::selection,
         [](const ItemListFixture& f) { return QList<Item>{f.pages}; }},
        {"return reaches hidden highlighted rows", Qt::Key_Return, Qt::NoModifier,
         [](ItemListFixture& f) { f.list->setFilter(QStringLiteral("fire")); },
         [](const ItemListFixture& f) { return QSet<Item>{f.wget}; }, Outcome::selection,
         [](const ItemListFixture& f) { return QList<Item>{f.wget}; }},
        {"return without a highlight", Qt::Key_Return, Qt::NoModifier, {}, {}, Outcome::nothing, {}},
        {"command-backspace asks to remove the managed ones", Qt::Key_Backspace, Qt::ControlModifier, {},
         [](const ItemListFixture& f) { return QSet<Item>{f.git, f.firefox, f.wget, f.viewer}; }, Outcome::remove,
         [](const ItemListFixture& f) { return QList<Item>{f.wget, f.firefox}; }},
        {"forward delete too", Qt::Key_Delete, Qt::ControlModifier, {},
         [](const ItemListFixture& f) { return QSet<Item>{f.wget}; }, Outcome::remove,
         [](const ItemListFixture& f) { return QList<Item>{f.wget}; }},
        {"without Homebrew still asks", Qt::Key_Backspace, Qt::ControlModifier,
         [](ItemListFixture& f) { f.home.useHomebrew(false); },
         [](const ItemListFixture& f) { return QSet<Item>{f.wget}; }, Outcome::remove,
         [](const ItemListFixture& f) { return QList<Item>{f.wget}; }},
        {"command-shift-backspace is another command", Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier, {},
         [](const ItemListFixture& f) { return QSet<Item>{f.wget}; }, Outcome::nothing, {}},
        {"backspace alone", Qt::Key_Backspace, Qt::NoModifier, {},
         [](const ItemListFixture& f) { return QSet<Item>{f.wget}; }, Outcome::nothing, {}},
        {"nothing managed highlighted", Qt::Key_Backspace, Qt::ControlModifier, {},
         [](const ItemListFixture& f) { return QSet<Item>{f.git, f.viewer}; }, Outcome::nothing, {}},
        {"while a run is active", Qt::Key_Backspace, Qt::ControlModifier,
         [](ItemListFixture& f) { f.model.setIsInstalling(true); },
         [](const ItemListFixture& f) { return QSet<Item>{f.wget}; }, Outcome::nothing, {}},
    };
    for (const auto& row : rows) {
        ItemListFixture f;
        if (row.setup)
            row.setup(f);
        if (row.highlight)
            f.list->setHighlighted(row.highlight(f));
        // The spy starts after setup so only the key's own selection changes are counted.
        QSignalSpy selection(&f.model, &AppModel::selectionChanged);
        // Keys go to the list's view, where focus sits in the real window.
        QTest::keyClick(f.list->view(), static_cast<Qt::Key>(row.key), row.modifiers);
        const QList<Item> expected = row.expected ? row.expected(f) : QList<Item>();
        switch (row.outcome) {
        case Outcome::nothing:
            EXPECT_FALSE(f.model.previewEntry()) << row.name;
            EXPECT_EQ(selection.count(), 0) << row.name;
            EXPECT_FALSE(f.model.itemsToRemove()) << row.name;
            break;
        case Outcome::preview:
            EXPECT_EQ(f.model.previewEntry(), f.entryOf(expected.first())) << row.name;
            break;
        case Outcome::selection:
            EXPECT_EQ(f.model.selection(), expected) << row.name;
            break;
        case Outcome::remove:
            EXPECT_EQ(f.model.itemsToRemove(), expected) << row.name;
            break;
        }
    }
}

// Double-click installs what is missing when it can, else previews.
TEST(ItemList, DoubleClickInstallsOrPreviews)
{
    // Missing items with Homebrew start an install and open no preview; during a run nothing
    // happens. Without Homebrew, and for installed items, the first item in list order is
    // previewed: git comes before cli and pages, wget before firefox. If that item is hidden by
    // the filter, any open preview is closed.
    const struct {
        const char* name;
        Prepare setup;
        std::function<QList<Item>(const ItemListFixture&)> items;
        std::function<std::optional<Item>(const ItemListFixture&)> preview; // none: no preview
    } rows[] = {
        {"missing with Homebrew starts an install", {}, [](const ItemListFixture& f) { return QList<Item>{f.git}; },
         [](const ItemListFixture&) { return std::optional<Item>(); }},
        {"missing while a run is active: nothing", [](ItemListFixture& f) { f.model.setIsInstalling(true); },
         [](const ItemListFixture& f) { return QList<Item>{f.git}; },
         [](const ItemListFixture&) { return std::optional<Item>(); }},
        {"missing without Homebrew previews the first shown",
         [](ItemListFixture& f) { f.home.useHomebrew(false); },
         [](const ItemListFixture& f) { return QList<Item>{f.pages, f.cli, f.git}; },
         [](const ItemListFixture& f) { return std::optional<Item>(f.git); }},
        {"installed previews", {}, [](const ItemListFixture& f) { return QList<Item>{f.firefox, f.wget}; },
         [](const ItemListFixture& f) { return std::optional<Item>(f.wget); }},
        {"installed but hidden: the preview closes",
         [](ItemListFixture& f) {
             f.model.setPreviewEntry(f.entryOf(f.git));
             f.list->setFilter(QStringLiteral("git"));
         },
         [](const ItemListFixture& f) { return QList<Item>{f.wget}; },
         [](const ItemListFixture&) { return std::optional<Item>(); }},
    };
    for (const auto& row : rows) {
        ItemListFixture f;
        if (row.setup)
            row.setup(f);
        f.list->primaryAction(row.items(f));
        settle();
        const std::optional<Item> preview = row.preview(f);
        if (preview)
            EXPECT_EQ(f.model.previewEntry(), f.entryOf(*preview)) << row.name;
        else
            EXPECT_FALSE(f.model.previewEntry()) << row.name;
    }

    // A real double-click on an installed row previews it.
    ItemListFixture f;
    // The mouse double click reaches the same primary action through the view.
    QTest::mouseDClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.rowCentre(f.firefox));
    EXPECT_EQ(f.model.previewEntry(), f.entryOf(f.firefox));
}

// A row's own controls act without touching the highlight; a click
// elsewhere highlights without touching the selection.
TEST(ItemList, ClicksReachTheRowsControls)
{
    ItemListFixture f;
    // The geometry gives each painted control's rectangle in the same viewport coordinates as the
    // row's rectangle.
    const ItemRow row = f.list->rows()->rowAt(f.list->rows()->rowOf(f.git));
    const ItemRow::Geometry g = row.geometry(f.rowRect(f.git));

    // Clicking the checkbox toggles the selection without highlighting the row; a second click
    // clears it.
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, g.checkbox.center());
    EXPECT_EQ(f.model.selection(), QList<Item>{f.git});
    EXPECT_TRUE(f.list->highlighted().isEmpty());
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, g.checkbox.center());
    EXPECT_TRUE(f.model.selection().isEmpty());

    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, g.quickLook->center());
    EXPECT_EQ(f.model.previewEntry(), f.entryOf(f.git));
    EXPECT_TRUE(f.list->highlighted().isEmpty());

    // In a setup's list the row's rule menu opens under its button.
    const SavedSetup setup = setupNamed(QStringLiteral("Work"), {f.git});
    f.model.setSetups({setup});
    f.list->setSetup(setup);
    // The accessory rectangle exists only when the list shows a setup, so it is read from a fresh
    // geometry after setSetup.
    const QRect button = *f.list->rows()->rowAt(f.list->rows()->rowOf(f.git)).geometry(f.rowRect(f.git)).accessory;
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    auto* ruleMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(ruleMenu);
    EXPECT_EQ(ruleMenu->objectName(), QStringLiteral("setupRuleMenu"));
    // Choosing the hold entry writes the rule into the model's setup; the popup is closed by hand
    // because triggering an action alone doesn't close it.
    findAction(*ruleMenu, QStringLiteral("Install and Hold Updates"))->trigger();
    ruleMenu->close();
    EXPECT_EQ(f.model.setups().first().rule(f.git), PackagePolicy::Rule::hold);
    EXPECT_TRUE(f.list->highlighted().isEmpty());
    // Clearing the setup returns the row to the layout g was measured for before the plain clicks
    // below.
    f.list->setSetup(std::nullopt);
    settle();

    QSignalSpy selection(&f.model, &AppModel::selectionChanged);
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, g.title.center());
    EXPECT_EQ(f.list->highlighted(), QSet<Item>{f.git});
    // Control, Command on macOS, adds the row to the highlight; neither click changes the
    // selection.
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::ControlModifier, f.rowCentre(f.pages));
    EXPECT_EQ(f.list->highlighted(), (QSet<Item>{f.git, f.pages}));
    EXPECT_EQ(selection.count(), 0);
}

// The controls a row paints are there for assistive technology too: the
// row's children are its checkbox and its Quick Look button, named after the
// title, and their actions do what a click does.
TEST(ItemList, RowControlsAreAccessible)
{
    ItemListFixture f;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.list->view());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    // The list exposes one accessible child per model row, and each row has the checkbox and the
    // Quick Look button as its two children.
    ASSERT_EQ(list->childCount(), f.list->rows()->rowCount());
    QAccessibleInterface* row = list->child(f.list->rows()->rowOf(f.git));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("git"));
    EXPECT_EQ(list->indexOfChild(row), f.list->rows()->rowOf(f.git));
    ASSERT_EQ(row->childCount(), 2);

    QAccessibleInterface* checkbox = row->child(0);
    QAccessibleInterface* quickLook = row->child(1);
    ASSERT_TRUE(checkbox && quickLook);
    EXPECT_EQ(checkbox->role(), QAccessible::CheckBox);
    EXPECT_EQ(checkbox->text(QAccessible::Name), QStringLiteral("Select git"));
    EXPECT_EQ(checkbox->text(QAccessible::Value), QStringLiteral("Not selected"));
    EXPECT_TRUE(checkbox->state().checkable);
    EXPECT_FALSE(checkbox->state().checked);
    EXPECT_EQ(quickLook->role(), QAccessible::Button);
    EXPECT_EQ(quickLook->text(QAccessible::Name), QStringLiteral("Quick Look git"));
    const ItemRow::Geometry g = f.list->rows()->rowAt(f.list->rows()->rowOf(f.git)).geometry(f.rowRect(f.git));
    // Accessible rectangles are global, so the viewport's checkbox rectangle is mapped to screen
    // coordinates for the comparison.
    EXPECT_EQ(checkbox->rect(), QRect(f.viewport()->mapToGlobal(g.checkbox.topLeft()), g.checkbox.size()));
    EXPECT_EQ(row->childAt(checkbox->rect().center().x(), checkbox->rect().center().y()), checkbox);

    // The toggle action selects the item as a click would, and the checkbox's value and checked
    // state follow the model.
    checkbox->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(f.model.selection(), QList<Item>{f.git});
    EXPECT_EQ(checkbox->text(QAccessible::Value), QStringLiteral("Selected"));
    EXPECT_TRUE(checkbox->state().checked);
    quickLook->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.model.previewEntry(), f.entryOf(f.git));
}

TEST(ItemList, RightClicksOpenTheMenuOfTheClickedRows)
{
    ItemListFixture f;
    // Sends a mouse context-menu event, reads the popup if one opened, closes it and settles so
    // the next call starts clean; no popup gives an empty list.
    const auto rightClick = [&f](const QPoint& point) -> QStringList {
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, f.viewport()->mapToGlobal(point));
        QApplication::sendEvent(f.viewport(), &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return {};
        const QStringList entries = menuEntries(*menu);
        menu->close();
        settle();
        return entries;
    };
    f.list->setHighlighted({f.git, f.wget});

    // On a highlighted row: all the highlighted items.
    EXPECT_EQ(rightClick(f.rowCentre(f.git)),
              (QStringList{"Install Now", "Add to Selection", "Uninstall\u2026", "Add to Kit"}));
    // On another row: that row alone, the highlight unchanged.
    EXPECT_EQ(rightClick(f.rowCentre(f.pages)), (QStringList{"Quick Look", "Install Now", "Add to Selection", "Add to Kit"}));
    EXPECT_EQ(f.list->highlighted(), (QSet<Item>{f.git, f.wget}));
    // Below the last row: no menu.
    EXPECT_TRUE(rightClick(QPoint(100, f.viewport()->height() - 5)).isEmpty());
}

TEST(ItemList, TooltipsNameTheControlsAndMarks)
{
    ItemListFixture f;
    SavedSetup setup = setupNamed(QStringLiteral("Work"), {f.viewer});
    f.model.setSetups({setup});
    f.list->setSetup(setup);
    // A title from a catalogue shows as written.
    CatalogEntry odd = f.entryOf(f.viewer);
    odd.title = QStringLiteral("Viewer <b>&</b>");
    QList<CatalogEntry> entries = f.entries;
    entries[3] = odd;
    f.model.setCatalogState(AppModel::CatalogState::ready(Catalog({odd})));
    f.list->setEntries(entries);
    settle();

    const ItemRow row = f.list->rows()->rowAt(f.list->rows()->rowOf(f.viewer));
    const ItemRow::Geometry g = row.geometry(f.rowRect(f.viewer));
    const auto toolTipAt = [&f](const QPoint& point) {
        QHelpEvent event(QEvent::ToolTip, point, f.viewport()->mapToGlobal(point));
        QApplication::sendEvent(f.viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The first pill is the admin-rights mark; every tooltip is wrapped in <qt>, and the title
    // inside the setup tooltip is HTML-escaped so it shows as written.
    EXPECT_EQ(toolTipAt(g.titlePills[0].second.center()),
              QStringLiteral("<qt>Installs with the system installer, so macOS asks for Touch ID or your "
                             "password.</qt>"));
    EXPECT_EQ(toolTipAt(g.quickLook->center()), QStringLiteral("<qt>Quick Look (Space)</qt>"));
    EXPECT_EQ(toolTipAt(g.accessory->center()),
              QStringLiteral("<qt>What Apply Setup does with Viewer &lt;b&gt;&amp;&lt;/b&gt;</qt>"));
    QToolTip::hideText();
}

TEST(ItemList, FilterNarrowsTheRows)
{
    // The filter is trimmed, so whitespace alone shows everything, and matching ignores case. It
    // matches titles, summaries ("file" in wget's, "browser" in firefox's), the App Store "id N"
    // token and a tap's name. listFilter::count must agree with the rows shown.
    const struct {
        const char* filter;
        std::function<QList<Item>(const ItemListFixture&)> shown;
    } rows[] = {
        {"", [](const ItemListFixture& f) { return QList<Item>{f.wget, f.git, f.firefox, f.viewer, f.cli, f.pages}; }},
        {"   \t ", [](const ItemListFixture& f) { return QList<Item>{f.wget, f.git, f.firefox, f.viewer, f.cli, f.pages}; }},
        {"  file  ", [](const ItemListFixture& f) { return QList<Item>{f.wget}; }},
        {"FIREFOX", [](const ItemListFixture& f) { return QList<Item>{f.firefox}; }},
        {"id 12", [](const ItemListFixture& f) { return QList<Item>{f.pages}; }},
        {"owner/tools", [](const ItemListFixture& f) { return QList<Item>{f.cli}; }},
        {"browser", [](const ItemListFixture& f) { return QList<Item>{f.firefox}; }},
        {"zzz  ", [](const ItemListFixture&) { return QList<Item>(); }},
    };
    for (const auto& row : rows) {
        ItemListFixture f;
        const QString filter = QString::fromUtf8(row.filter);
        f.list->setFilter(filter);
        QList<Item> shown;
        for (const CatalogEntry& entry : f.list->filteredEntries())
            shown.append(entry.item);
        EXPECT_EQ(shown, row.shown(f)) << row.filter;
        EXPECT_EQ(listFilter::count(f.entries, filter), shown.size()) << row.filter;
        // Nothing found: the empty state names the text as typed.
        EXPECT_EQ(f.list->showsNoResults(), shown.isEmpty()) << row.filter;
        if (shown.isEmpty()) {
            const auto* title = f.list->findChild<QLabel*>(QStringLiteral("emptyStateTitle"));
            ASSERT_TRUE(title);
            // The no-results title quotes the filter as typed, trailing spaces included, inside
            // isolate marks.
            EXPECT_EQ(title->text(), QStringLiteral("No Results for \u201c\u2068zzz  \u2069\u201d"));
            saveScreenshot(*f.list, QStringLiteral("item-list-no-results"));
        }
    }

    // No entries and no filter: an empty list, not the search's state.
    ItemListFixture f;
    // With no entries at all the list is empty but not in the no-results state.
    f.list->setEntries({});
    EXPECT_FALSE(f.list->showsNoResults());
    EXPECT_EQ(f.list->rows()->rowCount(), 0);
}

QList<CatalogEntry> numberedTools(int count)
{
    QList<CatalogEntry> entries;
    for (int i = 0; i < count; ++i) {
        // Zero-padding to two digits means "tool-1" matches tool-10 to tool-19 and not tool-01.
        const QString name = QStringLiteral("tool-%1").arg(i, 2, 10, QLatin1Char('0'));
        entries.append(WindowTestHome::entry(formula(name), name, QStringLiteral("Tool number %1").arg(i)));
    }
    return entries;
}

// The end-of-list action follows the last row the filter shows.
TEST(ItemList, ReachingTheEndFollowsTheLastFilteredRow)
{
    ItemListFixture f;
    int reached = 0;
    f.list->setOnReachEnd([&reached] { ++reached; });
    f.list->setEntries(numberedTools(60));
    f.list->setFilter(QStringLiteral("tool-1")); // tool-10 to tool-19: 10 rows
    // Four rows high, so ten rows need scrolling to reach the last one.
    f.list->resize(820, ItemRow::height * 4);
    settle();
    ASSERT_EQ(f.list->rows()->rowCount(), 10);
    EXPECT_EQ(reached, 0);

    QScrollBar* scroll = f.list->view()->verticalScrollBar();
    // Reaching the bottom calls back once; staying near it, 10 pixels up, adds nothing, while
    // leaving the end and coming back calls again.
    scroll->setValue(scroll->maximum());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached == 1; }));
    scroll->setValue(scroll->maximum() - 10); // still in view
    settle();
    EXPECT_EQ(reached, 1);
    scroll->setValue(0);
    settle();
    scroll->setValue(scroll->maximum());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached == 2; }));

    // Rows that all fit: the end is in view at once.
    f.list->setFilter(QStringLiteral("tool-0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached == 3; }));

    // More of the same entries keep the rows on screen where they were.
    f.list->setFilter(QString());
    settle();
    // Five rows down; the 80 entries begin with the same 60, so the rows are extended without a
    // model reset and the scroll offset holds.
    scroll->setValue(ItemRow::height * 5);
    const int offset = scroll->value();
    QSignalSpy resets(f.list->rows(), &QAbstractItemModel::modelReset);
    f.list->setEntries(numberedTools(80));
    settle();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(scroll->value(), offset);
    EXPECT_EQ(f.list->rows()->rowCount(), 80);
}

// Model changes repaint rows in place: the highlight and the scroll
// position stay.
TEST(ItemList, ModelChangesUpdateRowsInPlace)
{
    ItemListFixture f;
    f.list->setEntries(numberedTools(40));
    f.list->resize(820, ItemRow::height * 5);
    settle();
    const Item chosen = formula(QStringLiteral("tool-20"));
    f.list->setHighlighted({chosen});
    QScrollBar* scroll = f.list->view()->verticalScrollBar();
    scroll->setValue(ItemRow::height * 18);
    const int offset = scroll->value();

    QSignalSpy resets(f.list->rows(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(f.list->rows(), &QAbstractItemModel::dataChanged);
    // A selection toggle, a new installed state and new updates each arrive as dataChanged rather
    // than a reset, hence at least three changes.
    f.model.toggleSelection(chosen);
    InstalledState installed;
    installed.formulae = {QStringLiteral("tool-21")};
    f.model.setInstalled(installed);
    f.model.setUpdates({{chosen, AvailableUpdate{chosen, "1", "2", true, false}}});
    settle();

    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changes.count(), 3);
    EXPECT_EQ(scroll->value(), offset);
    EXPECT_EQ(f.list->highlighted(), QSet<Item>{chosen});
    // Row 20 is tool-20: the view's selection mirrors the highlight, while row.isSelected mirrors
    // the model's selection, the checkbox.
    EXPECT_TRUE(f.list->view()->selectionModel()->isRowSelected(20, {}));
    const ItemRow row = f.list->rows()->rowAt(20);
    EXPECT_TRUE(row.isSelected);
    EXPECT_EQ(row.statusPill(), Pill::update());
    EXPECT_EQ(f.list->rows()->rowAt(21).statusPill(), Pill::installed());

    // The installed screen marks nothing installed.
    f.list->setMarksInstalled(false);
    EXPECT_FALSE(f.list->rows()->rowAt(21).statusPill());
    EXPECT_EQ(f.list->rows()->rowAt(20).statusPill(), Pill::update());

    // The highlight outlives a filter that hides it.
    f.list->setFilter(QStringLiteral("tool-3"));
    EXPECT_EQ(f.list->highlighted(), QSet<Item>{chosen});
    f.list->setFilter(QString());
    EXPECT_TRUE(f.list->view()->selectionModel()->isRowSelected(20, {}));
}

TEST(ItemList, RowsAreFiftyTwoPointsHigh)
{
    ItemListFixture f;
    for (int row = 0; row < f.list->rows()->rowCount(); ++row)
        EXPECT_EQ(f.list->view()->visualRect(f.list->rows()->index(row)).height(), ItemRow::height);
    EXPECT_EQ(f.list->view()->sizeHintForRow(0), ItemRow::height);
}

// Icons of rows load when the rows are drawn and arrive as a change of
// their row.
TEST(ItemList, RowIconsArriveAsRowChanges)
{
    ItemListFixture f;
    CatalogEntry shown = WindowTestHome::entry(cask(QStringLiteral("item-list-icon-test")), QStringLiteral("Painted"));
    shown.iconURL = f.home.serveImage(QStringLiteral("/icons/painted.png"), QColor(200, 40, 160), 128);
    QSignalSpy changes(f.list->rows(), &QAbstractItemModel::dataChanged);
    f.list->setEntries({shown});
    settle();
    // The icon is fetched when the row is drawn and arrives as a dataChanged on that row; one
    // request is made and the icon's centre shows the served colour.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.list->rows()->rowAt(0).icon.has_value(); }));
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(f.home.server.requestCount(QStringLiteral("/icons/painted.png")), 1);
    const QImage grab = f.list->view()->viewport()->grab().toImage();
    const QRect icon = f.list->rows()->rowAt(0).geometry(f.rowRect(shown.item)).icon;
    EXPECT_EQ(grab.pixelColor(icon.center()), QColor(200, 40, 160));
}

// The grab the issue asks for: checkboxes, icons or placeholders, pills and
// kinds in 52-point rows.
TEST(ItemList, MixedListGrab)
{
    ItemListFixture f;
    CatalogEntry retired = WindowTestHome::entry(formula(QStringLiteral("oldtool")), QStringLiteral("oldtool"),
                                                 QStringLiteral("A tool nobody maintains"));
    retired.retired = true;
    CatalogEntry iconEntry = WindowTestHome::entry(cask(QStringLiteral("item-list-grab-icon")),
                                                   QStringLiteral("Painter"), QStringLiteral("Paints pictures"));
    iconEntry.iconURL = f.home.serveImage(QStringLiteral("/icons/painter.png"), QColor(30, 120, 220), 128);
    QList<CatalogEntry> entries = f.entries;
    // Inserting at index 3 puts the icon entry at row 3, the row the wait checks.
    entries.insert(3, iconEntry);
    entries.append(retired);
    f.model.setUpdates({{f.firefox, AvailableUpdate{f.firefox, "128.0,1", "129.0,2", true, false}}});
    f.model.setSelection({f.git, f.pages});
    f.list->setEntries(entries);
    f.list->setHighlighted({f.cli});
    // The height fits every row plus a small margin so the screenshot shows them all.
    f.list->resize(900, ItemRow::height * entries.size() + 4);
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.list->rows()->rowAt(3).icon.has_value(); }));
    settle();
    saveScreenshot(*f.list, QStringLiteral("item-list-mixed"));

    f.list->setShowsUpdateVersions(true);
    SavedSetup setup = setupNamed(QStringLiteral("Work"), {f.wget, f.firefox});
    setup.setRule(PackagePolicy::Rule::hold, f.firefox);
    f.list->setSetup(setup);
    settle();
    saveScreenshot(*f.list, QStringLiteral("item-list-setup-and-versions"));
    // Row 2 is firefox; with versions shown, its update pill drops the part after each comma, so
    // "128.0,1" to "129.0,2" reads "128.0 → 129.0".
    EXPECT_EQ(f.list->rows()->rowAt(2).statusPill()->text, QStringLiteral("128.0 \u2192 129.0"));
}

} // namespace
