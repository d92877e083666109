#pragma once

#include "model/SavedSetup.h"
#include "model/Uniqued.h"

#include <optional>

namespace tolva {

// A setup's items without repeats, each beside its rule (none when the
// setup has no policy for it), as every exporter walks them.
struct RuledItems {
    using Rule = std::optional<PackagePolicy::Rule>;

    explicit RuledItems(const SavedSetup& setup)
        : items(uniqued(setup.items))
    {
        rules.reserve(items.size());
        for (const Item& item : items)
            rules.append(setup.rule(item));
    }

    QList<Item> items;
    QList<Rule> rules; // rules[i] is the rule of items[i]
};

} // namespace tolva
