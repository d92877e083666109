/*
 * Tests the review sheet shown before a saved setup is applied, both through its static helpers
 * (groups, badge, notes) and as a live dialog over the model. Each case builds an ApplyFixture,
 * whose model has Homebrew present and a catalogue of four entries. It prepares a SavedSetup by
 * mutating that fixture, asks the model for the plan of that setup and compares the sheet's output
 * with expected strings. The live tests then change the model while the sheet is open and check
 * which changes make it plan again and which only touch the Apply button.
 */
#include "Screenshots.h"
#include "TestItems.h"
#include "WindowTestHome.h"

#include "ui/items/ItemIcon.h"
#include "ui/window/ApplySetupSheet.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Action = InstallStep::Action;
using Rule = PackagePolicy::Rule;

// A real model with Homebrew found and a catalogue that knows a few items.
struct ApplyFixture {
    // Homebrew is switched on before the catalogue is set, so every plan built later sees both;
    // tapped and pages are left out of the catalogue on purpose.
    ApplyFixture()
    {
        home.useHomebrew(true);
        CatalogEntry adminCask = WindowTestHome::entry(admin, QStringLiteral("Admin App"));
        // Only this entry asks for admin rights, which is what the "a cask the catalogue says
        // needs rights" note case depends on.
        adminCask.needsAdmin = true;
        model.setCatalogState(AppModel::CatalogState::ready(Catalog(
            {WindowTestHome::entry(wget, QStringLiteral("Wget")), WindowTestHome::entry(git, QStringLiteral("Git")),
             WindowTestHome::entry(firefox, QStringLiteral("Firefox")), adminCask})));
    }

    // The groups as lines: "# " before a title, "~ " before a note (with
    // its help in brackets), "label = value" for the others.
    QStringList lines(const SavedSetup& setup) const
    {
        QStringList lines;
        // The groups come from the same model and from the plan the model derives at call time, so
        // the lines reflect whatever the case's preparation installed or changed.
        for (const ApplySetupSheet::Group& group : ApplySetupSheet::groups(model, setup, model.planForSetup(setup))) {
            lines.append(QStringLiteral("# ") + group.title);
            for (const ApplySetupSheet::Row& row : group.rows) {
                // A note prints its help in brackets only when the help is non-empty; for example,
                // "0 already installed, skipped" names nobody and so has no brackets.
                if (row.isNote)
                    lines.append(QStringLiteral("~ ") + row.label
                                 + (row.help.isEmpty() ? QString() : QStringLiteral(" [") + row.help + u']'));
                else
                    lines.append(row.value.isEmpty() ? row.label : row.label + QStringLiteral(" = ") + row.value);
            }
        }
        return lines;
    }

    WindowTestHome home;
    // This is a reference into home, which is valid because members are initialised in declaration
    // order and home is declared first.
    TestModel& model = home.m();
    const Item wget = formula(QStringLiteral("wget"));
    const Item git = formula(QStringLiteral("git"));
    const Item firefox = cask(QStringLiteral("firefox"));
    const Item admin = cask(QStringLiteral("as-admin"));
    // The owner/repo prefix makes the plan add a tap row ahead of the items, while the item itself
    // is listed under the short name "as-tool".
    const Item tapped = formula(QStringLiteral("owner/repo/as-tool"));
    // This is an App Store item; plans that include it also install the "mas" command-line tool
    // first, as the live test shows.
    const Item pages = app(409201541, QStringLiteral("Pages"));
};

// Builds a configuration for a fixed repository with one Dotfile per (path, mode) pair, each given
// a fresh UUID and the same validated path in both path fields; an empty list gives a repository
// with no files.
DotfilesConfiguration dotfiles(const QList<std::pair<const char*, Dotfile::Mode>>& files)
{
    DotfilesConfiguration configuration{QStringLiteral("https://example.com/dotfiles.git"), {}, {}};
    for (const auto& [path, mode] : files) {
        const DotfilePath file = DotfilePath::validated(QString::fromUtf8(path));
        configuration.files.append(Dotfile{QUuid::createUuid(), file, file, mode});
    }
    return configuration;
}

// The expected note for a group that has nothing to do in a setup.
const QString none = QStringLiteral("~ None in this setup");

