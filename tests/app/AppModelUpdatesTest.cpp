// Update checks: the three sources and their precedence, held items, the
// error texts, the single flight, and when the update notification is
// posted and what it says.
#include "AppModelHarness.h"

#include "model/Error.h"

#include "../catalog/FakeBundle.h"
#include "AwaitOutcome.h"
#include "FixedLocale.h"
#include "StandInTools.h"
#include "WaitUntil.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tolva;
using namespace tolva::testing;

namespace tolva::platform {
// GoogleTest finds this PrintTo through argument-dependent lookup in the Request's namespace. A
// failed comparison of requests then prints the identifier, title and body as text.
void PrintTo(const UserNotifications::Request& request, std::ostream* out)
{
    *out << request.identifier.toStdString() << ": \"" << request.title.toStdString() << "\" / \""
         << request.body.toStdString() << '"';
}
} // namespace tolva::platform

namespace {

// Both helpers take Latin-1 C strings and parse the name with Ref::parse, so the tests can write
// names as plain literals.
Item cask(const char* name)
{
    return Item::cask(Ref::parse(QString::fromLatin1(name)));
}

Item formula(const char* name)
{
    return Item::formula(Ref::parse(QString::fromLatin1(name)));
}

// Each optional field is set only when its argument is non-null or true, so a call fills in just
// what a test needs and leaves the rest at their defaults.
CatalogEntry caskEntry(const char* name, const char* title, const char* bundle = nullptr,
                       const char* version = nullptr, bool retired = false)
{
    CatalogEntry entry{cask(name), QString::fromLatin1(title)};
    if (bundle)
        entry.appBundleName = QString::fromLatin1(bundle);
    if (version)
        entry.version = QString::fromLatin1(version);
    if (retired)
        entry.retired = true;
    return entry;
}

// A model with stand-in brew and mas in a Homebrew prefix of the private
// home, and an application folder there.
struct UpdatesModel {
    ModelHome home;
    // The brew and mas tools are kept in homebrew/bin under the test home. locatedHomebrew below
    // points the model at the brew there.
    StandInTools tools{home.home.path(QStringLiteral("homebrew/bin"))};
    QString applications = home.home.path(QStringLiteral("Applications"));
    std::unique_ptr<TestModel> model;

    // With withMas false, no mas tool is added, so brew and the application folder are the only
    // sources a check can use.
    explicit UpdatesModel(bool withMas = true)
    {
        tools.add(QStringLiteral("brew"));
        if (withMas)
            tools.add(QStringLiteral("mas"));
        // Settings are changed before build(), so the model is built with this home's Applications
        // folder as its only application folder.
        TestHome::changeSettings([this](Settings& settings) { settings.applicationFolders = {applications}; });
        home.locatedHomebrew = Homebrew(tools.path(QStringLiteral("brew")));
        model = home.build();
    }

    // These return the tool by name so a test can script its answers after construction.
    StandInTools::Tool& brew() { return tools.add(QStringLiteral("brew")); }
    StandInTools::Tool& mas() { return tools.add(QStringLiteral("mas")); }

    // Each fixture is tied to the exact command line that the check runs: brew outdated with
    // greedy casks as JSON v2, and mas outdated as JSON.
    void brewPrintsFixture() { brew().printsFile(QStringLiteral("outdated --greedy --json=v2"), QStringLiteral("system/brew-outdated.json")); }
    void masPrintsFixture() { mas().printsFile(QStringLiteral("outdated --json"), QStringLiteral("system/mas-outdated.json")); }

    // Makes an app bundle whose Info.plist holds only a short version string. The tests compare
    // that version with the catalogue's version.
    void appWithVersion(const QString& name, const QString& version) const
    {
        FakeBundle bundle;
        bundle.infoPlist = FakeBundle::plist({{QStringLiteral("CFBundleShortVersionString"), version}});
        bundle.make(applications, name);
    }

    // Shows a ready catalogue. The next test shows that apps in the folder are looked for only in
    // this state.
    void showCatalogue(const QList<CatalogEntry>& entries) { model->setCatalogState(AppModel::CatalogState::ready(Catalog(entries))); }

    // The tools' scripts are written out before the check runs. waitFor blocks until the check
    // coroutine has finished.
    void check()
    {
        tools.write();
        QCoro::waitFor(model->checkForUpdates());
    }

