#pragma once

#include "model/DeveloperState.h"
#include "model/Editor.h"
#include "model/Item.h"
#include "model/PackageManager.h"
#include "model/SavedSetup.h"
#include "model/ServiceState.h"
#include "system/AvailableUpdate.h"
#include "system/InstallStep.h"
#include "system/InstalledState.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace tolva {

// The ordered steps of one run, and the wanted items that need no step
// because they are on the Mac already. Built only by the three builders
// below, which read nothing themselves and never fail. Every prerequisite of
// a step they build is the action of an earlier step of the same plan, so a
// lane that waits for one never waits for ever.
struct InstallPlan {
    QList<InstallStep> steps; // in run order
    QList<Item> alreadyInstalled;

    // Installs `items` (repeats dropped): taps first, then formulae, casks
    // and App Store apps, each kind with its administrator items last. The
    // App Store client is installed first when an App Store app needs it.
    // `appBundleNames`, `conflicts` and `needsAdmin` come from the items'
    // catalogue entries; an item without an entry is simply absent.
    // `aliased` maps formulae named by an alias or old name ("rg") to the
    // formula Homebrew installs ("ripgrep"): they are compared with the
    // installed state and each other under that name, and installed under
    // the name as written.
    static InstallPlan forItems(const QList<Item>& items, const InstalledState& installed,
                                const QHash<Item, QString>& appBundleNames, const QHash<Item, QList<Item>>& conflicts,
                                const QSet<Item>& needsAdmin, const QHash<Item, Item>& aliased = {});

    // Formulae and casks first, then App Store apps; an update of a copy
    // Homebrew and the App Store don't manage replaces it.
    static InstallPlan forUpdates(const QList<AvailableUpdate>& updates);

    // A setup on top of `base`, the plan of its installable items: removals,
    // the base steps, rules, services, extensions, packages, dotfiles and
    // preferences. The three tables after `heldItems` are the developer
    // state's; `aliased` as for forItems, over the setup's items and the
    // formulae of its services.
    static InstallPlan forSetup(const SavedSetup& setup, const InstallPlan& base, const InstalledState& installed,
                                const QHash<Item, AvailableUpdate>& updates, const QSet<Item>& heldItems,
                                const QMap<Editor, QSet<QString>>& extensions,
                                const QMap<QString, ServiceState>& services,
                                const QMap<PackageManager, QSet<QString>>& packages,
                                const QHash<Item, Item>& aliased = {});

    // The cask that provides an editor's command-line tool.
    static Item editorItem(Editor editor);
    // The formula that provides a package manager.
    static Item packageManagerItem(PackageManager manager);

    bool operator==(const InstallPlan&) const = default;
};

} // namespace tolva
