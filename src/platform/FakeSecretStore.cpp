/*
 * Keeps test secrets as a list of entries, either in memory or mirrored to a JSON file. With a
 * file, every operation first reloads the list from it, and every change writes the whole list
 * back, so processes sharing the file see each other's changes. With no file, load() and store()
 * do nothing and the list lives only in memory. Each operation is appended to operations before it
 * runs.
 */
#include "platform/FakeSecretStore.h"

#include "platform/BoundedRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace tolva::platform {
namespace {

// A test's handful of secrets.
constexpr qint64 storeByteLimit = 16 * 1024 * 1024;

} // namespace

FakeSecretStore::FakeSecretStore(QString file)
    : m_file(std::move(file))
{
}

void FakeSecretStore::load()
{
    // Without a file, keeps the in-memory list instead of clearing it.
    if (m_file.isEmpty())
        return;
    // Cleared before reading, so a missing or unreadable file leaves the store empty.
    m_entries.clear();
    const BoundedRead file = BoundedRead::whole(m_file, storeByteLimit);
    if (!file.isRead())
        return;
    // Text that isn't a JSON array gives no entries; values are stored as base64 text.
    for (const QJsonValue& value : QJsonDocument::fromJson(file.bytes).array()) {
        const QJsonObject object = value.toObject();
        m_entries.append({{object.value(QStringLiteral("service")).toString(),
                           object.value(QStringLiteral("account")).toString()},
                          QByteArray::fromBase64(object.value(QStringLiteral("value")).toString().toLatin1()),
                          object.value(QStringLiteral("label")).toString()});
    }
}

void FakeSecretStore::store() const
{
    if (m_file.isEmpty())
        return;
    QJsonArray array;
    for (const Entry& entry : m_entries) {
        array.append(QJsonObject{{QStringLiteral("service"), entry.query.service},
                                 {QStringLiteral("account"), entry.query.account},
                                 {QStringLiteral("value"), QString::fromLatin1(entry.value.toBase64())},
                                 {QStringLiteral("label"), entry.label}});
    }
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a reader
    // sees either the old list or the new one.
    QSaveFile file(m_file);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(array).toJson());
        file.commit();
    }
}

bool FakeSecretStore::contains(const SecretQuery& query)
{
    operations.append(QStringLiteral("contains"));
    load();
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const Entry& entry) { return entry.query == query; });
}

std::optional<QByteArray> FakeSecretStore::find(const SecretQuery& query)
{
    operations.append(QStringLiteral("find"));
    load();
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.query == query)
            return entry.value;
    }
    return std::nullopt;
}

void FakeSecretStore::save(const SecretQuery& query, const QByteArray& value, const QString& label)
{
    operations.append(QStringLiteral("save"));
    load();
    // Replaces any earlier entry for the same query instead of adding a second one.
    m_entries.removeIf([&](const Entry& entry) { return entry.query == query; });
    m_entries.append({query, value, label});
    store();
}

void FakeSecretStore::remove(const SecretQuery& query)
{
    operations.append(QStringLiteral("remove"));
    load();
    m_entries.removeIf([&](const Entry& entry) { return entry.query == query; });
    store();
}

QList<FakeSecretStore::Entry> FakeSecretStore::entries()
{
    load();
    return m_entries;
}

} // namespace tolva::platform
