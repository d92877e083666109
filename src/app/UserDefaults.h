#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <optional>

namespace tolva {

// The user's settings: a small store of named values in an INI file,
// "tolva/tolva.conf" in the user's configuration folder. The program makes
// one and shares it, so that whoever writes a value tells every reader
// through `changed`.
//
// INI keeps no types: a value written as a Boolean reads back as the text
// "true" or "false". A Boolean here is a stored bool or exactly one of those
// two texts; anything else is "not a Boolean", which callers treat apart
// from false (usually as the value's default).
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The keys the program uses.
    static inline const QString homebrewPathKey = QStringLiteral("homebrewPath");
    static inline const QString showsMenuBarItemKey = QStringLiteral("showsMenuBarItem");
    static inline const QString notifyAboutUpdatesKey = QStringLiteral("notifyAboutUpdates");
    static inline const QString syncsWithICloudDriveKey = QStringLiteral("syncsWithICloudDrive");
    static inline const QString onboardingCompleteKey = QStringLiteral("onboardingComplete");

    explicit UserDefaults(const QString& file = defaultFile(), QObject* parent = nullptr);

    // "tolva/tolva.conf" in the user's configuration folder.
    static QString defaultFile();
    QString file() const { return m_settings.fileName(); }

    bool contains(const QString& key) const;
    // The Boolean stored under `key`; none when absent or not a Boolean.
    std::optional<bool> boolean(const QString& key) const;
    // The Boolean stored under `key`, or `fallback` when there is none.
    bool boolean(const QString& key, bool fallback) const { return boolean(key).value_or(fallback); }
    // The text stored under `key`; none when absent or not a single text.
    std::optional<QString> string(const QString& key) const;

    // Stores a value and writes the file; `changed` follows.
    void setBoolean(const QString& key, bool value);
    void setString(const QString& key, const QString& value);
    // Removes a value; `changed` follows when there was one.
    void remove(const QString& key);

signals:
    // A value was stored or removed through this store.
    void changed(const QString& key);

private:
    void store(const QString& key, const QVariant& value);

    QSettings m_settings;
};

} // namespace tolva
