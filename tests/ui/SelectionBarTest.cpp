/*
 * Tests the bar that sits under the window's screen while items are selected. It checks the
 * summary and already-installed labels, the uninstall and primary buttons, the save menu, and the
 * install confirmation box the bar opens. Each test builds a fresh BarFixture, which readies a
 * catalogue, turns Homebrew on and places the bar at the bottom of a shown column. Tests then
 * change what is installed, the pending updates and the selection through the model, and read the
 * bar's widgets back. The table-driven tests set installed state and updates first, then the
 * selection, then compare each row's widgets.
 */
#include "RootViewFixture.h"
#include "ScriptedFilePanel.h"
#include "Screenshots.h"
#include "TestItems.h"
#include "WindowTestHome.h"

#include "model/Brewfile.h"
#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/window/InstallConfirmation.h"
#include "ui/window/Screen.h"
#include "ui/window/SelectionBar.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A formula, casks and App Store apps no other window test uses for icons.
const Item jq = formula(QStringLiteral("bar-jq"));
const Item ripgrep = formula(QStringLiteral("bar-ripgrep"));
const Item browser = cask(QStringLiteral("bar-browser"));
const Item vpn = cask(QStringLiteral("bar-vpn")); // asks for admin rights
const Item editor = cask(QStringLiteral("bar-editor")); // on this Mac as an app bundle only
// App Store items carry a numeric id and a name; install() files them under masApps by that id,
// not under formulae or casks.
const Item notes = app(9100001, QStringLiteral("Bar Notes"));
const Item keynote = app(9100002, QStringLiteral("Bar Slides"));

// Only the five Homebrew items get catalogue entries; the two App Store apps have none. The vpn
// entry's needsAdmin feeds the admin-rights line of the confirmation, and the editor entry's
// appBundleName is what lets an app bundle on disk count editor as installed.
Catalog catalog()
{
    CatalogEntry vpnEntry = WindowTestHome::entry(vpn, QStringLiteral("Bar VPN"));
    vpnEntry.needsAdmin = true;
    CatalogEntry editorEntry = WindowTestHome::entry(editor, QStringLiteral("Bar Editor"));
    editorEntry.appBundleName = QStringLiteral("Bar Editor.app");
    return Catalog({WindowTestHome::entry(jq, QStringLiteral("jq")),
                    WindowTestHome::entry(ripgrep, QStringLiteral("ripgrep")),
                    WindowTestHome::entry(browser, QStringLiteral("Bar Browser")), vpnEntry, editorEntry});
}

// A bar in a column of the window, over a model with the catalogue loaded
// and Homebrew found. `installed` lists what Homebrew and the App Store
// have; the App Store client is there, so App Store items need no tool.
struct BarFixture {
    // Order of setup: the catalogue must be ready and Homebrew on before the bar is built, so its
    // first state already reflects a usable model.
    BarFixture()
    {
        model().setCatalogState(AppModel::CatalogState::ready(catalog()));
        home.useHomebrew(true);
        InstalledState state;
        // The App Store tool is both installed and requested, so App Store picks plan no extra
        // install; ConfirmationCountsTheToolsTheAppStoreNeeds clears this state to see it added.
        state.formulae = {QStringLiteral("mas")};
        state.requestedFormulae = {QStringLiteral("mas")};
        // Recorded in lower case while the catalogue says "Bar Editor.app"; the tests that count
        // editor as installed rely on the match ignoring case.
        state.appBundles = {QStringLiteral("bar editor.app")};
        model().setInstalled(state);
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        // The stretch above the bar takes the spare height, so the bar sits at the bottom of the
        // column as it does under the screen.
        layout->addStretch(1);
        // The column owns the bar through Qt parenting. The scripted panel answers the save dialog
        // that Export Brewfile opens.
        bar = new SelectionBar(model(), panel, &column);
        layout->addWidget(bar);
        column.resize(720, 160);
        // The column must be shown, or isVisible() would be false for the bar whatever the
        // selection.
        column.show();
    }

    TestModel& model() { return home.m(); }

