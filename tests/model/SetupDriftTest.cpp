#include "model/SetupDrift.h"

#include <QHash>
#include <QSet>

#include "TestItems.h"

#include <gtest/gtest.h>

using namespace tolva;
using tolva::testing::app;
using tolva::testing::cask;
using tolva::testing::formula;

namespace {

using Rule = PackagePolicy::Rule;
using Facts = SetupDriftModel::EntryFacts;

// Answers like the application model over a fixed catalogue and installed
// state: an item counts as installed when it is, when an app bundle of its
// entry's name is, or when one of its entry's conflicts is. As in the real
// installed state, an App Store app is installed when its id is, whatever
// its name.
class FakeModel : public SetupDriftModel {
public:
    QHash<Item, Facts> entries;
    QSet<Item> installed;
    QSet<QString> appBundles;

    std::optional<Facts> entryFacts(const Item& item) const override
    {
        const auto found = entries.constFind(item);
        return found == entries.constEnd() ? std::nullopt : std::optional(*found);
    }

    bool isInstalled(const Item& item, const std::optional<QString>& appBundleName,
                     const QList<Item>& conflicts) const override
    {
        if (has(item) || (appBundleName && appBundles.contains(*appBundleName)))
            return true;
        return std::any_of(conflicts.cbegin(), conflicts.cend(), [&](const Item& conflict) { return has(conflict); });
    }

private:
    bool has(const Item& item) const
    {
        const Item::Mas* app = item.masApp();
        if (!app)
            return installed.contains(item);
        return std::any_of(installed.cbegin(), installed.cend(), [app](const Item& other) {
            return other.masApp() && other.masApp()->id == app->id;
        });
    }
};

SavedSetup setup(QList<Item> items, QList<PackagePolicy> policies = {})
{
    SavedSetup result;
    result.id = QUuid::createUuid();
    result.name = QStringLiteral("Drift");
    result.items = std::move(items);
    if (!policies.isEmpty())
        result.policies = std::move(policies);
    return result;
}

TEST(SetupDriftMake, Table)
{
    FakeModel model;
    model.entries.insert(cask("firefox"), Facts{QStringLiteral("Firefox.app"), {}});
    model.entries.insert(cask("docker"), Facts{QStringLiteral("Docker.app"), {cask("docker-desktop"), formula("docker")}});
    model.entries.insert(cask("iterm2"), Facts{std::nullopt, {cask("iterm2@beta")}});
    model.appBundles.insert(QStringLiteral("Firefox.app"));

    const struct {
        const char* what;
        SavedSetup setup;
        QList<Item> installed;
        SetupDrift expected;
    } cases[] = {
        {"nothing differs", setup({formula("git"), cask("zed")}), {formula("git"), cask("zed")}, {}},
        {"not installed is missing, unlisted is extra",
         setup({formula("git"), formula("jq")}),
         {formula("git"), formula("wget")},
         {{formula("jq")}, {formula("wget")}, {}}},
        {"ruled hold or keepUpdated and not installed is missing",
         setup({formula("git"), formula("jq")}, {{formula("git"), Rule::hold}, {formula("jq"), Rule::keepUpdated}}),
         {},
         {{formula("git"), formula("jq")}, {}, {}}},
        {"ruled remove: installed goes to toRemove, not installed to no list, never extra",
         setup({formula("git"), formula("jq")}, {{formula("git"), Rule::remove}, {formula("jq"), Rule::remove}}),
         {formula("git")},
         {{}, {}, {formula("git")}}},
        {"the first policy of an item decides",
         setup({formula("git")}, {{formula("git"), Rule::hold}, {formula("git"), Rule::remove}}),
         {formula("git")},
         {}},
        {"installed through the entry's app bundle only", setup({cask("firefox")}), {}, {}},
        {"installed through one of the entry's conflicts only",
         setup({cask("docker"), cask("iterm2")}),
         {formula("docker"), cask("iterm2@beta")},
         {{}, {formula("docker"), cask("iterm2@beta")}, {}}},
        {"ruled remove and installed through a conflict",
         setup({cask("docker")}, {{cask("docker"), Rule::remove}}),
         {cask("docker-desktop")},
         {{}, {cask("docker-desktop")}, {cask("docker")}}},
        {"an App Store app under another name is the same app",
         setup({app(497799835, "Xcode")}),
         {app(497799835, "Xcode 16"), app(409183694, "Keynote")},
         {{}, {app(409183694, "Keynote")}, {}}},
        {"an App Store app under another name, ruled remove, is removed",
         setup({app(497799835, "Xcode")}, {{app(497799835, "Xcode"), Rule::remove}}),
         {app(497799835, "Xcode 16")},
         {{}, {}, {app(497799835, "Xcode")}}},
        {"a formula and a cask of one name, or another tap, are different",
         setup({formula("docker"), formula("tool")}),
         {cask("docker"), formula("owner/repo/tool")},
         {{formula("docker"), formula("tool")}, {cask("docker"), formula("owner/repo/tool")}, {}}},
        {"references match whatever their letter case",
         setup({Item::formula(Ref{QStringLiteral("Owner/Repo"), QStringLiteral("Tool")})}),
         {formula("owner/repo/tool")},
         {{Item::formula(Ref{QStringLiteral("Owner/Repo"), QStringLiteral("Tool")})}, {}, {}}},
        {"order kept and nothing de-duplicated",
         setup({formula("b"), formula("a"), formula("b")}),
         {formula("z"), formula("y"), formula("z")},
         {{formula("b"), formula("a"), formula("b")}, {formula("z"), formula("y"), formula("z")}, {}}},
        {"an empty setup makes everything extra", setup({}), {formula("git"), app(1, "One")},
         {{}, {formula("git"), app(1, "One")}, {}}},
    };
    for (const auto& c : cases) {
        FakeModel withInstalled = model;
        withInstalled.installed = QSet<Item>(c.installed.cbegin(), c.installed.cend());
        EXPECT_EQ(SetupDrift::make(c.setup, c.installed, withInstalled), c.expected) << c.what;
    }
}

// The drift passes the entry's facts, or none without an entry, to the
// installed state; it does not judge them itself.
TEST(SetupDriftMake, AsksTheModelWithTheEntryFacts)
{
    struct RecordingModel : SetupDriftModel {
        mutable QList<std::tuple<Item, std::optional<QString>, QList<Item>>> calls;
        std::optional<Facts> entryFacts(const Item& item) const override
        {
            if (item == cask("firefox"))
                return Facts{QStringLiteral("Firefox.app"), {cask("firefox@nightly")}};
            if (item.isMas())
                return Facts{item.masApp()->name + QStringLiteral(".app"), {}};
            return std::nullopt;
        }
        bool isInstalled(const Item& item, const std::optional<QString>& appBundleName,
                         const QList<Item>& conflicts) const override
        {
            calls.append({item, appBundleName, conflicts});
            return true;
        }
    } model;
    const SavedSetup ruled = setup({cask("firefox"), formula("git"), app(1, "One")}, {{formula("git"), Rule::remove}});
    EXPECT_EQ(SetupDrift::make(ruled, {}, model), (SetupDrift{{}, {}, {formula("git")}}));
    using Call = std::tuple<Item, std::optional<QString>, QList<Item>>;
    EXPECT_EQ(model.calls, (QList<Call>{
                               {cask("firefox"), QStringLiteral("Firefox.app"), {cask("firefox@nightly")}},
                               {formula("git"), std::nullopt, {}},
                               {app(1, "One"), QStringLiteral("One.app"), {}},
                           }));
}

TEST(SetupDriftComparisonKey, KindAndLowerCasedReferenceOrAppStoreId)
{
    EXPECT_EQ(SetupDrift::comparisonKey(formula("git")), QStringLiteral("formula:git"));
    EXPECT_EQ(SetupDrift::comparisonKey(cask("owner/repo/tool")), QStringLiteral("cask:owner/repo/tool"));
    EXPECT_EQ(SetupDrift::comparisonKey(Item::cask(Ref{QStringLiteral("A/B"), QStringLiteral("C")})),
              QStringLiteral("cask:a/b/c"));
    EXPECT_EQ(SetupDrift::comparisonKey(app(497799835, "Xcode")), QStringLiteral("mas:497799835"));
}

} // namespace
