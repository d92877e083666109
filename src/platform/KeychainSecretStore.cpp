#include "platform/KeychainSecretStore.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace tolva::platform {
namespace {

// Runs one keychain job to its end and reports whether it succeeded.
bool finish(QKeychain::Job& job, const SecretQuery& query)
{
    job.setAutoDelete(false);
    // Secrets in a plain file are no secrets: an unreachable keyring is an error.
    job.setInsecureFallback(false);
    job.setKey(query.account);
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    job.start();
    if (!done)
        loop.exec();
    return job.error() == QKeychain::NoError;
}

} // namespace

bool KeychainSecretStore::contains(const SecretQuery& query)
{
    return find(query).has_value();
}

std::optional<QByteArray> KeychainSecretStore::find(const SecretQuery& query)
{
    QKeychain::ReadPasswordJob job(query.service);
    if (!finish(job, query))
        return std::nullopt;
    return job.binaryData();
}

void KeychainSecretStore::save(const SecretQuery& query, const QByteArray& value, const QString&)
{
    // The label is QtKeychain's own; it offers no way to set one.
    remove(query);
    QKeychain::WritePasswordJob job(query.service);
    job.setBinaryData(value);
    finish(job, query);
}

void KeychainSecretStore::remove(const SecretQuery& query)
{
    QKeychain::DeletePasswordJob job(query.service);
    finish(job, query);
}

} // namespace tolva::platform
