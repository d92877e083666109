#pragma once

#include "platform/PreferencesStore.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <utility>

namespace tolva::platform {

// Preferences for tests, in memory. Values set are stored at once; tests
// can force keys, make a domain's synchronize fail and make a key ignore
// what is written to it. Records what the store was asked.
class FakePreferencesStore : public PreferencesStore {
public:
    using Key = std::pair<QString, QString>; // domain, key

    std::optional<PreferenceValue> copyValue(const QString& domain, const QString& key) override;
    void setValue(const QString& domain, const QString& key, const std::optional<PreferenceValue>& value) override;
    bool synchronize(const QString& domain) override;
    bool isForced(const QString& domain, const QString& key) override;

    QHash<Key, PreferenceValue> values;
    QSet<Key> forced;
    QSet<QString> failingDomains; // synchronize answers false
    QSet<Key> ignoringWrites;     // setValue leaves the old value
    // Runs after each setValue: another program changing values meanwhile.
    std::function<void(const Key& written)> afterSet;

    // "domain key" of every setValue and every forced-value test, in order.
    QStringList writes;
    QStringList forcedChecks;
};

} // namespace tolva::platform
