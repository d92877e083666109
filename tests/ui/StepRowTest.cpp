/*
 * Tests the widgets of a run step. StepRow shows a step's symbol, status, title and extra pieces
 * from its action, its outcome, its kept log and whether it runs now. SlowStepNote tells how long
 * a running step has gone. StepDetails is a collapsible console of kept output. The table-driven
 * test builds a row for each case from one home and compares what shownBy reads. The other tests
 * set the model's start times and output, or files and settings, then call setState again, which
 * is when the row picks them up.
 */
#include "Screenshots.h"
#include "UrlCatcher.h"
#include "WaitUntil.h"
#include "WindowTestHome.h"

#include "ui/common/ConsoleView.h"
#include "ui/common/DataLabels.h"
#include "ui/run/SlowStepNote.h"
#include "ui/run/StepDetails.h"
#include "ui/run/StepRow.h"

#include <QAbstractButton>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A text as drawn, without the isolate around it.
QString unisolated(QString text)
{
    // U+2068 and U+2069 are the first-strong isolate and the pop directional isolate marks;
    // removing them lets the check for a trailing ellipsis see the real last character.
    text.remove(QChar(0x2068));
    text.remove(QChar(0x2069));
    return text;
}

using Action = InstallStep::Action;
using Outcome = RunState::Outcome;
using style::SystemColor;

const Item wget = formula(QStringLiteral("steprow-wget"));
// An app item; its failures get the store button, and its number ends up in the store address
// checked by the last test.
const Item keynote = app(409183694, QStringLiteral("Keynote"));

InstallStep stepOf(Action action)
{
    // A step of that action and an empty second member; the rows here depend only on the action.
    return InstallStep{std::move(action), {}};
}

// What a row shows: its symbol (empty for the spinner), its status, and
// which of its pieces are there.
struct Shown {
    // Empty when the row has no symbol, that is while it shows the spinner.
    QString symbol;
    QString status;
    bool hint = false;
    bool appStore = false;
    bool details = false;
};

Shown shownBy(const StepRow& row)
{
    // Filled in field order; each piece counts as there when its widget pointer is not null.
    return {row.shownSymbol() ? row.shownSymbol()->name : QString(), row.status(), row.commandLineToolsHint() != nullptr,
            row.appStoreButton() != nullptr, row.details() != nullptr};
}

