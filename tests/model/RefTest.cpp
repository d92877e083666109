/*
 * Tests how package references are parsed, normalised and rejected, how Item values are read from
 * and written to JSON and compared, and how the order-keeping list helpers uniqued and
 * mergeKeepingFirst behave. Ref::parse handles direct parsing and also the formula and cask values
 * that Item::decode reads, so a bad reference inside JSON surfaces as RefError rather than
 * JsonError. A parameterised table drives the accepted inputs. Rejected inputs are looped through
 * try/catch so each failure names its own text.
 */
#include "model/Item.h"
#include "model/Json.h"
#include "model/Ref.h"
#include "model/Uniqued.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

// One accepted input with the tap and name Ref::parse must yield. A tap of nullopt means the
// reference resolved to an official tap, which is stored as no tap at all.
struct ParseCase {
    const char* text;
    std::optional<const char*> tap;
    const char* name;
};

class RefParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RefParse, Accepts)
{
    const ParseCase& c = GetParam();
    const Ref ref = Ref::parse(QString::fromUtf8(c.text));
    // The optional char pointer is lifted into an optional QString so that an expected nullopt
    // compares directly against the parsed tap.
    EXPECT_EQ(ref.tap, c.tap ? std::optional(QString::fromUtf8(*c.tap)) : std::nullopt);
    EXPECT_EQ(ref.name, QString::fromUtf8(c.name));
}

// The rows show the normalisation. Surrounding spaces, tabs and a no-break space are trimmed, and
// letters are lowercased. homebrew/core, homebrew/homebrew-core and homebrew/cask collapse to a
// bare name. One homebrew- prefix is stripped from a repository, so owner/homebrew-homebrew-x/name
// keeps tap owner/homebrew-x. The characters @, +, _, - and . survive inside a name.
INSTANTIATE_TEST_SUITE_P(Table, RefParse,
                         ::testing::Values(ParseCase{" Wget ", std::nullopt, "wget"},
                                           ParseCase{"\tWget\u00a0", std::nullopt, "wget"},
                                           ParseCase{"Homebrew/Core/Wget", std::nullopt, "wget"},
                                           ParseCase{"homebrew/homebrew-core/wget", std::nullopt, "wget"},
                                           ParseCase{"homebrew/cask/name", std::nullopt, "name"},
                                           ParseCase{"owner/homebrew-tools/name", "owner/tools", "name"},
                                           ParseCase{"owner/tools/name", "owner/tools", "name"},
                                           ParseCase{"owner/homebrew-homebrew-x/name", "owner/homebrew-x", "name"},
                                           ParseCase{"python@3.12", std::nullopt, "python@3.12"},
                                           ParseCase{"libc++_x.y", std::nullopt, "libc++_x.y"},
                                           ParseCase{"a-b", std::nullopt, "a-b"}));

// Each text must throw RefError carrying the input exactly as passed, before any trimming. A text
// that parses is recorded as a failure, and the loop still checks the rest.
TEST(RefParseRejects, EveryInvalidTextWithTheTextAsGiven)
{
    // Covers empty segments, a repository that is only the homebrew- prefix, a two-segment
    // owner/name (which parseTap accepts but parse does not), four segments, leading hyphens that
    // read like options, dot segments, a non-ASCII letter, an inner space and a trailing newline,
    // which stays rejected although spaces and tabs are trimmed.
    const char* rejected[] = {
        "owner/homebrew-/name", "owner//name", "/name", "name/", "", "   ", "owner/name", "a/b/c/d",
        "caf\u00e9", "wget\n", "-x", "--help", "owner/-repo/name", "owner/repo/-name", ".", "..", "owner/../name",
        "owner/homebrew--x/name", "a b",
    };
    for (const char* text : rejected) {
        const QString given = QString::fromUtf8(text);
        try {
            Ref::parse(given);
            ADD_FAILURE() << "accepted " << text;
        } catch (const RefError& error) {
            EXPECT_EQ(error.text, given);
        }
    }
}

// userMessage quotes the original text with its surrounding spaces and appends a hint about tap
// syntax.
TEST(RefParseRejects, MessageNamesTheTextUntrimmed)
{
    try {
        Ref::parse(QStringLiteral(" Bad Name "));
        FAIL();
    } catch (const RefError& error) {
        EXPECT_EQ(userMessage(error), QStringLiteral("\" Bad Name \" isn't a valid name. Taps look like owner/repo."));
    }
}

