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
    writes.append(describe(domain, key));
    if (!ignoringWrites.contains({domain, key})) {
        if (value)
            values.insert({domain, key}, *value);
        else
            values.remove({domain, key});
    }
    if (afterSet)
        afterSet({domain, key});
}

bool FakePreferencesStore::synchronize(const QString& domain)
{
    return !failingDomains.contains(domain);
}

bool FakePreferencesStore::isForced(const QString& domain, const QString& key)
{
    forcedChecks.append(describe(domain, key));
    return forced.contains({domain, key});
}

} // namespace tolva::platform