    QStringList outdatedCalls() const { return tools.commandLines(QStringLiteral("brew")); }
};

// managed defaults to true and held to false. In the expected lists, only the app found in the
// folder has managed set to false.
AvailableUpdate update(Item item, const char* installed, const char* latest, bool managed = true, bool held = false)
{
    return {std::move(item), QString::fromLatin1(installed), QString::fromLatin1(latest), managed, held};
}

} // namespace

TEST(AppModelUpdates, HomebrewThenTheAppStoreThenAppsInstalledOtherwise)
{
    FixedLocale locale;
    UpdatesModel updates;
    updates.brewPrintsFixture();
    updates.masPrintsFixture();
    // Three apps in the folder, each older than the version its catalogue entry gives: 120.0
    // against 130.0, 2.4 against 2.5, and 1.0 against 9.0.
    updates.appWithVersion(QStringLiteral("Firefox.app"), QStringLiteral("120.0"));
    updates.appWithVersion(QStringLiteral("Lumen.app"), QStringLiteral("2.4"));
    updates.appWithVersion(QStringLiteral("Gone.app"), QStringLiteral("1.0"));
    updates.showCatalogue({
        caskEntry("firefox", "Firefox", "Firefox.app", "130.0"),
        caskEntry("lumen", "Lumen", "Lumen.app", "2.5"),
        caskEntry("gone", "Gone", "Gone.app", "9.0", true),
    });
    // The bundle names are lower case here while the catalogue uses capitals. Lumen still matches,
    // as its expected update shows.
    InstalledState installed;
    installed.requestedFormulae = {QStringLiteral("wget"), QStringLiteral("openssl@3")};
    installed.appBundles = {QStringLiteral("firefox.app"), QStringLiteral("lumen.app"), QStringLiteral("gone.app")};
    updates.model->setInstalled(installed);
    // Holding one formula and one App Store app marks their updates as held, but they are still
    // recorded.
    updates.model->setHeldItems({formula("openssl@3"), Item::mas(409201541, QStringLiteral("Pages"))});

    updates.check();

    // Brew's fixture reports firefox at 127.0.1 and that record wins over the folder's 120.0
    // against 130.0. Lumen comes from the folder as 2.4 to 2.5, unmanaged. The retired Gone entry
    // yields nothing even though 1.0 is older than 9.0.
    const QList<AvailableUpdate> expected = {
        update(formula("wget"), "1.24.4", "1.24.5", true, true), // pinned
        update(formula("openssl@3"), "3.3.0", "3.3.1", true, true),
        // Homebrew's record wins over the one of the app found in the folder.
        update(cask("firefox"), "127.0.1", "127.0.2"),
        update(cask("homebrew/cask-fonts/font-fira-code"), "", "6.2"),
        update(Item::mas(497799835, QStringLiteral("Xcode")), "15.3", "15.4"),
        update(Item::mas(409201541, QStringLiteral("Pages")), "14.0", "14.1", true, true),
        update(Item::mas(1233965871, QStringLiteral("App 1233965871")), "", "1.8"),
        update(cask("lumen"), "2.4", "2.5", false),
    };
    // The sizes match and each expected update is found by its item, so no extra update is
    // present.
    EXPECT_EQ(updates.model->updates().size(), expected.size());
    for (const AvailableUpdate& wanted : expected) {
        const auto found = updates.model->updates().constFind(wanted.item);
        ASSERT_NE(found, updates.model->updates().cend());
        // On a mismatch the item's compact JSON is printed to show which row failed.
        EXPECT_EQ(*found, wanted) << QJsonDocument(wanted.item.encode().toObject()).toJson(QJsonDocument::Compact).toStdString();
    }
    EXPECT_EQ(updates.model->updatesError(), std::nullopt);
    EXPECT_TRUE(updates.model->hasCheckedUpdates());
    EXPECT_FALSE(updates.model->isCheckingUpdates());

    // Not held, by display title.
    EXPECT_EQ(updates.model->pendingUpdates(),
              (QList<Item>{Item::mas(1233965871, QStringLiteral("App 1233965871")), cask("firefox"),
                           cask("homebrew/cask-fonts/font-fira-code"), cask("lumen"),
                           Item::mas(497799835, QStringLiteral("Xcode"))}));

    // Brew was asked once, without the askpass variables.
    EXPECT_EQ(updates.outdatedCalls(), QStringList{QStringLiteral("outdated --greedy --json=v2")});
    EXPECT_FALSE(updates.tools.calls(QStringLiteral("brew")).first().environment.contains(QStringLiteral("SUDO_ASKPASS")));
}

