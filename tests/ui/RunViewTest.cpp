/*
 * Tests RunView, the content of the run sheet: its headline, progress bar, banner, buttons,
 * skipped note and step rows in each state a run passes through. Most tests fill a TestModel with
 * apply, build a RunView on it and read the result through helpers such as buttons and
 * progressShown, with one table row per case. The skipped-note tests lay the note out with
 * QTextLayout and compare cursor positions to show that names stay whole and in place. The last
 * three tests open the whole main window through RunSheetFixture, with a scripted brew command
 * whose results depend on flag files the test creates.
 */
#include "RootViewFixture.h"
#include "Screenshots.h"
#include "WaitUntil.h"
#include "WindowTestHome.h"

#include "ui/common/ConsoleView.h"
#include "ui/common/DataLabels.h"
#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/run/LimitedLinesLabel.h"
#include "ui/run/RunView.h"
#include "ui/run/SlowStepNote.h"
#include "ui/run/StepDetails.h"
#include "ui/run/StepRow.h"
#include "ui/window/WindowPresenter.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A text as drawn, without the isolate around it.
QString unisolated(QString text)
{
    text.remove(QChar(0x2068));
    text.remove(QChar(0x2069));
    return text;
}

using Kind = AppModel::RunKind::Kind;

InstallStep installStep(const QString& name)
{
    return InstallStep{InstallStep::Action::install(formula(name)), {}};
}

AppModel::RunKind runOfKind(Kind kind)
{
    // Each kind is built with an empty item list; setup gets a fresh random UUID each call.
    switch (kind) {
    case Kind::install:
        return AppModel::RunKind::install({});
    case Kind::update:
        return AppModel::RunKind::update({});
    case Kind::setup:
        return AppModel::RunKind::setup(QUuid::createUuid());
    case Kind::remove:
        return AppModel::RunKind::remove({});
    }
    // Reached only when kind holds a value outside the enum, and then gives an install run.
    return AppModel::RunKind::install({});
}

TEST(RunView, TheHeadlineSaysWhatTheRunDoesOrHowItEnded)
{
    // Each row sets whether the run is installing, whether a stop was asked for, the last run's
    // kind (or none), the plan's step count, how many steps failed and the headline expected.
    const struct {
        bool installing;
        bool stopRequested;
        std::optional<Kind> last;
        int steps;
        int failures;
        const char* headline;
    } rows[] = {
        {true, true, Kind::update, 1, 0, "Stopping after this item\u2026"},
        {true, false, Kind::update, 1, 0, "Updating\u2026"},
        {true, false, Kind::setup, 1, 0, "Applying Setup\u2026"},
        {true, false, Kind::remove, 1, 0, "Uninstalling\u2026"},
        {true, false, Kind::install, 1, 0, "Installing\u2026"},
        {true, false, std::nullopt, 0, 0, "Installing\u2026"},
        {false, true, Kind::install, 2, 1, "Stopped"},
        {false, false, Kind::install, 2, 0, "All done"},
        {false, false, Kind::install, 2, 1, "Finished with 1 problem"},
        {false, false, Kind::update, 3, 3, "Finished with 3 problems"},
        {false, false, Kind::update, 0, 0, "Everything is up to date"},
        {false, false, Kind::setup, 0, 0, "Nothing to apply"},
        {false, false, Kind::remove, 0, 0, "Nothing to uninstall"},
        {false, false, Kind::install, 0, 0, "Everything is already installed"},
    };
    WindowTestHome home;
    TestModel& model = home.m();
    for (const auto& row : rows) {
        InstallPlan plan;
        // Steps are named tool0, tool1 and so on.
        for (int i = 0; i < row.steps; ++i)
            plan.steps.append(installStep(QStringLiteral("tool%1").arg(i)));
        RunState run(plan);
        run.stopRequested = row.stopRequested;
        // The first `failures` steps fail with exit 1, so a row's failures must not exceed its
        // steps. For example, 2 steps and 1 failure gives "Finished with 1 problem".
        for (int i = 0; i < row.failures; ++i)
            run.outcomes.insert(plan.steps[i].action, RunState::Outcome::failed(1, {}));
        // The model is shared by every row, so each row sets both installing and the last run
        // before asking for the headline.
        model.setIsInstalling(row.installing);
        model.setLastRun(row.last ? std::optional(runOfKind(*row.last)) : std::nullopt);
        // The static headline works from the model and run alone, without building a view.
        EXPECT_EQ(RunView::headline(model, run), QString::fromUtf8(row.headline)) << row.headline;
    }
}

using Connection = AppModel::Connection;
using Outcome = RunState::Outcome;

const Item wget = formula(QStringLiteral("runview-wget"));
const Item jq = formula(QStringLiteral("runview-jq"));
const Item git = formula(QStringLiteral("runview-git"));

// The model as a run left it: the tests set every part the view reads.
struct RunModel {
    bool installing = true;
    bool preparing = false;
    // How many downloads the model reports, which the preparing phase turns into a "Downloading N
    // apps and tools at once" title.
    int downloading = 0;
    Connection connection = Connection::online;
    // Whether the connection dropped at some time during this run, as opposed to the current
    // connection state.
    bool lostConnection = false;
    Kind last = Kind::install;
    // An optional note from the model, shown as the view's note text when set.
    std::optional<QString> note;
};

void apply(TestModel& model, const RunModel& state, const RunState& run)
{
    // Sets every part of the model the view reads, so a row of the table does not inherit state
    // from the row before.
    model.setIsInstalling(state.installing);
    model.setIsPreparing(state.preparing);
    model.setDownloadingCount(state.downloading);
    model.setConnection(state.connection);
    model.setLostConnectionDuringRun(state.lostConnection);
    model.setLastRun(runOfKind(state.last));
    model.setRunNote(state.note);
    model.setRun(run);
}

// The buttons shown, in order, each with a leading "!" when disabled and a
// trailing "*" when drawn prominent.
QStringList buttons(const RunView& view)
{
    QStringList shown;
    for (const QPushButton* button :
         {view.stopNowButton(), view.stopAfterButton(), view.retryButton(), view.doneButton()}) {
        // Hidden buttons are left out, while shown but disabled ones are kept. For example, a
        // disabled Stop Now reads "!Stop Now" and a prominent Retry reads "Retry Unfinished*".
        if (button->isHidden())
            continue;
        shown.append((button->isEnabled() ? QString() : QStringLiteral("!")) + button->text()
                     + (button->property("prominent").toBool() ? QStringLiteral("*") : QString()));
    }
    return shown;
}

