/*
 * Tests the kit context menu and the kit icon picker against a test model. kitMenu::menu builds a
 * menu of its own, and kitMenu::addEntries appends the same entries to a menu the caller already
 * has. Triggering an entry only changes model state: a name prompt, a requested icon choice, or
 * the kit list, and the tests read that state back. KitIconPicker shows a fixed table of symbol
 * cells for one kit slug, writes a pressed cell straight into the model, and keeps its highlight
 * in step with the model's symbol for that slug. The last test drives the same flow through the
 * root view, whose presenter opens or replaces the picker from the slug the model asks for.
 */
#include "RootViewFixture.h"
#include "Screenshots.h"
#include "TestItems.h"
#include "WindowTestHome.h"

#include "ui/common/Symbols.h"
#include "ui/window/KitIconPicker.h"
#include "ui/window/KitMenu.h"
#include "ui/window/Sidebar.h"
#include "ui/window/WindowPresenter.h"

#include <QAction>
#include <QDir>
#include <QHash>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

const QString mine = QStringLiteral("my-5b0c3c0e-0000-4000-8000-000000000001");
const QString other = QStringLiteral("my-5b0c3c0e-0000-4000-8000-000000000002");

// Two kits of the user's own, the first with the star.
void useKits(TestModel& model)
{
    // Order matters: tests take first() as the kit under test (mine) and index 1 as the kit that
    // must stay untouched (other).
    model.setCustomKits({kitNamed(mine, QStringLiteral("Studio")), kitNamed(other, QStringLiteral("Lab"))});
}

TEST(KitMenu, EntriesActOnTheKit)
{
    // Each row pairs a menu entry's text with a check of what the model holds right after that
    // entry is triggered on the first kit.
    const struct {
        const char* entry;
        std::function<void(const TestModel&, const Kit&)> check;
    } rows[] = {
        {"Rename…",
         [](const TestModel& model, const Kit& kit) {
             // An ASSERT inside the lambda returns only from the lambda, so a missing prompt ends
             // this row's checks while the loop goes on to the next row.
             ASSERT_TRUE(model.namePrompt());
             ASSERT_EQ(model.namePrompt()->kind(), AppModel::NamePrompt::Kind::renameKit);
             EXPECT_EQ(std::get<AppModel::NamePrompt::RenameKit>(model.namePrompt()->value).kit, kit);
             // Renaming only opens the prompt; both kits are still in the list until the prompt is
             // answered.
             EXPECT_EQ(model.customKits().size(), 2);
         }},
        {"Change Icon…",
         [](const TestModel& model, const Kit& kit) {
             // Change Icon only records the kit's slug as the icon to choose; turning that request
             // into a picker is the window's job, as the last test shows.
             EXPECT_EQ(model.kitIconToChoose(), kit.slug);
             EXPECT_FALSE(model.namePrompt());
         }},
        {"Delete Kit",
         [](const TestModel& model, const Kit&) {
             // At once, without asking, and saved.
             EXPECT_EQ(model.customKits(), QList<Kit>{kitNamed(other, QStringLiteral("Lab"))});
             // Reading the kits file back and comparing it with the in-memory list proves that the
             // deletion was written out, not just applied in memory.
             EXPECT_EQ(model.customKitsFile().read({}), model.customKits());
             EXPECT_FALSE(model.namePrompt());
             // No alert either, so nothing asked for confirmation before deleting.
             EXPECT_FALSE(model.alertMessage());
         }},
    };
    // A fresh home per row keeps one entry's effect, such as a deletion, from leaking into the
    // next row's checks.
    for (const auto& row : rows) {
        WindowTestHome home;
        TestModel& model = home.m();
        useKits(model);
        const Kit kit = model.customKits().first();
        // The caller owns the returned menu, so unique_ptr deletes it at the end of each pass.
        std::unique_ptr<QMenu> menu(kitMenu::menu(model, kit));
        // In menuEntries output "-" stands for a separator; here it sits between the two editing
        // entries and Delete Kit.
        EXPECT_EQ(menuEntries(*menu), (QStringList{"Rename…", "Change Icon…", "-", "Delete Kit"}));
        QAction* action = findAction(*menu, QString::fromUtf8(row.entry));
        ASSERT_TRUE(action) << row.entry;
        action->trigger();
        row.check(model, kit);
    }
}

// The entries join a menu that holds others already (the kit screen's).
TEST(KitMenu, EntriesAddToAnExistingMenu)
{
    WindowTestHome home;
    useKits(home.m());
    QMenu menu;
    menu.addAction(QStringLiteral("Install All"));
    // The entries are appended after the action already in the menu, which stays first.
    kitMenu::addEntries(menu, home.m(), home.m().customKits().first());
    EXPECT_EQ(menuEntries(menu), (QStringList{"Install All", "Rename…", "Change Icon…", "-", "Delete Kit"}));
}

