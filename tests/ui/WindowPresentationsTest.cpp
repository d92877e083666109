#include "RootViewFixture.h"
#include "Screenshots.h"

#include "ui/items/AppPreview.h"
#include "ui/items/CleanupSheet.h"
#include "ui/items/InstalledView.h"
#include "ui/items/ItemList.h"
#include "ui/items/UpdatesView.h"
#include "ui/window/NamePromptDialog.h"
#include "ui/window/ViewScreen.h"
#include "ui/window/WindowPresenter.h"

#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Settles first so a dialog requested through the model has been created, then looks it up by
// name; null when none is open or when it is of another type.
template <typename Dialog>
Dialog* shown(RootView& root, const QString& name)
{
    settle();
    return qobject_cast<Dialog*>(root.presenter().dialog(name));
}

// Null when the root's screen is not a ViewScreen or its view is not of the asked type.
template <typename View>
View* shownView(RootView& root)
{
    auto* screen = qobject_cast<ViewScreen*>(root.screen());
    return screen ? qobject_cast<View*>(screen->view()) : nullptr;
}

// The window with Homebrew found, whose stand-in answers both dry runs of
// the clean-up with nothing to remove.
struct Window {
    RootView& build()
    {
        StandInTools::Tool& brew = test.home.tools.add(QStringLiteral("brew"));
        brew.on(QStringLiteral("cleanup --prune=all --dry-run"), {QByteArray()});
        brew.on(QStringLiteral("autoremove --dry-run"), {QByteArray()});
        test.home.tools.write();
        test.home.useHomebrew(true);
        return test.build();
    }

    RootViewFixture test;
};

TEST(WindowPresentations, CleanUpFromTheUpdatesScreenOpensTheSheetAndClosingItClearsTheRequest)
{
    Window window;
    RootView& root = window.build();
    TestModel& model = window.test.model;
    root.setDestination(Destination::updates());
    UpdatesView* updates = shownView<UpdatesView>(root);
    ASSERT_NE(updates, nullptr);

    // A QPointer so that once the previous sheet is deleted it reads null, and a new sheet that
    // happens to get the old address is not taken for the old one.
    QPointer<CleanupSheet> first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        updates->cleanUpButton()->click();
        EXPECT_TRUE(model.isCleaningUp());
        auto* sheet = shown<CleanupSheet>(root, QStringLiteral("cleanupSheet"));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_NE(sheet, first.data()) << "each time a new sheet, from its first phase";
        first = sheet;
        // The sheet reaches its ready phase only after both empty dry runs answer; Escape is
        // pressed after that, with up to 10 seconds allowed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->phase().kind() == CleanupSheet::Phase::Kind::ready; }, 10000));
        QTest::keyClick(sheet, Qt::Key_Escape);
        settle();
        EXPECT_FALSE(model.isCleaningUp());
        // The presenter must have dropped the sheet too, or the second round could find the first
        // round's sheet.
        EXPECT_EQ(root.presenter().dialog(QStringLiteral("cleanupSheet")), nullptr);
    }
}

TEST(WindowPresentations, ThePreviewShowsTheEntryAskedForAndClosingItClearsTheRequest)
{
    Window window;
    RootView& root = window.build();
    TestModel& model = window.test.model;
    const CatalogEntry first = WindowTestHome::entry(formula(QStringLiteral("wp-first")), QStringLiteral("First"));
    const CatalogEntry second = WindowTestHome::entry(formula(QStringLiteral("wp-second")), QStringLiteral("Second"));

    model.setPreviewEntry(first);
    // Held by QPointer so the test can later see that this sheet was deleted when the second entry
    // replaced it.
    QPointer<AppPreview> preview = shown<AppPreview>(root, QStringLiteral("appPreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->entry(), first);
    EXPECT_EQ(preview->windowModality(), Qt::WindowModal);
    EXPECT_EQ(preview->parentWidget(), &root);

    // Another entry gets a sheet of its own; the first goes without
    // clearing the new request.
    model.setPreviewEntry(second);
    auto* replaced = shown<AppPreview>(root, QStringLiteral("appPreview"));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->entry(), second);
    // The replaced sheet goes while events are pumped, so it is checked for deletion only after
    // this settle.
    settle();
    EXPECT_TRUE(preview.isNull());
    EXPECT_EQ(model.previewEntry(), second);

    // Escape presses "Close", which clicks a moment later.
    QTest::keyClick(replaced, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.previewEntry().has_value(); }, 5000));
    settle();
    EXPECT_EQ(root.presenter().dialog(QStringLiteral("appPreview")), nullptr);
}

