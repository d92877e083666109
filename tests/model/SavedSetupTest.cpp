/*
 * Tests SavedSetup: how its per-item policies are looked up, set and carried over when an item is
 * replaced, which items count as installable, and how the setup and its optional sections are
 * written to and read from JSON. The setup helper builds a fixed setup around given items and
 * policies, and the Item constants give the tables readable names. Policies is an optional list so
 * the tests can tell an absent list from an empty one, a difference that equality, hashing and
 * encoding all keep. Table-driven cases report their row text on failure.
 */
#include "model/Json.h"
#include "model/SavedSetup.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include "TestItems.h"

#include <gtest/gtest.h>

using namespace tolva;
using tolva::testing::cask;
using tolva::testing::formula;

namespace {

using Rule = PackagePolicy::Rule;
using Policies = std::optional<QList<PackagePolicy>>;

const Item git = formula("git");
const Item jq = formula("jq");
const Item wget = formula("wget");
const Item firefox = cask("firefox");
// The one App Store item among the constants; the rest are formulas and a cask.
const Item xcode = Item::mas(497799835, QStringLiteral("Xcode"));

// Every setup built here shares one id, name and createdAt, so results differ only in items and
// policies. The fractional createdAt lets the JSON tests check that sub-second precision is kept.
SavedSetup setup(QList<Item> items, Policies policies = std::nullopt)
{
    SavedSetup result;
    result.id = QUuid::fromString(QStringLiteral("6f1c2b7e-52a4-4c3d-9e8f-0a1b2c3d4e5f"));
    result.name = QStringLiteral("Work laptop");
    result.items = std::move(items);
    result.createdAt = Timestamp{757382400.25};
    result.policies = std::move(policies);
    return result;
}

// Wraps json::parse so that expected documents can be written inline as C string literals.
QJsonValue parse(const char* json)
{
    return json::parse(QByteArray(json));
}

// allRules lists keepUpdated, hold and remove in that order, and toString and fromString
// round-trip each one. fromString matches exactly: a capitalised or snake_case spelling gives
// nullopt rather than a rule.
TEST(PackagePolicyRule, StoredAsItsText)
{
    EXPECT_EQ(PackagePolicy::allRules(), (QList<Rule>{Rule::keepUpdated, Rule::hold, Rule::remove}));
    for (Rule rule : PackagePolicy::allRules())
        EXPECT_EQ(fromString<Rule>(toString(rule)), rule);
    EXPECT_EQ(toString(Rule::keepUpdated), QStringLiteral("keepUpdated"));
    EXPECT_EQ(fromString<Rule>(QStringLiteral("Hold")), std::nullopt);
    EXPECT_EQ(fromString<Rule>(QStringLiteral("keep_updated")), std::nullopt);
}

// rule() answers with the first policy matching the item, so git's hold hides its later
// keepUpdated. An item without a policy, or a setup whose policies are absent or empty, gives
// nullopt.
TEST(SavedSetupRule, FirstPolicyOfTheItemAnswers)
{
    const SavedSetup ruled = setup({git, jq}, QList<PackagePolicy>{{jq, Rule::remove}, {git, Rule::hold}, {git, Rule::keepUpdated}});
    EXPECT_EQ(ruled.rule(git), Rule::hold);
    EXPECT_EQ(ruled.rule(jq), Rule::remove);
    EXPECT_EQ(ruled.rule(wget), std::nullopt);
    // Item equality: the same name as a cask, or the same App Store id under
    // another name, is another item.
    EXPECT_EQ(ruled.rule(cask("git")), std::nullopt);
    EXPECT_EQ(setup({git}).rule(git), std::nullopt);
    EXPECT_EQ(setup({git}, QList<PackagePolicy>{}).rule(git), std::nullopt);
}

// setRule removes every policy for the item, then appends the new one at the end when a rule is
// given. A list left empty after clearing becomes absent. For example, git hold, jq remove and git
// remove with hold for git leave jq remove followed by git hold.
TEST(SavedSetupSetRule, Table)
{
    const struct {
        const char* what;
        Policies before;
        std::optional<Rule> rule;
        Item item;
        Policies after;
    } cases[] = {
        {"first rule makes the list", std::nullopt, Rule::hold, git, QList<PackagePolicy>{{git, Rule::hold}}},
        {"appends at the end",
         QList<PackagePolicy>{{git, Rule::hold}},
         Rule::remove,
         jq,
         QList<PackagePolicy>{{git, Rule::hold}, {jq, Rule::remove}}},
        {"a new rule moves the item's policy to the end",
         QList<PackagePolicy>{{git, Rule::hold}, {jq, Rule::remove}},
         Rule::keepUpdated,
         git,
         QList<PackagePolicy>{{jq, Rule::remove}, {git, Rule::keepUpdated}}},
        {"every duplicate goes",
         QList<PackagePolicy>{{git, Rule::hold}, {jq, Rule::remove}, {git, Rule::remove}},
         Rule::hold,
         git,
         QList<PackagePolicy>{{jq, Rule::remove}, {git, Rule::hold}}},
        {"clearing one of two keeps the other",
         QList<PackagePolicy>{{git, Rule::hold}, {jq, Rule::remove}},
         std::nullopt,
         git,
         QList<PackagePolicy>{{jq, Rule::remove}}},
        {"clearing the only rule makes the list absent",
         QList<PackagePolicy>{{git, Rule::hold}, {git, Rule::remove}},
         std::nullopt,
         git,
         std::nullopt},
        {"clearing without policies leaves them absent", std::nullopt, std::nullopt, git, std::nullopt},
        {"clearing on an empty list makes it absent", QList<PackagePolicy>{}, std::nullopt, git, std::nullopt},
        {"clearing an item without a rule keeps the others",
         QList<PackagePolicy>{{jq, Rule::hold}},
         std::nullopt,
         git,
         QList<PackagePolicy>{{jq, Rule::hold}}},
    };
    // Every case starts from the same two items, and the items check confirms setRule edits only
    // the policies.
    for (const auto& c : cases) {
        SavedSetup changed = setup({git, jq}, c.before);
        changed.setRule(c.rule, c.item);
        EXPECT_EQ(changed.policies, c.after) << c.what;
        EXPECT_EQ(changed.items, (QList<Item>{git, jq})) << c.what;
    }
}

// replaceItem puts the replacement at the old item's first position and moves the old item's rule,
// if any, to the end under the replacement. Any earlier policy of the replacement is dropped, and
// the list becomes absent if nothing remains. Nothing changes when the old item is missing or the
// replacement is already listed. Replacing an item with itself leaves even an empty policy list as
// it is.
TEST(SavedSetupReplaceItem, Table)
{
    const struct {
        const char* what;
        QList<Item> items;
        Policies policies;
        Item old;
        Item replacement;
        QList<Item> itemsAfter;
        Policies policiesAfter;
    } cases[] = {
        {"takes the position and the rule",
         {git, jq, wget},
         QList<PackagePolicy>{{jq, Rule::hold}, {wget, Rule::remove}},
         jq,
         firefox,
         {git, firefox, wget},
         QList<PackagePolicy>{{wget, Rule::remove}, {firefox, Rule::hold}}},
        {"without a rule the new item has none",
         {git, jq},
         QList<PackagePolicy>{{git, Rule::hold}},
         jq,
         xcode,
         {git, xcode},
         QList<PackagePolicy>{{git, Rule::hold}}},
        {"the only rule moving keeps the list",
         {git},
         QList<PackagePolicy>{{git, Rule::keepUpdated}},
         git,
         jq,
         {jq},
         QList<PackagePolicy>{{jq, Rule::keepUpdated}}},
        {"an item listed twice: the first position changes",
         {git, jq, git},
         std::nullopt,
         git,
         wget,
         {wget, jq, git},
         std::nullopt},
        {"a stale policy of the new item is replaced by the old item's rule",
         {git},
         QList<PackagePolicy>{{jq, Rule::remove}, {git, Rule::hold}},
         git,
         jq,
         {jq},
         QList<PackagePolicy>{{jq, Rule::hold}}},
        {"a stale policy of the new item goes when the old item has no rule",
         {git},
         QList<PackagePolicy>{{jq, Rule::remove}},
         git,
         jq,
         {jq},
         std::nullopt},
        {"old item not in the setup",
         {git, jq},
         QList<PackagePolicy>{{git, Rule::hold}},
         wget,
         firefox,
         {git, jq},
         QList<PackagePolicy>{{git, Rule::hold}}},
        {"new item already in the setup",
         {git, jq},
         QList<PackagePolicy>{{git, Rule::hold}},
         git,
         jq,
         {git, jq},
         QList<PackagePolicy>{{git, Rule::hold}}},
        {"replacing an item with itself",
         {git},
         QList<PackagePolicy>{},
         git,
         git,
         {git},
         QList<PackagePolicy>{}},
    };
    // Both items and policies are compared, since a replacement can move entries in each.
    for (const auto& c : cases) {
        SavedSetup changed = setup(c.items, c.policies);
        changed.replaceItem(c.old, c.replacement);
        EXPECT_EQ(changed.items, c.itemsAfter) << c.what;
        EXPECT_EQ(changed.policies, c.policiesAfter) << c.what;
    }
}

// installableItems keeps setup order and leaves out an item only when its first policy is remove.
// Hold, keepUpdated and no policy all count as installable, so xcode is dropped because remove
// precedes its keepUpdated.
TEST(SavedSetupInstallableItems, LeavesOutOnlyItemsRuledRemove)
{
    const SavedSetup ruled = setup({git, jq, wget, firefox, xcode},
                                   QList<PackagePolicy>{{jq, Rule::hold},
                                                        {wget, Rule::remove},
                                                        {firefox, Rule::keepUpdated},
                                                        {xcode, Rule::remove},
                                                        {xcode, Rule::keepUpdated}});
    EXPECT_EQ(ruled.installableItems(), (QList<Item>{git, jq, firefox}));
    // The first policy of an item decides, as everywhere else.
    const SavedSetup keptFirst = setup({xcode}, QList<PackagePolicy>{{xcode, Rule::hold}, {xcode, Rule::remove}});
    EXPECT_EQ(keptFirst.installableItems(), (QList<Item>{xcode}));
    // An empty setup yields an empty list.
    EXPECT_EQ(setup({}).installableItems(), QList<Item>{});
}

// With no optional section set, encode writes only id, name, items and createdAt, and the id comes
// out as upper-case hex. Decoding that same document gives an equal setup with every optional
// section absent.
TEST(SavedSetupJson, MinimalSetupWritesOnlyTheRequiredKeys)
{
    const SavedSetup minimal = setup({git, xcode});
    const QJsonValue expected = parse(R"({
        "id": "6F1C2B7E-52A4-4C3D-9E8F-0A1B2C3D4E5F",
        "name": "Work laptop",
        "items": [{"formula": "git"}, {"mas": {"id": 497799835, "name": "Xcode"}}],
        "createdAt": 757382400.25
    })");
    EXPECT_EQ(minimal.encode(), expected);
    const SavedSetup read = SavedSetup::decode(expected);
    EXPECT_EQ(read, minimal);
    EXPECT_FALSE(read.dotfiles || read.macPreferences || read.policies || read.extensions || read.services
                 || read.packages);
}

