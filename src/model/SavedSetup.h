#pragma once

#include "model/DotfilesConfiguration.h"
#include "model/EditorExtension.h"
#include "model/GlobalPackage.h"
#include "model/Item.h"
#include "model/MacPreference.h"
#include "model/PackagePolicy.h"
#include "model/ServicePolicy.h"
#include "model/Timestamp.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tolva {

// The user's named selection of items with everything else a setup carries.
// Identified by `id` in every list and lookup; equality covers all fields.
// An absent section and an empty one are different values and both are kept.
struct SavedSetup {
    QUuid id; // fixed when the setup is made
    QString name;
    QList<Item> items; // in the user's order
    Timestamp createdAt; // fixed when the setup is made
    std::optional<DotfilesConfiguration> dotfiles;
    std::optional<QList<MacPreference>> macPreferences;
    std::optional<QList<PackagePolicy>> policies;
    std::optional<QList<EditorExtension>> extensions;
    std::optional<QList<ServicePolicy>> services;
    std::optional<QList<GlobalPackage>> packages;

    // The rule of the first policy for `item`; documents written elsewhere
    // may hold several.
    std::optional<PackagePolicy::Rule> rule(const Item& item) const;
    // Drops every policy of `item`, then appends one with `rule` when given.
    // A policy list left empty becomes absent.
    void setRule(std::optional<PackagePolicy::Rule> rule, const Item& item);
    // Puts `replacement` in the place of `old` and moves the old item's rule
    // to it. Nothing changes when `old` is not in the setup or `replacement`
    // already is.
    void replaceItem(const Item& old, const Item& replacement);
    // The items the setup installs, in order: all but those ruled remove.
    QList<Item> installableItems() const;

    QJsonValue encode() const;
    // Checks nothing beyond what the nested records' readers check.
    static SavedSetup decode(const QJsonValue& value);

    // The setups document: one JSON array, read all or nothing.
    static QList<SavedSetup> decodeList(const QJsonValue& value);
    static QJsonValue encodeList(const QList<SavedSetup>& setups);

    bool operator==(const SavedSetup&) const = default;
};

size_t qHash(const SavedSetup& setup, size_t seed = 0) noexcept;

} // namespace tolva
