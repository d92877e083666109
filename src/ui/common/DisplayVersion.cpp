/*
 * Keeps the first non-empty piece between commas, so ",1.2" shows as "1.2".
 */
#include "ui/common/DisplayVersion.h"

#include <QStringList>

namespace tolva {

QString displayVersion(const QString& version)
{
    const QStringList pieces = version.split(u',', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? version : pieces.first();
}

} // namespace tolva