// The progress as shown: the indeterminate bar's title, the determinate
// bar's spoken value, or nothing.
QString progressShown(const RunView& view)
{
    // A hidden bar gives an empty string, which the table writes as "".
    if (view.progressBar()->isHidden())
        return {};
    // A maximum of 0 makes a QProgressBar a busy indicator, so its title stands for the progress.
    // "untitled" marks a busy bar with no title shown.
    if (view.progressBar()->maximum() == 0)
        return view.progressTitle()->isHidden() ? QStringLiteral("untitled") : view.progressTitle()->text();
    // A determinate bar reports its value through its accessible description, such as "1 of 4
    // done".
    return view.progressBar()->accessibleDescription();
}

TEST(RunView, ProgressBannerAndButtonsFollowTheRunAndTheConnection)
{
    const InstallStep wgetStep{InstallStep::Action::install(wget), {}};
    const InstallStep jqStep{InstallStep::Action::install(jq), {}};
    const InstallStep gitStep{InstallStep::Action::install(git), {}};
    const InstallStep dotfiles{InstallStep::Action::dotfiles(QUuid::createUuid(), {}), {}};
    const InstallStep preferences{InstallStep::Action::preferences(QUuid::createUuid(), {}), {}};
    const QList<InstallStep> four{wgetStep, jqStep, gitStep, dotfiles};
    // Steps listed in ended are installed and those in failed fail with exit 1. Steps in neither
    // list have no outcome, and running sets which steps are in progress.
    const auto runOf = [](QList<InstallStep> steps, QList<InstallStep> ended, QList<InstallStep> failed,
                          QList<InstallStep> running, bool stopRequested = false) {
        RunState run(InstallPlan{std::move(steps), {}});
        for (const InstallStep& step : ended)
            run.outcomes.insert(step.action, Outcome::installed());
        for (const InstallStep& step : failed)
            run.outcomes.insert(step.action, Outcome::failed(1, {}));
        run.running = std::move(running);
        run.stopRequested = stopRequested;
        return run;
    };
    // The banners for losing the connection during a run, for a run that ended offline, and for
    // coming back online.
    const QString dropped = QStringLiteral("The connection dropped. Downloads fail until it's back; Retry Unfinished "
                                           "picks up whatever didn't finish.");
    const QString droppedDuring = QStringLiteral("The connection dropped during this run. Retry once you're back online.");
    const QString backOnline
        = QStringLiteral("You're back online. Retry Unfinished to finish what the dropped connection stopped.");
    // The tooltip of Stop Now; installerHelp replaces it when the running step uses the system
    // installer.
    const QString stopHelp = QStringLiteral("End this install right away and skip the rest");
    const QString installerHelp = QStringLiteral(
        "macOS's installer is running with admin rights and can't be stopped partway. Stop After waits for it.");

    // Each row gives the model state, the run, whether jq's step runs the installer, and the
    // progress, banner, buttons and Stop Now tooltip expected.
    const struct {
        const char* name;
        RunModel state;
        RunState run;
        bool installer;
        QString progress;
        QString banner;
        QStringList buttons;
        QString stopHelp;
    } rows[] = {
        {"preparing", {true, true}, RunState(), false, "Updating Homebrew's package list\u2026", "",
         {"!Stop Now", "!Stop After This Item"}, stopHelp},
        {"preparing a removal", {true, true, 0, Connection::online, false, Kind::remove}, RunState(), false,
         "Updating Homebrew's package list\u2026", "", {"!Stop Now", "!Stop After This Item"}, stopHelp},
        {"downloading ahead", {true, false, 3}, runOf(four, {}, {}, {}), false,
         "Downloading 3 apps and tools at once\u2026", "", {"!Stop Now", "Stop After This Item"}, stopHelp},
        {"one running", {}, runOf(four, {wgetStep}, {}, {jqStep}), false, "1 of 4 done", "",
         {"Stop Now", "Stop After jq"}, stopHelp},
        {"two lanes", {}, runOf(four, {}, {}, {jqStep, dotfiles}), false, "0 of 4 done", "",
         {"Stop Now", "Stop After These"}, stopHelp},
        {"dotfiles running", {}, runOf(four, {}, {}, {dotfiles}), false, "0 of 4 done", "",
         {"Stop Now", "Stop After Dotfiles"}, stopHelp},
        {"preferences running", {}, runOf({preferences}, {}, {}, {preferences}), false, "0 of 1 done", "",
         {"Stop Now", "Stop After Mac preferences"}, stopHelp},
        {"stop asked for", {}, runOf(four, {}, {}, {jqStep}, true), false, "0 of 4 done", "",
         {"Stop Now", "!Stop After jq"}, stopHelp},
        {"the installer runs", {}, runOf(four, {}, {}, {jqStep}), true, "0 of 4 done", "",
         {"!Stop Now", "Stop After jq"}, installerHelp},
        {"no steps", {}, runOf({}, {}, {}, {}), false, "0 of 0 done", "", {"!Stop Now", "Stop After This Item"},
         stopHelp},
        {"offline during the run", {true, false, 0, Connection::offline, true}, runOf(four, {}, {jqStep}, {gitStep}),
         false, "1 of 4 done", dropped, {"Stop Now", "Stop After git"}, stopHelp},
        {"back online during the run", {true, false, 0, Connection::backOnline, true},
         runOf(four, {}, {jqStep}, {gitStep}), false, "1 of 4 done", "", {"Stop Now", "Stop After git"}, stopHelp},
        {"ended offline", {false, false, 0, Connection::offline, true}, runOf(four, {wgetStep}, {jqStep}, {}), false,
         "", droppedDuring, {"!Retry Unfinished", "Done"}, stopHelp},
        {"ended, back online", {false, false, 0, Connection::backOnline, true}, runOf(four, {wgetStep}, {jqStep}, {}),
         false, "", backOnline, {"Retry Unfinished*", "Done"}, stopHelp},
        {"ended online", {false, false, 0, Connection::online, true}, runOf(four, {wgetStep}, {jqStep}, {}), false, "",
         backOnline, {"Retry Unfinished*", "Done"}, stopHelp},
        {"a setup ended offline", {false, false, 0, Connection::offline, true, Kind::setup},
         runOf(four, {wgetStep}, {jqStep}, {}), false, "", droppedDuring, {"Retry Unfinished", "Done"}, stopHelp},
        {"ended offline, never dropped", {false, false, 0, Connection::offline, false},
         runOf(four, {}, {jqStep}, {}), false, "", "", {"!Retry Unfinished", "Done"}, stopHelp},
        {"dropped without failures", {false, false, 0, Connection::offline, true}, runOf(four, four, {}, {}), false,
         "", "", {"Done"}, stopHelp},
        {"ended well", {false}, runOf(four, four, {}, {}), false, "", "", {"Done"}, stopHelp},
        {"ended stopped", {false}, runOf(four, {wgetStep}, {}, {}, true), false, "", "", {"Retry Unfinished", "Done"},
         stopHelp},
    };
    WindowTestHome home;
    TestModel& model = home.m();
    // Only jq and git get catalog titles, so the "Stop After jq" and "Stop After git" buttons name
    // them by title.
    model.setCatalogState(AppModel::CatalogState::ready(Catalog({WindowTestHome::entry(jq, QStringLiteral("jq")),
                                                                 WindowTestHome::entry(git, QStringLiteral("git"))})));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each case builds its own view on the shared model, after apply has set every field.
        apply(model, row.state, row.run);
        // Marks jq's step as running the installer, which disables Stop Now and changes its
        // tooltip, as the "the installer runs" row expects.
        if (row.installer)
            model.setRunsInstaller(jqStep.action, true);
        RunView view(model);
        EXPECT_EQ(progressShown(view), row.progress);
        EXPECT_EQ(view.bannerText(), row.banner);
        EXPECT_EQ(buttons(view), row.buttons);
        EXPECT_EQ(view.stopNowButton()->toolTip(), row.stopHelp);
        // The accessible name is only checked for a determinate bar, since a busy bar shows a
        // title instead.
        if (!view.progressBar()->isHidden() && view.progressBar()->maximum() > 0) {
            EXPECT_EQ(view.progressBar()->accessibleName(), QStringLiteral("Install progress"));
        }
        // Clears the installer flag so the next row starts without it.
        model.setRunsInstaller(jqStep.action, false);
    }
}