// parseTap applies the same lowercasing and homebrew- prefix stripping to a two-segment
// owner/repo.
TEST(RefParseTap, AcceptsOwnerAndRepository)
{
    EXPECT_EQ(Ref::parseTap(QStringLiteral("Owner/Homebrew-Repo")), QStringLiteral("owner/repo"));
    EXPECT_EQ(Ref::parseTap(QStringLiteral("owner/repo")), QStringLiteral("owner/repo"));
}

// The official homebrew taps are refused here even though parse accepts them inside three-segment
// references. So is any shape other than two valid segments.
TEST(RefParseTap, RejectsOfficialTapsAndOtherShapes)
{
    for (const char* text : {"homebrew/core", "homebrew/homebrew-cask", "word", "a/b/c", "owner/homebrew-",
                             "-owner/repo", "owner/..", "owner/-repo"})
        EXPECT_THROW(Ref::parseTap(QString::fromUtf8(text)), RefError) << text;
}

// text() prints owner/repo/name with the stripped repository when there is a tap, and only the
// name for an official tap.
TEST(RefText, IsTheTapAndNameOrTheNameAlone)
{
    EXPECT_EQ(Ref::parse(QStringLiteral("owner/homebrew-tools/name")).text(), QStringLiteral("owner/tools/name"));
    EXPECT_EQ(Ref::parse(QStringLiteral("homebrew/core/Wget")).text(), QStringLiteral("wget"));
}

// Each object holds one known key. formula and cask strings go through Ref::parse, and mas holds
// an object with id and name. An unknown extra key such as note beside a single known key does not
// count against it.
TEST(ItemJson, ReadsEachCase)
{
    EXPECT_EQ(Item::decode(json::parse(R"({"formula":"Homebrew/core/Wget"})")),
              Item::formula(Ref{std::nullopt, QStringLiteral("wget")}));
    EXPECT_EQ(Item::decode(json::parse(R"({"cask":"owner/homebrew-x/app","note":1})")),
              Item::cask(Ref{QStringLiteral("owner/x"), QStringLiteral("app")}));
    EXPECT_EQ(Item::decode(json::parse(R"({"mas":{"id":497799835,"name":"Xcode"}})")),
              Item::mas(497799835, QStringLiteral("Xcode")));
}

// Two known keys, no keys, or only unknown keys all fail with dataCorrupted and the fixed detail
// naming the three accepted keys.
TEST(ItemJson, RejectsObjectsWithoutExactlyOneKey)
{
    for (const char* text : {R"({"formula":"a","cask":"b"})", R"({})", R"({"other":"a"})"}) {
        try {
            Item::decode(json::parse(text));
            ADD_FAILURE() << text;
        } catch (const JsonError& error) {
            EXPECT_EQ(error.kind, JsonError::Case::dataCorrupted);
            EXPECT_EQ(error.detail, QStringLiteral("Expected exactly one of formula, cask, mas"));
        }
    }
}

// The object itself is well formed, so the RefError from Ref::parse propagates unchanged instead
// of being wrapped as a decoding error.
TEST(ItemJson, AnInvalidReferenceIsARefErrorNotADecodingError)
{
    EXPECT_THROW(Item::decode(json::parse(R"({"formula":"a/b"})")), RefError);
}

// The id must be a JSON number with a whole value above zero. A numeric string, zero, a negative
// value, a fraction, or a missing id or name all throw JsonError.
TEST(ItemJson, AppStoreIdentifiersMustBePositiveIntegers)
{
    for (const char* text : {R"({"mas":{"id":"123","name":"X"}})", R"({"mas":{"id":0,"name":"X"}})",
                             R"({"mas":{"id":-4,"name":"X"}})", R"({"mas":{"id":1.5,"name":"X"}})",
                             R"({"mas":{"name":"X"}})", R"({"mas":{"id":1}})"})
        EXPECT_THROW(Item::decode(json::parse(text)), JsonError) << text;
}

