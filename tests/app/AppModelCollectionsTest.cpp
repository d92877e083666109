/*
 * Tests the app model's saved collections (setups, custom kits, taps and held items) and the setup
 * features built on them. Most tests seed a collection's file in a fresh ModelHome, build the
 * model, run one operation, then check the list in memory, the file's bytes and the alert. seeded
 * writes compact JSON and the model writes a data document, so equal bytes afterwards show that
 * nothing was written. Tap tests point the settings at a local HTTP server that answers like the
 * GitHub REST API. Write failures are forced by putting a plain file where the data folder
 * belongs.
 */
#include "AppModelHarness.h"

#include "model/DotfilesError.h"
#include "model/MacPreferencesError.h"
#include "system/FileWriteError.h"
#include "system/Http.h"

#include "AwaitOutcome.h"
#include "StandInTools.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Rule = PackagePolicy::Rule;

// A collection's document as the model writes it.
template <typename T>
QByteArray written(const QList<T>& list)
{
    // Encodes the list and lays it out the way the model saves it, so tests can compare a file's
    // bytes with what a save of this list produces.
    return json::writeDataDocument(json::encodeList(list));
}

// The same document in another layout: a file that still has these bytes
// after an operation was not written by it.
template <typename T>
QByteArray seeded(const QString& file, const QList<T>& list)
{
    // Compact layout, so a save of the same list by the model gives different bytes. The returned
    // bytes are what the file must still hold if no write happened.
    const QByteArray bytes = json::writeCompact(json::encodeList(list));
    // A fresh home may not have the data folder yet, so its parent path is created before the file
    // is opened.
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    return bytes;
}

// Puts a file where the data folder should be, so that every write fails.
void replaceDataFolderWithAFile(const ModelHome& home)
{
    // The folder and its contents go first, then a file of the same name takes its place. Saves
    // need a folder at this path, so they fail, and the text lets tests check the file was left
    // alone.
    QDir(home.local()).removeRecursively();
    QFile file(home.local());
    file.open(QIODevice::WriteOnly);
    file.write("not a folder");
}

// written means the file must end as written(after), unless a load error was set; untouched means
// it keeps its seeded bytes.
enum class File { written, untouched };

// One operation on one collection: what the list becomes (given the list
// after it, for what the operation makes up: ids, slugs, dates) and whether
// the file is written.
template <typename T>
struct Row {
    // Label shown by SCOPED_TRACE when an expectation in this row fails.
    const char* row;
    std::function<void(TestModel&)> operation;
    // Gets the list the model actually holds, so generated values can be copied from it; rows with
    // fixed results use becomes, which ignores it.
    std::function<QList<T>(const QList<T>& after)> expected;
    File file;
};

template <typename T>
std::function<QList<T>(const QList<T>&)> becomes(QList<T> list)
{
    // The list is captured by value, so the row keeps its own copy after the caller's list goes
    // away.
    return [list](const QList<T>&) { return list; };
}

// A collection's file and its ways into the model.
template <typename T>
struct Collection {
    QString fileName;
    // Returns a reference to the model's list for this collection; setLoadError marks the
    // collection as having failed to load.
    std::function<const QList<T>&(const AppModel&)> list;
    std::function<void(TestModel&, const QString&)> setLoadError;
};

// Runs each row twice: with the file loaded, and with a load error set
// after loading, when the list changes the same way and the file keeps
// its bytes.
template <typename T>
void runTable(const Collection<T>& collection, const QList<T>& initial, const QList<Row<T>>& rows,
              const QList<Kit>& builtInKits = {})
{
    // Each row and each load-error case gets its own ModelHome and model, so no row sees another
    // row's file or list.
    for (const Row<T>& row : rows) {
        for (const bool loadError : {false, true}) {
            SCOPED_TRACE(std::string(row.row) + (loadError ? ", while the file failed to load" : ""));
            ModelHome home;
            const QString file = home.local() + u'/' + collection.fileName;
            const QByteArray before = seeded(file, initial);
            const auto model = home.build(builtInKits);
            // A fatal check: if the seeded file did not load, the row's remaining expectations
            // would be meaningless.
            ASSERT_EQ(collection.list(*model), initial);
            // The load error is set after the build, so the list already holds initial; the
            // operation must still change it in memory but must not save over a file it could not
            // read.
            if (loadError)
                collection.setLoadError(*model, QStringLiteral("Couldn't read it"));

            row.operation(*model);
            const QList<T> after = collection.list(*model);
            EXPECT_EQ(after, row.expected(after));
            // With a load error, every row expects the seeded bytes, even rows that would
            // otherwise write. Written rows compare with the serialized actual list, so order
            // counts too.
            EXPECT_EQ(readFile(file), row.file == File::written && !loadError ? written(after) : before);
            // A save skipped because of a load error does not raise an alert.
            EXPECT_EQ(model->alertMessage(), std::nullopt);
        }
    }
}

const Item wget = formula("wget");
const Item git = formula("git");
const Item curl = formula("curl");
const Item tappedGit = formula("owner/repo/git");
const Item firefox = cask("firefox");
const Item pages = app(45, "Pages");

// Returns a copy of the setup with the given policies; the argument is taken by value and left
// unchanged for the caller.
SavedSetup withPolicies(SavedSetup setup, QList<PackagePolicy> policies)
{
    setup.policies = std::move(policies);
    return setup;
}

// Returns a copy renamed; used to build expected results and workAgain.
SavedSetup named(SavedSetup setup, const QString& name)
{
    setup.name = name;
    return setup;
}

const Collection<SavedSetup> setupsCollection{
    QStringLiteral("setups.json"), [](const AppModel& m) -> const QList<SavedSetup>& { return m.setups(); },
    [](TestModel& m, const QString& error) { m.setSetupsLoadError(error); }};