TEST(RunView, TheBarCountsEndedStepsAndTheNoteAndSkippedItemsShowVerbatim)
{
    WindowTestHome home;
    TestModel& model = home.m();
    // Titles holding markup and an ampersand show whether the note keeps names as text.
    model.setCatalogState(AppModel::CatalogState::ready(
        Catalog({WindowTestHome::entry(wget, QStringLiteral("<b>Wget</b>")),
                 WindowTestHome::entry(jq, QStringLiteral("jq & co"))})));
    // git has no catalog entry of its own, unlike the two skipped items.
    const QList<InstallStep> steps{{InstallStep::Action::install(git), {}},
                                   {InstallStep::Action::install(formula(QStringLiteral("runview-a"))), {}},
                                   {InstallStep::Action::install(formula(QStringLiteral("runview-b"))), {}},
                                   {InstallStep::Action::install(formula(QStringLiteral("runview-c"))), {}}};
    // Four steps to run and two items already installed, wget and jq.
    RunState run(InstallPlan{steps, {wget, jq}});
    run.outcomes.insert(steps[0].action, Outcome::installed());
    // The note holds markup too, to check that it is shown as text.
    apply(model, {true, false, 0, Connection::online, false, Kind::install, QStringLiteral("Couldn't update <i>Homebrew</i> first")},
          run);
    RunView view(model);
    // The bar counts steps: maximum 4 for the four steps and value 1 for the one that ended.
    EXPECT_EQ(view.progressBar()->maximum(), 4);
    EXPECT_EQ(view.progressBar()->value(), 1);
    // The note is wrapped in an isolate and its markup stays as plain characters.
    EXPECT_EQ(view.noteText(), QStringLiteral("\u2068Couldn't update <i>Homebrew</i> first\u2069"));
    ASSERT_FALSE(view.skippedNote()->isHidden());
    // The label is plain text, so the names show their markup verbatim. The rich-text tooltip
    // escapes them instead, with each name isolated on its own.
    EXPECT_EQ(view.skippedNote()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.skippedNote()->text(), QStringLiteral("Already installed, skipped: <b>Wget</b> and jq & co"));
    EXPECT_EQ(view.skippedNote()->toolTip(),
              QStringLiteral("<qt>\u2068&lt;b&gt;Wget&lt;/b&gt;\u2069 and \u2068jq &amp; co\u2069</qt>"));

    // All present: only the note and Done.
    model.setIsInstalling(false);
    // An empty plan with two skipped items: nothing runs and only the note shows.
    model.setRun(RunState(InstallPlan{{}, {wget, jq}}));
    view.refresh();
    EXPECT_EQ(view.headline(), QStringLiteral("Everything is already installed"));
    EXPECT_TRUE(view.stepRows().isEmpty());
    EXPECT_FALSE(view.skippedNote()->isHidden());
    EXPECT_EQ(buttons(view), QStringList{QStringLiteral("Done")});

    // Shown, a long list keeps to two lines of the list's width and ends in
    // "…", also past a name that holds a control.
    QList<Item> many;
    QList<CatalogEntry> entries;
    for (int index = 0; index < 40; ++index) {
        const Item item = formula(QStringLiteral("runview-skipped-%1").arg(index));
        many.append(item);
        // Name 1 holds a C1 control character, to show how controls in names are drawn.
        entries.append(WindowTestHome::entry(item, index == 1 ? QStringLiteral("Safe App\u009cEVIL-HIDDEN-TEXT")
                                                              : QStringLiteral("Skipped Tool %1").arg(index)));
    }
    model.setCatalogState(AppModel::CatalogState::ready(Catalog(entries)));
    model.setRun(RunState(InstallPlan{{}, many}));
    view.refresh();
    view.show();
    // Waits for the note to be visible, since its lines are only laid out once shown.
    ASSERT_TRUE(waitUntil([&] { return view.skippedNote()->isVisible(); }));
    settle();
    const LimitedLinesLabel& note = *view.skippedNote();
    const QStringList lines = note.shownLines();
    ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    EXPECT_TRUE(unisolated(lines[0]).startsWith(QStringLiteral("Already installed, skipped: ")));
    EXPECT_TRUE(unisolated(lines[1]).endsWith(QChar(0x2026))) << lines[1].toStdString();
    // The control is drawn as U+FFFD, the replacement character, and the text after it still
    // shows.
    EXPECT_TRUE(lines.join(QString()).contains(QStringLiteral("Safe App\ufffdEVIL-HIDDEN-TEXT")));
    // Two line spacings plus one pixel of slack; a third line would not fit.
    EXPECT_LE(note.height(), 2 * note.fontMetrics().lineSpacing() + 1);
    EXPECT_LE(note.width(), view.stepList()->viewport()->width());
    // No shown line is wider than the label, so cutting happens before the edge.
    for (const QString& line : lines)
        EXPECT_LE(note.fontMetrics().horizontalAdvance(line), note.width()) << line.toStdString();
    saveScreenshot(view, QStringLiteral("run-view-skipped-many"));
}

