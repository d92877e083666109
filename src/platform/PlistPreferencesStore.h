#pragma once

#include "platform/PreferencesStore.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

namespace tolva::platform {

// The preferences of this system: one property-list file per domain in a
// preferences folder, as a Mac keeps them ("<domain>.plist", and
// ".GlobalPreferences.plist" for "NSGlobalDomain"). A key is forced when the
// file of the same name in the managed folder holds it, the one in the
// user's own folder there first. A file's bytes are read at every look and
// parsed again only when they changed, so a step asking many questions of a
// domain parses its file once. Files are written whole and atomically, in
// the binary form a Mac writes, and only when every other value of the file
// comes back exactly as it was. Safe to use from several threads.
class PlistPreferencesStore : public PreferencesStore {
public:
    // Real preference files stay far below this; a larger one is refused
    // from its size, unread.
    static constexpr qint64 fileByteLimit = qint64(32) << 20;

    // `userName` names the user's folder of managed preferences; a name
    // that can't name a folder ("", ".", "..", or holding "/" or NUL) has
    // none there.
    PlistPreferencesStore(QString folder, QString managedFolder, const QString& userName);
    ~PlistPreferencesStore() override;

    std::optional<PreferenceValue> copyValue(const QString& domain, const QString& key) override;
    // Values of the type `Other` can't be made here and stage nothing.
    void setValue(const QString& domain, const QString& key, const std::optional<PreferenceValue>& value) override;
    // Fails, and drops the domain's staged values, when the file can't be
    // read as a dictionary, holds a value a rewrite wouldn't keep as it is,
    // or can't be written. Before a written document replaces the file it
    // is read back, and must hold what was meant.
    Sync synchronize(const QString& domain) override;
    // The user's managed file first, then the computer's: the first that
    // holds the key forces it. A managed file that is there but can't be
    // read as a dictionary makes every key's test `unknown`.
    Forced isForced(const QString& domain, const QString& key) override;
    bool canRewrite(const QString& domain) override;

    // The name of the domain's file, or empty for a domain that can't name
    // one (empty, or holding "/" or NUL): such a domain reads as empty and
    // never synchronizes.
    static QString fileName(const QString& domain);

    // How many times this store has parsed a file: an unchanged file is
    // parsed once, however often it is looked at.
    quint64 parseCount() const { return m_parseCount; }

private:
    struct CachedFile;
    struct Domain;

    Domain& domainState(const QString& domain);
    // The domain's file as it is on the disk now, parsed again only if it
    // changed since the last reading.
    void load(Domain& state, const QString& path);
    // The file as it is on the disk now; whether it was looked at anew.
    bool refresh(CachedFile& cached, const QString& path);
    bool keepsEveryValue(Domain& state);
    // The forced-value test of one managed file.
    Forced isForcedBy(const QString& path, const QString& key);

    QString m_folder;
    QString m_managedFolder;
    QString m_userManagedFolder; // empty where the user has none
    QMutex m_mutex;
    QHash<QString, std::shared_ptr<Domain>> m_domains;
    QHash<QString, std::shared_ptr<CachedFile>> m_managed; // by path
    std::atomic<quint64> m_parseCount = 0;
};

} // namespace tolva::platform
