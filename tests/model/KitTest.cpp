/*
 * Tests Kit and OnboardingStep: JSON round trips, equality and hashing over every field, the
 * custom-slug marker, and the resources that ship with the application. Decoding a list fails as a
 * whole at its first bad element. Missing keys raise JsonError with the element's index as path,
 * while bad references raise RefError from Ref::parse. The last test compares the raw resource
 * arrays with their re-encoded decoded form.
 */
#include "model/Json.h"
#include "model/Kit.h"
#include "model/OnboardingStep.h"
#include "model/Ref.h"

#include "TestHome.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace tolva;
using tolva::testing::readFile;

namespace {

// Mixes all three item kinds, including a formula with a tap path, so encoding is checked for
// each.
Kit sampleKit()
{
    return {QStringLiteral("web"), QStringLiteral("globe"), QStringLiteral("Web"), QStringLiteral("Browsers."),
            {Item::cask(Ref::parse(QStringLiteral("firefox"))), Item::formula(Ref::parse(QStringLiteral("wget"))),
             Item::mas(497799835, QStringLiteral("Xcode")),
             Item::formula(Ref::parse(QStringLiteral("owner/tools/name")))}};
}

QJsonValue parseText(const char* text)
{
    return json::parse(QByteArray(text));
}

// Reversing the items must break equality, so item order is part of a Kit's identity.
TEST(KitJson, RoundTripKeepsEveryFieldAndTheItemOrder)
{
    const Kit kit = sampleKit();
    const Kit read = Kit::decode(json::parse(json::writeIndented(kit.encode())));
    EXPECT_EQ(read, kit);
    EXPECT_EQ(qHash(read), qHash(kit));
    Kit reversed = kit;
    std::reverse(reversed.items.begin(), reversed.items.end());
    EXPECT_NE(Kit::decode(reversed.encode()), kit);
}

TEST(KitJson, WritesTheStoredKeys)
{
    const QJsonObject object = sampleKit().encode().toObject();
    // QJsonObject keeps keys sorted, so the list is alphabetical rather than in field order. A
    // cask item is written as an object with a "cask" key.
    EXPECT_EQ(object.keys(), (QStringList{"items", "slug", "summary", "symbol", "title"}));
    EXPECT_EQ(object.value("items").toArray().first().toObject().value("cask").toString(), "firefox");
}

// Unknown keys are ignored, an empty summary and item list are allowed, and id() returns the slug.
TEST(KitJson, EmptyItemsAndUnknownKeysRead)
{
    const Kit kit = Kit::decode(
        parseText(R"({"slug":"s","symbol":"star","title":"T","summary":"","items":[],"extra":1})"));
    EXPECT_TRUE(kit.items.isEmpty());
    EXPECT_EQ(kit.id(), "s");
}

// The second kit lacks summary, and the path is just "[1]", its index in the top-level array.
TEST(KitJson, MissingSummaryFailsTheWholeArray)
{
    const QJsonValue document = parseText(R"([
        {"slug":"a","symbol":"star","title":"A","summary":"","items":[]},
        {"slug":"b","symbol":"star","title":"B","items":[]}
    ])");
    try {
        Kit::decodeList(document);
        FAIL();
    } catch (const JsonError& error) {
        EXPECT_EQ(error.kind, JsonError::Case::keyNotFound);
        EXPECT_EQ(error.path, "[1]");
    }
}

// A reference Ref::parse refuses, such as "--force", surfaces as RefError rather than JsonError.
// It fails the whole list even though the first item is good.
TEST(KitJson, InvalidReferenceFailsTheWholeArray)
{
    const QJsonValue document = parseText(R"([
        {"slug":"a","symbol":"star","title":"A","summary":"","items":[{"formula":"git"},{"cask":"--force"}]}
    ])");
    try {
        Kit::decodeList(document);
        FAIL();
    } catch (const RefError& error) {
        EXPECT_EQ(error.text, "--force");
    }
}

// Each copy changes exactly one field, so each one must differ from the original both by == and by
// hash lookup in the QSet.
TEST(KitJson, EqualityAndHashCoverEveryField)
{
    const Kit kit = sampleKit();
    QList<Kit> changed(5, kit);
    changed[0].slug += 'x';
    changed[1].symbol += 'x';
    changed[2].title += 'x';
    changed[3].summary += 'x';
    changed[4].items.removeLast();
    QSet<Kit> set{kit};
    for (const Kit& other : changed) {
        EXPECT_NE(other, kit);
        EXPECT_FALSE(set.contains(other));
    }
}