// Each skipped name keeps its place in the note: no name's direction
// controls, line breaks or right-to-left letters reach the names, commas
// and "and" after it.
TEST(RunView, EachSkippedNameKeepsItsPlaceInTheNote)
{
    // Each list puts a name with a direction override, right-to-left letters, an isolate closer
    // with an embedding, a right-to-left mark or a line separator before two plain names.
    const struct {
        const char* name;
        QStringList titles;
    } lists[] = {
        {"an override", {QStringLiteral("\u202Egnp.exe"), QStringLiteral("Wget"), QStringLiteral("jq")}},
        {"an Arabic name before digits",
         {QStringLiteral("\u0645\u0631\u062D\u0628\u0627"), QStringLiteral("7zip"), QStringLiteral("jq")}},
        {"a closing isolate and an embedding",
         {QStringLiteral("ab\u2069\u202Bcd"), QStringLiteral("Wget"), QStringLiteral("jq")}},
        {"a right-to-left mark", {QStringLiteral("Tool\u200F"), QStringLiteral("42"), QStringLiteral("jq")}},
        {"a line separator", {QStringLiteral("Upper\u2028Lower"), QStringLiteral("Wget"), QStringLiteral("jq")}},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        WindowTestHome home;
        TestModel& model = home.m();
        QList<Item> skipped;
        QList<CatalogEntry> entries;
        for (const QString& title : list.titles) {
            skipped.append(formula(QStringLiteral("runview-place-%1").arg(skipped.size())));
            entries.append(WindowTestHome::entry(skipped.last(), title));
        }
        model.setCatalogState(AppModel::CatalogState::ready(Catalog(entries)));
        model.setRun(RunState(InstallPlan{{}, skipped}));
        RunView view(model);
        // At 720 pixels wide three short names fit on one line, which the check below requires.
        view.resize(720, 480);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.skippedNote()->isVisible(); }));
        settle();
        const QStringList lines = view.skippedNote()->shownLines();
        ASSERT_EQ(lines.size(), 1) << lines.join(u'|').toStdString();
        const QString& line = lines[0];
        // None of the direction controls or the line separator from the titles reaches the drawn
        // line.
        EXPECT_FALSE(line.contains(QChar(0x202E)) || line.contains(QChar(0x202B)) || line.contains(QChar(0x2028))
                     || line.contains(QChar(0x200F)));

        // Where each name lands, left to right: the leftmost and rightmost
        // cursor positions of its characters.
        QTextLayout layout(line, view.skippedNote()->font());
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine laid = layout.createLine();
        laid.setLineWidth(100000);
        layout.endLayout();
        // The first name must start right of the end of "skipped:", whose 8 characters are skipped
        // over.
        qreal previousRight = laid.cursorToX(int(line.indexOf(QStringLiteral("skipped:")) + 8));
        qsizetype from = 0;
        for (const QString& title : list.titles) {
            // The name as the note draws it, with its controls replaced.
            const QString drawn = plainText::withoutControls(title);
            const qsizetype start = line.indexOf(drawn, from);
            ASSERT_GE(start, 0) << "drawn as it is, its controls replaced";
            qreal left = 1e9;
            qreal right = -1e9;
            // Taking the least and greatest x over the name's characters covers right-to-left
            // runs, where x falls as the index rises.
            for (qsizetype index = start; index < start + drawn.size(); ++index) {
                left = std::min(left, laid.cursorToX(int(index)));
                right = std::max(right, laid.cursorToX(int(index)));
            }
            // Each name must start right of where the previous one ended, so nothing from an
            // earlier name flows past it.
            EXPECT_LT(previousRight, left) << title.toStdString() << " after what comes before it";
            previousRight = right;
            // The next search starts after this name, so text repeated in a later name is found at
            // its own place.
            from = start + drawn.size();
        }
        const qsizetype and_ = line.indexOf(QStringLiteral(" and "));
        ASSERT_GE(and_, 0);
        // jq is the last name in every list, so the "and" must lie left of it.
        EXPECT_LT(laid.cursorToX(int(and_ + 1)), laid.cursorToX(int(line.lastIndexOf(QStringLiteral("jq")))))
            << "\"and\" before the last name";
        // The tooltip is the list of titles as plainText::listForToolTip builds it with no leading
        // text.
        EXPECT_EQ(view.skippedNote()->toolTip(), plainText::listForToolTip({}, list.titles));
    }
}

// Names from fallback fonts draw whole in the note.
TEST(RunView, SkippedNamesFromFallbackFontsDrawWhole)
{
    WindowTestHome home;
    TestModel& model = home.m();
    // Titles in Arabic letters, with a replacement character, with emoji, in mathematical script
    // letters, and with descenders, all drawn through font fallback.
    const QStringList titles{QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u064A\u062C\u062C"),
                             QStringLiteral("Broken \ufffd Tool"), QStringLiteral("Party \U0001F389\U0001F600"),
                             QStringLiteral("\U0001D49C\U0001D4B7 Script"), QStringLiteral("jpq gy")};
    QList<Item> skipped;
    QList<CatalogEntry> entries;
    for (const QString& title : titles) {
        skipped.append(formula(QStringLiteral("runview-fallback-%1").arg(skipped.size())));
        entries.append(WindowTestHome::entry(skipped.last(), title));
    }
    model.setCatalogState(AppModel::CatalogState::ready(Catalog(entries)));
    model.setRun(RunState(InstallPlan{{}, skipped}));
    RunView view(model);
    view.resize(560, 420);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.skippedNote()->isVisible(); }));
    settle();
    LimitedLinesLabel& note = *view.skippedNote();
    const QStringList lines = note.shownLines();
    ASSERT_FALSE(lines.isEmpty());
    // The note is as high as its lines laid out in the fonts that draw them.
    qreal needed = 0;
    for (const QString& line : lines) {
        QTextLayout layout(line, note.font());
        layout.beginLayout();
        const QTextLine laid = layout.createLine();
        layout.endLayout();
        needed += laid.height();
    }
    // The note's content area must be at least that sum, so no line is cut at the bottom.
    EXPECT_GE(note.contentsRect().height(), int(needed)) << "no line cut at the bottom";
    saveScreenshot(view, QStringLiteral("run-view-skipped-fallback-fonts"));
}

