/*
 * Opens a resource read-only and parses its bytes as JSON; a file that won't open throws the same
 * JsonError as a corrupt one.
 */
#include "model/BundledResource.h"

#include "model/Json.h"

#include <QFile>

namespace tolva {

QJsonValue readBundledJson(const QString& resourcePath)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        throw JsonError(JsonError::Case::dataCorrupted,
                        QStringLiteral("The bundled resource %1 is missing.").arg(resourcePath));
    return json::parse(file.readAll());
}

} // namespace tolva
