/*
 * Tests the model-driven dialogs and the text helpers behind them. The Prompts fixture puts a
 * WindowPresenter, loaded with every window presentation, over a bare shown window and a
 * TestModel. Each test sets a request on the model, such as a name prompt, a last import or an
 * alert message. shown() settles the event loop and fetches the dialog the presenter opened under
 * a given name. The test then clicks or types into it and checks both the dialog's contents and
 * that the model's request is gone afterwards. Two table tests check the pure helpers for import
 * summaries and suggested setup names directly.
 */
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/window/BrewfileImport.h"
#include "ui/window/NamePromptDialog.h"
#include "ui/window/Prompts.h"
#include "ui/window/WindowPresentations.h"
#include "ui/window/WindowPresenter.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using NamePrompt = AppModel::NamePrompt;

// The model's prompts over a bare window.
struct Prompts {
    // The presenter is built from model and window, which are declared above it and so are already
    // constructed when its initializer runs.
    Prompts()
        : presenter(model, &window)
    {
        // Each presentation is moved into the presenter, so the entries left in the list are
        // moved-from.
        for (Presentation& presentation : windowPresentations::all())
            presenter.add(std::move(presentation));
        window.resize(600, 400);
        window.show();
    }

    template <typename Dialog = QDialog>
    Dialog* shown(const QString& name)
    {
        settle();
        // Returns null when nothing is presented under that name or the dialog is not of the
        // requested type.
        return qobject_cast<Dialog*>(presenter.dialog(name));
    }

    WindowTestHome home;
    TestModel& model = home.m();
    QWidget window;
    WindowPresenter presenter;
};

// Skipped lines are listed up to 8. A row with 9 lists 8 and ends with "…and 1 more"; a row with
// 20 ends with "…and 12 more". The options line appears only when the count is above zero. "item"
// takes a singular form, but "lines" does not.
TEST(Prompts, TheImportSummaryCountsWhatWasAddedIgnoredAndSkipped)
{
    // Makes numbered Brewfile lines with a "#{x}" argument. For example, 1 gives brew "tool1",
    // args: ["#{x}"].
    const auto lines = [](int count) {
        QStringList result;
        for (int i = 1; i <= count; ++i)
            result.append(QStringLiteral("brew \"tool%1\", args: [\"#{x}\"]").arg(i));
        return result;
    };
    const QString added0 = QStringLiteral("Added 0 items to your selection.");
    const QString skippedHeader = QStringLiteral("Skipped %1 lines Tolva can't read safely:");
    const struct {
        int items;
        int options;
        int skipped;
        QString text;
    } rows[] = {
        {0, 0, 0, added0},
        {1, 0, 0, QStringLiteral("Added 1 item to your selection.")},
        {2, 1, 0, QStringLiteral("Added 2 items to your selection.\nOptions on 1 lines were ignored.")},
        {0, 0, 1, added0 + u'\n' + skippedHeader.arg(1) + u'\n' + lines(1).join(u'\n')},
        {0, 0, 8, added0 + u'\n' + skippedHeader.arg(8) + u'\n' + lines(8).join(u'\n')},
        {0, 0, 9, added0 + u'\n' + skippedHeader.arg(9) + u'\n' + lines(8).join(u'\n') + QStringLiteral("\n\u2026and 1 more")},
        {3, 2, 20,
         QStringLiteral("Added 3 items to your selection.\nOptions on 2 lines were ignored.\n") + skippedHeader.arg(20)
             + u'\n' + lines(8).join(u'\n') + QStringLiteral("\n\u2026and 12 more")},
    };
    for (const auto& row : rows) {
        Brewfile::Import import;
        for (int i = 0; i < row.items; ++i)
            import.items.append(formula(QStringLiteral("item%1").arg(i)));
        import.optionsIgnored = row.options;
        import.skipped = lines(row.skipped);
        EXPECT_EQ(prompts::importSummaryText(import), row.text) << row.items << " " << row.skipped;
    }
}