TEST(StepRow, ShowsTheStepsStateByOutcomeActionAndWhetherItRuns)
{
    const QStringList noTools{QStringLiteral("Error: No developer tools installed.")};
    // No outcome means the step hasn't ended. With current false it waits, with a circle; with
    // current true it shows the spinner and its action's verb. Replace reads as an update, and
    // services, dotfiles and preferences read as applying. Output given as the log shows Details,
    // and so does the output of a failure. A skipped step shows none, even with a log. The hint
    // needs a log line about missing developer tools or xcode-select. The store button needs an
    // app item's failure, whatever the action. Exit code -1 reads as plain Failed.
    const struct {
        const char* name;
        Action action;
        std::optional<Outcome> outcome;
        QStringList log;
        bool current;
        Shown shown;
    } rows[] = {
        {"waiting", Action::install(wget), std::nullopt, {}, false, {"circle", "Waiting"}},
        {"installing", Action::install(wget), std::nullopt, {}, true, {"", "Installing\u2026"}},
        {"updating", Action::update(wget), std::nullopt, {}, true, {"", "Updating\u2026"}},
        {"replacing", Action::replace(wget), std::nullopt, {}, true, {"", "Updating\u2026"}},
        {"removing", Action::remove(wget), std::nullopt, {}, true, {"", "Removing\u2026"}},
        {"holding", Action::hold(wget), std::nullopt, {}, true, {"", "Holding\u2026"}},
        {"a service", Action::service(Ref::parse(QStringLiteral("redis")), ServiceState::running), std::nullopt, {},
         true, {"", "Applying\u2026"}},
        {"dotfiles", Action::dotfiles(QUuid::createUuid(), {}), std::nullopt, {}, true, {"", "Applying\u2026"}},
        {"preferences", Action::preferences(QUuid::createUuid(), {}), std::nullopt, {}, true, {"", "Applying\u2026"}},
        {"a tap", Action::tap(QStringLiteral("owner/repo")), std::nullopt, {}, true, {"", "Installing\u2026"}},
        {"an extension", Action::editorExtension({Editor::vscode, QStringLiteral("ms-python.python")}), std::nullopt,
         {}, true, {"", "Installing\u2026"}},
        {"a package", Action::globalPackage({PackageManager::npm, QStringLiteral("typescript")}), std::nullopt, {},
         true, {"", "Installing\u2026"}},
        {"installed", Action::install(wget), Outcome::installed(), {}, false, {"checkmark.circle.fill", "Installed"}},
        {"installed with output", Action::install(wget), Outcome::installed(), {QStringLiteral("Pouring")}, false,
         {"checkmark.circle.fill", "Installed", false, false, true}},
        {"updated", Action::update(wget), Outcome::installed(), {}, false, {"checkmark.circle.fill", "Updated"}},
        {"replaced", Action::replace(wget), Outcome::installed(), {}, false, {"checkmark.circle.fill", "Updated"}},
        {"removed", Action::remove(wget), Outcome::installed(), {}, false, {"checkmark.circle.fill", "Removed"}},
        {"held", Action::hold(wget), Outcome::installed(), {}, false, {"checkmark.circle.fill", "Held"}},
        {"a tap added", Action::tap(QStringLiteral("owner/repo")), Outcome::installed(), {}, false,
         {"checkmark.circle.fill", "Installed"}},
        {"a service set", Action::service(Ref::parse(QStringLiteral("redis")), ServiceState::running),
         Outcome::installed(), {}, false, {"checkmark.circle.fill", "Done"}},
        {"failed", Action::install(wget), Outcome::failed(1, {QStringLiteral("Error: no bottle")}), {}, false,
         {"xmark.octagon.fill", "Failed (exit 1)", false, false, true}},
        {"failed without output", Action::install(wget), Outcome::failed(2, {}), {}, false,
         {"xmark.octagon.fill", "Failed (exit 2)"}},
        {"failed to start", Action::install(wget), Outcome::failed(-1, {QStringLiteral("brew is not installed")}), {},
         false, {"xmark.octagon.fill", "Failed", false, false, true}},
        {"no developer tools", Action::install(wget), Outcome::failed(1, noTools), {}, false,
         {"xmark.octagon.fill", "Failed (exit 1)", true, false, true}},
        {"xcode-select asked for", Action::install(wget),
         Outcome::failed(1, {QStringLiteral("Run xcode-select --install to install them.")}), {}, false,
         {"xmark.octagon.fill", "Failed (exit 1)", true, false, true}},
        {"an App Store app failed", Action::install(keynote), Outcome::failed(1, {}), {}, false,
         {"xmark.octagon.fill", "Failed (exit 1)", false, true}},
        {"an App Store update failed", Action::update(keynote), Outcome::failed(1, {}), {}, false,
         {"xmark.octagon.fill", "Failed (exit 1)", false, true}},
        {"an App Store replace failed", Action::replace(keynote), Outcome::failed(1, {}), {}, false,
         {"xmark.octagon.fill", "Failed (exit 1)", false, true}},
        {"an App Store removal failed", Action::remove(keynote), Outcome::failed(1, {}), {}, false,
         {"xmark.octagon.fill", "Failed (exit 1)", false, true}},
        {"an App Store hold failed", Action::hold(keynote), Outcome::failed(1, {QStringLiteral("Error: held")}), {},
         false, {"xmark.octagon.fill", "Failed (exit 1)", false, true, true}},
        {"an App Store app installed", Action::install(keynote), Outcome::installed(), {}, false,
         {"checkmark.circle.fill", "Installed"}},
        {"a cask failed", Action::install(cask(QStringLiteral("steprow-firefox"))), Outcome::failed(1, {}), {}, false,
         {"xmark.octagon.fill", "Failed (exit 1)"}},
        {"a service failed", Action::service(Ref::parse(QStringLiteral("redis")), ServiceState::running),
         Outcome::failed(1, {}), {}, false, {"xmark.octagon.fill", "Failed (exit 1)"}},
        {"skipped", Action::install(wget), Outcome::skipped(QStringLiteral("steprow-openssl didn't install")), {},
         false, {"minus.circle", "Skipped: steprow-openssl didn't install"}},
        {"an App Store app skipped", Action::install(keynote), Outcome::skipped(QStringLiteral("Stopped")),
         {QStringLiteral("kept")}, false, {"minus.circle", "Skipped: Stopped"}},
    };
    // One home for all cases; each case builds its own row.
    WindowTestHome home;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StepRow view(home.m(), stepOf(row.action));
        view.setState(row.outcome, row.log, row.current);
        const Shown shown = shownBy(view);
        EXPECT_EQ(shown.symbol, row.shown.symbol);
        // The spinner shows exactly when no symbol does.
        EXPECT_EQ(view.showsSpinner(), row.shown.symbol.isEmpty());
        EXPECT_EQ(shown.status, row.shown.status);
        EXPECT_EQ(shown.hint, row.shown.hint);
        EXPECT_EQ(shown.appStore, row.shown.appStore);
        EXPECT_EQ(shown.details, row.shown.details);
        // The title always comes from the model's stepTitle for the action.
        EXPECT_EQ(view.title(), home.m().stepTitle(row.action));
        if (view.details()) {
            EXPECT_FALSE(view.details()->isExpanded()) << "details start collapsed";
        }
    }
    // The tints that go with the symbols.
    EXPECT_EQ(StepRow::stateSymbol(Outcome::installed(), false)->color, SystemColor::green);
    EXPECT_EQ(StepRow::stateSymbol(Outcome::failed(1, {}), false)->color, SystemColor::red);
    EXPECT_EQ(StepRow::stateSymbol(Outcome::skipped(QString()), false)->color, SystemColor::secondary);
    EXPECT_EQ(StepRow::stateSymbol(std::nullopt, false)->color, SystemColor::tertiary);
}