// The rows are made once per plan: an opened Details stays open while the
// run goes on, and a retried run starts with fresh, collapsed rows.
TEST(RunView, RowsFollowTheRunInPlaceAndARetryStartsAfresh)
{
    WindowTestHome home;
    TestModel& model = home.m();
    // Two steps: wget has ended with a log and jq is running.
    const QList<InstallStep> steps{{InstallStep::Action::install(wget), {}}, {InstallStep::Action::install(jq), {}}};
    RunState run(InstallPlan{steps, {}});
    run.outcomes.insert(steps[0].action, Outcome::installed());
    // The log gives wget's row a Details part that the test can open.
    run.logs.insert(steps[0].action, {QStringLiteral("==> Pouring wget")});
    run.running = {steps[1]};
    apply(model, {}, run);
    RunView view(model);
    view.show();
    const QList<StepRow*> rows = view.stepRows();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_NE(rows[0]->details(), nullptr);
    // Opens Details, which must stay open through the changes below.
    rows[0]->details()->toggle()->click();
    ASSERT_TRUE(rows[0]->details()->isExpanded());

    // A burst of output lines shows within the interval, in the same rows.
    for (int line = 1; line <= 50; ++line) {
        QStringList lines;
        for (int i = 1; i <= line; ++i)
            lines.append(QStringLiteral("line %1").arg(i));
        model.setStepOutput({{steps[1].action, lines}});
    }
    // Waits until the live console of the running row ends with the fiftieth line.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return rows[1]->liveConsole() && rows[1]->liveConsole()->text().endsWith(QStringLiteral("line 50"));
    }));
    // The output updates did not remake the rows.
    EXPECT_EQ(view.stepRows(), rows);
    EXPECT_TRUE(rows[0]->details()->isExpanded());

    run.running.clear();
    run.outcomes.insert(steps[1].action, Outcome::failed(1, {QStringLiteral("Error: broke")}));
    model.setRun(run);
    // Ending the run with jq failed keeps the same rows, with Details still open.
    model.setIsInstalling(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.doneButton()->isHidden(); }));
    EXPECT_EQ(view.stepRows(), rows);
    EXPECT_TRUE(rows[0]->details()->isExpanded());
    EXPECT_EQ(rows[1]->status(), QStringLiteral("Failed (exit 1)"));

    // The retry plans only what didn't finish: new rows, collapsed.
    model.setIsInstalling(true);
    // The retry's plan holds only jq's step; it is a new plan, so the rows are made afresh.
    model.setRun(RunState(InstallPlan{{steps[1]}, {}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.stepRows().size() == 1; }));
    EXPECT_EQ(view.stepRows().first()->step(), steps[1]);
    // The new row has no logs, so it has no Details part.
    EXPECT_EQ(view.stepRows().first()->details(), nullptr);
}

// The four states worth a look: preparing, running with output, failed
// with a remedy, and ended.
TEST(RunView, Screens)
{
    WindowTestHome home;
    TestModel& model = home.m();
    // A store app joins the steps, giving the screens an app row beside formulae.
    const Item keynote = app(409183694, QStringLiteral("Keynote"));
    model.setCatalogState(AppModel::CatalogState::ready(
        Catalog({WindowTestHome::entry(wget, QStringLiteral("Wget")), WindowTestHome::entry(jq, QStringLiteral("jq")),
                 WindowTestHome::entry(git, QStringLiteral("Git"))})));
    const QList<InstallStep> steps{{InstallStep::Action::install(wget), {}},
                                   {InstallStep::Action::install(jq), {}},
                                   {InstallStep::Action::install(keynote), {}},
                                   {InstallStep::Action::update(git), {}}};

    // Preparing with an empty run gives the first screen.
    apply(model, {true, true}, RunState());
    {
        RunView view(model);
        view.show();
        saveScreenshot(view, QStringLiteral("run-view-preparing"));
    }

    RunState running(InstallPlan{steps, {formula(QStringLiteral("runview-ripgrep"))}});
    running.outcomes.insert(steps[0].action, Outcome::installed());
    running.logs.insert(steps[0].action, {QStringLiteral("==> Pouring wget--1.24.5.arm64_sonoma.bottle.tar.gz")});
    running.running = {steps[1]};
    apply(model, {true, false, 0, Connection::online, false, Kind::install}, running);
    // jq's step started 250 seconds ago.
    model.setStepStarted({{steps[1].action, QDateTime::currentDateTime().addSecs(-(4 * 60 + 10))}});
    QStringList output;
    for (int part = 1; part <= 14; ++part)
        output.append(QStringLiteral("==> Fetching jq part %1 of 14 ####################### %2%").arg(part).arg(part * 7));
    model.setStepOutput({{steps[1].action, output}});
    {
        RunView view(model);
        view.show();
        // Opens the ended wget row's Details for the screenshot.
        view.stepRows().first()->details()->toggle()->click();
        saveScreenshot(view, QStringLiteral("run-view-running"));
    }

    RunState failed(InstallPlan{steps, {formula(QStringLiteral("runview-ripgrep"))}});
    failed.outcomes.insert(steps[0].action, Outcome::installed());
    failed.logs.insert(steps[0].action, {QStringLiteral("==> Pouring wget")});
    failed.outcomes.insert(steps[1].action,
                           Outcome::failed(1, {QStringLiteral("xcrun: error: invalid active developer path"),
                                               QStringLiteral("Error: No developer tools installed.")}));
    failed.outcomes.insert(steps[2].action, Outcome::failed(1, {QStringLiteral("Error: Not signed in")}));
    // The last step is skipped because jq failed; two failures and a skip give "Finished with 2
    // problems" below.
    failed.outcomes.insert(steps[3].action, Outcome::skipped(QStringLiteral("jq didn't install")));
    model.setStepStarted({});
    model.setStepOutput({});
    // The connection was lost during the run and a note about the update failing is set.
    apply(model, {false, false, 0, Connection::online, true, Kind::install,
                  QStringLiteral("Couldn't update Homebrew first: Error: Failed to fetch the core tap")},
          failed);
    {
        RunView view(model);
        view.show();
        EXPECT_EQ(view.headline(), QStringLiteral("Finished with 2 problems"));
        saveScreenshot(view, QStringLiteral("run-view-failed"));
    }

    // Every step installed and two items already present give the "All done" screen.
    RunState ended(InstallPlan{steps, {formula(QStringLiteral("runview-ripgrep")), formula(QStringLiteral("runview-fd"))}});
    for (const InstallStep& step : steps)
        ended.outcomes.insert(step.action, Outcome::installed());
    apply(model, {false}, ended);
    {
        RunView view(model);
        view.show();
        EXPECT_EQ(view.headline(), QStringLiteral("All done"));
        saveScreenshot(view, QStringLiteral("run-view-ended"));
    }
}

