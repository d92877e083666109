#pragma once

#include "platform/SecretStore.h"

namespace tolva::platform {

// The desktop keyring (Secret Service or KWallet) through QtKeychain, never
// its plain-text fallback. Must be used on a thread with an event loop.
class KeychainSecretStore : public SecretStore {
public:
    bool contains(const SecretQuery& query) override;
    std::optional<QByteArray> find(const SecretQuery& query) override;
    void save(const SecretQuery& query, const QByteArray& value, const QString& label) override;
    void remove(const SecretQuery& query) override;
};

} // namespace tolva::platform