// What the review lists for the setups the cases describe.
TEST(ApplySetupSheet, GroupsListWhatApplyingWouldDo)
{
    using Prepare = std::function<SavedSetup(ApplyFixture&)>;
    // The first preset and its first option give a preference with a known title; the second
    // preference in the case below has no preset, so its label is just its key.
    const MacPreference::Preset& preset = MacPreference::presets().first();
    const MacPreference presetPreference{preset.domain, preset.key, preset.options.first().value};
    // Each row is a case name, a preparation that may change the fixture and returns the setup,
    // and the exact expected lines.
    const struct {
        const char* name;
        Prepare prepare;
        QStringList lines;
    } rows[] = {
        {"an empty setup", [](ApplyFixture&) { return setupNamed(QStringLiteral("Empty"), {}); },
         {"# Apps & Tools", none, "# Dotfiles", none, "# Mac Preferences", none}},
        {"everything installed",
         [](ApplyFixture& f) {
             // The skipped note names the items in setup order and joins them with "and".
             f.home.installOnly({f.wget, f.git});
             return setupNamed(QStringLiteral("Work"), {f.wget, f.git});
         },
         {"# Apps & Tools", "~ 2 already installed, skipped [Wget and Git]", "# Dotfiles", none, "# Mac Preferences",
          none}},
        {"everything ruled remove, nothing installed",
         [](ApplyFixture& f) {
             // Removal rules on items that aren't installed produce no rows, yet a "0 already
             // installed, skipped" note still appears, without help.
             SavedSetup setup = setupNamed(QStringLiteral("Work"), {f.wget, f.git});
             setup.setRule(Rule::remove, f.wget);
             setup.setRule(Rule::remove, f.git);
             return setup;
         },
         {"# Apps & Tools", "~ 0 already installed, skipped", "# Dotfiles", none, "# Mac Preferences", none}},
        {"a tap before every item, one skipped",
         [](ApplyFixture& f) {
             f.home.installOnly({f.git});
             // The expected order is the tap first, then as-tool ahead of Firefox even though the
             // setup lists Firefox first; Git shows only in the skipped note.
             return setupNamed(QStringLiteral("Work"), {f.firefox, f.git, f.tapped});
         },
         {"# Apps & Tools", "Add tap owner/repo = Tap", "as-tool = Install command-line tool",
          "Firefox = Install app", "~ 1 already installed, skipped [Git]", "# Dotfiles", none, "# Mac Preferences",
          none}},
        {"a removal and a hold",
         [](ApplyFixture& f) {
             f.home.installOnly({f.wget, f.firefox});
             SavedSetup setup = setupNamed(QStringLiteral("Work"), {f.wget, f.firefox});
             setup.setRule(Rule::remove, f.wget);
             // A held item that is installed gets its own Hold row and is also counted in the
             // skipped note.
             setup.setRule(Rule::hold, f.firefox);
             return setup;
         },
         {"# Apps & Tools", "Wget = Remove", "Firefox = Hold at its version",
          "~ 1 already installed, skipped [Firefox]", "# Dotfiles", none, "# Mac Preferences", none}},
        {"services already as wanted",
         [](ApplyFixture& f) {
             DeveloperState state;
             state.services.insert(QStringLiteral("postgresql@16"), ServiceState::atLogin);
             // The developer state already matches the wanted service, so the Developer group
             // appears with only its "already set up" note.
             f.model.setDeveloperState(state);
             SavedSetup setup = setupNamed(QStringLiteral("Work"), {});
             setup.services = QList<ServicePolicy>{{Ref::parse(QStringLiteral("postgresql@16")), ServiceState::atLogin}};
             return setup;
         },
         {"# Apps & Tools", none, "# Developer", "~ Everything is already set up", "# Dotfiles", none,
          "# Mac Preferences", none}},
        {"an empty developer list", [](ApplyFixture&) {
             SavedSetup setup = setupNamed(QStringLiteral("Work"), {});
             // An explicitly empty package list produces no Developer group at all, unlike the
             // services case above.
             setup.packages = QList<GlobalPackage>{};
             return setup;
         },
         {"# Apps & Tools", none, "# Dotfiles", none, "# Mac Preferences", none}},
        {"dotfiles and preferences, one without a preset",
         [presetPreference](ApplyFixture&) {
             SavedSetup setup = setupNamed(QStringLiteral("Work"), {});
             setup.dotfiles = dotfiles({{".zshrc", Dotfile::Mode::link}, {".config/git/config", Dotfile::Mode::copy}});
             setup.macPreferences = QList<MacPreference>{
                 presetPreference,
                 {QStringLiteral("com.example.tool"), QStringLiteral("ShowsHints"), MacPreferenceValue::boolean(true)}};
             return setup;
         },
         {"# Apps & Tools", none, "# Dotfiles", "~/.zshrc = Link", "~/.config/git/config = Copy",
          "# Mac Preferences",
          preset.title + QStringLiteral(" = ")
              + MacPreference::displayText(presetPreference.value, preset.domain, preset.key),
          QStringLiteral("ShowsHints = ")
              + MacPreference::displayText(MacPreferenceValue::boolean(true), QStringLiteral("com.example.tool"),
                                           QStringLiteral("ShowsHints"))}},
    };
    // A new fixture per row keeps installs and model changes from one case out of the next.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ApplyFixture f;
        const SavedSetup setup = row.prepare(f);
        EXPECT_EQ(f.lines(setup), row.lines);
    }
}

