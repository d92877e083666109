#pragma once

#include "platform/PreferencesStore.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>

namespace tolva::platform {

// The preferences of this system: one property-list file per domain in a
// preferences folder, as a Mac keeps them ("<domain>.plist", and
// ".GlobalPreferences.plist" for "NSGlobalDomain"). A key is forced when the
// file of the same name in the managed folder holds it. Files are written
// whole and atomically, in the binary form a Mac writes; every other key of
// the file is kept as it was. Safe to use from several threads.
class PlistPreferencesStore : public PreferencesStore {
public:
    PlistPreferencesStore(QString folder, QString managedFolder);
    ~PlistPreferencesStore() override;

    std::optional<PreferenceValue> copyValue(const QString& domain, const QString& key) override;
    // Values of the type `Other` can't be made here and stage nothing.
    void setValue(const QString& domain, const QString& key, const std::optional<PreferenceValue>& value) override;
    // Fails, and drops the domain's staged values, when the file can't be
    // read as a dictionary or can't be written. A file that could not be
    // read is left as it is.
    bool synchronize(const QString& domain) override;
    // A managed file that is there but can't be read counts as forcing every
    // key: an unreadable policy is not overridden.
    bool isForced(const QString& domain, const QString& key) override;

    // The name of the domain's file, or empty for a domain that can't name
    // one (empty, or holding "/" or NUL): such a domain reads as empty and
    // never synchronizes.
    static QString fileName(const QString& domain);

private:
    struct Domain;

    Domain& domainState(const QString& domain);

    QString m_folder;
    QString m_managedFolder;
    QMutex m_mutex;
    QHash<QString, std::shared_ptr<Domain>> m_domains;
};

} // namespace tolva::platform