TEST(AppModelCollections, SetupOperations)
{
    // work holds a remove rule for git. workAgain shares work's id, so the table shows which
    // operations touch only the first match and which touch every match.
    const SavedSetup work = withPolicies(setupNamed("Work", {wget, git}), {{git, Rule::remove}});
    const SavedSetup home = setupNamed("Home", {firefox});
    const SavedSetup workAgain = named(work, "Work, again"); // the same id
    SavedSetup imported = setupNamed("Imported", {pages});
    // An explicit empty list, so the setup added in the add and append rows carries a set field
    // that must survive as given.
    imported.macPreferences = QList<MacPreference>{};
    // A fresh id that no setup in the table has.
    const QUuid nobody = QUuid::createUuid();

    // A setup made here, checked field by field against the one the model
    // made up (its id and date).
    const auto made = [](const QString& name, QList<Item> items) {
        // The model makes up the new setup's id and creation time, so they are copied from the
        // first entry after the operation. value(0) gives a default setup on an empty list, so a
        // missing setup still fails the comparison.
        return [=](const QList<SavedSetup>& after) {
            SavedSetup setup;
            setup.id = after.value(0).id;
            setup.name = name;
            setup.items = items;
            setup.createdAt = after.value(0).createdAt;
            return QList<SavedSetup>{setup};
        };
    };
    const QList<SavedSetup> initial{work, home, workAgain};
    // New setups go on top: the made setup is prepended to the untouched initial list.
    const auto then = [&initial](std::function<QList<SavedSetup>(const QList<SavedSetup>&)> top) {
        return [=](const QList<SavedSetup>& after) { return top(after) + initial; };
    };

    // Note the differences in the file column: renaming or updating an unknown id leaves the file
    // untouched, while deleting one still writes it; renaming to a blank name keeps the old name
    // but still writes.
    const QList<Row<SavedSetup>> rows{
        {"create: trimmed name, items as given",
         [](TestModel& m) { m.createSetup(QStringLiteral(" \tLaptop\n "), {wget, wget}); },
         then(made(QStringLiteral("Laptop"), {wget, wget})), File::written},
        {"create with a blank name", [](TestModel& m) { m.createSetup(QStringLiteral(" \n "), {}); },
         then(made(QStringLiteral("My setup"), {})), File::written},
        {"add at the top", [&](TestModel& m) { m.addSetup(imported); },
         becomes(QList<SavedSetup>{imported} + initial), File::written},
        {"append at the end, unsaved", [&](TestModel& m) { m.appendSetup(imported); },
         becomes(initial + QList<SavedSetup>{imported}), File::untouched},
        {"rename the first with the id", [&](TestModel& m) { m.renameSetup(work.id, QStringLiteral(" Office ")); },
         becomes(QList<SavedSetup>{named(work, "Office"), home, workAgain}), File::written},
        {"rename to a blank name", [&](TestModel& m) { m.renameSetup(home.id, QStringLiteral("  ")); },
         becomes(initial), File::written},
        {"rename nobody", [&](TestModel& m) { m.renameSetup(nobody, QStringLiteral("Office")); }, becomes(initial),
         File::untouched},
        {"delete every setup with the id", [&](TestModel& m) { m.deleteSetup(work.id); },
         becomes(QList<SavedSetup>{home}), File::written},
        {"delete nobody", [&](TestModel& m) { m.deleteSetup(nobody); }, becomes(initial), File::written},
        {"add a rule", [&](TestModel& m) { m.setRule(Rule::hold, wget, work.id); },
         becomes(QList<SavedSetup>{withPolicies(work, {{git, Rule::remove}, {wget, Rule::hold}}), home, workAgain}),
         File::written},
        {"change a rule", [&](TestModel& m) { m.setRule(Rule::keepUpdated, git, work.id); },
         becomes(QList<SavedSetup>{withPolicies(work, {{git, Rule::keepUpdated}}), home, workAgain}), File::written},
        {"drop the last rule", [&](TestModel& m) { m.setRule(std::nullopt, git, work.id); },
         becomes(QList<SavedSetup>{[&] {
                                       // Dropping the only rule leaves policies with no value, not
                                       // an empty list.
                                       SavedSetup changed = work;
                                       changed.policies.reset();
                                       return changed;
                                   }(),
                                   home, workAgain}),
         File::written},
        {"a rule for nobody", [&](TestModel& m) { m.setRule(Rule::hold, wget, nobody); }, becomes(initial),
         File::untouched},
        {"replace an item, moving its rule", [&](TestModel& m) { m.replaceItem(git, tappedGit, work.id); },
         becomes(QList<SavedSetup>{[&] {
                                       // The replacement keeps the item's place, so {wget, git}
                                       // becomes {wget, tappedGit}, and git's remove rule moves to
                                       // tappedGit.
                                       SavedSetup changed = withPolicies(work, {{tappedGit, Rule::remove}});
                                       changed.items = {wget, tappedGit};
                                       return changed;
                                   }(),
                                   home, workAgain}),
         File::written},
        {"replace an item the setup lacks", [&](TestModel& m) { m.replaceItem(curl, tappedGit, work.id); },
         becomes(initial), File::written},
        {"replace in nobody", [&](TestModel& m) { m.replaceItem(git, tappedGit, nobody); }, becomes(initial),
         File::untouched},
        {"update the first with the id", [&](TestModel& m) {
             // The editor runs on the first setup with the id only; workAgain keeps its fields.
             m.updateSetup(work.id, [](SavedSetup& s) { s.services = QList<ServicePolicy>{}; });
         },
         becomes(QList<SavedSetup>{[&] {
                                       SavedSetup changed = work;
                                       changed.services = QList<ServicePolicy>{};
                                       return changed;
                                   }(),
                                   home, workAgain}),
         File::written},
        {"update without a change", [&](TestModel& m) { m.updateSetup(home.id, [](SavedSetup&) {}); },
         becomes(initial), File::written},
        {"update nobody", [&](TestModel& m) { m.updateSetup(nobody, [](SavedSetup& s) { s.name = "Gone"; }); },
         becomes(initial), File::untouched},
    };
    // Every row runs twice: once with a clean load and once with a load error.
    runTable(setupsCollection, initial, rows);
}