// Update and replace share the "Update" badge, and tap and service actions have an empty badge.
TEST(ApplySetupSheet, BadgesNameWhatHappensToTheItem)
{
    const struct {
        Action action;
        const char* badge;
    } rows[] = {
        {Action::install(formula(QStringLiteral("wget"))), "Install command-line tool"},
        {Action::install(cask(QStringLiteral("firefox"))), "Install app"},
        {Action::install(app(1, QStringLiteral("Pages"))), "Install app store"},
        {Action::update(cask(QStringLiteral("firefox"))), "Update"},
        {Action::replace(cask(QStringLiteral("firefox"))), "Update"},
        {Action::remove(formula(QStringLiteral("wget"))), "Remove"},
        {Action::hold(cask(QStringLiteral("firefox"))), "Hold at its version"},
        {Action::tap(QStringLiteral("owner/repo")), ""},
        {Action::service(Ref::parse(QStringLiteral("redis")), ServiceState::running), ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ApplySetupSheet::badge(row.action), QString::fromUtf8(row.badge)) << row.badge;
}

// The notes under the form: what to expect, in a fixed order.
TEST(ApplySetupSheet, NotesSayWhatToExpect)
{
    using Prepare = std::function<SavedSetup(ApplyFixture&)>;
    // The notes are one string whose sentences appear in a fixed order, and an empty string means
    // there is nothing to say.
    const struct {
        const char* name;
        Prepare prepare;
        const char* notes;
    } rows[] = {
        {"nothing to say", [](ApplyFixture& f) { return setupNamed(QStringLiteral("Work"), {f.wget}); }, ""},
        {"no Homebrew, items to install and dotfiles",
         [](ApplyFixture& f) {
             // Without Homebrew the items will be skipped; the expected text for this case has no
             // backup sentence even though a linked dotfile is present.
             f.home.useHomebrew(false);
             SavedSetup setup = setupNamed(QStringLiteral("Work"), {f.wget});
             setup.dotfiles = dotfiles({{".zshrc", Dotfile::Mode::link}});
             return setup;
         },
         "Homebrew isn't installed, so apps and tools will be skipped."},
        {"no Homebrew, nothing to install, a preference",
         [](ApplyFixture& f) {
             f.home.useHomebrew(false);
             // With wget already installed nothing is left to install, so the Homebrew warning
             // drops out and only the preference's backup sentence remains.
             f.home.installOnly({f.wget});
             SavedSetup setup = setupNamed(QStringLiteral("Work"), {f.wget});
             setup.macPreferences = QList<MacPreference>{
                 {QStringLiteral("com.example.tool"), QStringLiteral("Hints"), MacPreferenceValue::boolean(true)}};
             return setup;
         },
         "Originals are backed up first."},
        {"an App Store app and a dotfile",
         [](ApplyFixture& f) {
             SavedSetup setup = setupNamed(QStringLiteral("Work"), {f.pages});
             setup.dotfiles = dotfiles({{".zshrc", Dotfile::Mode::copy}});
             return setup;
         },
         "App Store apps need you signed in to the App Store. Originals are backed up first."},
        {"a cask the catalogue says needs rights",
         [](ApplyFixture& f) { return setupNamed(QStringLiteral("Work"), {f.wget, f.admin}); },
         "Some installs ask for Touch ID or your password."},
        {"the same cask installed already",
         [](ApplyFixture& f) {
             // Once the admin cask is installed it isn't planned, so the rights sentence
             // disappears.
             f.home.installOnly({f.admin});
             return setupNamed(QStringLiteral("Work"), {f.admin});
         },
         ""},
        {"the catalogue not loaded",
         [](ApplyFixture& f) {
             // While the catalogue is loading, needsAdmin isn't known, and no rights sentence is
             // given.
             f.model.setCatalogState(AppModel::CatalogState::loading());
             return setupNamed(QStringLiteral("Work"), {f.admin});
         },
         ""},
        {"a dotfiles repository without files",
         [](ApplyFixture& f) {
             SavedSetup setup = setupNamed(QStringLiteral("Work"), {f.wget});
             // A repository with no files and an empty preference list lead to no backup sentence.
             setup.dotfiles = dotfiles({});
             setup.macPreferences = QList<MacPreference>{};
             return setup;
         },
         ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ApplyFixture f;
        const SavedSetup setup = row.prepare(f);
        EXPECT_EQ(ApplySetupSheet::notes(f.model, setup, f.model.planForSetup(setup)), QString::fromUtf8(row.notes));
    }
}

// The sheet itself: its texts, the state of "Apply Setup", a new plan for
// every change of the model, and the developer state read on opening.
TEST(ApplySetupSheet, FollowsTheModelWhileOpen)
{
    ApplyFixture f;
    SavedSetup setup = setupNamed(QStringLiteral("Work"), {f.wget, f.firefox, f.pages});
    setup.dotfiles = dotfiles({{".zshrc", Dotfile::Mode::link}});
    // The setup is stored in the model as well as handed to the sheet.
    f.model.setSetups({setup});
    // Reading the developer state toggles this flag on and back off, which is why the wait below
    // needs at least two signals.
    QSignalSpy reads(&f.model, &AppModel::isReadingDeveloperStateChanged);
    ApplySetupSheet sheet(f.model, setup);
    sheet.show();
    EXPECT_EQ(sheet.size(), QSize(560, 600));
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    // The setup name sits inside Unicode isolate marks U+2068 and U+2069, so the name's text
    // direction can't reorder the surrounding sentence.
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("applySetupTitle"))->text(), QStringLiteral("Apply \u2068Work\u2069?"));
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("applySetupSubtitle"))->text(),
              QStringLiteral("Runs top to bottom. You can stop after any step and retry what didn't finish."));
    EXPECT_EQ(sheet.notesLabel()->text(),
              QStringLiteral("App Store apps need you signed in to the App Store. Originals are backed up first."));
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
    EXPECT_TRUE(sheet.applyButton()->isDefault());
    // The App Store client comes first for Pages.
    const auto rowTexts = [&sheet] {
        QStringList texts;
        for (const ApplySetupSheet::Row& row : sheet.shownGroups().first().rows)
            texts.append(row.label + QStringLiteral(" = ") + row.value);
        return texts;
    };
    // The "mas" row comes first because Pages needs the App Store client.
    EXPECT_EQ(rowTexts(), (QStringList{"mas = Install command-line tool", "Wget = Install command-line tool",
                                       "Firefox = Install app", "Pages = Install app store"}));
    // This waits up to 20 seconds for the read started on opening to finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads.count() >= 2 && !f.model.isReadingDeveloperState(); }, 20000))
        << "the developer state is read on opening";
    saveScreenshot(sheet, QStringLiteral("apply-setup-sheet"));

    // Installed meanwhile: planned again.
    f.home.installOnly({f.wget, f.firefox});
    // The skipped note shows up in the first group with an empty value, which leaves the trailing
    // " = " from rowTexts.
    EXPECT_EQ(rowTexts(), (QStringList{"mas = Install command-line tool", "Pages = Install app store",
                                       "2 already installed, skipped = "}));
    QStringList labels;
    // The review list flattens every group into one model, so labels from Dotfiles and Mac
    // Preferences appear alongside the item rows.
    const QAbstractItemModel& lines = *sheet.reviewList()->model();
    for (int line = 0; line < lines.rowCount(); ++line)
        labels.append(lines.index(line, 0).data().toString());
    EXPECT_TRUE(labels.contains(QStringLiteral("2 already installed, skipped")));
    // Its tooltip names them, each isolated on its own.
    const QString skippedHelp
        = lines.index(int(labels.indexOf(QStringLiteral("2 already installed, skipped"))), 0).data(Qt::ToolTipRole).toString();
    // There are two skipped names, so there are exactly two isolate pairs, one around each name.
    EXPECT_EQ(skippedHelp.count(QChar(0x2068)), 2) << skippedHelp.toStdString();
    EXPECT_EQ(skippedHelp.count(QChar(0x2069)), 2) << skippedHelp.toStdString();
    EXPECT_TRUE(skippedHelp.contains(QStringLiteral("\u2068Wget\u2069"))) << skippedHelp.toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("~/.zshrc")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Mac Preferences")));

    // A run elsewhere disables it; so does a plan without steps.
    f.model.setIsInstalling(true);
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    f.model.setIsInstalling(false);
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
    SavedSetup nothing = setupNamed(QStringLiteral("Nothing"), {});
    // Replacing the setup updates the title and the notes, and it disables Apply because the empty
    // setup plans no steps.
    sheet.setSetup(nothing);
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("applySetupTitle"))->text(), QStringLiteral("Apply \u2068Nothing\u2069?"));
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    EXPECT_EQ(sheet.notesLabel()->text(), QString());
    // apply() with nothing to run leaves the sheet open.
    sheet.apply();
    EXPECT_TRUE(sheet.isVisible()) << "nothing to apply";

    // Cancel closes it and starts nothing.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    // settle() gives any deferred start a chance to happen before the check that no run was
    // recorded.
    settle();
    EXPECT_FALSE(f.model.lastRun());
}

