#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tolva::platform {

// Which generic-password item of the user's keyring an operation is about.
struct SecretQuery {
    QString service;
    QString account;
    bool operator==(const SecretQuery&) const = default;
};

// The user's keyring. Every operation blocks until the keyring answers; an
// error reads as "no item" or goes unreported, as callers never act on it.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    virtual bool contains(const SecretQuery& query) = 0;
    virtual std::optional<QByteArray> find(const SecretQuery& query) = 0;
    // Replaces any item of the query with a new one.
    virtual void save(const SecretQuery& query, const QByteArray& value, const QString& label) = 0;
    virtual void remove(const SecretQuery& query) = 0;
};

} // namespace tolva::platform