// Whatever the length of the titles, every status, button and console
// stays inside the list and the sheet: titles are cut to the room left.
TEST(RunView, LongTitlesAreCutAndEveryStatusAndButtonStaysInView)
{
    // A long name that could occur, 1000 repeats of "Wide Name " giving 10000 characters in words,
    // and one 10000-character word that cannot wrap.
    const struct {
        const char* name;
        QString title;
        qint64 storeId;
    } cases[] = {
        {"realistic",
         QStringLiteral("A realistic long name: Example Office 365 Business Premium Suite with Chat and Cloud Drive"),
         5100001},
        {"10000 in words", QStringLiteral("Wide Name ").repeated(1000), 5100002},
        {"10000 in one word", QStringLiteral("W").repeated(10000), 5100003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name with dashes for spaces keeps the item names and screenshot names of each
        // case distinct.
        const QString suffix = QString::fromUtf8(c.name).replace(u' ', u'-');
        const Item installed = cask(QStringLiteral("runview-long-installed-") + suffix);
        const Item broken = cask(QStringLiteral("runview-long-broken-") + suffix);
        const Item store = app(c.storeId, c.title);
        const Item running = cask(QStringLiteral("runview-long-running-") + suffix);
        const Item waiting = cask(QStringLiteral("runview-long-waiting-") + suffix);
        const Item skipped = cask(QStringLiteral("runview-long-skipped-") + suffix);
        const Item present = cask(QStringLiteral("runview-long-present-") + suffix);
        QList<CatalogEntry> entries;
        // Every item, the present one included, gets the same long title.
        for (const Item& item : {installed, broken, store, running, waiting, skipped, present})
            entries.append(WindowTestHome::entry(item, c.title));

        WindowTestHome home;
        TestModel& model = home.m();
        model.setCatalogState(AppModel::CatalogState::ready(Catalog(entries)));
        const QList<InstallStep> steps{
            {InstallStep::Action::install(installed), {}}, {InstallStep::Action::install(broken), {}},
            {InstallStep::Action::install(store), {}},     {InstallStep::Action::update(running), {}},
            {InstallStep::Action::install(waiting), {}},   {InstallStep::Action::install(skipped), {}}};
        // Six steps plus one present item for the skipped note.
        RunState run(InstallPlan{steps, {present}});
        run.outcomes.insert(steps[0].action, Outcome::installed());
        run.logs.insert(steps[0].action, {QStringLiteral("==> Pouring ") + c.title});
        // The developer tools error gives row 1 its Command Line Tools button, checked further
        // down; the long title is also a line of its output.
        run.outcomes.insert(steps[1].action,
                            Outcome::failed(1, {QStringLiteral("Error: No developer tools installed."), c.title}));
        // A store step failing to sign in gives row 2 its App Store button.
        run.outcomes.insert(steps[2].action, Outcome::failed(1, {QStringLiteral("Error: Not signed in")}));
        run.outcomes.insert(steps[5].action, Outcome::skipped(QStringLiteral("Stopped")));
        // Step 3 runs and step 4 waits, so every status appears once.
        run.running = {steps[3]};
        apply(model, {}, run);
        // Step 3 started five minutes ago, so its row shows the slow-step note.
        model.setStepStarted({{steps[3].action, QDateTime::currentDateTime().addSecs(-(5 * 60))}});
        model.setStepOutput({{steps[3].action, {QStringLiteral("==> Downloading ") + c.title}}});

        RunView view(model);
        view.show();
        const QList<StepRow*> rows = view.stepRows();
        ASSERT_EQ(rows.size(), steps.size());
        ASSERT_NE(rows[0]->details(), nullptr);
        rows[0]->details()->toggle()->click();
        // Waits for the slow note and the opened console, so their geometry can be checked.
        ASSERT_TRUE(waitUntil([&] {
            return rows[3]->slowNote() && rows[3]->slowNote()->isVisible() && rows[0]->details()->console()
                && rows[0]->details()->console()->isVisible();
        }));
        settle();
        // The slow note keeps watching the clock while it is shown.
        EXPECT_TRUE(rows[3]->slowNote()->watchesClock());
        saveScreenshot(view, QStringLiteral("run-view-long-titles-") + suffix);

        // Sideways, in the list.
        QWidget* viewport = view.stepList()->viewport();
        // Checks only the sideways fit: left edge at or right of 0 and right edge inside the
        // viewport's width.
        const auto inList = [viewport](const QWidget& widget) {
            const QRect box(widget.mapTo(viewport, QPoint(0, 0)), widget.size());
            return box.left() >= 0 && box.right() < viewport->width();
        };
        // A list widget wider than the viewport would mean something could be scrolled to
        // sideways.
        EXPECT_LE(view.stepList()->widget()->width(), viewport->width()) << "nothing to scroll to";
        for (StepRow* row : rows) {
            SCOPED_TRACE(row->step().action.name().toStdString());
            const auto* status = row->findChild<QLabel*>(QStringLiteral("stepRowStatus"));
            ASSERT_NE(status, nullptr);
            EXPECT_TRUE(inList(*status)) << row->status().toStdString();
            // The status label is wide enough for its whole text, so it is the title that gets
            // cut.
            EXPECT_GE(status->width(), status->fontMetrics().horizontalAdvance(row->status()))
                << "the whole status shows";
            const auto* title = row->findChild<ElidedLabel*>(QStringLiteral("stepRowTitle"));
            ASSERT_NE(title, nullptr);
            // Every title ends in an ellipsis, so each is cut in all three cases.
            EXPECT_TRUE(unisolated(title->shownText()).endsWith(QChar(0x2026))) << "cut short";
            for (const QAbstractButton* button : row->findChildren<QAbstractButton*>()) {
                if (button->isVisible()) {
                    EXPECT_TRUE(inList(*button)) << button->text().toStdString();
                }
            }
            for (const ConsoleView* console : row->findChildren<ConsoleView*>()) {
                if (console->isVisible()) {
                    EXPECT_TRUE(inList(*console));
                }
            }
            if (row->slowNote()) {
                EXPECT_TRUE(inList(*row->slowNote()));
            }
        }
        ASSERT_NE(rows[1]->commandLineToolsButton(), nullptr);
        EXPECT_TRUE(rows[1]->commandLineToolsButton()->isVisible());
        ASSERT_NE(rows[2]->appStoreButton(), nullptr);
        EXPECT_TRUE(rows[2]->appStoreButton()->isVisible());
        EXPECT_TRUE(inList(*view.skippedNote()));
        // The skipped note holds to at most two lines, even with its long title.
        EXPECT_LE(view.skippedNote()->shownLines().size(), 2);

        // The sheet's own buttons, "Stop After" naming the long title among them.
        for (const QPushButton* button :
             {view.stopNowButton(), view.stopAfterButton(), view.retryButton(), view.doneButton()}) {
            if (!button->isVisible())
                continue;
            // Each visible sheet button lies wholly inside the view's own rectangle.
            const QRect box(button->mapTo(&view, QPoint(0, 0)), button->size());
            EXPECT_TRUE(view.rect().contains(box)) << button->text().toStdString();
        }
        EXPECT_TRUE(view.stopAfterButton()->text().startsWith(QStringLiteral("Stop After ")));
    }
}

// A stand-in brew for runs through the main window: "install runview-ok"
// succeeds, "install runview-broken" fails for want of developer tools
// until the file "tools" exists, and "install runview-slow" prints a line
// and waits for the file "gate". What was installed is listed as installed.
QString brewScript(const WindowTestHome& home, const QString& flags)
{
    // Each exit of the script leaves a mark in this file under the tools folder.
    const QString ends = home.tools.folder() + QStringLiteral("/.calls/brew.ends");
    // The EXIT trap appends a byte to the ends file each time the script exits. F is the flags
    // folder; an install touches F/<name>, and "info --json=v2 --installed" lists just the names
    // whose flag file exists. Any command not matched exits 0 with no output. QString::arg fills
    // only the numbered %1 and %2 markers, leaving printf's %s alone.
    return QStringLiteral(
               "trap \"printf '\\036' >> '%1'\" EXIT\n"
               "F='%2'\n"
               "case \"$*\" in\n"
               "  'info --json=v2 --installed')\n"
               "    printf '{\"formulae\":['; sep=''\n"
               "    for name in runview-ok runview-broken runview-retry runview-slow runview-next; do\n"
               "      [ -e \"$F/$name\" ] && { printf '%s{\"full_name\":\"%s\",\"installed\":[{\"installed_on_request\":true}]}' \"$sep\" \"$name\"; sep=','; }\n"
               "    done\n"
               "    printf '],\"casks\":[]}\\n';;\n"
               "  'tap-info --json --installed') echo '[]';;\n"
               "  outdated*) echo '{\"formulae\":[],\"casks\":[]}';;\n"
               "  'install runview-ok'|'install runview-next') echo \"==> Pouring ${2}\"; touch \"$F/$2\";;\n"
               "  'install runview-broken'|'install runview-retry')\n"
               "    if [ -e \"$F/tools\" ]; then echo \"==> Pouring ${2}\"; touch \"$F/$2\";\n"
               "    else echo 'xcrun: error: invalid active developer path'; echo 'Error: No developer tools installed.'; exit 1; fi;;\n"
               "  'install runview-slow')\n"
               "    echo '==> Downloading runview-slow'\n"
               "    while [ ! -e \"$F/gate\" ]; do /bin/sleep 0.05; done; touch \"$F/$2\";;\n"
               "esac\n"
               "exit 0\n")
        .arg(ends, flags);
}

struct RunSheetFixture {
    RunSheetFixture()
    {
        // The flags folder must exist before the script touches files in it.
        QDir().mkpath(flags);
        // The script is added and written, then brew is switched on, before build opens the
        // window.
        test.home.tools.addScript(QStringLiteral("brew"), brewScript(test.home, flags));
        test.home.tools.write();
        test.home.useHomebrew(true);
        test.build();
    }

    // The run sheet's view, once the sheet shows.
    RunView* sheetView()
    {
        QDialog* sheet = nullptr;
        // Polls up to five seconds for the presenter to show the dialog named "runSheet", and
        // returns null if it never does.
        if (!QTest::qWaitFor([&] { return (sheet = test.root->presenter().dialog(QStringLiteral("runSheet"))); }, 5000))
            return nullptr;
        return sheet->findChild<RunView*>();
    }

    void touch(const QString& name)
    {
        QFile file(flags + u'/' + name);
        // Opening for writing creates the empty flag file, which the script only tests for
        // existence; the file closes when this function returns.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QStringList installs() const
    {
        // Keeps only the brew calls that begin with "install ", in the order they were made.
        return test.home.tools.commandLines(QStringLiteral("brew")).filter(QRegularExpression(QStringLiteral("^install ")));
    }

    RootViewFixture test;
    // Declared after test, so it is initialized only once test exists; its initializer reads
    // test.home.
    const QString flags = test.home.modelHome.home.path(QStringLiteral("brew-flags"));
};

// As a user does it: Retry Unfinished clicked, the retried run ends, and
// Return on the sheet closes it.
TEST(RunView, ReturnClosesARunThatARetryEnded)
{
    RunSheetFixture f;
    TestModel& model = f.test.model;
    // The retry formula fails until the "tools" flag file exists.
    startRun(model, AppModel::RunKind::install({formula(QStringLiteral("runview-retry"))}));
    RunView* view = f.sheetView();
    ASSERT_NE(view, nullptr);
    // The first run ends with one failure, since no tools flag exists yet.
    ASSERT_TRUE(waitUntil([&] { return view->headline() == QStringLiteral("Finished with 1 problem"); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return view->retryButton()->isVisible(); }));

    // With the tools flag present, the retried install succeeds.
    f.touch(QStringLiteral("tools"));
    QTest::mouseClick(view->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return !model.isInstalling() && view->headline() == QStringLiteral("All done"); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return view->doneButton()->isVisible(); }));
    // Exactly two install calls: the one that failed and the retry.
    EXPECT_EQ(f.installs(), (QStringList{"install runview-retry", "install runview-retry"}));

    QWidget* sheet = view->window();
    const QPointer<QWidget> closing(sheet);
    // Return goes to the focused widget if any, else to the sheet.
    QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, Qt::Key_Return);
    // Closing clears the model's run at once, before the sheet finishes going away.
    EXPECT_FALSE(model.run().has_value());
    // The sheet counts as closed once it is deleted or hidden.
    EXPECT_TRUE(waitUntil([&] { return closing.isNull() || !closing->isVisible(); }));
}