// A setup of thousands of items: the review is one painted list, no widget
// or icon loader per row, and a run starting elsewhere changes only the
// button, without planning again.
TEST(ApplySetupSheet, ALargeSetupIsOnePaintedList)
{
    ApplyFixture f;
    QList<Item> items;
    // Odd indices become casks and even indices become formulae, so row 1 of the list, the first
    // item, is big-tool-0.
    for (int index = 0; index < 3000; ++index)
        items.append(index % 2 ? cask(QStringLiteral("big-app-%1").arg(index))
                               : formula(QStringLiteral("big-tool-%1").arg(index)));
    const SavedSetup setup = setupNamed(QStringLiteral("Large"), items);
    ApplySetupSheet sheet(f.model, setup);
    sheet.show();
    settle();

    QListView* list = sheet.reviewList();
    ASSERT_NE(list, nullptr);
    // Three titles, 3,000 item rows, the notes of Dotfiles and Mac Preferences.
    EXPECT_EQ(list->model()->rowCount(), 3 + 3000 + 2);
    // No ItemIcon exists and few widgets overall, so the rows are drawn by the list rather than
    // built as widgets.
    EXPECT_TRUE(sheet.findChildren<ItemIcon*>().isEmpty());
    EXPECT_LE(sheet.findChildren<QWidget*>().size(), 20);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("big-tool-0"));
    // The badge text is exposed through a custom role next to the label in the display role.
    EXPECT_EQ(list->model()->index(1, 0).data(ApplySetupSheet::valueRole).toString(),
              QStringLiteral("Install command-line tool"));

    // A model reset marks a new plan, so counting resets shows whether the sheet planned again.
    QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);
    const InstallPlan before = sheet.plan();
    f.model.setIsInstalling(true);
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    f.model.setIsInstalling(false);
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
    EXPECT_EQ(resets.count(), 0) << "not planned again for a run";
    // An input of the plan does plan again.
    f.home.installOnly({items.first()});
    EXPECT_GE(resets.count(), 1);
    settle();
    saveScreenshot(sheet, QStringLiteral("apply-setup-sheet-large"));
}

} // namespace