// Only a trailing ".brewfile" is stripped, in any case ("work.Brewfile" and "work.brewfile" both
// give "work"), and inner dots stay ("home.tar"). ".Brewfile" and "Brewfile." come back whole.
// Only the exact name "Brewfile" is turned into "My setup"; lowercase "brewfile" is kept.
TEST(Prompts, SaveAsSetupSuggestsTheFilesNameOrMySetupForABareBrewfile)
{
    const struct {
        const char* file;
        const char* importName;
        const char* suggested;
    } rows[] = {
        {"Brewfile", "Brewfile", "My setup"},
        {"work.brewfile", "work", "work"},
        {"work.Brewfile", "work", "work"},
        {"brewfile", "brewfile", "brewfile"},
        {"home.tar.Brewfile", "home.tar", "home.tar"},
        {".Brewfile", ".Brewfile", ".Brewfile"},
        {"Brewfile.", "Brewfile.", "Brewfile."},
    };
    for (const auto& row : rows) {
        const QString name = brewfileImport::nameWithoutExtension(QString::fromUtf8(row.file));
        EXPECT_EQ(name, QString::fromUtf8(row.importName)) << row.file;
        EXPECT_EQ(prompts::suggestedSetupName(name), QString::fromUtf8(row.suggested)) << row.file;
    }
}

TEST(Prompts, EachNamePromptHasItsTitleFieldButtonAndMessage)
{
    const SavedSetup setup = setupNamed(QStringLiteral("Work"));
    const Kit kit = kitNamed(QStringLiteral("my-kit"), QStringLiteral("Tools I like"));
    const QList<Item> three{formula(QStringLiteral("a")), formula(QStringLiteral("b")), formula(QStringLiteral("c"))};
    const struct {
        NamePrompt prompt;
        const char* title;
        const char* placeholder;
        const char* confirm;
        std::optional<QString> message;
        QString initial;
    } rows[] = {
        {NamePrompt::newSetup({formula(QStringLiteral("a"))}, QStringLiteral("Test Mac")), "Save Setup", "Name", "Save",
         QStringLiteral("1 item will be saved on this Mac."), QStringLiteral("Test Mac")},
        {NamePrompt::newSetup(three, QStringLiteral("My setup")), "Save Setup", "Name", "Save",
         QStringLiteral("3 items will be saved on this Mac."), QStringLiteral("My setup")},
        {NamePrompt::rename(setup), "Rename Setup", "Name", "Save", std::nullopt, QStringLiteral("Work")},
        {NamePrompt::newKit({formula(QStringLiteral("a"))}), "New Kit", "Name", "Save",
         QStringLiteral("A kit with 1 item, kept on this Mac."), QString()},
        {NamePrompt::newKit(three), "New Kit", "Name", "Save", QStringLiteral("A kit with 3 items, kept on this Mac."),
         QString()},
        {NamePrompt::newKit({}), "New Kit", "Name", "Save",
         QStringLiteral("Add apps to it from Browse: right-click one and choose Add to Kit."), QString()},
        {NamePrompt::renameKit(kit), "Rename Kit", "Name", "Save", std::nullopt, QStringLiteral("Tools I like")},
        {NamePrompt::addTap(), "Add Tap", "owner/repo", "Add",
         QStringLiteral("Tolva lists the tap's apps and tools from GitHub. Installing one adds the tap to Homebrew."),
         QString()},
    };
    // One fixture serves every row. Each row cancels its dialog and expects the model's prompt
    // cleared, so the next setNamePrompt starts from no open prompt.
    Prompts test;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        test.model.setNamePrompt(row.prompt);
        auto* dialog = test.shown<NamePromptDialog>(QStringLiteral("namePrompt"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(row.title));
        EXPECT_EQ(dialog->field()->placeholderText(), QString::fromUtf8(row.placeholder));
        EXPECT_EQ(dialog->confirmButton()->text(), QString::fromUtf8(row.confirm));
        EXPECT_TRUE(dialog->confirmButton()->isDefault());
        EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        // Rename prompts carry no message, which the dialog shows as an empty string.
        EXPECT_EQ(dialog->message(), row.message.value_or(QString()));
        EXPECT_EQ(dialog->field()->text(), row.initial);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        // Only the first row, a one-item new setup, saves a screenshot.
        if (row.prompt.kind() == NamePrompt::Kind::newSetup && row.initial == QStringLiteral("Test Mac"))
            saveScreenshot(*dialog, QStringLiteral("prompt-save-setup"));
        dialog->cancelButton()->click();
        settle();
        EXPECT_FALSE(test.model.namePrompt().has_value());
    }
}