// The title as drawn keeps every character of a name that holds controls
// (U+009C would otherwise cut it short), and a long one is cut to the room
// the status leaves.
TEST(StepRow, TheTitleShowsTheWholeNameCutToTheRow)
{
    WindowTestHome home;
    TestModel& model = home.m();
    const Item hidden = cask(QStringLiteral("steprow-hidden"));
    const Item longName = cask(QStringLiteral("steprow-long"));
    // One name holds the control U+009C inside it; the other is "Long " 2000 times, 10000
    // characters.
    model.setCatalogState(AppModel::CatalogState::ready(
        Catalog({WindowTestHome::entry(hidden, QStringLiteral("Safe App\u009cEVIL-HIDDEN-TEXT")),
                 WindowTestHome::entry(longName, QStringLiteral("Long ").repeated(2000))})));
    const struct {
        const char* name;
        Item item;
        std::optional<Outcome> outcome;
        bool cut;
    } rows[] = {
        {"controls", hidden, Outcome::installed(), false},
        {"long, waiting", longName, std::nullopt, true},
        {"long, skipped", longName, Outcome::skipped(QStringLiteral("Stopped")), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StepRow view(model, stepOf(Action::install(row.item)));
        view.setState(row.outcome, {}, false);
        // A fixed width of 500 and the hinted height; settle lets the title elide to that width.
        view.resize(500, view.sizeHint().height());
        view.show();
        settle();
        const auto* title = view.findChild<ElidedLabel*>(QStringLiteral("stepRowTitle"));
        const auto* status = view.findChild<QLabel*>(QStringLiteral("stepRowStatus"));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(view.title(), model.stepTitle(Action::install(row.item))) << "the whole title is kept";
        // The control is never drawn; the check below expects U+FFFD in its place.
        EXPECT_FALSE(title->shownText().contains(QChar(0x9c)));
        // Only the long titles end in an ellipsis once the isolates are gone.
        EXPECT_EQ(unisolated(title->shownText()).endsWith(QChar(0x2026)), row.cut);
        if (!row.cut) {
            EXPECT_TRUE(title->shownText().contains(QStringLiteral("Safe App\ufffdEVIL-HIDDEN-TEXT")));
        }
        // The status keeps its room: all of it shows, inside the row.
        const QRect statusBox(status->mapTo(&view, QPoint(0, 0)), status->size());
        EXPECT_LE(statusBox.right(), view.width() - 1);
        EXPECT_GE(status->width(), status->fontMetrics().horizontalAdvance(view.status()));
        // Even a 10000-character title doesn't make the row need more than 500.
        EXPECT_LE(view.minimumSizeHint().width(), 500);
    }
}

TEST(StepRow, TheRunningStepShowsItsOutputLiveAndItsNoteWhenItRunsLong)
{
    WindowTestHome home;
    TestModel& model = home.m();
    const Action action = Action::install(wget);
    StepRow row(model, stepOf(action));
    row.resize(600, 400);
    row.show();

    row.setState(std::nullopt, {}, true);
    // Current but with no output and no start time in the model, neither piece exists.
    EXPECT_EQ(row.liveConsole(), nullptr) << "no output yet";
    EXPECT_EQ(row.slowNote(), nullptr) << "not started yet";

    // Started 3 minutes 5 seconds ago, 185 seconds, which the note shows as 3 whole minutes.
    model.setStepStarted({{action, QDateTime::currentDateTime().addSecs(-(3 * 60 + 5))}});
    model.setStepOutput({{action, {QStringLiteral("==> Downloading <b>wget</b>"), QStringLiteral("###  40%")}}});
    // The row picks up the start time and output only when setState runs again.
    row.setState(std::nullopt, {}, true);
    ASSERT_NE(row.liveConsole(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return row.liveConsole()->isVisible(); }));
    // The live console has a fixed height of 200 points and shows the lines joined by newlines,
    // markup as plain text.
    EXPECT_EQ(row.liveConsole()->height(), style::points(200));
    EXPECT_EQ(row.liveConsole()->text(), QStringLiteral("==> Downloading <b>wget</b>\n###  40%"));
    ASSERT_NE(row.slowNote(), nullptr);
    EXPECT_TRUE(row.slowNote()->text().startsWith(QStringLiteral("Still going after 3 minutes."))) << row.slowNote()->text().toStdString();
    // Once drawn, the note looks at the clock every 15 seconds.
    SlowStepNote* note = row.slowNote();
    // The note only watches the clock once it is visible.
    EXPECT_TRUE(waitUntil([&] { return note->isVisible() && note->watchesClock(); }));

    // More output goes to the same console.
    ConsoleView* console = row.liveConsole();
    model.setStepOutput({{action, {QStringLiteral("==> Downloading"), QStringLiteral("### 100%"),
                                   QStringLiteral("==> Pouring wget")}}});
    row.setState(std::nullopt, {}, true);
    // New output updates the same console, so it is not rebuilt.
    EXPECT_EQ(row.liveConsole(), console);
    EXPECT_TRUE(console->text().endsWith(QStringLiteral("==> Pouring wget")));

    // Ended: the console and the note go; the kept output waits behind Details.
    row.setState(Outcome::installed(), {QStringLiteral("==> Pouring wget")}, false);
    settle();
    EXPECT_EQ(row.liveConsole(), nullptr);
    EXPECT_EQ(row.slowNote(), nullptr);
    ASSERT_NE(row.details(), nullptr);
    EXPECT_FALSE(row.details()->isExpanded());
}

