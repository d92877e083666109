/*
 * Implements the in-memory preference store for tests. Each call first records itself, then checks
 * the test's sets to decide whether to store, refuse, ignore or fail. A write to an unrewritable
 * domain is remembered until that domain's next synchronize, which reports it once.
 */
#include "platform/FakePreferencesStore.h"

namespace tolva::platform {
namespace {

QString describe(const QString& domain, const QString& key)
{
    return domain + u' ' + key;
}

} // namespace

std::optional<PreferenceValue> FakePreferencesStore::copyValue(const QString& domain, const QString& key)
{
    const auto found = values.constFind({domain, key});
    if (found == values.cend())
        return std::nullopt;
    return *found;
}

void FakePreferencesStore::setValue(const QString& domain, const QString& key,
                                    const std::optional<PreferenceValue>& value)
{
    // Recorded before any check, so refused and ignored writes show up too.
    writes.append(describe(domain, key));
    if (unrewritable.contains(domain)) {
        m_refusedWrites.insert(domain);
    } else if (!ignoringWrites.contains({domain, key})) {
        if (value)
            values.insert({domain, key}, *value);
        else
            values.remove({domain, key});
    }
    // Runs even when the write was refused or ignored.
    if (afterSet)
        afterSet({domain, key});
}

PreferencesStore::Sync FakePreferencesStore::synchronize(const QString& domain)
{
    if (failingDomains.contains(domain))
        return Sync::unreadable;
    // remove() both tests and clears the mark, so a second synchronize of the same domain answers
    // done.
    if (m_refusedWrites.remove(domain))
        return Sync::wouldChangeOtherValues;
    return Sync::done;
}

PreferencesStore::Forced FakePreferencesStore::isForced(const QString& domain, const QString& key)
{
    forcedChecks.append(describe(domain, key));
    if (unreadableManaged.contains(domain))
        return Forced::unknown;
    return forced.contains({domain, key}) ? Forced::yes : Forced::no;
}

bool FakePreferencesStore::canRewrite(const QString& domain)
{
    return !unrewritable.contains(domain);
}

} // namespace tolva::platform
