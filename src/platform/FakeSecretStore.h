#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace tolva::platform {

// A keyring for tests. In memory, or in a JSON file so that several
// processes of one test share it; never the user's keyring.
class FakeSecretStore : public SecretStore {
public:
    struct Entry {
        SecretQuery query;
        QByteArray value;
        QString label;
        bool operator==(const Entry&) const = default;
    };

    FakeSecretStore() = default;
    explicit FakeSecretStore(QString file);

    bool contains(const SecretQuery& query) override;
    std::optional<QByteArray> find(const SecretQuery& query) override;
    void save(const SecretQuery& query, const QByteArray& value, const QString& label) override;
    void remove(const SecretQuery& query) override;

    QList<Entry> entries();
    // Every operation, in order: "contains", "find", "save", "remove".
    QStringList operations;

private:
    void load();
    void store() const;

    QString m_file;
    QList<Entry> m_entries;
};

} // namespace tolva::platform
