/*
 * Checks the menu that sets what applying a saved setup does with one item. It covers the face
 * (text and symbol) shown for each rule, the menu's entries and check mark, how triggering an
 * entry writes the rule into the model's stored setup, when a Version submenu appears, and the
 * tooltip. The menu is built from a setup value, so each test rebuilds it from the model after a
 * trigger to see the change. The caller owns each menu, held here in a unique_ptr.
 */
#include "TestItems.h"
#include "WindowTestHome.h"

#include "ui/items/SetupRuleMenu.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Rule = PackagePolicy::Rule;

TEST(SetupRuleMenu, FaceShowsTheRule)
{
    // Each row pairs a rule, or none, with the face's expected text and symbol; no rule reads as
    // plain Install with no symbol.
    const struct {
        std::optional<Rule> rule;
        const char* text;
        std::optional<QString> symbol;
    } rows[] = {
        {std::nullopt, "Install", std::nullopt},
        {Rule::keepUpdated, "Keep Updated", QStringLiteral("arrow.triangle.2.circlepath")},
        {Rule::hold, "Hold Updates", QStringLiteral("pause.fill")},
        {Rule::remove, "Remove", QStringLiteral("trash")},
    };
    // Face compares text and symbol together, so a wrong symbol fails even when the text matches.
    for (const auto& row : rows)
        EXPECT_EQ(setupRuleMenu::face(row.rule), (setupRuleMenu::Face{QString::fromUtf8(row.text), row.symbol}));
}

// Collects the texts of checked actions in menu order, so a test can assert that exactly one entry
// is marked.
QStringList checkedEntries(const QMenu& menu)
{
    QStringList checked;
    for (const QAction* action : menu.actions()) {
        if (action->isChecked())
            checked.append(action->text());
    }
    return checked;
}

// Remove, then Install again: the setup keeps no policy for the item.
TEST(SetupRuleMenu, ChoicesSetTheRuleInTheSavedSetup)
{
    WindowTestHome home;
    TestModel& model = home.m();
    const Item wget = formula(QStringLiteral("wget"));
    model.setSetups({setupNamed(QStringLiteral("Work"), {wget})});
    // A lambda rather than a copy: every trigger replaces the setup stored in the model, and
    // calling first() again sees the change.
    const auto setup = [&model] { return model.setups().first(); };

    std::unique_ptr<QMenu> menu(setupRuleMenu::menu(model, setup(), wget));
    // A leading '-' marks a section title, a lone '-' a separator.
    EXPECT_EQ(menuEntries(*menu),
              (QStringList{"-When Applying This Setup", "Install", "Install and Keep Updated", "Install and Hold Updates",
                           "-", "Remove from This Mac"}));
    // With no rule for the item, Install is the checked entry.
    EXPECT_EQ(checkedEntries(*menu), QStringList{"Install"});
    EXPECT_EQ(setupRuleMenu::face(setup(), wget).text, QStringLiteral("Install"));

    findAction(*menu, QStringLiteral("Remove from This Mac"))->trigger();
    // The trigger writes through the model, so the stored setup changes while this menu keeps the
    // old one.
    EXPECT_EQ(setup().rule(wget), Rule::remove);
    // The menu built again from the changed setup marks the new rule.
    menu.reset(setupRuleMenu::menu(model, setup(), wget));
    EXPECT_EQ(checkedEntries(*menu), QStringList{"Remove from This Mac"});
    EXPECT_EQ(setupRuleMenu::face(setup(), wget).text, QStringLiteral("Remove"));

    findAction(*menu, QStringLiteral("Install"))->trigger();
    // Choosing Install clears the rule, and with no rule left the setup drops its policies
    // altogether rather than keeping an empty set.
    EXPECT_FALSE(setup().rule(wget));
    EXPECT_FALSE(setup().policies.has_value());

    menu.reset(setupRuleMenu::menu(model, setup(), wget));
    // Keep Updated sets a rule again from the state with no policies.
    findAction(*menu, QStringLiteral("Install and Keep Updated"))->trigger();
    EXPECT_EQ(setup().rule(wget), Rule::keepUpdated);
}

// A catalogue entry for a formula, titled by its own name; retired is set only when asked.
CatalogEntry formulaEntry(const QString& name, bool retired = false)
{
    CatalogEntry entry = WindowTestHome::entry(formula(name), name);
    if (retired)
        entry.retired = true;
    return entry;
}

