/*
 * Compares a saved setup with the installed items in three ways: listed items that are not
 * installed, installed items that are not listed, and items ruled remove that are still installed.
 * Installed state is asked of the model item by item. Extra items are found by matching comparison
 * keys against a set built from each setup item and its canonical form.
 */
#include "model/SetupDrift.h"

#include <QSet>

namespace tolva {

QString SetupDrift::comparisonKey(const Item& item)
{
    switch (item.kind()) {
    case Item::Kind::formula:
        // Lower-casing makes the key independent of the reference's case.
        return QStringLiteral("formula:") + item.ref()->text().toLower();
    case Item::Kind::cask:
        return QStringLiteral("cask:") + item.ref()->text().toLower();
    case Item::Kind::mas:
        // App Store apps match by number alone, so an app listed under another name still counts
        // as listed.
        return QStringLiteral("mas:") + QString::number(item.masApp()->id);
    }
    Q_UNREACHABLE();
    return {};
}

SetupDrift SetupDrift::make(const SavedSetup& setup, const QList<Item>& installedItems, const SetupDriftModel& model)
{
    QSet<QString> listed;
    for (const Item& item : setup.items) {
        listed.insert(comparisonKey(item));
        // "rg" in the setup lists the ripgrep that Homebrew reports.
        listed.insert(comparisonKey(model.canonicalItem(item)));
    }

    SetupDrift drift;
    for (const Item& item : setup.items) {
        const std::optional<PackagePolicy::Rule> rule = setup.rule(item);
        const std::optional<SetupDriftModel::EntryFacts> entry = model.entryFacts(item);
        // Without a catalogue entry the model checks the item alone, with no bundle name and no
        // conflicts.
        const bool installed = entry ? model.isInstalled(item, entry->appBundleName, entry->conflicts)
                                     : model.isInstalled(item, std::nullopt, {});
        // Items ruled hold or keepUpdated are handled like items with no rule: they count as
        // missing when not installed.
        if (rule == PackagePolicy::Rule::remove) {
            if (installed)
                drift.toRemove.append(item);
        } else if (!installed) {
            drift.missing.append(item);
        }
    }
    for (const Item& item : installedItems) {
        if (!listed.contains(comparisonKey(item)))
            drift.extra.append(item);
    }
    return drift;
}

} // namespace tolva
