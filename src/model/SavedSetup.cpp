/*
 * Implements a saved setup's rule lookups and edits, its JSON form and its hash. Rules live in an
 * optional list of policies keyed by item. rule reads the first match, setRule rebuilds the list
 * without the item and appends the new policy, and replaceItem and installableItems are built on
 * these two. Optional sections go through setOptional and optionalList, which keep an absent
 * section apart from an empty one.
 */
#include "model/SavedSetup.h"

#include "model/Json.h"

namespace tolva {
namespace {

// Hashes a presence flag first, so an absent list and an empty one hash differently, just as
// equality tells them apart.
template <typename T>
size_t hashOptionalList(const std::optional<QList<T>>& list, size_t seed)
{
    if (!list)
        return qHashMulti(seed, false);
    return qHashMulti(seed, true, qHashRange(list->cbegin(), list->cend()));
}

} // namespace

std::optional<PackagePolicy::Rule> SavedSetup::rule(const Item& item) const
{
    if (!policies)
        return std::nullopt;
    for (const PackagePolicy& policy : *policies) {
        if (policy.item == item)
            return policy.rule;
    }
    return std::nullopt;
}

void SavedSetup::setRule(std::optional<PackagePolicy::Rule> rule, const Item& item)
{
    // The list is rebuilt rather than searched, so every policy of the item goes, including
    // duplicates. Example: [a:hold, b:remove, a:keepUpdated] with setRule(remove, a) gives
    // [b:remove, a:remove].
    QList<PackagePolicy> kept;
    if (policies) {
        for (const PackagePolicy& policy : *policies) {
            if (policy.item != item)
                kept.append(policy);
        }
    }
    if (rule)
        kept.append(PackagePolicy{item, *rule});
    policies = kept.isEmpty() ? std::nullopt : std::optional(kept);
}

void SavedSetup::replaceItem(const Item& old, const Item& replacement)
{
    const qsizetype position = items.indexOf(old);
    // Refusing when the replacement is already listed keeps this call from creating a duplicate
    // item.
    if (position < 0 || items.contains(replacement))
        return;
    // The rule is read before it is cleared. The second setRule also drops any stray policy the
    // replacement had, so when old had no rule the replacement ends with none.
    const std::optional<PackagePolicy::Rule> oldRule = rule(old);
    items[position] = replacement;
    setRule(std::nullopt, old);
    setRule(oldRule, replacement);
}

QList<Item> SavedSetup::installableItems() const
{
    QList<Item> result;
    for (const Item& item : items) {
        // Items with no policy count as installable, because an empty optional never equals
        // remove.
        if (rule(item) != PackagePolicy::Rule::remove)
            result.append(item);
    }
    return result;
}

QJsonValue SavedSetup::encode() const
{
    return json::ObjectWriter()
        .set(QStringLiteral("id"), json::encodeUuid(id))
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("items"), json::encodeList(items))
        .set(QStringLiteral("createdAt"), createdAt.encode())
        .setOptional(QStringLiteral("dotfiles"), dotfiles)
        .setOptional(QStringLiteral("macPreferences"), macPreferences)
        .setOptional(QStringLiteral("policies"), policies)
        .setOptional(QStringLiteral("extensions"), extensions)
        .setOptional(QStringLiteral("services"), services)
        .setOptional(QStringLiteral("packages"), packages);
}

SavedSetup SavedSetup::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    SavedSetup setup;
    // The id and creation time are taken from the document as stored. Importing through
    // SetupFile::read makes them fresh instead.
    setup.id = reader.required(QStringLiteral("id"), json::toUuid);
    setup.name = reader.requiredString(QStringLiteral("name"));
    setup.items = reader.requiredList(QStringLiteral("items"), Item::decode);
    setup.createdAt = reader.required(QStringLiteral("createdAt"), Timestamp::decode);
    setup.dotfiles = reader.optional(QStringLiteral("dotfiles"), DotfilesConfiguration::decode);
    setup.macPreferences = reader.optionalList(QStringLiteral("macPreferences"), MacPreference::decode);
    setup.policies = reader.optionalList(QStringLiteral("policies"), PackagePolicy::decode);
    setup.extensions = reader.optionalList(QStringLiteral("extensions"), EditorExtension::decode);
    setup.services = reader.optionalList(QStringLiteral("services"), ServicePolicy::decode);
    setup.packages = reader.optionalList(QStringLiteral("packages"), GlobalPackage::decode);
    return setup;
}

QList<SavedSetup> SavedSetup::decodeList(const QJsonValue& value)
{
    return json::decodeList(value, SavedSetup::decode);
}

QJsonValue SavedSetup::encodeList(const QList<SavedSetup>& setups)
{
    return json::encodeList(setups);
}

size_t qHash(const SavedSetup& setup, size_t seed) noexcept
{
    // Covers every field that equality compares. Dotfiles add a presence flag and a zero in place
    // of their hash when absent, the same way hashOptionalList treats the lists.
    seed = qHashMulti(seed, setup.id, setup.name, qHashRange(setup.items.cbegin(), setup.items.cend()),
                      setup.createdAt.secondsSinceReference, setup.dotfiles.has_value(),
                      setup.dotfiles ? qHash(*setup.dotfiles) : size_t(0));
    seed = hashOptionalList(setup.macPreferences, seed);
    seed = hashOptionalList(setup.policies, seed);
    seed = hashOptionalList(setup.extensions, seed);
    seed = hashOptionalList(setup.services, seed);
    return hashOptionalList(setup.packages, seed);
}

} // namespace tolva