// An editor's change is one notification, whether or not it changed
// anything; a setup that is gone hears nothing.
TEST(AppModelCollections, UpdatingASetupNotifiesOnce)
{
    ModelHome home;
    const auto model = home.build();
    const QUuid id = model->createSetup(QStringLiteral("Work"), {wget});
    QSignalSpy changed(model.get(), &AppModel::setupsChanged);
    // An editor that changes nothing still counts as one change.
    model->updateSetup(id, [](SavedSetup&) {});
    EXPECT_EQ(changed.size(), 1);
    // An unknown id runs no editor, emits nothing and raises no alert.
    model->updateSetup(QUuid::createUuid(), [](SavedSetup& s) { s.name = QStringLiteral("Gone"); });
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model->alertMessage(), std::nullopt);
}

TEST(AppModelCollections, ANewSetupIsMadeNow)
{
    ModelHome home;
    const auto model = home.build();
    // Taken before the call, so the creation time can be bracketed between two clock readings.
    const Timestamp before = Timestamp::now();
    const QUuid id = model->createSetup(QStringLiteral("Laptop"), {wget});
    const SavedSetup& made = model->setups().at(0);
    EXPECT_EQ(made.id, id);
    EXPECT_FALSE(id.isNull());
    EXPECT_GE(made.createdAt, before);
    EXPECT_LE(made.createdAt, Timestamp::now());
    // The same name and items give a second setup with a different id.
    EXPECT_NE(model->createSetup(QStringLiteral("Laptop"), {wget}), id);
    // Unlike a new kit, a new setup does not change what the window reveals.
    EXPECT_EQ(model->reveal(), std::nullopt) << "the window stays where it is";
}

const Collection<Kit> kitsCollection{
    QStringLiteral("kits.json"), [](const AppModel& m) -> const QList<Kit>& { return m.customKits(); },
    [](TestModel& m, const QString& error) { m.setKitsLoadError(error); }};

TEST(AppModelCollections, KitOperations)
{
    // The built-in kit lists git twice; its duplicate drops the repeat, so {git, wget, git}
    // becomes {git, wget}.
    const Kit builtIn{QStringLiteral("developer"), QStringLiteral("hammer"), QStringLiteral("Developer"),
                      QStringLiteral("Tools for developers"), {git, wget, git}};
    // mine and mineAgain share the slug my-1, so rows show which kit operations touch every kit
    // with a slug and which touch only the first.
    const Kit mine{QStringLiteral("my-1"), QStringLiteral("star"), QStringLiteral("Mine"), {}, {wget, git}};
    const Kit other{QStringLiteral("my-2"), QStringLiteral("bolt"), QStringLiteral("Other"), {}, {firefox, pages}};
    const Kit mineAgain{QStringLiteral("my-1"), QStringLiteral("star"), QStringLiteral("Mine, again"), {}, {}};
    const QList<Kit> initial{mine, other, mineAgain};

    // The new kit's slug is generated, so it is copied from the first kit after the operation; the
    // description is empty and the kit goes on top of initial.
    const auto made = [&initial](const QString& symbol, const QString& title, QList<Item> items) {
        return [=](const QList<Kit>& after) {
            return QList<Kit>{Kit{after.value(0).slug, symbol, title, QString(), items}} + initial;
        };
    };
    // Returns a copy of kit with the change applied; kit is taken by value.
    const auto changed = [](Kit kit, const std::function<void(Kit&)>& change) {
        change(kit);
        return kit;
    };

    // Rows show the rules: a blank name becomes My Kit with the star symbol, a duplicate keeps its
    // source's symbol and adds " Copy" to the title, and operations on the built-in slug leave the
    // list alone. Only delete still writes the file.
    const QList<Row<Kit>> rows{
        {"create: blank name, repeats dropped",
         [](TestModel& m) { m.createKit(QStringLiteral(" \n"), {wget, git, wget}); },
         made(QStringLiteral("star"), QStringLiteral("My Kit"), {wget, git}), File::written},
        {"create with a name", [](TestModel& m) { m.createKit(QStringLiteral(" Tools "), {}); },
         made(QStringLiteral("star"), QStringLiteral("Tools"), {}), File::written},
        {"duplicate a built-in kit", [&](TestModel& m) { m.duplicateKit(builtIn); },
         made(QStringLiteral("hammer"), QStringLiteral("Developer Copy"), {git, wget}), File::written},
        {"duplicate a custom kit", [&](TestModel& m) { m.duplicateKit(other); },
         made(QStringLiteral("bolt"), QStringLiteral("Other Copy"), {firefox, pages}), File::written},
        {"rename the first with the slug", [](TestModel& m) { m.renameKit(QStringLiteral("my-1"), QStringLiteral(" Ours ")); },
         becomes(QList<Kit>{changed(mine, [](Kit& k) { k.title = QStringLiteral("Ours"); }), other, mineAgain}),
         File::written},
        {"rename to a blank name", [](TestModel& m) { m.renameKit(QStringLiteral("my-2"), QStringLiteral("\t")); },
         becomes(initial), File::written},
        {"rename a built-in kit", [](TestModel& m) { m.renameKit(QStringLiteral("developer"), QStringLiteral("Mine")); },
         becomes(initial), File::untouched},
        {"set a symbol, untested", [](TestModel& m) { m.setKitSymbol(QStringLiteral("my-2"), QStringLiteral("no such")); },
         becomes(QList<Kit>{mine, changed(other, [](Kit& k) { k.symbol = QStringLiteral("no such"); }), mineAgain}),
         File::written},
        {"set a built-in kit's symbol",
         [](TestModel& m) { m.setKitSymbol(QStringLiteral("developer"), QStringLiteral("star")); }, becomes(initial),
         File::untouched},
        {"delete every kit with the slug", [](TestModel& m) { m.deleteKit(QStringLiteral("my-1")); },
         becomes(QList<Kit>{other}), File::written},
        {"delete a built-in kit", [](TestModel& m) { m.deleteKit(QStringLiteral("developer")); }, becomes(initial),
         File::written},
        {"add items: old ones keep their places",
         [](TestModel& m) { m.addToKit(QStringLiteral("my-1"), {curl, git, pages, curl}); },
         becomes(QList<Kit>{changed(mine, [](Kit& k) { k.items = {wget, git, curl, pages}; }), other, mineAgain}),
         File::written},
        {"add to a built-in kit", [](TestModel& m) { m.addToKit(QStringLiteral("developer"), {curl}); },
         becomes(initial), File::untouched},
        {"remove items", [](TestModel& m) { m.removeFromKit(QStringLiteral("my-2"), {pages, curl}); },
         becomes(QList<Kit>{mine, changed(other, [](Kit& k) { k.items = {firefox}; }), mineAgain}), File::written},
        {"remove from a built-in kit", [](TestModel& m) { m.removeFromKit(QStringLiteral("developer"), {git}); },
         becomes(initial), File::untouched},
    };
    // The built-in kit is passed to the build, so the slug developer is known as built in and not
    // as a custom kit.
    runTable(kitsCollection, initial, rows, {builtIn});
}