    // Merges into the current installed state instead of replacing it, so the App Store tool and
    // the editor bundle set by the constructor stay. Formulae and casks are keyed by their ref
    // text and App Store apps by id; setInstalled runs once, after the loop.
    void install(const QList<Item>& items)
    {
        InstalledState state = model().installed();
        for (const Item& item : items) {
            if (item.isFormula())
                state.formulae.insert(item.ref()->text());
            else if (item.isCask())
                state.casks.insert(item.ref()->text());
            else
                state.masApps.insert(item.masApp()->id, item.masApp()->name);
        }
        model().setInstalled(state);
    }

    // Adds an update from 1.0 to 2.0 on top of those already pending. A held update stays out of
    // the Update count: with three updates and one held, the button reads "Update 2".
    void update(const Item& item, bool held = false)
    {
        QHash<Item, AvailableUpdate> updates = model().updates();
        updates.insert(item, AvailableUpdate{item, QStringLiteral("1.0"), QStringLiteral("2.0"), true, held});
        model().setUpdates(updates);
    }

    // The primary button's text, or none while it is hidden.
    std::optional<QString> primary() const
    {
        // isHidden reads the button's own flag, so the answer does not depend on whether the bar
        // or column is shown.
        return bar->primaryButton()->isHidden() ? std::nullopt : std::optional(bar->primaryButton()->text());
    }
    std::optional<QString> uninstall() const
    {
        return bar->uninstallButton()->isHidden() ? std::nullopt : std::optional(bar->uninstallButton()->text());
    }

    // Members are built in this order and destroyed in reverse, so the column, and the bar it
    // owns, go before the model inside home that the bar refers to.
    WindowTestHome home;
    ScriptedFilePanel panel;
    QWidget column;
    SelectionBar* bar;
};

// The summary counts every selected item. The installed label counts those already present by any
// route, including an app bundle. For example, with browser installed as a cask and editor present
// as a bundle, selecting jq, browser and editor gives "3 items selected" and "2 already
// installed".
TEST(SelectionBar, SummaryCountsTheSelectionAndWhatIsInstalled)
{
    const struct {
        const char* name;
        QList<Item> installed;
        QList<Item> selection;
        const char* summary;
        std::optional<QString> alreadyInstalled;
        QStringList titles;
    } rows[] = {
        {"one", {}, {jq}, "1 item selected", std::nullopt, {}},
        {"three", {}, {jq, ripgrep, browser}, "3 items selected", std::nullopt, {}},
        {"two of three installed, one by its app bundle", {browser}, {jq, browser, editor}, "3 items selected",
         QStringLiteral("2 already installed"), {QStringLiteral("Bar Browser"), QStringLiteral("Bar Editor")}},
        {"installed only as an app bundle", {}, {jq, editor}, "2 items selected", QStringLiteral("1 already installed"),
         {QStringLiteral("Bar Editor")}},
    };
    // A fresh fixture per row keeps installs and selections from one row out of the next.
    for (const auto& row : rows) {
        BarFixture f;
        f.install(row.installed);
        f.model().setSelection(row.selection);
        EXPECT_EQ(f.bar->summaryLabel()->text(), QString::fromUtf8(row.summary)) << row.name;
        // The installed label is hidden exactly in the rows that expect no count.
        EXPECT_EQ(f.bar->installedLabel()->isHidden(), !row.alreadyInstalled) << row.name;
        if (row.alreadyInstalled) {
            EXPECT_EQ(f.bar->installedLabel()->text(), *row.alreadyInstalled) << row.name;
            // Each name isolated on its own.
            EXPECT_EQ(f.bar->installedLabel()->toolTip(), plainText::listForToolTip({}, row.titles)) << row.name;
            // Secondary, though it sits on a button whose text colour it
            // would take otherwise.
            const QLabel& label = *f.bar->installedLabel();
            // Compares against the system's secondary colour taken from the bar's palette, so the
            // check holds under either appearance.
            EXPECT_EQ(label.palette().color(label.foregroundRole()),
                      style::color(style::SystemColor::secondary, f.bar->palette()))
                << row.name;
        }
        // The review button's tooltip is the same whatever the selection.
        EXPECT_EQ(f.bar->reviewButton()->toolTip(), QStringLiteral("Review the selection"));
    }
}

