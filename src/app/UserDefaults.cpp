/*
 * Wraps a QSettings INI file. Reads return a value only when its stored type fits the request.
 * Every write or removal is synced to disk and then announced through changed with the key, so
 * other readers of this object and other processes both see it.
 */
#include "app/UserDefaults.h"

#include <QStandardPaths>

namespace tolva {

UserDefaults::UserDefaults(const QString& file, QObject* parent)
    : QObject(parent)
    , m_settings(file, QSettings::IniFormat)
{
}

QString UserDefaults::defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/tolva/tolva.conf");
}

bool UserDefaults::contains(const QString& key) const
{
    return m_settings.contains(key);
}

std::optional<bool> UserDefaults::boolean(const QString& key) const
{
    // A missing key gives an invalid QVariant, whose type matches neither branch below, so the
    // result is none.
    const QVariant value = m_settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // INI reads Booleans back as text; only the exact lower-case "true" and "false" count, so
    // "True" or "1" give none.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

void UserDefaults::setBoolean(const QString& key, bool value)
{
    store(key, value);
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    store(key, value);
}

void UserDefaults::remove(const QString& key)
{
    // Removing an absent key writes nothing and emits no signal.
    if (!m_settings.contains(key))
        return;
    m_settings.remove(key);
    m_settings.sync();
    emit changed(key);
}

void UserDefaults::store(const QString& key, const QVariant& value)
{
    m_settings.setValue(key, value);
    // Written at once, so that another process (the command line) reads it.
    m_settings.sync();
    emit changed(key);
}

} // namespace tolva
