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
// file of the same name in the managed folder holds it. A file is read again
// only when it changed on the disk, so a step asking many questions of a
// domain reads its file once. Files are written whole and atomically, in the
// binary form a Mac writes, and only when every other value of the file
// comes back exactly as it was. Safe to use from several threads.
class PlistPreferencesStore : public PreferencesStore {
public:
    // Real preference files stay far below this; a larger one is refused
    // from its size, unread.
    static constexpr qint64 fileByteLimit = qint64(32) << 20;

    PlistPreferencesStore(QString folder, QString managedFolder);
    ~PlistPreferencesStore() override;

    std::optional<PreferenceValue> copyValue(const QString& domain, const QString& key) override;
    // Values of the type `Other` can't be made here and stage nothing.
    void setValue(const QString& domain, const QString& key, const std::optional<PreferenceValue>& value) override;
    // Fails, and drops the domain's staged values, when the file can't be
    // read as a dictionary, holds a value a rewrite wouldn't keep as it is,
    // or can't be written. Before a written document replaces the file it
    // is read back, and must hold what was meant.
    Sync synchronize(const QString& domain) override;
    // A managed file that is there but can't be read as a dictionary makes
    // every key's test `unknown`.
    Forced isForced(const QString& domain, const QString& key) override;
    bool canRewrite(const QString& domain) override;

    // The name of the domain's file, or empty for a domain that can't name
    // one (empty, or holding "/" or NUL): such a domain reads as empty and
    // never synchronizes.
    static QString fileName(const QString& domain);

private:
    struct CachedFile;
    struct Domain;

    Domain& domainState(const QString& domain);
    // The domain's file as it is on the disk now, parsed again only if it
    // changed since the last reading.
    void load(Domain& state, const QString& path);
    bool keepsEveryValue(Domain& state);

    QString m_folder;
    QString m_managedFolder;
    QMutex m_mutex;
    QHash<QString, std::shared_ptr<Domain>> m_domains;
    QHash<QString, std::shared_ptr<CachedFile>> m_managed;
};

} // namespace tolva::platform
