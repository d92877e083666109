/*
 * Converts kits to and from JSON objects keyed slug, symbol, title, summary and items, and loads
 * the bundled kit list through decodeList. The hash mixes in all five fields, so kits that are
 * equal under the defaulted operator== hash alike.
 */
#include "model/Kit.h"

#include "model/BundledResource.h"
#include "model/Json.h"

namespace tolva {

QJsonValue Kit::encode() const
{
    return json::ObjectWriter()
        .set(QStringLiteral("slug"), slug)
        .set(QStringLiteral("symbol"), symbol)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("summary"), summary)
        .set(QStringLiteral("items"), json::encodeList(items));
}

Kit Kit::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    // The braces fill fields by position in declaration order: slug, symbol, title, summary,
    // items. Reordering the struct's string fields would swap values here without a compile error.
    return {
        reader.requiredString(QStringLiteral("slug")),
        reader.requiredString(QStringLiteral("symbol")),
        reader.requiredString(QStringLiteral("title")),
        reader.requiredString(QStringLiteral("summary")),
        reader.requiredList(QStringLiteral("items"), Item::decode),
    };
}

QList<Kit> Kit::decodeList(const QJsonValue& value)
{
    return json::decodeList(value, Kit::decode);
}

QList<Kit> Kit::builtIn()
{
    return decodeList(readBundledJson(QStringLiteral(":/tolva/kits.json")));
}

size_t qHash(const Kit& kit, size_t seed) noexcept
{
    // Items are hashed as one ordered range, so the same items in another order give a different
    // hash, just as list equality tells them apart.
    return qHashMulti(seed, kit.slug, kit.symbol, kit.title, kit.summary, qHashRange(kit.items.cbegin(), kit.items.cend()));
}

} // namespace tolva