TEST(RunView, AMissingToolsFailureShowsItsRemedyAndRetryUnfinishedRunsOnlyWhatDidntFinish)
{
    RunSheetFixture f;
    TestModel& model = f.test.model;
    const Item ok = formula(QStringLiteral("runview-ok"));
    const Item broken = formula(QStringLiteral("runview-broken"));
    startRun(model, AppModel::RunKind::install({ok, broken}));
    RunView* view = f.sheetView();
    ASSERT_NE(view, nullptr);
    // Waits for the run to end while the model still holds it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isInstalling() && model.run(); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->headline() == QStringLiteral("Finished with 1 problem"); }));

    const QList<StepRow*> rows = view->stepRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->status(), QStringLiteral("Installed"));
    EXPECT_EQ(rows[1]->status(), QStringLiteral("Failed (exit 1)"));
    // The missing tools error gives the failed row its remedy hint and an enabled button.
    ASSERT_NE(rows[1]->commandLineToolsHint(), nullptr);
    EXPECT_TRUE(rows[1]->commandLineToolsButton()->isEnabled());
    ASSERT_NE(rows[1]->details(), nullptr);
    rows[1]->details()->toggle()->click();
    // The failed step's output, with the error line, shows in its opened Details.
    EXPECT_TRUE(rows[1]->details()->console()->text().contains(QStringLiteral("No developer tools installed")));
    EXPECT_EQ(buttons(*view), (QStringList{"Retry Unfinished", "Done"}));

    // The tools arrive; the retry plans afresh from this Mac.
    f.touch(QStringLiteral("tools"));
    view->retryButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.isInstalling(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isInstalling(); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->headline() == QStringLiteral("All done"); }));
    // The retry runs in the same sheet and the same view.
    EXPECT_EQ(f.test.root->presenter().dialog(QStringLiteral("runSheet"))->findChild<RunView*>(), view)
        << "the same sheet";
    ASSERT_EQ(view->stepRows().size(), 1);
    // Only the step that failed is planned again.
    EXPECT_EQ(view->stepRows().first()->title(), QStringLiteral("runview-broken"));
    EXPECT_EQ(view->stepRows().first()->details(), nullptr) << "no output kept for an item step";
    // runview-ok is installed once; runview-broken is tried twice.
    EXPECT_EQ(f.installs(), (QStringList{"install runview-ok", "install runview-broken", "install runview-broken"}));
    EXPECT_EQ(buttons(*view), QStringList{QStringLiteral("Done")});
}