// The uninstall button counts the installed part, and drops the number when that part is the whole
// selection. The primary button offers Install while anything is missing. Otherwise it offers
// Update, with the number of unheld updates unless every selected item has one, and it is hidden
// when there is nothing to install or update.
TEST(SelectionBar, ButtonsFollowTheParts)
{
    const struct {
        const char* name;
        QList<Item> installed;
        QList<std::pair<Item, bool>> updates; // item, held
        QList<Item> selection;
        std::optional<QString> uninstall;
        std::optional<QString> primary;
    } rows[] = {
        {"nothing installed", {}, {}, {jq, ripgrep, browser}, std::nullopt, QStringLiteral("Install…")},
        {"two of three installed", {jq, browser}, {}, {jq, ripgrep, browser}, QStringLiteral("Uninstall 2…"),
         QStringLiteral("Install…")},
        {"all three installed", {jq, ripgrep, browser}, {}, {jq, ripgrep, browser}, QStringLiteral("Uninstall…"),
         std::nullopt},
        // Installed by its app bundle: not missing, but nothing Homebrew could uninstall.
        {"an app bundle only", {jq}, {}, {jq, editor}, QStringLiteral("Uninstall 1…"), std::nullopt},
        {"a missing item wins over an update", {jq}, {{jq, false}}, {jq, ripgrep}, QStringLiteral("Uninstall 1…"),
         QStringLiteral("Install…")},
        {"every update pending", {jq, ripgrep, browser}, {{jq, false}, {ripgrep, false}, {browser, false}},
         {jq, ripgrep, browser}, QStringLiteral("Uninstall…"), QStringLiteral("Update")},
        {"one of three held", {jq, ripgrep, browser}, {{jq, false}, {ripgrep, true}, {browser, false}},
         {jq, ripgrep, browser}, QStringLiteral("Uninstall…"), QStringLiteral("Update 2")},
        {"all held", {jq, ripgrep}, {{jq, true}, {ripgrep, true}}, {jq, ripgrep}, QStringLiteral("Uninstall…"),
         std::nullopt},
    };
    for (const auto& row : rows) {
        BarFixture f;
        f.install(row.installed);
        // Updates go in before the selection, one call each, so held and unheld ones can be mixed
        // in a row.
        for (const auto& [item, held] : row.updates)
            f.update(item, held);
        f.model().setSelection(row.selection);
        EXPECT_EQ(f.uninstall(), row.uninstall) << row.name;
        EXPECT_EQ(f.primary(), row.primary) << row.name;
        // No run is active and Homebrew is present, so the primary button is enabled in every row,
        // including those where it is hidden.
        EXPECT_TRUE(f.bar->primaryButton()->isEnabled()) << row.name;
    }
}

// A formula picked by an alias ("rg") counts as the formula Homebrew lists
// it under in every part, and the parts keep the name as picked.
TEST(SelectionBar, PartsOfAFormulaPickedByItsAlias)
{
    BarFixture f;
    // bar-rg has no catalogue entry of its own; the catalogue's alias table below maps it to
    // ripgrep's ref.
    const Item alias = formula(QStringLiteral("bar-rg"));
    QList<CatalogEntry> entries = catalog().entries();
    f.model().setCatalogState(
        AppModel::CatalogState::ready(Catalog(entries, {{QStringLiteral("bar-rg"), *ripgrep.ref()}})));
    f.model().setSelection({alias, jq});
    // With nothing installed both picks are missing, and the alias stays in the part as it was
    // picked, not as bar-ripgrep.
    EXPECT_EQ(SelectionBar::missingPart(f.model()), (QList<Item>{alias, jq}));
    EXPECT_EQ(SelectionBar::installedPart(f.model()), QList<Item>());

    // ripgrep is installed and updated under its own name, yet the alias moves into the installed
    // and updatable parts, so the label counts it once.
    f.install({ripgrep});
    f.update(ripgrep);
    EXPECT_EQ(SelectionBar::missingPart(f.model()), QList<Item>{jq});
    EXPECT_EQ(SelectionBar::installedPart(f.model()), QList<Item>{alias});
    EXPECT_EQ(SelectionBar::updatablePart(f.model()), QList<Item>{alias});
    EXPECT_EQ(f.bar->installedLabel()->text(), QStringLiteral("1 already installed"));
}

// The click asks for the installed part in selection order. ripgrep is not installed and editor
// exists only as an app bundle, so only browser and jq remain.
TEST(SelectionBar, UninstallAsksForTheInstalledPart)
{
    BarFixture f;
    f.install({jq, browser});
    f.model().setSelection({browser, ripgrep, editor, jq});
    QTest::mouseClick(f.bar->uninstallButton(), Qt::LeftButton);
    EXPECT_EQ(f.model().itemsToRemove(), (QList<Item>{browser, jq}));
}

