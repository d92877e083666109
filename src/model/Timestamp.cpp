/*
 * Converts between stored reference seconds and QDateTime in milliseconds, shifting by the fixed
 * reference offset. Converting back rounds to the nearest millisecond. decode takes the JSON
 * number as it is.
 */
#include "model/Timestamp.h"

#include "model/Json.h"

#include <cmath>

namespace tolva {

Timestamp Timestamp::now()
{
    return fromDateTime(QDateTime::currentDateTimeUtc());
}

Timestamp Timestamp::fromDateTime(const QDateTime& dateTime)
{
    return {dateTime.toMSecsSinceEpoch() / 1000.0 - referenceUnixSeconds};
}

QDateTime Timestamp::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(std::llround(unixSeconds() * 1000.0), Qt::UTC);
}

Timestamp Timestamp::decode(const QJsonValue& value)
{
    return {json::toDouble(value)};
}

} // namespace tolva
