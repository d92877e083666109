// Update checks and the update notification.
#include "app/AppModel.h"

#include "catalog/InstalledApps.h"
#include "catalog/LocaleFormat.h"
#include "model/Error.h"
#include "system/ToolRunner.h"
#include "system/Updates.h"
#include "system/WorkerThread.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace tolva {

namespace {

// Posts the notification, dropping whatever goes wrong: the check that
// asked for it has ended by then.
QCoro::Task<void> postDroppingErrors(QCoro::Task<void> posting)
{
    try {
        co_await std::move(posting);
    } catch (...) {
    }
}

QCoro::Task<void> postNotification(std::shared_ptr<platform::UserNotifications> notifications, QStringList names)
{
    if (names.isEmpty())
        co_return;
    const bool granted = co_await notifications->requestAuthorization();
    if (!granted)
        co_return;
    co_await notifications->add(AppModel::updateNotification(names));
}

} // namespace

QCoro::Task<void> AppModel::checkForUpdates()
{
    // Returns at once without a located Homebrew, or while a check is already running, so checks
    // never overlap.
    if (!m_homebrew || m_isCheckingUpdates)
        co_return;
    setIsCheckingUpdates(true);
    // The model can be destroyed while this coroutine waits; after each co_await, this pointer is
    // tested before any member is touched.
    const QPointer<AppModel> self(this);
    // A copy, so the executable and environment stay usable across the awaits even if m_homebrew
    // changes meanwhile.
    const Homebrew homebrew = *m_homebrew;
    QList<AvailableUpdate> found;

    // Homebrew, leaving out formulae that are only there as dependencies.
    const QSet<QString> requestedFormulae = m_installed.requestedFormulae;
    std::optional<QString> homebrewFailure;
    try {
        QCoro::Task<QByteArray> outdated = ToolRunner::run(
            homebrew.executable(), {QStringLiteral("outdated"), QStringLiteral("--greedy"), QStringLiteral("--json=v2")},
            homebrew.environment());
        const QByteArray output = co_await std::move(outdated);
        // Formulae outside this set are taken as dependencies and filtered out by
        // Updates::homebrewUpdates.
        found = Updates::homebrewUpdates(output, requestedFormulae);
    } catch (...) {
        homebrewFailure = userMessage(std::current_exception());
    }
    if (!self)
        co_return;
    // A nullopt here clears an error left by an earlier check, so a successful Homebrew check
    // removes the old message.
    setUpdatesError(homebrewFailure);

    // The App Store; a Homebrew message stays the one shown.
    std::optional<QString> appStoreFailure;
    try {
        QCoro::Task<QList<AvailableUpdate>> appStore = homebrew.appStoreUpdates();
        found += co_await std::move(appStore);
    } catch (...) {
        appStoreFailure = QCoreApplication::translate("AppModel", "Couldn't check App Store updates: %1")
                              .arg(userMessage(std::current_exception()));
    }
    if (!self)
        co_return;
    // The App Store message is shown only when Homebrew reported none.
    if (!m_updatesError && appStoreFailure)
        setUpdatesError(appStoreFailure);

    // Apps installed by other means, against the catalogue shown now.
    if (const Catalog* shown = m_catalogState.catalog()) {
        // Catalog and installed state are copied into the lambda, so the pool thread never reads
        // model members that the main thread may change meanwhile.
        const Catalog catalog = *shown;
        const InstalledState installed = m_installed;
        auto finding = [catalog, installed] { return findUpdatesOutsideHomebrew(catalog, installed); };
        found += co_await worker::inPool(std::move(finding));
        if (!self)
            co_return;
    }

    // Held updates stay in the table but are marked, so pendingUpdates leaves them out.
    for (AvailableUpdate& update : found) {
        if (m_heldItems.contains(update.item))
            update.isHeld = true;
    }
    // Taken before setUpdates replaces the table; it tells which updates are new since the last
    // check.
    const QHash<Item, AvailableUpdate> previous = m_updates;
    QHash<Item, AvailableUpdate> table;
    // On duplicates the first entry wins, and entries were gathered Homebrew, then App Store, then
    // other apps, so an item reported by both Homebrew and the catalogue keeps Homebrew's entry.
    for (const AvailableUpdate& update : std::as_const(found)) {
        if (!table.contains(update.item))
            table.insert(update.item, update);
    }
    setUpdates(std::move(table));

    const platform::ApplicationState& application = *m_layers.applicationState;
    const bool inBackground = application.hasApplication() && !application.isActive();
    // Only an explicit false turns notifications off; a missing key counts as on.
    const bool notificationsOn = m_defaults.boolean(UserDefaults::notifyAboutUpdatesKey) != std::optional(false);
    // The first check never notifies, since every update would look new.
    if (m_hasCheckedUpdates && inBackground && notificationsOn) {
        QStringList names;
        for (const Item& item : pendingUpdates()) {
            // Only items missing from the previous table are named, and pendingUpdates has already
            // dropped held ones.
            if (!previous.contains(item))
                names.append(displayEntry(item).title);
        }
        if (!names.isEmpty()) {
            // Runs on its own; the check does not wait for it.
            QCoro::Task<void> posting = postDroppingErrors(postUpdateNotification(std::move(names)));
        }
    }
    setHasCheckedUpdates(true);
    setIsCheckingUpdates(false);
}

QList<Item> AppModel::pendingUpdates() const
{
    QList<Item> items;
    for (const AvailableUpdate& update : m_updates) {
        if (!update.isHeld)
            items.append(update.item);
    }
    // Sorted by title order, so notification names and lists follow a stable order.
    std::sort(items.begin(), items.end(), [this](const Item& a, const Item& b) { return titleOrder(a, b); });
    return items;
}

QCoro::Task<void> AppModel::postUpdateNotification(QStringList names) const
{
    return postNotification(m_layers.userNotifications, std::move(names));
}

platform::UserNotifications::Request AppModel::updateNotification(const QStringList& names)
{
    const int count = int(names.size());
    const QString title = count == 1
        ? QCoreApplication::translate("AppModel", "Update available")
        : QCoreApplication::translate("AppModel", "%n updates available", nullptr, count);
    // At most three names are listed: with five names, the body is the first three as a list,
    // followed by " and 2 more".
    QString body = LocaleFormat::andList(names.mid(0, 3));
    if (count > 3)
        body += QCoreApplication::translate("AppModel", " and %n more", nullptr, count - 3);
    return {QStringLiteral("updates"), title, body};
}

QList<AvailableUpdate> AppModel::findUpdatesOutsideHomebrew(const Catalog& catalog, const InstalledState& installed)
{
    QList<CatalogEntry> live;
    for (const CatalogEntry& entry : catalog.entries()) {
        // Only entries whose retired value equals true are left out.
        if (entry.retired != true)
            live.append(entry);
    }
    return InstalledApps::appUpdatesOutsideHomebrew(live, installed);
}

} // namespace tolva
