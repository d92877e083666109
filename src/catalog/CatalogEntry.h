#pragma once

#include "model/Item.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tolva {

// The browsable record of one installable item: a formula, a cask or an App
// Store app. Compared over all its fields, identified by its item.
struct CatalogEntry {
    Item item;
    QString title;
    std::optional<QString> summary;
    std::optional<QUrl> homepage;
    qint64 installs = 0; // over the last 365 days
    bool needsAdmin = false; // the cask installs through a system installer package
    std::optional<QString> appBundleName; // "Name.app", a plain file name
    std::optional<QUrl> iconURL;
    std::optional<QString> version;
    std::optional<QList<Item>> conflicts;
    std::optional<bool> retired; // deprecated or disabled

    QJsonValue encode() const;
    static CatalogEntry decode(const QJsonValue& value);

    // A URL as the catalogue's documents give it: nothing when the text is
    // empty or not a well-formed URL.
    static std::optional<QUrl> parseURL(const QString& text);

    // An app bundle name as it may be used to build a path: the last path
    // component of `raw`; nothing when that is empty, "." or "..".
    static std::optional<QString> bundleFileName(const QString& raw);

    bool operator==(const CatalogEntry&) const = default;
};

size_t qHash(const CatalogEntry& entry, size_t seed = 0) noexcept;

} // namespace tolva