TEST(AppModelCollections, ANewKitHasAFreshSlugAndIsRevealed)
{
    ModelHome home;
    const auto model = home.build();
    QSignalSpy reveals(model.get(), &AppModel::revealChanged);
    const QString slug = model->createKit(QStringLiteral("Tools"), {wget});
    // The slug is "my-" followed by a lower-case UUID in 8-4-4-4-12 form.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^my-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(slug)
                    .hasMatch())
        << slug.toStdString();
    EXPECT_EQ(model->customKits().at(0).slug, slug);
    EXPECT_EQ(model->reveal(), Destination::kit(slug));

    // The copy gets its own slug and takes over the reveal, so the two kit creations emit
    // revealChanged twice in all.
    const QString copy = model->duplicateKit(model->customKits().at(0));
    EXPECT_NE(copy, slug);
    EXPECT_EQ(model->reveal(), Destination::kit(copy));
    EXPECT_EQ(reveals.count(), 2);
}

const Collection<TapListing> tapsCollection{
    QStringLiteral("taps.json"), [](const AppModel& m) -> const QList<TapListing>& { return m.taps(); },
    [](TestModel& m, const QString& error) { m.setTapsLoadError(error); }};

TEST(AppModelCollections, RemovingATap)
{
    const TapListing tools = tapNamed("owner/tools");
    const TapListing other = tapNamed("owner/other");
    // tools is listed twice, so the first row checks that every listing with the name goes.
    const QList<TapListing> initial{tools, other, tools};
    const QList<Row<TapListing>> rows{
        {"every listing with the name", [](TestModel& m) { m.removeTap(QStringLiteral("owner/tools")); },
         becomes(QList<TapListing>{other}), File::written},
        {"a name nothing has", [](TestModel& m) { m.removeTap(QStringLiteral("owner/none")); }, becomes(initial),
         File::written},
    };
    runTable(tapsCollection, initial, rows);
}

// A local GitHub REST service for the tap owner/tools. Made before the
// model's home, whose settings use() changes.
struct GitHub {
    // Members are destroyed in reverse order, so the manager goes before the server it talks to.
    TestHttpServer server;
    QNetworkAccessManager manager;

    GitHub()
    {
        // The test sends one request and waits on it, so the server is known to answer before the
        // test goes on.
        server.get(QStringLiteral("/ready"), {200, ""});
        awaitOutcome(http::get(manager, server.url(QStringLiteral("/ready"))));
    }

    void use() const
    {
        // Points the GitHub API base URL in the test home's settings at this server. The tests
        // call it after the ModelHome exists and before build().
        TestHome::changeSettings([this](Settings& settings) { settings.githubApi = server.baseUrl(); });
    }

    void listTools(const QByteArray& formulae)
    {
        // The tap owner/tools is looked up in the repository owner/homebrew-tools; this serves the
        // given JSON as the contents of its Formula folder.
        server.get(QStringLiteral("/repos/owner/homebrew-tools/contents/Formula"), {200, formulae});
    }

    int listings() const
    {
        // How many times the model asked for the Formula folder.
        return server.requestCount(QStringLiteral("/repos/owner/homebrew-tools/contents/Formula"));
    }
};

QByteArray formulaFolder(const QStringList& names)
{
    // Builds a contents listing in which each name becomes an entry {"name": "<name>.rb", "type":
    // "file"}, e.g. alpha gives alpha.rb.
    QJsonArray entries;
    for (const QString& name : names)
        entries.append(QJsonObject{{QStringLiteral("name"), name + QStringLiteral(".rb")},
                                   {QStringLiteral("type"), QStringLiteral("file")}});
    return json::writeCompact(entries);
}

TEST(AppModelCollections, AddingATap)
{
    // The stored listing has one formula, old; the fresh one matches what the server lists, alpha
    // and beta.
    const TapListing before{QStringLiteral("owner/tools"), {QStringLiteral("old")}, {}};
    const TapListing fresh{QStringLiteral("owner/tools"), {QStringLiteral("alpha"), QStringLiteral("beta")}, {}};
    const TapListing other = tapNamed("owner/other");
    // The typed name " Owner/Homebrew-Tools " is expected to end as owner/tools. A tap already
    // listed is refreshed at its first place only, so the second stale copy stays.
    const struct {
        const char* row;
        QList<TapListing> initial;
        QString typed;
        QList<TapListing> after;
    } rows[] = {
        {"a new tap goes at the end", {other}, " Owner/Homebrew-Tools ", {other, fresh}},
        {"a listed tap is listed again in its place", {before, other, before}, "owner/tools", {fresh, other, before}},
    };
    for (const auto& row : rows) {
        for (const bool loadError : {false, true}) {
            SCOPED_TRACE(std::string(row.row) + (loadError ? ", while the file failed to load" : ""));
            GitHub github; // outlives the model's connections to it
            ModelHome home;
            github.use();
            github.listTools(formulaFolder({"alpha", "beta"}));
            const QString file = home.local() + QStringLiteral("/taps.json");
            const QByteArray bytes = seeded(file, row.initial);
            const auto model = home.build();
            if (loadError)
                model->setTapsLoadError(QStringLiteral("Couldn't read it"));

            // Blocks until the coroutine that fetches and stores the tap has finished.
            QCoro::waitFor(model->addTap(row.typed));
            // Exactly one Formula listing request per added tap.
            EXPECT_EQ(github.listings(), 1);
            EXPECT_EQ(model->alertMessage(), std::nullopt);
            EXPECT_EQ(model->taps(), row.after);
            // With a load error the tap is kept in memory, but the file keeps its seeded bytes.
            EXPECT_EQ(readFile(file), loadError ? bytes : written(row.after));
        }
    }
}