// Nothing starts a run while one is active; without Homebrew nothing can
// be uninstalled, but installing still asks (and offers Homebrew).
TEST(SelectionBar, WhatIsDisabledWhen)
{
    BarFixture f;
    f.install({jq});
    f.model().setSelection({jq, ripgrep});
    // While a run is installing, both buttons are disabled even though the selection has something
    // to install and something to uninstall.
    f.model().setIsInstalling(true);
    EXPECT_FALSE(f.bar->uninstallButton()->isEnabled());
    EXPECT_FALSE(f.bar->primaryButton()->isEnabled());
    f.model().setIsInstalling(false);
    EXPECT_TRUE(f.bar->uninstallButton()->isEnabled());
    EXPECT_TRUE(f.bar->primaryButton()->isEnabled());
    // Turning Homebrew off disables only uninstall; install stays enabled so it can offer the
    // Homebrew installer.
    f.home.useHomebrew(false);
    EXPECT_FALSE(f.bar->uninstallButton()->isEnabled());
    EXPECT_TRUE(f.bar->primaryButton()->isEnabled());
}

// With an empty selection the bar starts hidden. Review emits reviewRequested once, and Clear
// empties both the ordered selection and the selected set, which hides the bar again.
TEST(SelectionBar, ClearEmptiesTheSelectionAndTheBarGoes)
{
    BarFixture f;
    EXPECT_TRUE(f.bar->isHidden());
    f.install({browser});
    f.model().setSelection({jq, browser});
    EXPECT_TRUE(f.bar->isVisible());
    // Shrinks the column to the bar's area before the screenshot.
    f.column.resize(720, 120);
    saveScreenshot(f.column, QStringLiteral("selection-bar"));
    QSignalSpy review(f.bar, &SelectionBar::reviewRequested);
    QTest::mouseClick(f.bar->reviewButton(), Qt::LeftButton);
    EXPECT_EQ(review.count(), 1);

    QTest::mouseClick(f.bar->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(f.model().selection().isEmpty());
    EXPECT_TRUE(f.model().selectedSet().isEmpty());
    EXPECT_TRUE(f.bar->isHidden());
}

// The save button opens its menu at once with three entries. Both naming prompts receive the
// selection in picking order, App Store app included; only the setup prompt carries a suggested
// name.
TEST(SelectionBar, SaveMenu)
{
    BarFixture f;
    f.model().setSelection({jq, notes, browser});
    EXPECT_EQ(f.bar->saveButton()->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(f.bar->saveButton()->text(), QStringLiteral("Save"));
    QMenu& menu = *f.bar->saveMenu();
    EXPECT_EQ(menuEntries(menu), (QStringList{"Save as Setup…", "Save as Kit…", "Export Brewfile…"}));

    findAction(menu, QStringLiteral("Save as Setup…"))->trigger();
    ASSERT_TRUE(f.model().namePrompt());
    ASSERT_EQ(f.model().namePrompt()->kind(), AppModel::NamePrompt::Kind::newSetup);
    const auto& newSetup = std::get<AppModel::NamePrompt::NewSetup>(f.model().namePrompt()->value);
    EXPECT_EQ(newSetup.items, (QList<Item>{jq, notes, browser}));
    EXPECT_EQ(newSetup.suggestedName, QStringLiteral("My setup"));

    findAction(menu, QStringLiteral("Save as Kit…"))->trigger();
    ASSERT_EQ(f.model().namePrompt()->kind(), AppModel::NamePrompt::Kind::newKit);
    EXPECT_EQ(std::get<AppModel::NamePrompt::NewKit>(f.model().namePrompt()->value).items,
              (QList<Item>{jq, notes, browser}));

    const QString path = f.home.modelHome.home.path(QStringLiteral("Brewfile"));
    // The panel answers requests in order: the first export gets this path, and the second gets no
    // path, which the dialog treats as cancelled.
    f.panel.answers = {path, std::nullopt};
    findAction(menu, QStringLiteral("Export Brewfile…"))->trigger();
    // Lets queued events run so the export has written the file before it is read.
    settle();
    EXPECT_EQ(QString::fromUtf8(readFile(path)), Brewfile::exportText({jq, notes, browser}));
    findAction(menu, QStringLiteral("Export Brewfile…"))->trigger(); // cancelled
    settle();
    // Both exports, the written one and the cancelled one, opened the same save dialog with the
    // same title and default file name.
    EXPECT_EQ(f.panel.requests,
              (QList<ScriptedFilePanel::Request>{
                  ScriptedFilePanel::save(QStringLiteral("Export Brewfile"), QStringLiteral("Brewfile")),
                  ScriptedFilePanel::save(QStringLiteral("Export Brewfile"), QStringLiteral("Brewfile"))}));
    // A cancelled export raises no alert.
    EXPECT_FALSE(f.model().alertMessage());
}

// Sorted, so the comparison ignores the order in which the box lays out its buttons.
QStringList buttonTexts(const InstallConfirmation& box)
{
    QStringList texts;
    for (const QAbstractButton* button : box.buttons())
        texts.append(button->text());
    texts.sort();
    return texts;
}

// Without Homebrew the primary button opens the confirmation in its Homebrew form, with
// downloading as the default button.
TEST(SelectionBar, InstallWithoutHomebrewOffersItsInstaller)
{
    BarFixture f;
    f.home.useHomebrew(false);
    f.model().setSelection({jq});
    QTest::mouseClick(f.bar->primaryButton(), Qt::LeftButton);

    InstallConfirmation* box = f.bar->confirmation();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->asksForHomebrew());
    EXPECT_EQ(box->text(), QStringLiteral("Tolva needs Homebrew"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("Homebrew installs the apps and tools. Tolva will download Homebrew's official installer "
                             "from GitHub and open it. Come back here when it's done."));
    EXPECT_EQ(buttonTexts(*box), (QStringList{"Cancel", "Download Homebrew Installer"}));
    EXPECT_EQ(box->defaultButton(), box->downloadButton());

    // Asking again while it is open changes nothing.
    f.bar->confirmInstall();
    EXPECT_EQ(f.bar->confirmation(), box);

    QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(f.bar->confirmation());
    // Lets the events from closing the box run before the primary button is clicked again.
    settle();

    // The bar can ask again.
    QTest::mouseClick(f.bar->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(f.bar->confirmation());
    QTest::mouseClick(f.bar->confirmation()->downloadButton(), Qt::LeftButton);
    EXPECT_FALSE(f.bar->confirmation());
}

// Each skipped name isolated on its own, so that none turns the others
// around.
TEST(SelectionBar, ConfirmationSaysWhatThePlanDoes)
{
    // This opening line is present in every row, followed by any notes about admin rights, the App
    // Store and skipped items.
    const QString first = QStringLiteral("Homebrew and the App Store will install these on this Mac.");
    const struct {
        const char* name;
        QList<Item> installed;
        QList<Item> selection;
        QString title;
        QStringList lines;
        bool offersInstall;
    } rows[] = {
        {"one tool", {}, {jq}, QStringLiteral("Install 1 item?"), {first}, true},
        {"two tools", {}, {jq, ripgrep}, QStringLiteral("Install 2 items?"), {first}, true},
        {"two App Store apps and an admin cask", {}, {notes, vpn, keynote}, QStringLiteral("Install 3 items?"),
         {first, QStringLiteral("3 need admin rights (Touch ID or your Mac password)."),
          QStringLiteral("App Store apps need you to be signed in to the App Store.")},
         true},
        {"one skipped", {browser}, {browser, jq}, QStringLiteral("Install 1 item?"),
         {first, QStringLiteral("Already installed, skipped: \u2068Bar Browser\u2069.")}, true},
        {"everything installed", {jq, browser}, {jq, browser, editor},
         QStringLiteral("Everything selected is already installed"),
         {first,
          QStringLiteral(
              "Already installed, skipped: \u2068jq\u2069, \u2068Bar Browser\u2069, and \u2068Bar Editor\u2069.")},
         false},
    };
    // Each row opens the box directly through confirmInstall, with Homebrew on, so none asks for
    // Homebrew.
    for (const auto& row : rows) {
        BarFixture f;
        f.install(row.installed);
        f.model().setSelection(row.selection);
        f.bar->confirmInstall();
        InstallConfirmation* box = f.bar->confirmation();
        ASSERT_TRUE(box) << row.name;
        EXPECT_FALSE(box->asksForHomebrew()) << row.name;
        EXPECT_EQ(box->text(), row.title) << row.name;
        EXPECT_EQ(box->informativeText(), row.lines.join(u'\n')) << row.name;
        // When everything selected is installed there is nothing to run, so only Cancel is offered
        // and it becomes the default.
        const QStringList buttons = row.offersInstall ? QStringList{"Cancel", "Install"} : QStringList{"Cancel"};
        EXPECT_EQ(buttonTexts(*box), buttons) << row.name;
        EXPECT_EQ(box->defaultButton(), row.offersInstall ? box->installButton() : box->cancelButton()) << row.name;
        // Only the admin and App Store row has three lines, so it alone is captured.
        if (row.lines.size() == 3)
            saveScreenshot(*box, QStringLiteral("install-confirmation"));
        // Closes the box before the row's fixture is destroyed.
        box->reject();
    }
}

// The App Store tool is installed first when App Store apps need it; it
// counts among the installs.
TEST(SelectionBar, ConfirmationCountsTheToolsTheAppStoreNeeds)
{
    BarFixture f;
    // Clearing the installed state removes the App Store tool, so the plan installs it before the
    // App Store app and the title counts both: "Install 2 items?".
    f.model().setInstalled(InstalledState());
    f.model().setSelection({notes});
    f.bar->confirmInstall();
    ASSERT_TRUE(f.bar->confirmation());
    EXPECT_EQ(InstallConfirmation::installs(f.bar->confirmation()->plan()),
              (QList<Item>{formula(QStringLiteral("mas")), notes}));
    EXPECT_EQ(f.bar->confirmation()->text(), QStringLiteral("Install 2 items?"));
}

// Runs change much in the model; the box plans again only for the
// selection, what is installed, the catalogue and Homebrew.
TEST(SelectionBar, ConfirmationPlansAgainOnlyWhenItsInputsChange)
{
    // plannings() counts how often the open box has computed its plan; opening it plans once.
    BarFixture f;
    f.model().setSelection({jq});
    f.bar->confirmInstall();
    InstallConfirmation* box = f.bar->confirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->plannings(), 1);

    // Run progress, notes, output, history and updates all change in the model without any
    // planning.
    f.model().setIsPreparing(true);
    f.model().setDownloadingCount(2);
    f.model().setRunNote(QStringLiteral("Offline"));
    f.model().setStepOutput({});
    f.model().setHistory({runRecord(QStringLiteral("Installed jq"))});
    f.model().setUpdates({});
    EXPECT_EQ(box->plannings(), 1);

    // Adding ripgrep to the selection plans again, and the title follows: "Install 2 items?".
    f.model().toggleSelection(ripgrep);
    EXPECT_EQ(box->plannings(), 2);
    EXPECT_EQ(box->text(), QStringLiteral("Install 2 items?"));

    // A change to what is installed also plans again; with both picks present, only Cancel is
    // left.
    f.install({jq, ripgrep});
    EXPECT_EQ(box->plannings(), 3);
    EXPECT_EQ(box->text(), QStringLiteral("Everything selected is already installed"));
    EXPECT_EQ(buttonTexts(*box), QStringList{"Cancel"});

    // Homebrew gone: the alert in its place.
    f.home.useHomebrew(false);
    // With Homebrew turned off, the open box switches to asking for Homebrew instead of closing.
    EXPECT_TRUE(box->asksForHomebrew());
    EXPECT_EQ(buttonTexts(*box), (QStringList{"Cancel", "Download Homebrew Installer"}));

    // The selection emptied: the bar and its question go.
    f.model().setSelection({});
    EXPECT_FALSE(f.bar->confirmation());
}

TEST(SelectionBar, InstallClosesTheConfirmation)
{
    BarFixture f;
    f.model().setSelection({jq});
    QTest::mouseClick(f.bar->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(f.bar->confirmation());
    // The dialog must finish exactly once when Install is clicked, and the bar must forget it.
    QSignalSpy finished(f.bar->confirmation(), &QDialog::finished);
    QTest::mouseClick(f.bar->confirmation()->installButton(), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(f.bar->confirmation());
    // Lets the events queued by the click run before the fixture goes.
    settle();
}

// "Install" runs the whole selection as it is when the run starts, and
// "Update" the updatable part; "Download Homebrew Installer" asks for the
// installer, whose download fails here.
TEST(SelectionBar, ButtonsStartTheirWork)
{
    {
        SCOPED_TRACE("Install");
        BarFixture f;
        f.model().setSelection({jq, browser});
        QTest::mouseClick(f.bar->primaryButton(), Qt::LeftButton);
        ASSERT_TRUE(f.bar->confirmation());
        // Waits on lastRunChanged instead of checking at once, because the run starts after the
        // click returns.
        QSignalSpy runs(&f.model(), &AppModel::lastRunChanged);
        QTest::mouseClick(f.bar->confirmation()->installButton(), Qt::LeftButton);
        // Added after the click but before the run starts, so it joins the run, which takes the
        // selection as it stands at that point.
        f.model().toggleSelection(ripgrep); // before the run starts
        ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.isEmpty(); }));
        EXPECT_EQ(f.model().lastRun(), AppModel::RunKind::install({jq, browser, ripgrep}));
        // Waits for the run to end before the fixture is destroyed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.model().isInstalling(); }));
    }
    {
        SCOPED_TRACE("Update");
        BarFixture f;
        f.install({jq, ripgrep, browser});
        f.update(jq);
        // ripgrep's update is held, so the button reads "Update 2" and the run covers only jq and
        // browser.
        f.update(ripgrep, true);
        f.update(browser);
        f.model().setSelection({jq, ripgrep, browser});
        ASSERT_EQ(f.primary(), QStringLiteral("Update 2"));
        QSignalSpy runs(&f.model(), &AppModel::lastRunChanged);
        QTest::mouseClick(f.bar->primaryButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.isEmpty(); }));
        EXPECT_EQ(f.model().lastRun(), AppModel::RunKind::update({jq, browser}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.model().isInstalling(); }));
    }
    {
        SCOPED_TRACE("Download Homebrew Installer");
        BarFixture f;
        f.home.useHomebrew(false);
        f.model().setSelection({jq});
        f.bar->confirmInstall();
        ASSERT_TRUE(f.bar->confirmation());
        QTest::mouseClick(f.bar->confirmation()->downloadButton(), Qt::LeftButton);
        // The test server answers the installer request with 404, which becomes an alert naming
        // the host and status.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.model().alertMessage().has_value(); }));
        EXPECT_EQ(f.model().alertMessage(),
                  QStringLiteral("Couldn't download the Homebrew installer: 127.0.0.1 returned 404"));
        // Exactly one request reaches the releases endpoint, and no run starts.
        EXPECT_EQ(f.home.server.requestCount(QStringLiteral("/repos/Homebrew/brew/releases/latest")), 1);
        EXPECT_FALSE(f.model().run());
    }
}

