#pragma once

#include <QDateTime>
#include <QJsonValue>

#include <compare>

namespace tolva {

// A moment as stored documents hold it: seconds since 2001-01-01T00:00:00Z,
// with fraction. Kept as the stored number so that a document read and
// written again keeps every digit.
struct Timestamp {
    double secondsSinceReference = 0;

    static constexpr qint64 referenceUnixSeconds = 978307200;

    static Timestamp now();
    static Timestamp fromDateTime(const QDateTime& dateTime);
    QDateTime toDateTime() const;
    double unixSeconds() const { return secondsSinceReference + referenceUnixSeconds; }

    QJsonValue encode() const { return secondsSinceReference; }
    static Timestamp decode(const QJsonValue& value);

    auto operator<=>(const Timestamp&) const = default;
};

} // namespace tolva
