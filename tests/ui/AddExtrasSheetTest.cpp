/*
 * Tests the sheet that offers extras (items installed on the machine but missing from a setup) to
 * add to that setup. ExtrasFixture holds a TestModel with two setups and three extras, opens the
 * sheet for a chosen setup, reads its rows back as "[x] "/"[ ] " strings and flips rows. The first
 * test walks a sequence of toggles whose effects build on each other. The other two check that Add
 * appends the chosen extras and saves them, and that Cancel or a setup missing from the model
 * leaves the stored setups alone.
 */
#include "Screenshots.h"
#include "TestItems.h"
#include "WindowTestHome.h"

#include "ui/window/AddExtrasSheet.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A shown sheet over a real model holding the setup "Work" (one item) and
// three extras, one of them an App Store app.
struct ExtrasFixture {
    // Two setups are stored, "Work" and "Home". Only extras[0] gets a catalogue entry, so its row
    // shows the title "Extra One" while the other two rows show the names they were made with.
    ExtrasFixture()
    {
        model.setSetups({setup, setupNamed(QStringLiteral("Home"))});
        model.setCatalogState(AppModel::CatalogState::ready(
            Catalog({WindowTestHome::entry(extras[0], QStringLiteral("Extra One"))})));
    }

    // Each call replaces any earlier sheet through the unique_ptr. The setup passed in need not be
    // one the model holds, which the last test relies on.
    AddExtrasSheet& open(SavedSetup forSetup)
    {
        sheet = std::make_unique<AddExtrasSheet>(model, std::move(forSetup), extras);
        sheet->show();
        return *sheet;
    }

    // Turns each row into "[x] " or "[ ] " plus its text, for example "[x] ae-two", so a whole
    // list can be compared in one expectation.
    QStringList rows() const
    {
        QStringList rows;
        for (int row = 0; row < sheet->list()->count(); ++row) {
            const QListWidgetItem* item = sheet->list()->item(row);
            rows.append((item->checkState() == Qt::Checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] "))
                        + item->text());
        }
        return rows;
    }

    // Switches the row's toggle, as a click on it does.
    void click(int row)
    {
        // Sets the check state on the item instead of sending a mouse event, so the sheet must
        // follow changes to the item itself.
        QListWidgetItem* item = sheet->list()->item(row);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    WindowTestHome home;
    TestModel& model = home.m();
    const SavedSetup setup = setupNamed(QStringLiteral("Work"), {formula(QStringLiteral("ae-kept"))});
    const QList<Item> extras{formula(QStringLiteral("ae-one")), cask(QStringLiteral("ae-two")),
                             app(424242, QStringLiteral("Extras Three"))};
    std::unique_ptr<AddExtrasSheet> sheet;
};

// Every row starts on; the toggle and the add button follow the count.
TEST(AddExtrasSheet, StartsWithEveryExtraChosen)
{
    ExtrasFixture f;
    AddExtrasSheet& sheet = f.open(f.setup);
    EXPECT_EQ(sheet.size(), QSize(480, 520));
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("addExtrasTitle"))->text(), QStringLiteral("Add to \u2068Work\u2069"));
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("addExtrasSubtitle"))->text(),
              QStringLiteral("Installed on this Mac but not in this setup."));
    EXPECT_EQ(sheet.list()->iconSize(), QSize(20, 20));
    EXPECT_EQ(f.rows(), (QStringList{"[x] Extra One", "[x] ae-two", "[x] Extras Three"}));
    saveScreenshot(sheet, QStringLiteral("add-extras-sheet"));

    // The steps run in order and each one acts on the state the previous steps left. Deselect All
    // leaves 0 chosen, one click then gives "Add 1 Item" in the singular, and the add button is
    // disabled only at 0.
    const struct {
        const char* step;
        std::function<void(ExtrasFixture&)> act;
        QStringList rows;
        const char* toggle;
        const char* add;
        bool addEnabled;
    } steps[] = {
        {"as opened", [](ExtrasFixture&) {}, {"[x] Extra One", "[x] ae-two", "[x] Extras Three"}, "Deselect All",
         "Add 3 Items", true},
        {"Deselect All", [](ExtrasFixture& f) { f.sheet->selectToggle()->click(); },
         {"[ ] Extra One", "[ ] ae-two", "[ ] Extras Three"}, "Select All", "Add 0 Items", false},
        {"one switched on", [](ExtrasFixture& f) { f.click(1); }, {"[ ] Extra One", "[x] ae-two", "[ ] Extras Three"},
         "Select All", "Add 1 Item", true},
        {"Select All", [](ExtrasFixture& f) { f.sheet->selectToggle()->click(); },
         {"[x] Extra One", "[x] ae-two", "[x] Extras Three"}, "Deselect All", "Add 3 Items", true},
        {"one switched off", [](ExtrasFixture& f) { f.click(0); }, {"[ ] Extra One", "[x] ae-two", "[x] Extras Three"},
         "Select All", "Add 2 Items", true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.act(f);
        EXPECT_EQ(f.rows(), step.rows);
        EXPECT_EQ(sheet.selectToggle()->text(), QString::fromUtf8(step.toggle));
        EXPECT_EQ(sheet.addButton()->text(), QString::fromUtf8(step.add));
        EXPECT_EQ(sheet.addButton()->isEnabled(), step.addEnabled);
    }
    EXPECT_TRUE(sheet.addButton()->isDefault());
}

