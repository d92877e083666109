/*
 * Encodes, decodes, compares and hashes an item, which is a formula, a cask or an App Store app
 * held in a variant. Each item is stored as an object with exactly one of the keys formula, cask
 * or mas. decode rejects an object with none or several of these keys before reading any value.
 * App Store app names compare and hash in canonical form, so equality and qHash agree for items
 * used as table keys.
 */
#include "model/Item.h"

#include "model/Json.h"
#include "model/Text.h"

#include <QJsonObject>

namespace tolva {
namespace {

// The three keys of an item object.
namespace Key {
const QString formula = QStringLiteral("formula");
const QString cask = QStringLiteral("cask");
const QString mas = QStringLiteral("mas");
} // namespace Key

Item::Mas decodeAppStoreApp(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    // An id of 0 or a negative id throws dataCorrupted with path "id". Once the read unwinds, that
    // path becomes "mas.id".
    const qint64 id = reader.requiredInteger(QStringLiteral("id"));
    // Identifiers reach mas and URL paths; the App Store has none below 1.
    if (id <= 0)
        throw JsonError(JsonError::Case::dataCorrupted, QStringLiteral("An App Store id must be greater than 0."),
                        QStringLiteral("id"));
    return {id, reader.requiredString(QStringLiteral("name"))};
}

} // namespace

bool Item::Mas::operator==(const Mas& other) const
{
    // The plain comparison comes first, so equal names skip the canonical normalization.
    return id == other.id && (name == other.name || text::canonical(name) == text::canonical(other.name));
}

const Ref* Item::ref() const
{
    // The pointer points into this item's variant and is valid only while the item lives
    // unchanged.
    if (auto formula = std::get_if<Formula>(&value))
        return &formula->ref;
    if (auto cask = std::get_if<Cask>(&value))
        return &cask->ref;
    return nullptr;
}

QString Item::displayToken() const
{
    if (const Mas* app = masApp())
        return QStringLiteral("id ") + QString::number(app->id);
    // Only a formula or a cask reaches here, and ref() is non-null for both. An App Store app with
    // id 497799835 gives "id 497799835".
    return ref()->text();
}

QJsonValue Item::encode() const
{
    return std::visit(
        [](const auto& payload) -> QJsonValue {
            using Case = std::decay_t<decltype(payload)>;
            // Each case writes an object with one key. For an App Store app the name is written as
            // stored, not in canonical form.
            if constexpr (std::is_same_v<Case, Formula>)
                return QJsonObject{{Key::formula, payload.ref.encode()}};
            else if constexpr (std::is_same_v<Case, Cask>)
                return QJsonObject{{Key::cask, payload.ref.encode()}};
            else
                return QJsonObject{{Key::mas, QJsonObject{{QStringLiteral("id"), payload.id},
                                                          {QStringLiteral("name"), payload.name}}}};
        },
        value);
}

Item Item::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    const QJsonObject& object = reader.object();
    // Counts the keys present. {"formula":…, "cask":…} gives 2 and throws, and {} gives 0. A key
    // whose value is null still counts here, then fails in required with valueNotFound.
    const int keys = int(object.contains(Key::formula)) + int(object.contains(Key::cask)) + int(object.contains(Key::mas));
    if (keys != 1)
        throw JsonError(JsonError::Case::dataCorrupted, QStringLiteral("Expected exactly one of formula, cask, mas"));
    // A reference that does not parse stays a RefError: it ends the reading
    // of the whole document with its own message.
    if (object.contains(Key::formula))
        return formula(reader.required(Key::formula, Ref::decode));
    if (object.contains(Key::cask))
        return cask(reader.required(Key::cask, Ref::decode));
    // With exactly one key that is neither formula nor cask, the key must be mas.
    return Item(reader.required(Key::mas, decodeAppStoreApp));
}

size_t qHash(const Item& item, size_t seed) noexcept
{
    return std::visit(
        [&](const auto& payload) -> size_t {
            using Case = std::decay_t<decltype(payload)>;
            // The variant index is part of the hash, so a formula and a cask with the same ref
            // hash differently. The canonical name matches the rule of Mas::operator==.
            if constexpr (std::is_same_v<Case, Item::Mas>)
                return qHashMulti(seed, item.value.index(), payload.id, text::canonical(payload.name));
            else
                return qHashMulti(seed, item.value.index(), payload.ref);
        },
        item.value);
}

} // namespace tolva
