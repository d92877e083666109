#pragma once

#include "model/Item.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tolva {

// What Homebrew and the App Store client report as installed. Every name is
// lower case; the empty state stands for a Mac not read yet.
struct InstalledState {
    QSet<QString> formulae;          // full names: "wget" or "owner/repo/name"
    QSet<QString> requestedFormulae; // installed on request, not only as a dependency
    QSet<QString> casks;             // full tokens
    QHash<qint64, QString> masApps;  // App Store id to name, case kept
    QSet<QString> taps;              // "owner/repo"
    QSet<QString> pinned;
    QSet<QString> appBundles; // filled by the application model, e.g. "example.app"

    InstalledState() = default;
    // Built from the outputs of `brew info --json=v2 --installed`,
    // `brew tap-info --json --installed` and `mas list --json` (absent when
    // there is no mas). Throws JsonError or JSONStream::Malformed; one bad
    // part fails the whole build. Leaves appBundles empty.
    InstalledState(const QByteArray& info, const QByteArray& tapInfo, const std::optional<QByteArray>& masList);

    // App Store id to name from the App Store client's list output.
    static QHash<qint64, QString> parseAppStoreList(const QByteArray& output);

    bool contains(const Item& item) const;
    // Whether a catalogue entry counts as installed: the item itself, any of
    // its conflicts, or an app bundle of the given name.
    bool isInstalled(const Item& item, const std::optional<QString>& appBundleName,
                     const QList<Item>& conflicts) const;
    // Requested formulae, then casks (both in code-point order), then App
    // Store apps by name as the Finder sorts them.
    QList<Item> items() const;

    bool operator==(const InstalledState&) const = default;
};

} // namespace tolva