// A document using every section. Decoding accepts a lower-case id and normalises items
// (Homebrew/cask/Firefox becomes the firefox cask) and extension identifiers (trimmed and
// lowercased). A preference with no value is kept with a value of nullopt. Writing back gives the
// upper-case id and the normalised items, and it decodes to an equal setup.
TEST(SavedSetupJson, EverySectionReadsAndWritesBack)
{
    const QJsonValue stored = parse(R"({
        "id": "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
        "name": "Everything",
        "items": [{"cask": "Homebrew/cask/Firefox"}, {"formula": "hashicorp/tap/terraform"}],
        "createdAt": 700000000.5,
        "dotfiles": {"repository": "https://github.com/me/dotfiles.git", "ref": "main", "files": [
            {"id": "11111111-2222-4333-8444-555555555555", "source": "zsh/.zshrc", "destination": ".zshrc", "mode": "link"}
        ]},
        "macPreferences": [
            {"domain": "com.apple.dock", "key": "autohide", "value": {"boolean": {"_0": true}}},
            {"domain": "com.apple.dock", "key": "tilesize"}
        ],
        "policies": [{"item": {"formula": "hashicorp/tap/terraform"}, "rule": "hold"}],
        "extensions": [{"editor": "cursor", "identifier": " MS-Python.Python "}],
        "services": [{"formula": "postgresql@16", "state": "atLogin"}],
        "packages": [{"manager": "npm", "name": "typescript"}]
    })");
    const SavedSetup read = SavedSetup::decode(stored);
    EXPECT_EQ(read.id, QUuid::fromString(QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D")));
    EXPECT_EQ(read.items, (QList<Item>{firefox, formula("hashicorp/tap/terraform")}));
    EXPECT_EQ(read.createdAt, Timestamp{700000000.5});
    ASSERT_TRUE(read.dotfiles);
    EXPECT_EQ(read.dotfiles->files.size(), 1);
    EXPECT_EQ(read.macPreferences->size(), 2);
    EXPECT_EQ(read.macPreferences->at(1).value, std::nullopt);
    EXPECT_EQ(read.policies, (Policies{{{formula("hashicorp/tap/terraform"), Rule::hold}}}));
    EXPECT_EQ(read.extensions, (QList<EditorExtension>{{Editor::cursor, QStringLiteral("ms-python.python")}}));
    EXPECT_EQ(read.services, (QList<ServicePolicy>{{Ref::parse(QStringLiteral("postgresql@16")), ServiceState::atLogin}}));
    EXPECT_EQ(read.packages, (QList<GlobalPackage>{{PackageManager::npm, QStringLiteral("typescript")}}));

    const QJsonObject written = read.encode().toObject();
    EXPECT_EQ(written.value(QStringLiteral("id")), QJsonValue(QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D")));
    EXPECT_EQ(written.value(QStringLiteral("items")), parse(R"([{"cask": "firefox"}, {"formula": "hashicorp/tap/terraform"}])"));
    // Ten keys: the four required ones plus all six optional sections, each of them present in
    // this document.
    EXPECT_EQ(written.keys().size(), 10);
    EXPECT_EQ(SavedSetup::decode(written), read);
}

// A null section decodes as absent while [] decodes as an empty list. Encoding keeps the
// difference: the empty list is written back as [], and the absent policies key is left out.
TEST(SavedSetupJson, NullIsAbsentAndEmptyListsStayEmpty)
{
    const SavedSetup read = SavedSetup::decode(parse(R"({
        "id": "6F1C2B7E-52A4-4C3D-9E8F-0A1B2C3D4E5F", "name": "", "items": [], "createdAt": 0,
        "dotfiles": null, "macPreferences": [], "policies": null, "extensions": [], "services": null, "packages": []
    })"));
    EXPECT_EQ(read.dotfiles, std::nullopt);
    EXPECT_EQ(read.macPreferences, QList<MacPreference>{});
    EXPECT_EQ(read.policies, std::nullopt);
    EXPECT_EQ(read.extensions, QList<EditorExtension>{});
    EXPECT_EQ(read.services, std::nullopt);
    EXPECT_EQ(read.packages, QList<GlobalPackage>{});
    const QJsonObject written = read.encode().toObject();
    EXPECT_EQ(written.value(QStringLiteral("macPreferences")), QJsonArray());
    EXPECT_FALSE(written.contains(QStringLiteral("policies")));

    // Equality and hashing see the difference between absent and empty.
    SavedSetup absent = read;
    absent.macPreferences.reset();
    EXPECT_NE(absent, read);
    // read appears twice and collapses, while absent stays a separate element, which makes two.
    EXPECT_EQ(QSet<SavedSetup>({read, absent, read}).size(), 2);
}

// decodeList reads an array of setups and throws when any element fails, instead of skipping that
// element. The first check shows the good setup alone decodes to one entry, so each failing case
// below comes from its second element.
TEST(SavedSetupJson, OneBadElementFailsTheWholeDocument)
{
    const char* good = R"({"id": "6F1C2B7E-52A4-4C3D-9E8F-0A1B2C3D4E5F", "name": "A", "items": [], "createdAt": 1})";
    EXPECT_EQ(SavedSetup::decodeList(parse((QByteArray("[") + good + "]").constData())).size(), 1);

    // Covers bad or missing rules, a missing or textual createdAt, an id without hyphens or
    // wrapped in braces, a reference Ref::parse refuses, an extension identifier without a dot, an
    // unknown service state and a dotfile source that climbs out with ...
    const struct {
        const char* what;
        const char* setup;
    } cases[] = {
        {"unknown rule",
         R"({"id": "6F1C2B7E-52A4-4C3D-9E8F-0A1B2C3D4E5F", "name": "B", "items": [], "createdAt": 1,
             "policies": [{"item": {"formula": "git"}, "rule": "pin"}]})"},
        {"rule in another letter case",
         R"({"id": "6F1C2B7E-52A4-4C3D-9E8F-0A1B2C3D4E5F", "name": "B", "items": [], "createdAt": 1,
             "policies": [{"item": {"formula": "git"}, "rule": "Hold"}]})"},
        {"policy without a rule",
         R"({"id": "6F1C2B7E-52A4-4C3D-9E8F-0A1B2C3D4E5F", "name": "B", "items": [], "createdAt": 1,
             "policies": [{"item": {"formula": "git"}}]})"},
        {"missing createdAt", R"({"id": "6F1C2B7E-52A4-4C3D-9E8F-0A1B2C3D4E5F", "name": "B", "items": []})"},
        {"id not a UUID", R"({"id": "6F1C2B7E52A44C3D9E8F0A1B2C3D4E5F", "name": "B", "items": [], "createdAt": 1})"},
        {"id in braces", R"({"id": "{6F1C2B7E-52A4-4C3D-9E8F-0A1B2C3D4E5F}", "name": "B", "items": [], "createdAt": 1})"},
        {"createdAt as text",
         R"({"id": "6F1C2B7E-52A4-4C3D-9E8F-0A1B2C3D4E5F", "name": "B", "items": [], "createdAt": "2024-01-01"})"},
        {"invalid reference",
         R"({"id": "6F1C2B7E-52A4-4C3D-9E8F-0A1B2C3D4E5F", "name": "B", "items": [{"formula": "--force"}], "createdAt": 1})"},
        {"invalid extension identifier",
         R"({"id": "6F1C2B7E-52A4-4C3D-9E8F-0A1B2C3D4E5F", "name": "B", "items": [], "createdAt": 1,
             "extensions": [{"editor": "vscode", "identifier": "no-dot"}]})"},
        {"unknown service state",
         R"({"id": "6F1C2B7E-52A4-4C3D-9E8F-0A1B2C3D4E5F", "name": "B", "items": [], "createdAt": 1,
             "services": [{"formula": "redis", "state": "paused"}]})"},
        {"invalid dotfile path",
         R"({"id": "6F1C2B7E-52A4-4C3D-9E8F-0A1B2C3D4E5F", "name": "B", "items": [], "createdAt": 1,
             "dotfiles": {"repository": "https://example.com/d.git", "ref": "", "files": [
               {"id": "11111111-2222-4333-8444-555555555555", "source": "../etc", "destination": ".x", "mode": "copy"}]}})"},
    };
    // A bad reference raises RefError rather than JsonError, as the Item tests show, so
    // EXPECT_ANY_THROW is used where no single error type fits every case.
    for (const auto& c : cases) {
        const QByteArray document = QByteArray("[") + good + ", " + c.setup + "]";
        EXPECT_ANY_THROW(SavedSetup::decodeList(parse(document.constData()))) << c.what;
    }
}

// A rule outside the three known texts is reported as dataCorrupted with path rule, the key
// holding the bad value. Valid rules decode, and encode back as their plain text.
TEST(SavedSetupJson, UnknownRuleIsCorruptedDataAtItsPath)
{
    try {
        PackagePolicy::decode(parse(R"({"item": {"cask": "zed"}, "rule": "pin"})"));
        FAIL() << "no error";
    } catch (const JsonError& error) {
        EXPECT_EQ(error.kind, JsonError::Case::dataCorrupted);
        EXPECT_EQ(error.path, QStringLiteral("rule"));
    }
    EXPECT_EQ(PackagePolicy::decode(parse(R"({"item": {"cask": "zed"}, "rule": "remove"})")),
              (PackagePolicy{cask("zed"), Rule::remove}));
    EXPECT_EQ((PackagePolicy{cask("zed"), Rule::keepUpdated}).encode(),
              parse(R"({"item": {"cask": "zed"}, "rule": "keepUpdated"})"));
}

} // namespace