// In the main window the bar sits under the screen while anything is
// selected, and its summary shows the Selected screen.
TEST(SelectionBarInWindow, UnderTheScreenWhileSomethingIsSelected)
{
    // Inside the full window the bar lives in the bottom slot, which has zero height while nothing
    // is selected.
    RootViewFixture test;
    RootView& root = test.build();
    SelectionBar* bar = root.selectionBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(root.bottomSlot()->isAncestorOf(bar));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(root.bottomSlot()->height(), 0);

    test.model.setSelection({jq, notes});
    settle();
    EXPECT_TRUE(bar->isVisible());
    // Both rectangles are mapped into root coordinates. QRect's bottom is top + height − 1, so a
    // bar directly below the screen starts at screen.bottom() + 1 and ends at root.height() − 1.
    const QRect screen(root.screen()->mapTo(&root, QPoint()), root.screen()->size());
    const QRect shown(bar->mapTo(&root, QPoint()), bar->size());
    EXPECT_EQ(shown.top(), screen.bottom() + 1);
    EXPECT_EQ(shown.bottom(), root.height() - 1);
    EXPECT_EQ(shown.width(), screen.width());
    saveScreenshot(root, QStringLiteral("selection-bar-in-window"));

    // The review button takes the window to the Selected screen.
    QTest::mouseClick(bar->reviewButton(), Qt::LeftButton);
    EXPECT_EQ(root.destination(), Destination::selection());
    EXPECT_EQ(root.title(), QStringLiteral("Selected"));

    // Clear hides the bar, and after events settle the slot collapses back to zero height.
    QTest::mouseClick(bar->clearButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(root.bottomSlot()->height(), 0);
}

} // namespace