TEST(AppModelUpdates, WithoutAShownCatalogueAppsInstalledOtherwiseAreNotLookedFor)
{
    // No mas, and brew reports nothing outdated, so the folder is the only source that could yield
    // an update.
    UpdatesModel updates(false);
    updates.brew().prints(QStringLiteral("outdated --greedy --json=v2"), outdatedCasks({}));
    updates.appWithVersion(QStringLiteral("Lumen.app"), QStringLiteral("2.4"));
    InstalledState installed;
    installed.appBundles = {QStringLiteral("lumen.app")};
    updates.model->setInstalled(installed);

    updates.check(); // still loading
    EXPECT_TRUE(updates.model->updates().isEmpty());
    // A failed catalogue is treated like a loading one: the folder is still not searched.
    updates.model->setCatalogState(AppModel::CatalogState::failed(QStringLiteral("offline")));
    updates.check();
    EXPECT_TRUE(updates.model->updates().isEmpty());
    // Once a ready catalogue names Lumen.app, the app at 2.4 against 2.5 shows up as the lumen
    // cask.
    updates.showCatalogue({caskEntry("lumen", "Lumen", "Lumen.app", "2.5")});
    updates.check();
    EXPECT_EQ(updates.model->updates().keys(), QList<Item>{cask("lumen")});
}