// The sample slug "web" isn't custom, but a "my-" slug followed by a UUID is.
TEST(KitJson, CustomSlugPrefixMarksKitsTheUserMade)
{
    Kit kit = sampleKit();
    EXPECT_FALSE(kit.isCustom());
    kit.slug = QStringLiteral("my-3f1c0f5e-0000-4000-8000-000000000000");
    EXPECT_TRUE(kit.isCustom());
}

// After the round trip, each of the five keys is removed in turn, and decoding must throw for
// every one.
TEST(OnboardingStepJson, RoundTripAndRequiredKeys)
{
    const OnboardingStep step{QStringLiteral("browsers"), QStringLiteral("globe"), QStringLiteral("Pick"),
                              QStringLiteral("Sub"),
                              {Item::cask(Ref::parse(QStringLiteral("firefox"))),
                               Item::cask(Ref::parse(QStringLiteral("google-chrome")))}};
    const OnboardingStep read = OnboardingStep::decode(json::parse(json::writeCompact(step.encode())));
    EXPECT_EQ(read, step);
    EXPECT_EQ(qHash(read), qHash(step));

    for (const char* key : {"id", "symbol", "title", "subtitle", "options"}) {
        QJsonObject object = step.encode().toObject();
        object.remove(QString::fromLatin1(key));
        EXPECT_THROW(OnboardingStep::decode(object), JsonError) << key;
    }
}

// The resources that ship with the application must decode whole and keep
// the identities the application relies on.
TEST(KitBuiltIn, DecodesWithUniqueSlugsNoneMarkedAsCustom)
{
    // Decoding happens from the bundled resource, so a malformed entry would throw here. Comparing
    // QSet size with list size catches a duplicate item inside one kit.
    const QList<Kit> kits = Kit::builtIn();
    ASSERT_FALSE(kits.isEmpty());
    QSet<QString> slugs;
    for (const Kit& kit : kits) {
        EXPECT_FALSE(kit.slug.isEmpty());
        EXPECT_FALSE(kit.isCustom()) << kit.slug.toStdString();
        EXPECT_FALSE(slugs.contains(kit.slug)) << kit.slug.toStdString();
        slugs.insert(kit.slug);
        EXPECT_FALSE(kit.symbol.isEmpty());
        EXPECT_FALSE(kit.title.isEmpty());
        EXPECT_FALSE(kit.summary.isEmpty());
        EXPECT_FALSE(kit.items.isEmpty());
        EXPECT_EQ(QSet<Item>(kit.items.cbegin(), kit.items.cend()).size(), kit.items.size()) << kit.slug.toStdString();
    }
}

TEST(OnboardingStepBundled, DecodesWithUniqueIds)
{
    const QList<OnboardingStep> steps = OnboardingStep::bundled();
    ASSERT_FALSE(steps.isEmpty());
    QSet<QString> ids;
    for (const OnboardingStep& step : steps) {
        EXPECT_FALSE(step.id.isEmpty());
        EXPECT_FALSE(ids.contains(step.id)) << step.id.toStdString();
        ids.insert(step.id);
        EXPECT_FALSE(step.symbol.isEmpty());
        EXPECT_FALSE(step.title.isEmpty());
        EXPECT_FALSE(step.subtitle.isEmpty());
        EXPECT_FALSE(step.options.isEmpty());
    }
}

// Every reference in the resources is already in the form Ref::parse gives,
// so that written back it reads the same.
TEST(KitBuiltIn, ReferencesAreStoredInParsedForm)
{
    // If a stored reference differed from what Ref::parse gives back, re-encoding would change it
    // and the arrays would no longer match.
    const QJsonArray kits = json::parse(readFile(QStringLiteral(":/tolva/kits.json"))).toArray();
    const QJsonArray steps = json::parse(readFile(QStringLiteral(":/tolva/onboarding.json"))).toArray();
    EXPECT_EQ(json::encodeList(Kit::builtIn()), kits);
    EXPECT_EQ(json::encodeList(OnboardingStep::bundled()), steps);
}

} // namespace