TEST(AppModelCollections, ATapThatCantBeListedIsTheAlert)
{
    // Names that fail validation are rejected before any request. A 404 gives the missing-folder
    // message, and a 500 gives the host and the status.
    const struct {
        const char* row;
        QString typed;
        int status; // of the Formula folder; 0 for no request
        QString alert;
    } rows[] = {
        {"an official tap", "Homebrew/Core", 0, "\"Homebrew/Core\" isn't a valid name. Taps look like owner/repo."},
        {"not owner/repo", "owner", 0, "\"owner\" isn't a valid name. Taps look like owner/repo."},
        {"a path", "owner/../tools", 0, "\"owner/../tools\" isn't a valid name. Taps look like owner/repo."},
        {"an option", "--force/tools", 0, "\"--force/tools\" isn't a valid name. Taps look like owner/repo."},
        {"nothing to list", "owner/tools", 404,
         "owner/tools has no Formula or Casks folder on GitHub. Check the name, or that it's a public repository."},
        {"a server error", "owner/tools", 500, "127.0.0.1 returned 500"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        GitHub github; // outlives the model's connections to it
        ModelHome home;
        github.use();
        // A status of 0 registers no Formula route, because rejected names must not reach the
        // server.
        if (row.status)
            github.server.get(QStringLiteral("/repos/owner/homebrew-tools/contents/Formula"), {row.status, "{}"});
        const QString file = home.local() + QStringLiteral("/taps.json");
        const QByteArray bytes = seeded(file, QList<TapListing>{tapNamed("owner/other")});
        const auto model = home.build();

        QCoro::waitFor(model->addTap(row.typed));
        EXPECT_EQ(model->alertMessage(), row.alert);
        // These alerts come with a message but no title.
        EXPECT_EQ(model->alertTitle(), std::nullopt);
        EXPECT_EQ(model->taps(), QList<TapListing>{tapNamed("owner/other")});
        EXPECT_EQ(readFile(file), bytes);
        // For rejected names, the only request the server saw is the readiness check made in
        // GitHub's constructor.
        if (!row.status) {
            EXPECT_EQ(github.server.requests().size(), 1) << "only the server's own readiness check";
        }
    }
}

TEST(AppModelCollections, HoldingAndReleasing)
{
    // flipped toggles isHeld; wget's update starts held and firefox's does not.
    const AvailableUpdate wgetUpdate{wget, QStringLiteral("1.0"), QStringLiteral("1.1"), true, true};
    const AvailableUpdate firefoxUpdate{firefox, QStringLiteral("120"), QStringLiteral("121"), true, false};
    const auto flipped = [](AvailableUpdate update) {
        update.isHeld = !update.isHeld;
        return update;
    };
    // Held items start as {wget, pages}. The file column lists items in the order the model writes
    // them, which is not the seeded order: holding git gives {git, pages, wget}.
    const struct {
        const char* row;
        Item item;
        bool held;
        QList<Item> file; // in the order written
        QHash<Item, AvailableUpdate> updates;
    } rows[] = {
        {"hold an item with an update", firefox, true, {firefox, pages, wget},
         {{wget, wgetUpdate}, {firefox, flipped(firefoxUpdate)}}},
        {"release an item with an update", wget, false, {pages}, {{wget, flipped(wgetUpdate)}, {firefox, firefoxUpdate}}},
        {"hold an item without one", git, true, {git, pages, wget}, {{wget, wgetUpdate}, {firefox, firefoxUpdate}}},
        {"hold what is held", wget, true, {pages, wget}, {{wget, wgetUpdate}, {firefox, firefoxUpdate}}},
        {"release what is not held", git, false, {pages, wget}, {{wget, wgetUpdate}, {firefox, firefoxUpdate}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ModelHome home;
        const QString file = home.local() + QStringLiteral("/held.json");
        // The seeded bytes go unused: every row, including holding what is held and releasing what
        // is not, expects the file to be written.
        seeded(file, QList<Item>{wget, pages});
        const auto model = home.build();
        // Known updates let each row check that setHeld flips the matching update's isHeld and
        // leaves the other updates as they were.
        model->setUpdates({{wget, wgetUpdate}, {firefox, firefoxUpdate}});

        model->setHeld(row.item, row.held);
        // heldItems is a set, so membership is checked here and order only through the file bytes.
        EXPECT_EQ(model->heldItems(), QSet<Item>(row.file.cbegin(), row.file.cend()));
        EXPECT_EQ(model->updates(), row.updates);
        EXPECT_EQ(readFile(file), written(row.file));
        EXPECT_EQ(model->alertMessage(), std::nullopt);
    }
}

// Each collection's save failure reaches the alert with its own words; the
// change stays in memory.
TEST(AppModelCollections, AFailedWriteIsTheAlert)
{
    // Each alert starts with the collection's own words, and the rest is the write error's message
    // about the data folder path, which is now a file.
    const struct {
        const char* row;
        std::function<void(TestModel&)> operation;
        QString alert;
        std::function<qsizetype(const AppModel&)> size;
    } rows[] = {
        {"setups", [](TestModel& m) { m.createSetup(QStringLiteral("Laptop"), {wget}); },
         "Couldn't save your setups: You don’t have permission to save the file “tolva” in the folder “share”.",
         [](const AppModel& m) { return m.setups().size(); }},
        {"kits", [](TestModel& m) { m.createKit(QStringLiteral("Tools"), {wget}); },
         "Couldn't save your kits: You don’t have permission to save the file “tolva” in the folder “share”.",
         [](const AppModel& m) { return m.customKits().size(); }},
        {"taps", [](TestModel& m) { m.removeTap(QStringLiteral("owner/none")); },
         "Couldn't save your taps: You don’t have permission to save the file “tolva” in the folder “share”.",
         [](const AppModel& m) { return m.taps().size(); }},
        {"held items", [](TestModel& m) { m.setHeld(wget, true); },
         "Couldn't save held apps: You don’t have permission to save the file “tolva” in the folder “share”.",
         [](const AppModel& m) { return m.heldItems().size(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ModelHome home;
        const auto model = home.build();
        // Replaced after the build, so loading succeeds and only the save fails.
        replaceDataFolderWithAFile(home);
        const qsizetype before = row.size(*model);
        row.operation(*model);
        EXPECT_EQ(model->alertMessage(), row.alert);
        EXPECT_EQ(model->alertTitle(), std::nullopt);
        // The taps row removes a tap nothing has, so its size cannot grow; the other rows each add
        // one entry and check that it stays in memory.
        if (QLatin1String(row.row) != QLatin1String("taps")) {
            EXPECT_EQ(row.size(*model), before + 1);
        }
        // The file blocking the data folder still has its text, so no write got through.
        EXPECT_EQ(readFile(home.local()), "not a folder");
    }
}

// A configuration with one entry that links .zshrc to .zshrc under a fresh id; ref defaults to
// empty.
DotfilesConfiguration dotfiles(const QString& repository, const QString& ref = {})
{
    DotfilesConfiguration configuration;
    configuration.repository = repository;
    configuration.ref = ref;
    configuration.files = {Dotfile{QUuid::createUuid(), DotfilePath::validated(QStringLiteral(".zshrc")),
                                   DotfilePath::validated(QStringLiteral(".zshrc")), Dotfile::Mode::link}};
    return configuration;
}

MacPreference preference(const QString& domain, const QString& key, std::optional<MacPreferenceValue> value)
{
    return MacPreference{domain, key, std::move(value)};
}

TEST(AppModelCollections, DotfilesAndPreferencesAreWrittenBeforeTheyAreKept)
{
    // The typed repository and ref carry surrounding whitespace; stored is the trimmed form the
    // model is expected to keep.
    const DotfilesConfiguration typed = dotfiles(QStringLiteral("  https://example.com/me/dotfiles.git \n"),
                                                 QStringLiteral(" main "));
    DotfilesConfiguration stored = typed;
    stored.repository = QStringLiteral("https://example.com/me/dotfiles.git");
    stored.ref = QStringLiteral("main");
    const auto with = [](SavedSetup setup, const std::function<void(SavedSetup&)>& change) {
        change(setup);
        return setup;
    };
    // work already has the stored dotfiles, so the "no dotfiles" row has something to clear.
    const SavedSetup work = with(setupNamed("Work"), [&](SavedSetup& s) { s.dotfiles = stored; });
    const SavedSetup home = setupNamed("Home");
    // The expected result of trimming the domain and key of the preferences typed in the third
    // row.
    const QList<MacPreference> trimmedPreferences{
        preference("com.apple.dock", "autohide", MacPreferenceValue::boolean(true)),
        preference("NSGlobalDomain", "AppleShowAllExtensions", std::nullopt)};

    const struct {
        const char* row;
        std::function<void(TestModel&)> operation;
        QList<SavedSetup> after;
    } rows[] = {
        {"dotfiles, trimmed", [&](TestModel& m) { m.setDotfiles(typed, home.id); },
         {work, with(home, [&](SavedSetup& s) { s.dotfiles = stored; })}},
        {"no dotfiles", [&](TestModel& m) { m.setDotfiles(std::nullopt, work.id); },
         {with(work, [](SavedSetup& s) { s.dotfiles.reset(); }), home}},
        {"preferences, trimmed",
         [&](TestModel& m) {
             m.setMacPreferences({preference(" com.apple.dock ", " autohide ", MacPreferenceValue::boolean(true)),
                                  preference("NSGlobalDomain", "AppleShowAllExtensions", std::nullopt)},
                                 work.id);
         },
         {with(work, [&](SavedSetup& s) { s.macPreferences = trimmedPreferences; }), home}},
        {"no preferences is an empty list", [&](TestModel& m) { m.setMacPreferences({}, home.id); },
         {work, with(home, [](SavedSetup& s) { s.macPreferences = QList<MacPreference>{}; })}},
    };
    // Each successful row must emit exactly one setupsChanged and save the setups file as the new
    // list.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ModelHome modelHome;
        const QString file = modelHome.local() + QStringLiteral("/setups.json");
        seeded(file, QList<SavedSetup>{work, home});
        const auto model = modelHome.build();
        QSignalSpy changes(model.get(), &AppModel::setupsChanged);

        row.operation(*model);
        EXPECT_EQ(model->setups(), row.after);
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(readFile(file), written(row.after));
        EXPECT_EQ(model->alertMessage(), std::nullopt);
    }
}

TEST(AppModelCollections, DotfilesAndPreferencesChangeNothingWhenTheyFail)
{
    const SavedSetup work = setupNamed("Work");
    const QUuid nobody = QUuid::createUuid();
    const QString loadError = QStringLiteral("Couldn't read your saved setups (setups.json): broken");
    // nothing leaves the model as built, loadError flags the setups as unreadable, and
    // noDataFolder makes every save fail.
    enum class Arrange { nothing, loadError, noDataFolder };
    const struct {
        const char* row;
        Arrange arrange;
        std::function<void(TestModel&)> operation;
        QString message;
    } rows[] = {
        {"dotfiles while the setups failed to load", Arrange::loadError,
         [&](TestModel& m) { m.setDotfiles(dotfiles(QStringLiteral("https://example.com/d.git")), work.id); },
         loadError},
        {"dotfiles of a setup deleted meanwhile", Arrange::nothing,
         [&](TestModel& m) { m.setDotfiles(dotfiles(QStringLiteral("https://example.com/d.git")), nobody); },
         "This setup no longer exists."},
        {"dotfiles of a bad address", Arrange::nothing,
         [&](TestModel& m) { m.setDotfiles(dotfiles(QStringLiteral("--upload-pack=touch /tmp/x")), work.id); },
         "Enter an HTTPS or SSH Git URL, or choose a local repository."},
        {"dotfiles that can't be written", Arrange::noDataFolder,
         [&](TestModel& m) { m.setDotfiles(dotfiles(QStringLiteral("https://example.com/d.git")), work.id); },
         "You don’t have permission to save the file “tolva” in the folder “share”."},
        {"preferences while the setups failed to load", Arrange::loadError,
         [&](TestModel& m) { m.setMacPreferences({}, work.id); }, loadError},
        {"preferences of a setup deleted meanwhile", Arrange::nothing,
         [&](TestModel& m) { m.setMacPreferences({}, nobody); }, "This setup no longer exists."},
        {"the same preference twice", Arrange::nothing,
         [&](TestModel& m) {
             // After trimming, the second entry has the same domain and key as the first, so the
             // pair is rejected as a duplicate.
             m.setMacPreferences({preference("com.apple.dock", "autohide", MacPreferenceValue::boolean(true)),
                                  preference(" com.apple.dock", "autohide ", std::nullopt)},
                                 work.id);
         },
         "Each domain and key can appear only once in a setup."},
        {"a preference without a key", Arrange::nothing,
         [&](TestModel& m) { m.setMacPreferences({preference("com.apple.dock", " ", std::nullopt)}, work.id); },
         "Enter a preference domain, such as com.apple.finder, and a nonempty key."},
        {"preferences that can't be written", Arrange::noDataFolder,
         [&](TestModel& m) { m.setMacPreferences({}, work.id); },
         "You don’t have permission to save the file “tolva” in the folder “share”."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ModelHome home;
        const QString file = home.local() + QStringLiteral("/setups.json");
        seeded(file, QList<SavedSetup>{work});
        const auto model = home.build();
        if (row.arrange == Arrange::loadError)
            model->setSetupsLoadError(loadError);
        // For noDataFolder, the bytes to keep are those of the file that replaces the folder,
        // since the setups file is gone with it.
        const QByteArray bytes = row.arrange == Arrange::noDataFolder ? QByteArray("not a folder") : readFile(file);
        if (row.arrange == Arrange::noDataFolder)
            replaceDataFolderWithAFile(home);
        QSignalSpy changes(model.get(), &AppModel::setupsChanged);

        // These operations report failure by throwing, not through the alert; ADD_FAILURE marks a
        // row whose call returned normally.
        try {
            row.operation(*model);
            ADD_FAILURE() << "it went through";
        } catch (const std::exception& error) {
            EXPECT_EQ(userMessage(error), row.message);
        }
        // A failed call leaves the list as seeded, emits no change and sets no alert.
        EXPECT_EQ(model->setups(), QList<SavedSetup>{work});
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(readFile(row.arrange == Arrange::noDataFolder ? home.local() : file), bytes);
        EXPECT_EQ(model->alertMessage(), std::nullopt);
    }
}

// What the snapshot prompt and the status of a setup read.
InstalledState installedFormulae(QSet<QString> formulae, QHash<qint64, QString> masApps = {})
{
    // Every formula is also counted as requested; App Store apps are optional.
    InstalledState state;
    state.formulae = formulae;
    state.requestedFormulae = std::move(formulae);
    state.masApps = std::move(masApps);
    return state;
}

// Only casks are known; the formulae sets stay empty.
InstalledState installedCasks(QSet<QString> casks)
{
    InstalledState state;
    state.casks = std::move(casks);
    return state;
}

TEST(AppModelCollections, SavingThisMacOpensTheNamePrompt)
{
    // The suggested name is the computer name, or This Mac if there is none. Without Homebrew, or
    // with an installed-state error, the alert is set and no prompt opens.
    const struct {
        const char* row;
        bool homebrew;
        InstalledState installed;
        std::optional<QString> installedError;
        std::optional<QString> computerName;
        std::optional<QString> alert;
        QString suggestedName;
        QList<Item> items;
    } rows[] = {
        {"named after the computer", true, installedFormulae({"wget", "curl"}, {{45, "Pages"}}), std::nullopt,
         QStringLiteral("Ada's Mac"), std::nullopt, "Ada's Mac", {curl, wget, pages}},
        {"a computer without a name", true, installedFormulae({"wget"}), std::nullopt, std::nullopt, std::nullopt,
         "This Mac", {wget}},
        {"no Homebrew", false, installedFormulae({"wget"}), std::nullopt, QStringLiteral("Ada's Mac"),
         QStringLiteral("Tolva needs Homebrew to see what's installed on this Mac."), {}, {}},
        {"the installed state can't be read", true, installedFormulae({"wget"}), QStringLiteral("brew failed"),
         QStringLiteral("Ada's Mac"), QStringLiteral("brew failed"), {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ModelHome home;
        // Sets the computer name the home reports to the model; nullopt means it has no name.
        home.computerName->value = row.computerName;
        const auto model = home.build();
        // The installed state is set directly below, so the snapshot uses it.
        if (row.homebrew)
            model->setHomebrew(Homebrew(home.home.path(QStringLiteral("homebrew/bin/brew"))));
        model->setInstalled(row.installed);
        model->setInstalledError(row.installedError);
        QSignalSpy prompts(model.get(), &AppModel::namePromptChanged);

        QCoro::waitFor(model->saveThisMacAsSetup());
        EXPECT_EQ(model->alertMessage(), row.alert);
        // On an alert, no namePromptChanged is emitted and no prompt is open.
        if (row.alert) {
            EXPECT_EQ(prompts.count(), 0);
            EXPECT_FALSE(model->namePrompt());
            continue;
        }
        ASSERT_TRUE(model->namePrompt());
        const auto* prompt = std::get_if<AppModel::NamePrompt::NewSetup>(&model->namePrompt()->value);
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->suggestedName, row.suggestedName);
        EXPECT_EQ(prompt->items, row.items);
        // The prompt only proposes a name and items; nothing is saved until it is answered.
        EXPECT_TRUE(model->setups().isEmpty()) << "the setup waits for the prompt";
    }
}

// With nothing read yet, the snapshot reads this Mac first; what it read,
// or why it could not, decides.
TEST(AppModelCollections, SavingThisMacReadsItFirstWhenNothingIsKnown)
{
    for (const bool readFails : {false, true}) {
        SCOPED_TRACE(readFails ? "the read fails" : "the read succeeds");
        ModelHome home;
        // Scripted tools written into the home's homebrew/bin folder; each command line they
        // receive is recorded.
        StandInTools tools(home.home.path(QStringLiteral("homebrew/bin")));
        StandInTools::Tool& brew = tools.add(QStringLiteral("brew"));
        if (readFails)
            brew.on(QStringLiteral("info *"), {"", "Error: no formulae here\n", 1});
        else
            brew.printsFile(QStringLiteral("info *"), QStringLiteral("system/brew-info-installed.json"));
        // tap-info succeeds in both cases, so only the info call decides the outcome.
        brew.printsFile(QStringLiteral("tap-info *"), QStringLiteral("system/brew-tap-info-installed.json"));
        tools.write();
        // The model is built with this brew already located.
        home.locatedHomebrew = Homebrew(tools.path(QStringLiteral("brew")));
        const auto model = home.build();
        // Only App Store apps are known, so the snapshot has no formulae to use and reads this Mac
        // first.
        InstalledState appsOnly;
        appsOnly.masApps = {{45, QStringLiteral("Pages")}};
        model->setInstalled(appsOnly);

        QCoro::waitFor(model->saveThisMacAsSetup());
        // Two brew calls, info and tap-info, in both the failing and the succeeding case.
        EXPECT_EQ(tools.commandLines(QStringLiteral("brew")).size(), 2);
        if (readFails) {
            // The alert is brew's error output without its trailing newline.
            EXPECT_EQ(model->alertMessage(), QStringLiteral("Error: no formulae here"));
            EXPECT_FALSE(model->namePrompt());
            continue;
        }
        ASSERT_TRUE(model->namePrompt());
        const auto* prompt = std::get_if<AppModel::NamePrompt::NewSetup>(&model->namePrompt()->value);
        ASSERT_TRUE(prompt);
        // The expected items are parsed from the same fixtures, so the prompt must hold exactly
        // what the read produced.
        const InstalledState read(readFile(fixturePath(QStringLiteral("system/brew-info-installed.json"))),
                                  readFile(fixturePath(QStringLiteral("system/brew-tap-info-installed.json"))),
                                  std::nullopt);
        // Guards against an empty fixture making the comparison below pass trivially.
        ASSERT_FALSE(read.items().isEmpty());
        EXPECT_EQ(prompt->items, read.items());
        // Test Mac is the name the home reports when it is left as built.
        EXPECT_EQ(prompt->suggestedName, QStringLiteral("Test Mac"));
    }
}

TEST(AppModelCollections, TheStatusOfASetupNeedsAKnownMac)
{
    // The setup lists wget, git and firefox, with a remove rule for git.
    SavedSetup setup = withPolicies(setupNamed("Work", {wget, git, firefox}), {{git, Rule::remove}});
    const struct {
        const char* row;
        bool homebrew;
        InstalledState installed;
        std::optional<QString> installedError;
        std::optional<SetupDrift> status;
    } rows[] = {
        {"known", true, installedFormulae({"git", "curl"}), std::nullopt, SetupDrift{{wget, firefox}, {curl}, {git}}},
        {"no Homebrew", false, installedFormulae({"git"}), std::nullopt, std::nullopt},
        {"a failed read", true, installedFormulae({"git"}), QStringLiteral("brew failed"), std::nullopt},
        {"only App Store apps read", true, installedFormulae({}, {{45, "Pages"}}), std::nullopt, std::nullopt},
        {"casks but no formulae", true, installedCasks({"firefox", "zoom"}), std::nullopt,
         SetupDrift{{wget}, {cask("zoom")}, {}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ModelHome home;
        const auto model = home.build();
        if (row.homebrew)
            model->setHomebrew(Homebrew(home.home.path(QStringLiteral("homebrew/bin/brew"))));
        model->setInstalled(row.installed);
        model->setInstalledError(row.installedError);
        EXPECT_EQ(model->setupStatus(setup), row.status);
    }
}

// The model hands itself to setup drift: an item counts as installed
// through its entry's conflicts and app bundle, as everywhere else.
TEST(AppModelCollections, TheStatusOfASetupUsesTheModelsEntries)
{
    ModelHome home;
    const auto model = home.build();
    model->setHomebrew(Homebrew(home.home.path(QStringLiteral("homebrew/bin/brew"))));
    CatalogEntry esr{cask("firefox@esr"), QStringLiteral("Firefox ESR")};
    esr.conflicts = QList<Item>{firefox};
    // The catalog's only entry, firefox@esr, conflicts with firefox.
    model->setCatalogState(AppModel::CatalogState::ready(Catalog({esr})));
    InstalledState installed = installedFormulae({"wget"});
    installed.casks = {QStringLiteral("firefox")};
    // pages counts as installed through its app bundle's name.
    installed.appBundles = {QStringLiteral("pages.app")};
    model->setInstalled(installed);

    const SavedSetup setup = setupNamed("Work", {cask("firefox@esr"), pages, wget});
    // firefox@esr counts as installed through its conflict with the installed firefox, and pages
    // through its bundle. firefox itself shows as installed outside the setup.
    EXPECT_EQ(model->setupStatus(setup), (SetupDrift{{}, {firefox}, {}}));
}

} // namespace