TEST(AppModelUpdates, FailuresOfEachSourceAndTheirTexts)
{
    struct Case {
        const char* name;
        StandInTools::Answer brew;
        StandInTools::Answer mas;
        std::optional<QString> error;
        QList<Item> found;
    };
    // The good answers report one cask and one App Store item. The failing answers carry an error
    // line and status 1.
    const StandInTools::Answer brewGood{outdatedCasks({QStringLiteral("lumen")})};
    const StandInTools::Answer masGood{R"({"adamID":497799835,"name":"Xcode","version":"15.3","newVersion":"15.4"})"};
    const StandInTools::Answer brewDown{"", "Error: Could not resolve host\n", 1};
    const StandInTools::Answer masDown{"", "mas: network unreachable\n", 1};
    const Item xcode = Item::mas(497799835, QStringLiteral("Xcode"));
    // When both sources fail, brew's error is reported and mas's is lost. mas's error alone gets a
    // leading sentence. The trailing newline is trimmed from each error. An update from the source
    // that answered is still kept.
    const QList<Case> cases = {
        {"both answer", brewGood, masGood, std::nullopt, {cask("lumen"), xcode}},
        {"brew fails", brewDown, masGood, QStringLiteral("Error: Could not resolve host"), {xcode}},
        {"brew says nothing readable", {"Warning: something"}, masGood, std::nullopt, {xcode}},
        {"mas fails", brewGood, masDown,
         QStringLiteral("Couldn't check App Store updates: mas: network unreachable"), {cask("lumen")}},
        {"both fail", brewDown, masDown, QStringLiteral("Error: Could not resolve host"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdatesModel updates;
        // A stale error is set first to show that each check replaces it, with nullopt when both
        // sources answer.
        updates.model->setUpdatesError(QStringLiteral("from before"));
        updates.brew().on(QStringLiteral("outdated --greedy --json=v2"), c.brew);
        updates.mas().on(QStringLiteral("outdated --json"), c.mas);
        updates.check();
        QList<Item> found = updates.model->updates().keys();
        // The expected lists put the cask before the App Store item, and sorting by kind gives
        // that order whatever order the keys come in.
        std::sort(found.begin(), found.end(), [](const Item& a, const Item& b) { return a.kind() < b.kind(); });
        EXPECT_EQ(found, c.found);
        // Output that is not JSON gives a reader error whose wording comes from the platform, so
        // only its presence and that it replaced the stale text are checked.
        if (QByteArray(c.name) == "brew says nothing readable") {
            // A reader error, worded as the platform words it.
            ASSERT_TRUE(updates.model->updatesError());
            EXPECT_NE(updates.model->updatesError(), QStringLiteral("from before"));
        } else {
            EXPECT_EQ(updates.model->updatesError(), c.error);
        }
        EXPECT_TRUE(updates.model->hasCheckedUpdates());
    }
}

TEST(AppModelUpdates, NoCheckWithoutHomebrew)
{
    ModelHome home;
    const std::unique_ptr<TestModel> model = home.build();
    model->setUpdatesError(QStringLiteral("kept"));
    // Without a located Homebrew the task is ready at once and nothing changes: it is not marked
    // checked, not marked busy, and the earlier error is kept.
    QCoro::Task<void> checking = model->checkForUpdates();
    EXPECT_TRUE(checking.isReady());
    EXPECT_FALSE(model->hasCheckedUpdates());
    EXPECT_FALSE(model->isCheckingUpdates());
    EXPECT_EQ(model->updatesError(), QStringLiteral("kept"));
}

TEST(AppModelUpdates, ASecondCheckReturnsAtOnceWhileOneRuns)
{
    UpdatesModel updates(false);
    StandInTools::Answer slow{outdatedCasks({QStringLiteral("lumen")})};
    // The half-second delay keeps the first check running while the second call is made.
    slow.sleepSeconds = 0.5;
    updates.brew().on(QStringLiteral("outdated --greedy --json=v2"), slow);
    updates.tools.write();
    QCoro::Task<void> first = updates.model->checkForUpdates();
    EXPECT_TRUE(updates.model->isCheckingUpdates());
    // The second call returns a ready task at once instead of starting another brew run, so only
    // one outdated call is recorded.
    QCoro::Task<void> second = updates.model->checkForUpdates();
    EXPECT_TRUE(second.isReady());
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(updates.outdatedCalls().size(), 1);
    EXPECT_EQ(updates.model->updates().keys(), QList<Item>{cask("lumen")});
    EXPECT_FALSE(updates.model->isCheckingUpdates());
}

TEST(AppModelUpdates, WhenTheNotificationIsPostedAndWhatItSays)
{
    // The titles vary in case, use numbers that sort differently as text and as numbers, and
    // include an ampersand, to test how names are ordered and how they are quoted.
    const QList<CatalogEntry> catalogue = {
        caskEntry("zed", "Zed"),         caskEntry("alpha", "alpha"),     caskEntry("beta", "Beta"),
        caskEntry("item-10", "Item 10"), caskEntry("item-9", "Item 9"),   caskEntry("known", "Known"),
        caskEntry("held", "Held"),       caskEntry("amp", "Tom & Jerry"),
    };
    struct Case {
        const char* name;
        QStringList outdated;
        bool firstCheck = false;
        bool application = true;
        bool active = false;
        std::optional<QString> notifySetting; // as stored; none for absent
        bool grants = true;
        std::optional<platform::UserNotifications::Request> posted;
    };
    const auto request = [](const char* title, const char* body) {
        return platform::UserNotifications::Request{QStringLiteral("updates"), QString::fromUtf8(title),
                                                    QString::fromUtf8(body)};
    };
    const QStringList five = {"zed", "alpha", "beta", "item-10", "item-9"};
    // Five new items in title order: alpha, Beta, Item 9, Item 10, Zed. The sort ignores case and
    // compares numbers by value, so the body names the first three and counts the other two. With
    // two items: alpha and Zed.
    const QList<Case> cases = {
        {"one new item", {"zed"}, false, true, false, std::nullopt, true, request("Update available", "Zed")},
        {"five new items", five, false, true, false, std::nullopt, true,
         request("5 updates available", "alpha, Beta, and Item 9 and 2 more")},
        {"two new items", {"zed", "alpha"}, false, true, false, std::nullopt, true,
         request("2 updates available", "alpha and Zed")},
        {"the first check never", {"zed"}, true, true, false, std::nullopt, true, std::nullopt},
        {"the app is active", {"zed"}, false, true, true, std::nullopt, true, std::nullopt},
        {"no windowed app", {"zed"}, false, false, false, std::nullopt, true, std::nullopt},
        {"switched off", {"zed"}, false, true, false, QStringLiteral("false"), true, std::nullopt},
        {"switched on", {"zed"}, false, true, false, QStringLiteral("true"), true, request("Update available", "Zed")},
        {"a setting that is no Boolean", {"zed"}, false, true, false, QStringLiteral("maybe"), true,
         request("Update available", "Zed")},
        {"not allowed", {"zed"}, false, true, false, std::nullopt, false, std::nullopt},
        {"only known and held items", {"known", "held"}, false, true, false, std::nullopt, true, std::nullopt},
        {"new among known and held", {"known", "held", "zed"}, false, true, false, std::nullopt, true,
         request("Update available", "Zed")},
        {"nothing outdated", {}, false, true, false, std::nullopt, true, std::nullopt},
        {"a title with an ampersand", {"amp"}, false, true, false, std::nullopt, true,
         request("Update available", "Tom & Jerry")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedLocale locale;
        UpdatesModel updates(false);
        updates.brew().prints(QStringLiteral("outdated --greedy --json=v2"), outdatedCasks(c.outdated));
        updates.showCatalogue(catalogue);
        // A request is posted only for a windowed app that isn't active, whose user allows
        // notifications, and whose setting isn't false. A setting that is no Boolean counts as on.
        updates.home.applicationState->application = c.application;
        updates.home.applicationState->active = c.active;
        updates.home.notifications->grants = c.grants;
        if (c.notifySetting)
            updates.home.defaults->setString(UserDefaults::notifyAboutUpdatesKey, *c.notifySetting);
        // hasCheckedUpdates false makes this the first check, which never notifies. After every
        // check the flag is true.
        updates.model->setHasCheckedUpdates(!c.firstCheck);
        // Known from the last check at an older version; held by the user.
        updates.model->setUpdates({{cask("known"), update(cask("known"), "0.9", "1.0")}});
        // known is already in the updates from the last check and held is held, so neither counts
        // as new. Only zed can be named.
        updates.model->setHeldItems({cask("held")});

        updates.check();
        // settle() runs the pending work, so any posted request is in added before it is read.
        settle();

        // Every outdated item is recorded, whether or not it is notified.
        EXPECT_EQ(updates.model->updates().size(), c.outdated.size());
        EXPECT_TRUE(updates.model->hasCheckedUpdates());
        const QList<platform::UserNotifications::Request> expected
            = c.posted ? QList{*c.posted} : QList<platform::UserNotifications::Request>();
        EXPECT_EQ(updates.home.notifications->added, expected);
        // When permission is refused, authorization was requested exactly once.
        if (!c.grants) {
            EXPECT_EQ(updates.home.notifications->authorizationRequests, 1);
        }
    }
}

TEST(AppModelUpdates, ARefusedNotificationIsDropped)
{
    UpdatesModel updates(false);
    updates.brew().prints(QStringLiteral("outdated --greedy --json=v2"), outdatedCasks({QStringLiteral("zed")}));
    updates.model->setHasCheckedUpdates(true);
    // The request is refused when added. The check still records the update, clears the busy flag
    // and leaves nothing in added.
    updates.home.notifications->refuses = true;
    updates.check();
    settle();
    EXPECT_EQ(updates.model->updates().size(), 1);
    EXPECT_FALSE(updates.model->isCheckingUpdates());
    EXPECT_TRUE(updates.home.notifications->added.isEmpty());
}

TEST(AppModelUpdates, TheNotificationText)
{
    FixedLocale locale;
    const QStringList names = {"A", "B", "C", "D"};
    // The title is singular for one name; otherwise it is the count followed by updates available,
    // such as 3 updates available.
    for (qsizetype count = 1; count <= names.size(); ++count) {
        SCOPED_TRACE(count);
        const platform::UserNotifications::Request request = AppModel::updateNotification(names.mid(0, count));
        EXPECT_EQ(request.identifier, QStringLiteral("updates"));
        EXPECT_EQ(request.title, count == 1 ? QStringLiteral("Update available")
                                            : QString::number(count) + QStringLiteral(" updates available"));
    }
    EXPECT_EQ(AppModel::updateNotification({"A"}).body, QStringLiteral("A"));
    // Up to three names are joined as a list with a serial comma. From four names on, the first
    // three are followed by and N more, here and 1 more.
    EXPECT_EQ(AppModel::updateNotification({"A", "B", "C"}).body, QStringLiteral("A, B, and C"));
    EXPECT_EQ(AppModel::updateNotification({"A", "B", "C", "D"}).body, QStringLiteral("A, B, and C and 1 more"));
    // The C locale (LANG=C) has no list words of its own: still English.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(AppModel::updateNotification({"A", "B"}).body, QStringLiteral("A and B"));
    // The default locale goes back to US English for the checks that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // Nothing to name, nothing posted.
    ModelHome home;
    const std::unique_ptr<TestModel> model = home.build();
    // An empty list posts nothing, returns no error and asks for no permission.
    EXPECT_FALSE(awaitError(model->postUpdateNotification({})));
    EXPECT_EQ(home.notifications->authorizationRequests, 0);
}