// A prompt opened over the preview outlives it: when the preview goes, the
// prompt moves onto the window and keeps what was typed.
TEST(WindowPresentations, APromptOverAClosingPreviewStaysWithItsText)
{
    Window window;
    RootView& root = window.build();
    TestModel& model = window.test.model;
    model.setPreviewEntry(WindowTestHome::entry(formula(QStringLiteral("wp-under")), QStringLiteral("Under")));
    QPointer<AppPreview> preview = shown<AppPreview>(root, QStringLiteral("appPreview"));
    ASSERT_NE(preview, nullptr);
    model.setNamePrompt(AppModel::NamePrompt::addTap());
    QPointer<NamePromptDialog> prompt = shown<NamePromptDialog>(root, QStringLiteral("namePrompt"));
    ASSERT_NE(prompt, nullptr);
    // The prompt opens over the preview, the sheet on top, which is why closing the preview has to
    // move it.
    EXPECT_EQ(prompt->parentWidget(), preview.data());
    prompt->field()->setText(QStringLiteral("owner/typed"));

    // Clearing the request closes the preview while the prompt is still open with text in its
    // field.
    model.setPreviewEntry(std::nullopt);
    settle();
    EXPECT_TRUE(preview.isNull());
    ASSERT_FALSE(prompt.isNull());
    EXPECT_EQ(root.presenter().dialog(QStringLiteral("namePrompt")), prompt.data());
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->parentWidget(), &root);
    EXPECT_EQ(prompt->field()->text(), QStringLiteral("owner/typed"));
    // Closes the prompt so it is gone before the window.
    QTest::keyClick(prompt, Qt::Key_Escape);
    settle();
}

TEST(WindowPresentations, SpaceOnTheInstalledListPreviewsAndUninstallAsksOnceThePreviewHasClosed)
{
    Window window;
    RootView& root = window.build();
    TestModel& model = window.test.model;
    const Item item = cask(QStringLiteral("wp-remove"));
    InstalledState installed;
    installed.casks.insert(item.ref()->text());
    model.setInstalled(installed);
    root.setDestination(Destination::installed());
    auto* view = shownView<InstalledView>(root);
    ASSERT_NE(view, nullptr);
    // The cask must be highlighted in the list before Space, which previews the highlighted item.
    view->list()->setHighlighted({item});
    QTest::keyClick(view->list()->view(), Qt::Key_Space);

    auto* preview = shown<AppPreview>(root, QStringLiteral("appPreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->entry().item, item);
    saveScreenshot(*preview, QStringLiteral("window-preview"));

    auto* uninstall = preview->findChild<QPushButton*>(QStringLiteral("previewUninstall"));
    ASSERT_NE(uninstall, nullptr);
    uninstall->click();
    settle();
    EXPECT_FALSE(model.previewEntry().has_value());
    EXPECT_EQ(root.presenter().dialog(QStringLiteral("appPreview")), nullptr);
    // The confirmation comes only after the preview has closed, so it is waited for, up to 5
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return root.presenter().dialog(QStringLiteral("uninstallConfirmation")) != nullptr; }, 5000));
    EXPECT_EQ(model.itemsToRemove(), QList<Item>{item});
    // Only the confirmation remains: the preview has not stayed open under it.
    EXPECT_EQ(root.presenter().openDialogs().size(), 1);
}

} // namespace
