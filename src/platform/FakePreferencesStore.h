#pragma once

#include "platform/PreferencesStore.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <utility>

namespace tolva::platform {

// Preferences for tests, in memory. Values set are stored at once; tests
// can force keys, make a domain's synchronize fail or its managed
// preferences unreadable, mark a domain as holding values that can't be
// written back, and make a key ignore what is written to it. Records what
// the store was asked.
class FakePreferencesStore : public PreferencesStore {
public:
    using Key = std::pair<QString, QString>; // domain, key

    std::optional<PreferenceValue> copyValue(const QString& domain, const QString& key) override;
    void setValue(const QString& domain, const QString& key, const std::optional<PreferenceValue>& value) override;
    Sync synchronize(const QString& domain) override;
    Forced isForced(const QString& domain, const QString& key) override;
    bool canRewrite(const QString& domain) override;

    QHash<Key, PreferenceValue> values;
    QSet<Key> forced;
    QSet<QString> failingDomains; // synchronize answers `unreadable`
    QSet<QString> unreadableManaged; // the forced-value test answers `unknown`
    QSet<QString> unrewritable; // canRewrite is false, synchronize of a staged value fails
    QSet<Key> ignoringWrites;     // setValue leaves the old value
    // Runs after each setValue: another program changing values meanwhile.
    std::function<void(const Key& written)> afterSet;

    // "domain key" of every setValue and every forced-value test, in order.
    QStringList writes;
    QStringList forcedChecks;

private:
    QSet<QString> m_refusedWrites; // domains with a write to an unrewritable domain pending
};

} // namespace tolva::platform
