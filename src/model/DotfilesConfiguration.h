#pragma once

#include "model/Dotfile.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace tolva {

// The dotfiles repository of a saved setup and what to restore from it.
struct DotfilesConfiguration {
    QString repository; // HTTPS or SSH Git address, git@host:path, or a file URL
    QString ref;        // branch or tag; empty for the default branch
    QList<Dotfile> files;

    // The configuration with the repository and ref trimmed, or throws
    // DotfilesError (invalid). The file list is returned unchanged. Reading
    // from JSON does not run this; callers run it where they need it.
    DotfilesConfiguration validated() const;

    QJsonValue encode() const;
    static DotfilesConfiguration decode(const QJsonValue& value);

    bool operator==(const DotfilesConfiguration&) const = default;
};

size_t qHash(const DotfilesConfiguration& configuration, size_t seed = 0) noexcept;

} // namespace tolva