// Collects the object names of the checked cells. Object names are lowercase symbol ids such as
// "star", while accessible names are display names such as "Star".
QStringList checkedCells(const KitIconPicker& picker)
{
    QStringList checked;
    for (const QToolButton* cell : picker.cells()) {
        if (cell->isChecked())
            checked.append(cell->objectName());
    }
    return checked;
}

TEST(KitIconPicker, FortyCellsInEightColumnsNamedFromTheTable)
{
    WindowTestHome home;
    useKits(home.m());
    KitIconPicker picker(home.m(), mine);
    picker.show();

    const QList<QToolButton*> cells = picker.cells();
    // 40 cells make five full rows of eight.
    ASSERT_EQ(cells.size(), 40);
    QStringList names;
    for (const QToolButton* cell : cells) {
        names.append(cell->accessibleName());
        EXPECT_EQ(cell->toolTip(), cell->accessibleName());
        EXPECT_TRUE(cell->isCheckable());
        EXPECT_EQ(cell->size(), QSize(44, 44));
    }
    EXPECT_EQ(names, (QStringList{"Star",     "Heart",    "Bolt",   "Sparkles", "Flame",    "Leaf",    "Sun",
                                  "Moon",     "Work",     "Office", "Home",     "School",   "Book",    "Writing",
                                  "Design",   "Art",      "Photo",  "Video",    "Music",    "Audio",   "Tools",
                                  "Repair",   "Terminal", "Code",   "Server",   "Cloud",    "Hardware", "Storage",
                                  "Network",  "Web",      "Security", "Keys",   "Data",     "Science", "AI",
                                  "Games",    "Chat",     "Mail",   "Calendar", "Tasks"}));
    // Eight to a row, in table order, 8 points apart.
    for (int index = 1; index < cells.size(); ++index) {
        const QPoint previous = cells[index - 1]->pos();
        const QPoint here = cells[index]->pos();
        // A multiple of 8 starts a new row. For index 8, x equals cell 0's x and y is the previous
        // y plus 52 (44 of cell height plus an 8-point gap).
        if (index % 8 == 0) {
            EXPECT_EQ(here.x(), cells[0]->x()) << index;
            EXPECT_EQ(here.y(), previous.y() + 44 + 8) << index;
        } else {
            EXPECT_EQ(here.y(), previous.y()) << index;
            // Within a row each cell sits 52 points right of the one before it: 44 of width plus
            // the 8-point gap.
            EXPECT_EQ(here.x(), previous.x() + 44 + 8) << index;
        }
    }
    // Mine starts on the star symbol, so exactly that cell is checked.
    EXPECT_EQ(checkedCells(picker), QStringList{"star"});
    saveScreenshot(picker, QStringLiteral("kit-icon-picker"));

    // Each cell shows a picture of its own.
    if (QDir(QStringLiteral("/usr/share/icons/Adwaita")).exists()) {
        // Maps each theme icon name to the first symbol drawn with it; a second symbol resolving
        // to the same name would mean two cells showing the same picture.
        QHash<QString, QString> drawnBy;
        for (const KitIconPicker::Symbol& symbol : KitIconPicker::symbols()) {
            const QString themeName = symbols::icon(symbol.name).name();
            EXPECT_FALSE(drawnBy.contains(themeName))
                << symbol.name.toStdString() << " draws as " << drawnBy.value(themeName).toStdString();
            drawnBy.insert(themeName, symbol.name);
        }
    }
}