// The chosen extras join the end of the setup in the sheet's order, written
// once; the other setup stays as it was.
TEST(AddExtrasSheet, AddingAppendsTheChosenInTheSheetsOrderAndSaves)
{
    ExtrasFixture f;
    AddExtrasSheet& sheet = f.open(f.setup);
    // Switching row 1 off leaves extras[0] and extras[2], which must be appended after "ae-kept"
    // in the order the sheet lists them.
    f.click(1);
    QSignalSpy changes(&f.model, &AppModel::setupsChanged);
    QSignalSpy finished(&sheet, &QDialog::finished);
    sheet.addButton()->click();

    const QList<Item> expected{formula(QStringLiteral("ae-kept")), f.extras[0], f.extras[2]};
    ASSERT_EQ(f.model.setups().size(), 2);
    EXPECT_EQ(f.model.setups()[0].items, expected);
    // The other setup must come out exactly as it went in.
    EXPECT_EQ(f.model.setups()[1].items, QList<Item>{formula(QStringLiteral("wget"))});
    EXPECT_EQ(changes.count(), 1);
    // Reading the setups file back must give the model's list, which proves the change was written
    // to disk and not only kept in memory.
    EXPECT_EQ(f.model.setupsFile().read({}), f.model.setups()) << "written";
    EXPECT_FALSE(f.model.alertMessage());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toInt(), QDialog::Accepted);
}

// Cancel, or a setup that is gone, changes nothing; either way the sheet
// closes.
TEST(AddExtrasSheet, CancelOrAGoneSetupChangesNothing)
{
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "the setup is gone" : "Cancel");
        ExtrasFixture f;
        const QList<SavedSetup> before = f.model.setups();
        // The copy has the same name and items but a fresh id, so it matches no stored setup and
        // Add has nothing to append to.
        SavedSetup other = f.setup;
        other.id = QUuid::createUuid();
        AddExtrasSheet& sheet = f.open(gone ? other : f.setup);
        QSignalSpy changes(&f.model, &AppModel::setupsChanged);
        if (gone)
            sheet.addButton()->click();
        else
            QTest::keyClick(&sheet, Qt::Key_Escape);
        // In both branches the sheet must close, whether by Escape or by Add on the missing setup.
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(f.model.setups(), before);
        EXPECT_EQ(changes.count(), 0);
    }
}

} // namespace
