/*
 * Tests how the installed state is read. JSONStream::objects cuts a byte run into its top-level
 * JSON objects and looks into a top-level array; it throws Malformed when braces or quotes don't
 * balance. InstalledState is built from two brew fixture outputs and an optional App Store list.
 * It holds sets of formulae, requested formulae, pinned names, casks and taps, plus a map from app
 * ids to names. Each broken part tested throws instead of giving a partial state, and the queries
 * contains, isInstalled and items are checked last.
 */
#include "system/InstalledState.h"
#include "system/JSONStream.h"

#include "model/Json.h"

#include "TestHome.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

Ref ref(const QString& text)
{
    return Ref::parse(text);
}

// Builds a state from the two brew fixture files and the given App Store output, which may be
// absent or empty; only that third part changes between tests.
InstalledState fromFixtures(const std::optional<QByteArray>& masList)
{
    return InstalledState(readFile(fixturePath(QStringLiteral("system/brew-info-installed.json"))),
                          readFile(fixturePath(QStringLiteral("system/brew-tap-info-installed.json"))), masList);
}

// Makes a QSet from a braced list, so an expected set compares whole whatever its order.
template <typename T>
QSet<T> setOf(std::initializer_list<T> values)
{
    return QSet<T>(values.begin(), values.end());
}

} // namespace

