#pragma once

#include "catalog/AppDetails.h"
#include "catalog/CatalogEntry.h"
#include "system/AvailableUpdate.h"
#include "system/InstalledState.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

// App bundles on disk rather than what Homebrew reports: the facts about an
// installed copy of an app, and the apps the catalogue offers as casks that
// were installed by other means and are older than the catalogue's version.
namespace tolva::InstalledApps {

// The first existing bundle of this name in the application folders. The
// name is reduced to its last path component first, so that catalogue data
// never leads out of those folders.
std::optional<QString> installedAppURL(const QString& bundleName);

// Version, location, size on disk, processors, minimum macOS, bundle
// identifier, signer and Gatekeeper verdict, each only when known. The two
// tool runs and the walk of the bundle run side by side; a stop request
// ends the tool runs.
QCoro::Task<QList<AppDetails::Fact>> installedAppFacts(QString bundlePath, std::stop_token stop = {});

// `codesign -dv --verbose=2` and `spctl -a -vv -t execute` on the bundle;
// nothing when the tool can't run or says nothing usable.
QCoro::Task<std::optional<QString>> readCodeSigningAuthority(QString bundlePath, std::stop_token stop = {});
QCoro::Task<std::optional<QString>> readGatekeeperAssessment(QString bundlePath, std::stop_token stop = {});
std::optional<QString> parseCodeSigningAuthority(const QStringList& lines);
std::optional<QString> parseGatekeeperAssessment(const QStringList& lines);

// From the Mach-O CPU type codes of the executable.
std::optional<QString> describeArchitectures(const QList<qint32>& codes);
constexpr qint32 cpuTypeArm64 = 0x0100000C;
constexpr qint32 cpuTypeX86_64 = 0x01000007;

// The allocated size of everything inside the bundle; nothing when the
// bundle can't be walked. Blocking.
std::optional<qint64> readSizeOnDisk(const QString& bundlePath);

// Apps installed outside Homebrew and the App Store with a newer cask
// version in the catalogue, in no particular order. Blocking: reads bundles.
QList<AvailableUpdate> appUpdatesOutsideHomebrew(const QList<CatalogEntry>& entries, const InstalledState& installed);
std::optional<AvailableUpdate> appUpdateOutsideHomebrew(const CatalogEntry& entry);

} // namespace tolva::InstalledApps
