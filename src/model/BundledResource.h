#pragma once

#include <QJsonValue>
#include <QString>

namespace tolva {

// Reads a JSON document that ships inside the application, e.g.
// ":/tolva/kits.json". The application cannot go on without these files, so
// a missing resource throws like a corrupt one (JsonError, dataCorrupted).
QJsonValue readBundledJson(const QString& resourcePath);

} // namespace tolva
