#pragma once

#include "system/AvailableUpdate.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QJsonValue;

// Turning the tools' outdated listings into updates, and comparing versions.
namespace tolva::Updates {

// From `brew outdated --greedy --json=v2`. Formulae are kept only when their
// lower-cased name is in `requestedFormulae`; casks always. Throws JsonError.
QList<AvailableUpdate> homebrewUpdates(const QByteArray& output, const QSet<QString>& requestedFormulae);

// From `mas outdated --json`; one malformed object fails the whole list.
// Throws JSONStream::Malformed or JsonError.
QList<AvailableUpdate> appStoreUpdates(const QByteArray& output);

// One App Store object; nothing when it lacks a usable id or new version.
std::optional<AvailableUpdate> appStoreUpdate(const QByteArray& object);

// Whether `candidate` is a newer version than `installed`.
bool isNewer(const QString& candidate, const QString& installed);

// The runs of letters and digits of the part before the first comma:
// "1.2.3_1" gives 1, 2, 3, 1 and "2.0b3" gives 2, 0b3.
QStringList versionParts(const QString& version);

// An App Store id as the client writes it: a JSON number that is exactly a
// 64-bit integer, or a text of an optional sign and ASCII digits.
std::optional<qint64> appStoreId(const QJsonValue& value);

} // namespace tolva::Updates