TEST(JSONStreamObjects, SplitsRunsOfObjects)
{
    struct Case {
        const char* name;
        QByteArray input;
        QList<QByteArray> objects;
    };
    // Only the bytes of each object are kept. Braces inside strings don't count: in the fourth
    // case the string holds }{ and an escaped quote, so the first object closes only at the brace
    // after the string's real end. The x between the two objects is dropped.
    const QList<Case> cases = {
        {"one after another", "{\"a\":1}\n{\"b\":2}\n", {"{\"a\":1}", "{\"b\":2}"}},
        {"an array yields its elements", "[{\"a\":1},\n {\"b\":2}]", {"{\"a\":1}", "{\"b\":2}"}},
        {"nested objects stay inside", "{\"a\":{\"b\":{}}} {}", {"{\"a\":{\"b\":{}}}", "{}"}},
        {"braces and escaped quotes in texts", "{\"n\":\"}{\\\"\"}x{\"m\":\"\\\\\"}",
         {"{\"n\":\"}{\\\"\"}", "{\"m\":\"\\\\\"}"}},
        {"text between objects is skipped", "noise {\"a\":1} , more", {"{\"a\":1}"}},
        {"multi-byte characters pass", "{\"n\":\"caf\xc3\xa9 \xe2\x80\x9c}\xe2\x80\x9d\"}", {"{\"n\":\"caf\xc3\xa9 \xe2\x80\x9c}\xe2\x80\x9d\"}"}},
        {"nothing", "", {}},
        {"a string outside objects is skipped", "\"{\" {\"a\":1}", {"{\"a\":1}"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSONStream::objects(c.input), c.objects) << c.name;
}

TEST(JSONStreamObjects, RejectsUnbalancedInput)
{
    // Five kinds of imbalance: a closing brace first, an object never closed, a brace inside a
    // string that never ends, a stray closing brace after a whole object, and a top-level string
    // without its closing quote.
    for (const QByteArray& input : {QByteArray("}{\"a\":1}"), QByteArray("{\"a\":1"), QByteArray("{\"a\":\"open}"),
                                   QByteArray("{} }"), QByteArray("\"unterminated")}) {
        EXPECT_THROW(JSONStream::objects(input), JSONStream::Malformed) << input.constData();
    }
    EXPECT_FALSE(userMessage(JSONStream::Malformed()).isEmpty());
}

TEST(InstalledStateBuild, ReadsTheThreeOutputs)
{
    const InstalledState state = fromFixtures(readFile(fixturePath(QStringLiteral("system/mas-list.json"))));
    EXPECT_EQ(state.formulae, setOf<QString>({"wget", "openssl@3", "ca-certificates", "foo/bar/baz", "ffmpeg", "git",
                                              "leftover"}));
    // Dependencies, an empty installed list and absent flags are not requests.
    EXPECT_EQ(state.requestedFormulae, setOf<QString>({"wget", "foo/bar/baz", "ffmpeg", "git"}));
    EXPECT_EQ(state.pinned, setOf<QString>({"wget"}));
    EXPECT_EQ(state.casks, setOf<QString>({"firefox", "homebrew/cask-fonts/font-fira-code"}));
    EXPECT_EQ(state.taps, setOf<QString>({"foo/bar", "homebrew/cask-fonts"}));
    // The name holding braces and escaped quotes must come through the splitting into objects
    // intact.
    EXPECT_EQ(state.masApps, (QHash<qint64, QString>{{497799835, "Xcode"},
                                                     {409201541, "Pages"},
                                                     {1482920575, "DuckDuckGo {VPN} \"Beta\""}}));
    // None of the three outputs fills appBundles; the query test sets it by hand.
    EXPECT_TRUE(state.appBundles.isEmpty());
}

TEST(InstalledStateBuild, WithoutOrWithEmptyAppStoreOutputHasNoApps)
{
    // Absent and empty App Store output both give no apps, while the brew parts are still read in
    // full.
    EXPECT_TRUE(fromFixtures(std::nullopt).masApps.isEmpty());
    EXPECT_TRUE(fromFixtures(QByteArray()).masApps.isEmpty());
    EXPECT_EQ(fromFixtures(std::nullopt).formulae.size(), 7);
}

TEST(InstalledStateBuild, OneBadPartFailsTheWhole)
{
    const QByteArray info = readFile(fixturePath(QStringLiteral("system/brew-info-installed.json")));
    const QByteArray taps = readFile(fixturePath(QStringLiteral("system/brew-tap-info-installed.json")));
    struct Case {
        const char* name;
        QByteArray info;
        QByteArray taps;
        std::optional<QByteArray> mas;
    };
    const QList<Case> cases = {
        {"info not JSON", "Error: no", taps, std::nullopt},
        {"formula without full_name", R"({"formulae":[{"installed":[]}],"casks":[]})", taps, std::nullopt},
        {"formula without installed", R"({"formulae":[{"full_name":"a"}],"casks":[]})", taps, std::nullopt},
        {"installed flag of the wrong type",
         R"({"formulae":[{"full_name":"a","installed":[{"installed_on_request":"yes"}]}],"casks":[]})", taps,
         std::nullopt},
        {"casks missing", R"({"formulae":[]})", taps, std::nullopt},
        {"tap without name", info, R"([{"user":"x"}])", std::nullopt},
        {"taps not an array", info, R"({"name":"a/b"})", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_THROW(InstalledState(c.info, c.taps, c.mas), JsonError) << c.name;
    // The App Store output is split first, so an object that is never closed throws Malformed.
    // When the output splits but its second object, {oops}, isn't valid JSON, reading that object
    // throws JsonError.
    EXPECT_THROW(InstalledState(info, taps, QByteArray("{\"adamID\":1,\"name\":\"a\"")), JSONStream::Malformed);
    EXPECT_THROW(InstalledState(info, taps, QByteArray("{\"adamID\":1,\"name\":\"a\"} {oops}")), JsonError);
}

TEST(InstalledStateAppStoreList, TakesIdsFromNumbersAndTexts)
{
    struct Case {
        const char* name;
        QByteArray object;
        std::optional<qint64> id; // none: skipped
    };
    // Ids come from a positive whole number, even one written as 124.0, or from a text of digits
    // with an optional plus. Any other id, or a name that isn't a text, skips the entry: the map
    // stays empty and nothing is thrown.
    const QList<Case> cases = {
        {"number", R"({"adamID":123,"name":"A"})", 123},
        {"whole number written with a fraction", R"({"adamID":124.0,"name":"A"})", 124},
        {"text", R"({"adamID":"123","name":"A"})", 123},
        {"text with plus", R"({"adamID":"+125","name":"A"})", 125},
        {"big id", R"({"adamID":9007199254740993,"name":"A"})", 9007199254740993LL},
        {"leading space", R"({"adamID":" 123","name":"A"})", std::nullopt},
        {"letter", R"({"adamID":"12a","name":"A"})", std::nullopt},
        {"empty text", R"({"adamID":"","name":"A"})", std::nullopt},
        {"zero", R"({"adamID":0,"name":"A"})", std::nullopt},
        {"negative", R"({"adamID":"-5","name":"A"})", std::nullopt},
        {"fraction", R"({"adamID":1.5,"name":"A"})", std::nullopt},
        {"missing", R"({"name":"A"})", std::nullopt},
        {"boolean", R"({"adamID":true,"name":"A"})", std::nullopt},
        {"name not a text", R"({"adamID":126,"name":5})", std::nullopt},
        {"no name", R"({"adamID":127})", std::nullopt},
    };
    for (const Case& c : cases) {
        const QHash<qint64, QString> apps = InstalledState::parseAppStoreList(c.object);
        if (c.id)
            EXPECT_EQ(apps, (QHash<qint64, QString>{{*c.id, "A"}})) << c.name;
        else
            EXPECT_TRUE(apps.isEmpty()) << c.name;
    }
}

TEST(InstalledStateAppStoreList, ArrayAndRunGiveTheSameAndLaterNamesWin)
{
    const QByteArray run = R"({"adamID":1,"name":"One"} {"adamID":2,"name":"Two"})";
    const QByteArray array = R"([{"adamID":1,"name":"One"},{"adamID":2,"name":"Two"}])";
    EXPECT_EQ(InstalledState::parseAppStoreList(run), InstalledState::parseAppStoreList(array));
    EXPECT_EQ(InstalledState::parseAppStoreList(run).size(), 2);
    // The same id appears twice; the map is keyed by id, so the later name wins.
    EXPECT_EQ(InstalledState::parseAppStoreList(R"({"adamID":1,"name":"Old"}{"adamID":1,"name":"New"})"),
              (QHash<qint64, QString>{{1, "New"}}));
}

TEST(InstalledStateQueries, ContainsAndIsInstalled)
{
    InstalledState state = fromFixtures(readFile(fixturePath(QStringLiteral("system/mas-list.json"))));
    // isInstalled compares an app name with these bundles without regard to case, so Example.app
    // finds example.app.
    state.appBundles = {QStringLiteral("example.app")};

    EXPECT_TRUE(state.contains(Item::formula(ref("openssl@3")))); // a dependency is installed
    EXPECT_TRUE(state.contains(Item::formula(ref("foo/bar/baz"))));
    // A tap's formula is found only by its full name.
    EXPECT_FALSE(state.contains(Item::formula(ref("baz"))));
    EXPECT_FALSE(state.contains(Item::cask(ref("wget")))); // formulae and casks are apart
    EXPECT_TRUE(state.contains(Item::cask(ref("homebrew/cask-fonts/font-fira-code"))));
    // Apps match by id alone, and the name the item carries is ignored.
    EXPECT_TRUE(state.contains(Item::mas(497799835, QStringLiteral("Another name"))));
    EXPECT_FALSE(state.contains(Item::mas(1, QStringLiteral("Xcode"))));

    const Item chrome = Item::cask(ref("google-chrome"));
    // The item also counts as installed when any listed item is installed (firefox here) or when
    // the app name is among the bundles.
    EXPECT_FALSE(state.isInstalled(chrome, std::nullopt, {}));
    EXPECT_TRUE(state.isInstalled(chrome, std::nullopt, {Item::cask(ref("other")), Item::cask(ref("firefox"))}));
    EXPECT_TRUE(state.isInstalled(chrome, QStringLiteral("Example.app"), {}));
    EXPECT_FALSE(state.isInstalled(chrome, QStringLiteral("Chrome.app"), {}));
    EXPECT_TRUE(state.isInstalled(Item::formula(ref("wget")), std::nullopt, {}));
}

TEST(InstalledStateQueries, ItemsInDisplayOrder)
{
    InstalledState state;
    // Neither -bad nor the unrequested dependency gives an item in the expected list.
    state.requestedFormulae = {QStringLiteral("wget"), QStringLiteral("ffmpeg"), QStringLiteral("git"),
                               QStringLiteral("-bad")};
    state.formulae = state.requestedFormulae + QSet<QString>{QStringLiteral("dependency")};
    state.casks = {QStringLiteral("zed"), QStringLiteral("alacritty")};
    state.masApps = {{3, QStringLiteral("Zeta")}, {1, QStringLiteral("alpha")}, {2, QStringLiteral("2Go")}};
    // Formulae come first, then casks, then apps, each group sorted by name without regard to
    // case; a case-sensitive sort would put Zeta before alpha. Apps sort by name, not by id.
    const QList<Item> expected = {Item::formula(ref("ffmpeg")), Item::formula(ref("git")), Item::formula(ref("wget")),
                                  Item::cask(ref("alacritty")), Item::cask(ref("zed")),
                                  Item::mas(2, QStringLiteral("2Go")), Item::mas(1, QStringLiteral("alpha")),
                                  Item::mas(3, QStringLiteral("Zeta"))};
    EXPECT_EQ(state.items(), expected);
    EXPECT_TRUE(InstalledState().items().isEmpty());
}