TEST(Prompts, ReturnConfirmsWithTheTextAsTypedAndEscapeCreatesNothing)
{
    Prompts test;
    const Item wget = formula(QStringLiteral("wget"));

    // A blank name: the model names the setup.
    test.model.setNamePrompt(NamePrompt::newSetup({wget}, QStringLiteral("Test Mac")));
    auto* dialog = test.shown<NamePromptDialog>(QStringLiteral("namePrompt"));
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setText(QStringLiteral("  \t "));
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    settle();
    ASSERT_EQ(test.model.setups().size(), 1);
    EXPECT_EQ(test.model.setups().first().name, QStringLiteral("My setup"));
    EXPECT_EQ(test.model.setups().first().items, QList<Item>{wget});
    EXPECT_FALSE(test.model.namePrompt().has_value());
    EXPECT_EQ(test.presenter.dialog(QStringLiteral("namePrompt")), nullptr);

    // Renaming to blank keeps the old name.
    test.model.setNamePrompt(NamePrompt::rename(test.model.setups().first()));
    dialog = test.shown<NamePromptDialog>(QStringLiteral("namePrompt"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("My setup"));
    dialog->field()->clear();
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    settle();
    EXPECT_EQ(test.model.setups().first().name, QStringLiteral("My setup"));

    // Escape: nothing made, the request gone.
    test.model.setNamePrompt(NamePrompt::newKit({wget}));
    dialog = test.shown<NamePromptDialog>(QStringLiteral("namePrompt"));
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setText(QStringLiteral("Never"));
    // Escape goes to the dialog, not the field, and must clear the request without making a kit.
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(test.model.namePrompt().has_value());
    EXPECT_TRUE(test.model.customKits().isEmpty());

    // A new kit is made with the name, and shown.
    test.model.setNamePrompt(NamePrompt::newKit({wget}));
    dialog = test.shown<NamePromptDialog>(QStringLiteral("namePrompt"));
    ASSERT_NE(dialog, nullptr);
    // The spaces around " Editors " are trimmed, and the new kit becomes the model's reveal
    // destination.
    dialog->field()->setText(QStringLiteral(" Editors "));
    dialog->confirmButton()->click();
    settle();
    ASSERT_EQ(test.model.customKits().size(), 1);
    EXPECT_EQ(test.model.customKits().first().title, QStringLiteral("Editors"));
    EXPECT_EQ(test.model.reveal(), Destination::kit(test.model.customKits().first().slug));

    // A tap name that isn't owner/repo reaches the general alert.
    test.model.setNamePrompt(NamePrompt::addTap());
    dialog = test.shown<NamePromptDialog>(QStringLiteral("namePrompt"));
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setText(QStringLiteral("not a tap"));
    dialog->confirmButton()->click();
    // The tap failure reaches the model asynchronously, so this waits up to 3 seconds for the
    // alert message. The alert is then fetched as a plain QDialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return test.model.alertMessage().has_value(); }, 3000));
    EXPECT_TRUE(test.model.taps().isEmpty());
    EXPECT_NE(test.shown(QStringLiteral("generalAlert")), nullptr);
}

TEST(Prompts, TheImportSummaryCanSaveTheImportAsASetup)
{
    Prompts test;
    // Nothing readable: nothing to save.
    test.model.setLastImportName(QStringLiteral("empty"));
    // The import has no items and one skipped line, so Save as Setup must be disabled.
    test.model.setLastImport(Brewfile::Import{{}, {QStringLiteral("cask \"x\" if y")}, 0});
    auto* box = test.shown<QMessageBox>(QStringLiteral("importSummary"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Brewfile imported"));
    // The text is wrapped in U+2068 and U+2069, the Unicode first-strong-isolate and
    // pop-directional-isolate marks, and shown as plain text.
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("\u2068Added 0 items to your selection.\nSkipped 1 lines Tolva can't read safely:\ncask \"x\" if "
                             "y\u2069"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    QAbstractButton* save = messageBoxButton(*box, QStringLiteral("Save as Setup\u2026"));
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    saveScreenshot(*box, QStringLiteral("prompt-import-summary"));
    // OK clears lastImport but keeps lastImportName, and opens no name prompt.
    messageBoxButton(*box, QStringLiteral("OK"))->click();
    settle();
    EXPECT_FALSE(test.model.lastImport().has_value());
    EXPECT_EQ(test.model.lastImportName(), QStringLiteral("empty"));
    EXPECT_FALSE(test.model.namePrompt().has_value());

    // Two items from a file named just Brewfile.
    const QList<Item> items{formula(QStringLiteral("wget")), cask(QStringLiteral("firefox"))};
    test.model.setLastImportName(QStringLiteral("Brewfile"));
    test.model.setLastImport(Brewfile::Import{items, {}, 0});
    box = test.shown<QMessageBox>(QStringLiteral("importSummary"));
    ASSERT_NE(box, nullptr);
    save = messageBoxButton(*box, QStringLiteral("Save as Setup\u2026"));
    ASSERT_TRUE(save->isEnabled());
    // Saving closes the summary, clears lastImport and opens a name prompt. The prompt is
    // prefilled with the suggested name for "Brewfile", which is "My setup", and counts the 2
    // items.
    save->click();
    auto* prompt = test.shown<NamePromptDialog>(QStringLiteral("namePrompt"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(test.presenter.dialog(QStringLiteral("importSummary")), nullptr);
    EXPECT_FALSE(test.model.lastImport().has_value());
    EXPECT_EQ(test.model.lastImportName(), QStringLiteral("Brewfile"));
    EXPECT_EQ(prompt->field()->text(), QStringLiteral("My setup"));
    EXPECT_EQ(prompt->message(), QStringLiteral("2 items will be saved on this Mac."));
    prompt->confirmButton()->click();
    settle();
    ASSERT_EQ(test.model.setups().size(), 1);
    EXPECT_EQ(test.model.setups().first().items, items);
}

TEST(Prompts, TheGeneralAlertClearsItsTitleAndMessage)
{
    Prompts test;
    const struct {
        std::optional<QString> title;
        const char* message;
        // A key of 0 means the single button is clicked; any other value is sent as a key press to
        // the box.
        int key; // 0: the OK button
    } rows[] = {
        {std::nullopt, "Couldn't save your setups: disk full", 0},
        {QStringLiteral("You're offline"), "Tolva can install and update once you're back online.", 0},
        {std::nullopt, "A later message without a title", 0},
        {QStringLiteral("Titled"), "Closed with Escape", Qt::Key_Escape},
        {std::nullopt, "After Escape", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        // The title is only set on rows that have one. The untitled rows after a titled one check
        // that closing cleared the title, so "Something went wrong" shows instead of a stale
        // title.
        if (row.title)
            test.model.setAlertTitle(row.title);
        test.model.setAlertMessage(QString::fromUtf8(row.message));
        auto* box = test.shown<QMessageBox>(QStringLiteral("generalAlert"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), row.title.value_or(QStringLiteral("Something went wrong")));
        EXPECT_EQ(box->informativeText(), QChar(0x2068) + QString::fromUtf8(row.message) + QChar(0x2069));
        ASSERT_EQ(box->buttons().size(), 1);
        if (row.title)
            saveScreenshot(*box, QStringLiteral("prompt-general-alert"));
        if (row.key)
            QTest::keyClick(box, Qt::Key(row.key));
        else
            box->buttons().first()->click();
        settle();
        EXPECT_FALSE(test.model.alertMessage().has_value());
        EXPECT_FALSE(test.model.alertTitle().has_value());
        EXPECT_EQ(test.presenter.dialog(QStringLiteral("generalAlert")), nullptr);
    }
}

TEST(Prompts, AMessageShownAsItIsGivenNeverAsMarkup)
{
    Prompts test;
    test.model.setAlertMessage(QStringLiteral("<b>bold</b> & <i>not</i>"));
    auto* box = test.shown<QMessageBox>(QStringLiteral("generalAlert"));
    ASSERT_NE(box, nullptr);
    // Every label that shows the message must be plain text, so the tags and the ampersand appear
    // literally.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("bold"))) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
}

} // namespace