// The largest signed 64-bit id and a name containing quotes must survive writeCompact followed by
// parse. The cask case also pins the exact compact output to a single key.
TEST(ItemJson, WritesTheOneKeyOfItsCaseAndRoundTrips)
{
    const QList<Item> items = {Item::formula(Ref::parse(QStringLiteral("wget"))),
                               Item::cask(Ref::parse(QStringLiteral("owner/tools/app"))),
                               Item::mas(9223372036854775807LL, QStringLiteral("Big \"Id\""))};
    for (const Item& item : items)
        EXPECT_EQ(Item::decode(json::parse(json::writeCompact(item.encode()))), item);
    EXPECT_EQ(json::writeCompact(items[1].encode()), QByteArray(R"({"cask":"owner/tools/app"})"));
}

// App Store items differ when only the name differs, and a formula and a cask built from the same
// Ref differ. uniqued drops the later copy of a, leaving a, b in first-seen order.
TEST(ItemEquality, AppStoreItemsCompareIdAndName)
{
    const Item a = Item::mas(1, QStringLiteral("A"));
    const Item b = Item::mas(1, QStringLiteral("B"));
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
    const Ref ref = Ref::parse(QStringLiteral("x"));
    EXPECT_NE(Item::formula(ref), Item::cask(ref));
    EXPECT_EQ(uniqued(QList<Item>{a, b, a}), (QList<Item>{a, b}));
}

// A precomposed é and an e followed by a combining acute accent compare equal and hash equally, so
// the QSet keeps one. A bare e, or a different id, still makes a different item.
TEST(ItemEquality, AppStoreNamesCompareByCanonicalEquivalence)
{
    const Item composed = Item::mas(7, QStringLiteral("Caf\u00e9"));
    const Item decomposed = Item::mas(7, QStringLiteral("Cafe\u0301"));
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(qHash(composed), qHash(decomposed));
    EXPECT_EQ(QSet<Item>({composed, decomposed}).size(), 1);
    EXPECT_NE(composed, Item::mas(7, QStringLiteral("Cafe")));
    EXPECT_NE(composed, Item::mas(8, QStringLiteral("Caf\u00e9")));
    // Stored as given.
    EXPECT_EQ(decomposed.masApp()->name, QStringLiteral("Cafe\u0301"));
}

// uniqued keeps the first occurrence of each value in input order, and an empty list stays empty.
TEST(Uniqued, KeepsTheFirstOccurrenceInOrder)
{
    EXPECT_EQ(uniqued(QStringList{"b", "a", "b", "c", "a"}), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(uniqued(QStringList{}), QStringList{});
}

// mergeKeepingFirst returns the first list as it is, then appends each element of the second whose
// key never appears in the first. Repeats inside either list are not removed, as the rows show.
TEST(MergeKeepingFirst, KeepsTheFirstListAndAddsOnlyNewKeysOfTheSecond)
{
    struct Named {
        QString key;
        QString value;
        bool operator==(const Named&) const = default;
    };
    const auto named = [](const char* key, const char* value) {
        return Named{QString::fromLatin1(key), QString::fromLatin1(value)};
    };
    // Each row carries its scenario text so that a failing expectation reports which row broke.
    const struct {
        const char* row;
        QList<Named> first;
        QList<Named> second;
        QList<Named> merged;
    } rows[] = {
        {"both empty", {}, {}, {}},
        {"first alone", {named("a", "1")}, {}, {named("a", "1")}},
        {"second alone, repeats kept", {}, {named("a", "1"), named("a", "2")}, {named("a", "1"), named("a", "2")}},
        {"a shared key keeps the first list's element",
         {named("b", "mine"), named("a", "mine")},
         {named("a", "theirs"), named("c", "theirs"), named("b", "theirs")},
         {named("b", "mine"), named("a", "mine"), named("c", "theirs")}},
        {"repeats within the first list stay",
         {named("a", "1"), named("a", "2")},
         {named("a", "3")},
         {named("a", "1"), named("a", "2")}},
        {"two new elements with one key both stay",
         {named("a", "mine")},
         {named("d", "1"), named("d", "2")},
         {named("a", "mine"), named("d", "1"), named("d", "2")}},
    };
    for (const auto& row : rows) {
        // The key is given once as a member pointer and once as a lambda, and both forms must
        // produce the same merge.
        EXPECT_EQ(mergeKeepingFirst(row.first, row.second, &Named::key), row.merged) << row.row;
        EXPECT_EQ(mergeKeepingFirst(row.first, row.second, [](const Named& n) { return n.key; }), row.merged)
            << row.row;
    }
}

} // namespace