TEST(SlowStepNote, SaysNothingForTwoMinutesThenTheWholeMinutes)
{
    // A fixed start, so each message depends only on the offset in seconds.
    const QDateTime started(QDate(2026, 3, 1), QTime(9, 0));
    const struct {
        int seconds;
        std::optional<int> minutes;
    } rows[] = {{0, std::nullopt}, {119, std::nullopt}, {120, 2}, {179, 2}, {630, 10}, {-30, std::nullopt}};
    for (const auto& row : rows) {
        const std::optional<QString> message = SlowStepNote::message(started, started.addSecs(row.seconds));
        ASSERT_EQ(message.has_value(), row.minutes.has_value()) << row.seconds;
        if (message) {
            EXPECT_EQ(*message, QStringLiteral("Still going after %1 minutes. Large apps such as Microsoft Office can "
                                               "take 10 minutes or more to download and install.")
                                    .arg(*row.minutes));
        }
    }

    // A note made late shows the right minutes at once, and looks again
    // every 15 seconds while shown.
    SlowStepNote note(QDateTime::currentDateTime().addSecs(-130));
    EXPECT_FALSE(note.watchesClock()) << "not drawn yet";
    note.show();
    EXPECT_TRUE(note.text().startsWith(QStringLiteral("Still going after 2 minutes.")));
    EXPECT_TRUE(note.watchesClock());
    // A start 10 seconds ago empties the text, but the note keeps watching.
    note.setStarted(QDateTime::currentDateTime().addSecs(-10));
    EXPECT_TRUE(note.text().isEmpty());
    EXPECT_TRUE(note.watchesClock()) << "keeps looking while nothing shows";
    // 15000 milliseconds, the 15 seconds between looks.
    EXPECT_EQ(SlowStepNote::interval, 15000);
    note.hide();
    EXPECT_FALSE(note.watchesClock());
}

