#pragma once

#include "model/Error.h"

#include <QCoreApplication>
#include <QString>

namespace tolva {

// The user's npm is configured with a registry that is no web address, so
// npm packages can't be looked up or searched.
class NpmRegistryError : public Error {
public:
    enum class Case { unusableAddress };

    static NpmRegistryError unusableAddress(QString configured) { return NpmRegistryError(std::move(configured)); }

    Case kind = Case::unusableAddress;
    QString configured; // what `npm config get registry` printed, trimmed

    QString description() const override
    {
        return QCoreApplication::translate("NpmRegistryError",
                                           "npm's registry setting “%1” isn't an http or https address.")
            .arg(configured);
    }
    bool operator==(const NpmRegistryError& other) const { return configured == other.configured; }

private:
    explicit NpmRegistryError(QString configured)
        : configured(std::move(configured))
    {
    }
};

} // namespace tolva