// "Version" appears only for an untapped formula with siblings, while the
// catalogue is ready.
TEST(SetupRuleMenu, VersionsOnlyForAnUntappedFormulaWithSiblings)
{
    // The catalogue mixes plain siblings with a retired one, a tapped formula and a cask of the
    // same base name, so each row checks which kinds of item get a Version entry.
    const Catalog catalog({formulaEntry(QStringLiteral("python@3.11")), formulaEntry(QStringLiteral("python@3.12")),
                           formulaEntry(QStringLiteral("python")), formulaEntry(QStringLiteral("python@2"), true),
                           formulaEntry(QStringLiteral("owner/tools/python@3.12")),
                           WindowTestHome::entry(cask(QStringLiteral("python")), QStringLiteral("Python"))});
    const struct {
        const char* name;
        Item item;
        bool ready;
        bool versions;
    } rows[] = {
        {"untapped formula, catalogue ready", formula(QStringLiteral("python@3.12")), true, true},
        {"its base name too", formula(QStringLiteral("python")), true, true},
        {"while the catalogue loads", formula(QStringLiteral("python@3.12")), false, false},
        {"a cask", cask(QStringLiteral("python")), true, false},
        {"an App Store app", app(1, QStringLiteral("Python")), true, false},
        {"a tapped formula", formula(QStringLiteral("owner/tools/python@3.12")), true, false},
        {"a formula without siblings", formula(QStringLiteral("wget")), true, false},
    };
    // A fresh home per row, so one row's catalogue state can't reach the next; without ready the
    // catalogue is never set.
    for (const auto& row : rows) {
        WindowTestHome home;
        TestModel& model = home.m();
        if (row.ready)
            model.setCatalogState(AppModel::CatalogState::ready(catalog));
        const SavedSetup setup = setupNamed(QStringLiteral("Work"), {row.item});
        std::unique_ptr<QMenu> menu(setupRuleMenu::menu(model, setup, row.item));
        // Only whether Version is present is checked here; its contents are checked in the next
        // test.
        EXPECT_EQ(findAction(*menu, QStringLiteral("Version")) != nullptr, row.versions) << row.name;
    }
}

TEST(SetupRuleMenu, VersionChoiceReplacesTheItem)
{
    WindowTestHome home;
    TestModel& model = home.m();
    model.setCatalogState(AppModel::CatalogState::ready(
        Catalog({formulaEntry(QStringLiteral("python@3.11")), formulaEntry(QStringLiteral("python@3.12")),
                 formulaEntry(QStringLiteral("python"))})));
    const Item current = formula(QStringLiteral("python@3.12"));
    const Item listed = formula(QStringLiteral("python@3.11"));
    const Item base = formula(QStringLiteral("python"));
    SavedSetup setup = setupNamed(QStringLiteral("Work"), {current, listed});
    setup.setRule(Rule::hold, current);
    model.setSetups({setup});

    std::unique_ptr<QMenu> menu(setupRuleMenu::menu(model, setup, current));
    QAction* version = findAction(*menu, QStringLiteral("Version"));
    ASSERT_TRUE(version && version->menu());
    // Base name first, then newest first; a sibling the setup lists already
    // can't be chosen, the item itself can.
    EXPECT_EQ(menuEntries(*version->menu()), (QStringList{"python", "python@3.12", "!python@3.11"}));
    // The item itself is the checked version.
    EXPECT_EQ(checkedEntries(*version->menu()), QStringList{"python@3.12"});

    findAction(*version->menu(), QStringLiteral("python"))->trigger();
    const SavedSetup changed = model.setups().first();
    EXPECT_EQ(changed.items, (QList<Item>{base, listed}));
    EXPECT_EQ(changed.rule(base), Rule::hold);
    EXPECT_FALSE(changed.rule(current));
}

TEST(SetupRuleMenu, HelpNamesTheItemsTitle)
{
    WindowTestHome home;
    TestModel& model = home.m();
    CatalogEntry entry = WindowTestHome::entry(cask(QStringLiteral("firefox")), QStringLiteral("Firefox"));
    model.setCatalogState(AppModel::CatalogState::ready(Catalog({entry})));
    // With a catalogue entry the tooltip uses the entry's title, Firefox, not the token firefox.
    EXPECT_EQ(setupRuleMenu::toolTip(model, entry.item), QStringLiteral("What Apply Setup does with Firefox"));
    // Without an entry, the item's own name.
    EXPECT_EQ(setupRuleMenu::toolTip(model, formula(QStringLiteral("owner/tools/cli"))),
              QStringLiteral("What Apply Setup does with cli"));
}

} // namespace