TEST(StepDetails, StartsCollapsedAndOpensOntoTheOutput)
{
    StepDetails details({QStringLiteral("line one"), QStringLiteral("<i>line two</i>")});
    details.resize(500, 200);
    details.show();
    EXPECT_FALSE(details.isExpanded());
    // The console exists only while expanded.
    EXPECT_EQ(details.console(), nullptr);
    EXPECT_EQ(details.toggle()->text(), QStringLiteral("Details"));
    EXPECT_EQ(details.toggle()->accessibleDescription(), QStringLiteral("Collapsed"));

    details.toggle()->click();
    ASSERT_TRUE(details.isExpanded());
    ASSERT_NE(details.console(), nullptr);
    EXPECT_EQ(details.console()->height(), style::points(140));
    // The lines are joined by newlines and markup shows as plain text.
    EXPECT_EQ(details.console()->text(), QStringLiteral("line one\n<i>line two</i>"));
    EXPECT_EQ(details.toggle()->accessibleDescription(), QStringLiteral("Expanded"));

    // New lines keep it open.
    details.setLines({QStringLiteral("line three")});
    EXPECT_TRUE(details.isExpanded());
    EXPECT_EQ(details.console()->text(), QStringLiteral("line three"));

    details.toggle()->click();
    EXPECT_FALSE(details.isExpanded());
    EXPECT_EQ(details.toggle()->accessibleDescription(), QStringLiteral("Collapsed"));
}

TEST(StepRow, TheHintsButtonWaitsForTheToolsAndTheAppStoreButtonOpensTheAppsPage)
{
    WindowTestHome home;
    // The probe lives under the test home, so creating the file there decides whether the tools
    // count as installed.
    const QString probe = home.modelHome.home.path(QStringLiteral("CommandLineTools/usr/bin/git"));
    TestHome::changeSettings([&](Settings& settings) {
        settings.commandLineToolsProbe = probe;
        settings.appStoreWeb = QUrl(QStringLiteral("https://store.test:8443/base?x=1"));
    });
    // The line about no developer tools is what brings the hint and its button.
    const Outcome noTools = Outcome::failed(1, {QStringLiteral("xcrun: error: invalid active developer path"),
                                                QStringLiteral("No developer tools installed.")});
    StepRow row(home.m(), stepOf(Action::install(wget)));
    row.setState(noTools, {}, false);
    ASSERT_NE(row.commandLineToolsButton(), nullptr);
    EXPECT_EQ(row.commandLineToolsButton()->text(), QStringLiteral("Install Command Line Tools"));
    EXPECT_TRUE(row.commandLineToolsButton()->isEnabled());

    // The tools arrived: the button goes grey at the next redraw, the hint stays.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(probe).path()));
    QFile git(probe);
    ASSERT_TRUE(git.open(QIODevice::WriteOnly));
    git.close();
    // A file that exists but can't be run leaves the button enabled.
    row.setState(noTools, {}, false);
    EXPECT_TRUE(row.commandLineToolsButton()->isEnabled()) << "not executable yet";
    ASSERT_TRUE(git.setPermissions(git.permissions() | QFileDevice::ExeOwner));
    // Only after the owner can run the file, and setState looks again, does the button go grey.
    row.setState(noTools, {}, false);
    ASSERT_NE(row.commandLineToolsHint(), nullptr);
    EXPECT_FALSE(row.commandLineToolsButton()->isEnabled());

    // Collects the https addresses the app asks to open.
    UrlCatcher catcher({QStringLiteral("https")});
    StepRow store(home.m(), stepOf(Action::install(keynote)));
    store.setState(Outcome::failed(1, {}), {}, false);
    ASSERT_NE(store.appStoreButton(), nullptr);
    EXPECT_EQ(store.appStoreButton()->text(), QStringLiteral("Open in App Store"));
    store.appStoreButton()->click();
    // The address takes the scheme, host and port of the setting, drops its path and query, and
    // adds /app/id and the item's number.
    EXPECT_EQ(catcher.opened, (QList<QUrl>{QUrl(QStringLiteral("https://store.test:8443/app/id409183694"))}));
}

} // namespace