// Pressing a cell changes the kit at once; the sheet stays open and the
// highlight follows the model.
TEST(KitIconPicker, HighlightMovesAndTheSheetStaysOpen)
{
    WindowTestHome home;
    TestModel& model = home.m();
    useKits(model);
    KitIconPicker picker(model, mine);
    picker.show();
    // The spy on finished proves that pressing a cell does not close the dialog.
    QSignalSpy finished(&picker, &QDialog::finished);

    QTest::mouseClick(picker.cell(QStringLiteral("flame")), Qt::LeftButton);

    EXPECT_EQ(model.customKits().first().symbol, QStringLiteral("flame"));
    EXPECT_EQ(model.customKits()[1].symbol, QStringLiteral("star"));
    // The file on disk matches the model, so the pick was saved as well as applied.
    EXPECT_EQ(model.customKitsFile().read({}), model.customKits());
    EXPECT_EQ(checkedCells(picker), QStringList{"flame"});
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(finished.count(), 0);
    saveScreenshot(picker, QStringLiteral("kit-icon-picker-flame"));

    // Pressing the current cell again keeps it.
    QTest::mouseClick(picker.cell(QStringLiteral("flame")), Qt::LeftButton);
    // A checkable button normally unchecks on a second click; the picker keeps the current cell
    // checked instead.
    EXPECT_EQ(checkedCells(picker), QStringList{"flame"});

    // A change made elsewhere shows too.
    model.setKitSymbol(mine, QStringLiteral("moon"));
    // The model was changed without going through the picker, and the highlight still moved, so
    // the picker follows the model rather than its own clicks.
    EXPECT_EQ(checkedCells(picker), QStringList{"moon"});

    // The Done button is found by its object name; clicking it finishes the dialog exactly once
    // and hides it.
    QTest::mouseClick(picker.findChild<QPushButton*>(QStringLiteral("done")), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(picker.isVisible());
}

TEST(KitIconPicker, NoHighlightForASymbolOrKitItDoesNotKnow)
{
    WindowTestHome home;
    TestModel& model = home.m();
    Kit rocket = kitNamed(mine, QStringLiteral("Launch"));
    // "rocket" is not one of the forty cells, so the picker reports it as the current symbol but
    // has no cell to check.
    rocket.symbol = QStringLiteral("rocket");
    model.setCustomKits({rocket});

    KitIconPicker ownSymbol(model, mine);
    EXPECT_EQ(ownSymbol.currentSymbol(), QStringLiteral("rocket"));
    EXPECT_TRUE(checkedCells(ownSymbol).isEmpty());

    // A slug no kit has: nothing highlighted, and pressing changes nothing.
    KitIconPicker gone(model, other);
    gone.show();
    // currentSymbol is empty when no kit has the picker's slug.
    EXPECT_FALSE(gone.currentSymbol());
    EXPECT_TRUE(checkedCells(gone).isEmpty());
    // Spying on customKitsChanged shows that a press for an unknown slug emits nothing at all, not
    // merely that the list ends up equal.
    QSignalSpy kits(&model, &AppModel::customKitsChanged);
    QTest::mouseClick(gone.cell(QStringLiteral("heart")), Qt::LeftButton);
    EXPECT_EQ(kits.count(), 0);
    EXPECT_EQ(model.customKits(), QList<Kit>{rocket});
    EXPECT_TRUE(checkedCells(gone).isEmpty());
    EXPECT_TRUE(gone.isVisible());
}

// The main window opens the picker when a kit's "Change Icon…" asks for
// it; the sidebar shows each pick at once, and closing the picker ends
// the request.
TEST(KitIconPickerInWindow, OpensFromTheKitMenuAndClosesWithDone)
{
    RootViewFixture test;
    useKits(test.model);
    RootView& root = test.build();
    Sidebar& sidebar = *root.sidebar();
    const QModelIndex row = sidebar.rows()->indexOf(Destination::kit(mine));
    // Settles pending events before asking the presenter for the dialog registered as
    // "kitIconPicker", so each lookup sees the effect of the latest model change; qobject_cast
    // yields null when none is shown.
    const auto picker = [&root]() -> KitIconPicker* {
        settle();
        return qobject_cast<KitIconPicker*>(root.presenter().dialog(QStringLiteral("kitIconPicker")));
    };

    const std::unique_ptr<QMenu> menu(sidebar.contextMenu(row));
    ASSERT_TRUE(menu);
    findAction(*menu, QStringLiteral("Change Icon…"))->trigger();
    KitIconPicker* shown = picker();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    // The picker is modal only to its window, not to the whole application.
    EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
    EXPECT_EQ(shown->slug(), mine);

    QTest::mouseClick(shown->cell(QStringLiteral("flame")), Qt::LeftButton);
    // The sidebar row shows the new symbol straight after the click, without the picker closing.
    EXPECT_EQ(sidebar.rows()->rowAt(row).symbol, QStringLiteral("flame"));
    EXPECT_EQ(picker(), shown) << "stays open";
    // The request stays set for as long as the picker is open.
    EXPECT_EQ(test.model.kitIconToChoose(), mine);

    // Asked for the other kit meanwhile: a picker for that one.
    test.model.setKitIconToChoose(other);
    // Setting another slug while a picker is open gives a picker for that kit. Its highlight is
    // star, so mine's flame pick did not carry over.
    shown = picker();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->slug(), other);
    EXPECT_EQ(checkedCells(*shown), QStringList{"star"});

    QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("done")), Qt::LeftButton);
    // Done closes the picker and clears the model's request (next line), so nothing reopens it.
    EXPECT_EQ(picker(), nullptr);
    EXPECT_FALSE(test.model.kitIconToChoose());
    // Each pick stuck to its own kit: mine became flame and other kept star.
    EXPECT_EQ(test.model.customKits()[0].symbol, QStringLiteral("flame"));
    EXPECT_EQ(test.model.customKits()[1].symbol, QStringLiteral("star"));
}

} // namespace