TEST(RunView, StopAfterLetsTheSlowStepFinishStartsNoOtherAndReturnClosesTheEndedRun)
{
    RunSheetFixture f;
    TestModel& model = f.test.model;
    const Item slow = formula(QStringLiteral("runview-slow"));
    const Item next = formula(QStringLiteral("runview-next"));
    startRun(model, AppModel::RunKind::install({slow, next}));
    RunView* view = f.sheetView();
    ASSERT_NE(view, nullptr);
    const InstallStep::Action slowStep = InstallStep::Action::install(slow);
    // Waits for the slow step's first line, after which the script blocks until the gate file
    // exists.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model.stepOutput().value(slowStep).contains(QStringLiteral("==> Downloading runview-slow")); },
        15000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->stopAfterButton()->text() == QStringLiteral("Stop After runview-slow"); }));
    // The running row shows a live console before the stop is asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->stepRows().first()->liveConsole() != nullptr; }));
    ASSERT_TRUE(view->stopAfterButton()->isEnabled());
    EXPECT_TRUE(view->stopNowButton()->isEnabled());

    view->stopAfterButton()->click();
    // Clicking sets stopRequested on the model's run at once.
    EXPECT_TRUE(model.run()->stopRequested);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->headline() == QStringLiteral("Stopping after this item\u2026"); }));
    EXPECT_FALSE(view->stopAfterButton()->isEnabled());
    // Return does nothing while the run goes on.
    QWidget* sheet = view->window();
    // While the run goes on, Return leaves the run in place.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(model.run().has_value());

    // The gate file lets the slow install finish.
    f.touch(QStringLiteral("gate"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isInstalling(); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->headline() == QStringLiteral("Stopped"); }));
    EXPECT_EQ(model.run()->outcome(slowStep), Outcome::installed());
    // runview-next never started; it is skipped as stopped.
    EXPECT_EQ(model.run()->outcome(InstallStep::Action::install(next)), Outcome::skipped(QStringLiteral("Stopped")));
    // Only one install call reached brew.
    EXPECT_EQ(f.installs(), QStringList{QStringLiteral("install runview-slow")});
    EXPECT_EQ(buttons(*view), (QStringList{"Retry Unfinished", "Done"}));

    // Return presses Done.
    const QPointer<QWidget> closing(sheet);
    // Once the run has ended, Return acts as Done: it clears the run and the step output and
    // closes the sheet.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(model.run().has_value());
    EXPECT_TRUE(model.stepOutput().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull() || !closing->isVisible(); }));
}

} // namespace
