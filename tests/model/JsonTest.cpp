/*
 * Tests the json helpers and how their failures look. It covers parse, ObjectReader's required and
 * optional reads, UUID text and Timestamp's round trip. Failures are JsonError values that carry a
 * kind, a path to the failing value and a user-readable description.
 */
#include "model/Item.h"
#include "model/Json.h"
#include "model/Timestamp.h"

#include <gtest/gtest.h>

using namespace tolva;

TEST(JsonRead, NestedFailuresCarryTheirPath)
{
    const QJsonValue document = json::parse(R"({"items":[{"formula":"a"},{"mas":{"id":1}}]})");
    try {
        json::ObjectReader(document).requiredList(QStringLiteral("items"), Item::decode);
        FAIL();
    } catch (const JsonError& error) {
        EXPECT_EQ(error.kind, JsonError::Case::keyNotFound);
        // The second item's mas object lacks a key that Item::decode needs. The path joins the
        // list key, its index and the nested key.
        EXPECT_EQ(error.path, QStringLiteral("items[1].mas"));
        EXPECT_EQ(error.description(), QStringLiteral("The data couldn’t be read because it is missing."));
    }
}

TEST(JsonRead, MissingAndNullOptionalsAreAbsent)
{
    const json::ObjectReader reader(json::parse(R"({"a":null,"b":"x"})"));
    // Optional reads treat null and absent alike, while a required read of null throws. An
    // optional read of the wrong type still throws, as the string "x" read as an integer shows.
    EXPECT_EQ(reader.optionalString(QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(reader.optionalString(QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(reader.optionalString(QStringLiteral("b")), QStringLiteral("x"));
    EXPECT_THROW(reader.requiredString(QStringLiteral("a")), JsonError);
    EXPECT_THROW(reader.optionalInteger(QStringLiteral("b")), JsonError);
}

TEST(JsonRead, NotJsonIsDataCorrupted)
{
    try {
        json::parse("{nope");
        FAIL();
    } catch (const JsonError& error) {
        EXPECT_EQ(error.kind, JsonError::Case::dataCorrupted);
        EXPECT_EQ(error.description(),
                  QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
    }
    // A top-level scalar is accepted, not only objects and arrays.
    EXPECT_EQ(json::parse("42").toInteger(), 42);
}

TEST(JsonUuid, WrittenUpperReadEitherCase)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("6f1c1b0e-3a5e-4c8e-9f42-0a1b2c3d4e5f"));
    // UUIDs are written in upper case without braces. Reading accepts either case but refuses the
    // braced form.
    EXPECT_EQ(json::encodeUuid(uuid).toString(), QStringLiteral("6F1C1B0E-3A5E-4C8E-9F42-0A1B2C3D4E5F"));
    EXPECT_EQ(json::toUuid(QStringLiteral("6F1C1B0E-3A5E-4C8E-9F42-0A1B2C3D4E5F")), uuid);
    EXPECT_THROW(json::toUuid(QStringLiteral("{6f1c1b0e-3a5e-4c8e-9f42-0a1b2c3d4e5f}")), JsonError);
    EXPECT_THROW(json::toUuid(QStringLiteral("not a uuid")), JsonError);
}

TEST(JsonTimestamp, SecondsSince2001KeepEveryDigit)
{
    // Timestamp counts seconds from 2001-01-01 UTC. The nine decimal places survive a compact
    // write and read, so the writer keeps the full double.
    const Timestamp stored{786297600.123456789};
    const Timestamp read = Timestamp::decode(json::parse(json::writeCompact(stored.encode())));
    EXPECT_EQ(read, stored);
    EXPECT_EQ(Timestamp{0}.toDateTime().toString(Qt::ISODate), QStringLiteral("2001-01-01T00:00:00Z"));
}
