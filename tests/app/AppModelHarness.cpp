/*
 * Builds the test models and the fakes they run on. FakeSleeps gives out a sleep function whose
 * waits never end by a timer: each call records its duration and a `Wait`, then returns a
 * coroutine that resumes only when the test calls `endOldest` or the caller's stop token is
 * triggered. ModelHome::build wires the platform fakes and that sleep function into a TestModel
 * over the test home, with a Homebrew locator that records each question and answers
 * `locatedHomebrew`. The free functions make small records and brew's JSON for tests to feed in.
 */
#include "AppModelHarness.h"

#include "catalog/CatalogFetch.h"
#include "system/TapFetch.h"

#include <QDir>
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <algorithm>
#include <atomic>

namespace tolva::testing {

namespace {

// One fake wait: the timer never fires; the test or a stop ends it.
struct Wait {
    // Started when the wait is made, so its future counts as running until `end()` finishes it;
    // `fakeSleep` awaits that future.
    QPromise<void> promise;
    std::atomic<bool> ended = false;

    void end()
    {
        // `exchange` lets only the first caller finish the promise: a stop that arrives after
        // `endOldest`, or the other way round, does nothing.
        if (!ended.exchange(true))
            promise.finish();
    }
};

} // namespace

// Held through a shared_ptr by FakeSleeps and by every sleep function it gives out, so a model
// that keeps a copy of the function records into the same lists the test reads.
struct FakeSleeps::State {
    QList<std::chrono::milliseconds> requested;
    QList<std::shared_ptr<Wait>> waits;
};

namespace {

QCoro::Task<void> fakeSleep(std::shared_ptr<Wait> wait, std::stop_token stop)
{
    // The future is taken before the stop callback is registered; if a stop was already requested,
    // the callback runs at once inside the constructor, the promise finishes, and the `co_await`
    // below returns without suspending.
    const QFuture<void> ended = wait->promise.future();
    // The callback lives as long as the coroutine frame, and its lambda keeps the `Wait` alive
    // with it.
    const std::stop_callback onStop(stop, [wait] { wait->end(); });
    co_await ended;
}

} // namespace

FakeSleeps::FakeSleeps()
    : m_state(std::make_shared<State>())
{
}

ContinuousSleep FakeSleeps::function() const
{
    // Each call makes a new `Wait`, so several sleeps can be pending at once and are ended one by
    // one.
    return [state = m_state](std::chrono::milliseconds duration, std::stop_token stop) {
        auto wait = std::make_shared<Wait>();
        wait->promise.start();
        state->requested.append(duration);
        state->waits.append(wait);
        return fakeSleep(std::move(wait), std::move(stop));
    };
}

QList<std::chrono::milliseconds> FakeSleeps::requested() const
{
    return m_state->requested;
}

int FakeSleeps::waiting() const
{
    return int(std::count_if(m_state->waits.cbegin(), m_state->waits.cend(),
                             [](const std::shared_ptr<Wait>& wait) { return !wait->ended; }));
}

bool FakeSleeps::endOldest()
{
    // `waits` is in request order and never shrinks, so the first one not ended is the oldest;
    // waits already ended by a stop are skipped. For example, with three waits of which the second
    // was stopped, two calls end the first and then the third.
    for (const std::shared_ptr<Wait>& wait : std::as_const(m_state->waits)) {
        if (!wait->ended) {
            wait->end();
            return true;
        }
    }
    return false;
}

void ModelHome::turnOnICloudDrive() const
{
    QDir().mkpath(drive());
}

std::unique_ptr<TestModel> ModelHome::build(QList<Kit> builtInKits)
{
    // The lambda captures `this`, so each call reads `locatedHomebrew` as it is then; tests change
    // it between builds and refreshes.
    const AppModel::HomebrewLocator locator = [this](const std::optional<QString>& configured) {
        locatorCalls.append(configured);
        return locatedHomebrew;
    };
    PlatformLayers layers;
    layers.cloudDownloads = downloads;
    layers.preferencesStore = preferences;
    layers.computerName = computerName;
    layers.networkPath = networkPath;
    layers.applicationLaunches = launches;
    layers.runningApplications = runningApplications;
    layers.applicationState = applicationState;
    layers.userNotifications = notifications;
    layers.continuousSleep = sleeps.function();
    // The catalogue cache file lies inside the test home's caches folder, so nothing outside the
    // home is read or written.
    return std::make_unique<TestModel>(CatalogFetch(&session, home.cachesFolder() + QStringLiteral("/tolva/catalog-v5.json")),
                                       TapFetch(&session), local(), *defaults, locator,
                                       QStringList{home.path(QStringLiteral("Applications"))}, std::move(builtInKits),
                                       std::move(layers));
}

SavedSetup setupNamed(const QString& name, QList<Item> items)
{
    SavedSetup setup;
    setup.id = QUuid::createUuid();
    setup.name = name;
    setup.items = std::move(items);
    // A fixed creation time, so records made by these helpers differ only by their random ids.
    setup.createdAt = Timestamp{757382400.5};
    return setup;
}

Kit kitNamed(const QString& slug, const QString& title)
{
    return Kit{slug, QStringLiteral("star"), title, QString(), {formula(QStringLiteral("git"))}};
}

TapListing tapNamed(const QString& name)
{
    return TapListing{name, {QStringLiteral("tool")}, {}};
}

RunRecord runRecord(const QString& stepTitle)
{
    RunRecord record;
    record.id = QUuid::createUuid();
    record.date = Timestamp{757382400.5};
    record.steps = {RunRecord::Step{stepTitle, RunRecord::Step::Result::installed(), RunRecord::Step::Verb::installed}};
    return record;
}

QByteArray outdatedCasks(const QStringList& names)
{
    QStringList casks;
    for (const QString& name : names) {
        casks << QStringLiteral(R"({"name": "%1", "installed_versions": ["1.0"], "current_version": "2.0"})")
                     .arg(name);
    }
    // For names {"a", "b"} this yields `{"formulae": [], "casks": [{..."a"...},{..."b"...}]}`; for
    // no names the casks list is empty.
    return QStringLiteral(R"({"formulae": [], "casks": [%1]})").arg(casks.join(u',')).toUtf8();
}

} // namespace tolva::testing
