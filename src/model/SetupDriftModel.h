#pragma once

#include "model/Item.h"

#include <QList>
#include <QString>

#include <optional>

namespace tolva {

// What setup drift asks of the application model: the facts of an item's
// catalogue entry and whether the installed state counts the item as
// installed. The application model implements it; tests use a fake.
class SetupDriftModel {
public:
    // The part of a catalogue entry that decides whether an item counts as
    // installed.
    struct EntryFacts {
        std::optional<QString> appBundleName; // e.g. "Firefox.app"
        QList<Item> conflicts;                // empty when the entry names none
        bool operator==(const EntryFacts&) const = default;
    };

    virtual ~SetupDriftModel() = default;

    // The facts of the entry the application shows for `item`, or nothing
    // when it shows none.
    virtual std::optional<EntryFacts> entryFacts(const Item& item) const = 0;
    // Whether the current installed state has `item`, an app bundle of that
    // name, or one of the conflicting items.
    virtual bool isInstalled(const Item& item, const std::optional<QString>& appBundleName,
                             const QList<Item>& conflicts) const = 0;
    // The name the installed state lists `item` under: a formula's alias
    // or old name gives the formula's own name.
    virtual Item canonicalItem(const Item& item) const { return item; }
};

} // namespace tolva
