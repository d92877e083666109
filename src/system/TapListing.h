#pragma once

#include "model/Item.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tolva {

// The formulae and casks of one added tap, as its GitHub repository lists
// them. Stored by the model in its taps file; identified by its name.
struct TapListing {
    QString name; // owner/repo
    QStringList formulae; // without ".rb"
    QStringList casks;

    // The formula items, then the cask items; names that are not package
    // names are left out.
    QList<Item> items() const;

    // The repository's web page, https://github.com/owner/homebrew-repo;
    // nothing for a name of fewer than two pieces.
    static std::optional<QUrl> repositoryURL(const QString& tap);

    // The formula or cask names in one contents listing of the GitHub REST
    // service: its ".rb" files without the extension, in code-point order.
    // Throws JsonError when the listing is not an array of entries.
    static QStringList names(const QByteArray& listing);

    QJsonValue encode() const;
    static TapListing decode(const QJsonValue& value);

    bool operator==(const TapListing&) const = default;
};

size_t qHash(const TapListing& listing, size_t seed = 0) noexcept;

} // namespace tolva
