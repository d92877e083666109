#pragma once

#include "model/Item.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace tolva {

// A named bundle of items to browse and install together. Built-in kits ship
// with the application; kits the user makes have slugs beginning with
// Kit::customSlugPrefix.
struct Kit {
    QString slug;    // identity, fixed once made
    QString symbol;  // SF Symbols image name
    QString title;
    QString summary; // one line; empty for kits the user makes
    QList<Item> items;

    // Marks a kit the user made: only those can be renamed or deleted.
    static inline const QString customSlugPrefix = QStringLiteral("my-");

    const QString& id() const { return slug; }
    bool isCustom() const { return slug.startsWith(customSlugPrefix); }

    QJsonValue encode() const;
    static Kit decode(const QJsonValue& value);

    // A JSON array of kits, as the built-in resource and the custom kits
    // document hold them; one bad kit fails the whole list.
    static QList<Kit> decodeList(const QJsonValue& value);

    // The kits that ship with the application. Throws JsonError or RefError
    // when the resource does not decode.
    static QList<Kit> builtIn();

    bool operator==(const Kit&) const = default;
};

size_t qHash(const Kit& kit, size_t seed = 0) noexcept;

} // namespace tolva
