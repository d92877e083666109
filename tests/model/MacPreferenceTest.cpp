/*
 * Tests MacPreference and MacPreferenceValue. A MacPreference is a domain and key with an optional
 * value, where absent means the system default. A MacPreferenceValue is a boolean, integer,
 * decimal or string. Covered are the preset table and its lookup, validation of one record and of
 * a whole setup, display text in the current locale, parsing typed text by kind, equality and
 * hashing, and the JSON forms. Validation failures are MacPreferencesError values of kind invalid,
 * and invalidMessage turns a call into its message text for comparison.
 */
#include "model/Json.h"
#include "model/MacPreference.h"
#include "model/MacPreferenceValue.h"
#include "model/MacPreferencesError.h"

#include <QLocale>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tolva;

namespace {

using Value = MacPreferenceValue;
using Kind = MacPreferenceValue::Kind;

// Shared expected texts, so every refused case checks the same wording.
const QString domainAndKeyMessage
    = QStringLiteral("Enter a preference domain, such as com.apple.finder, and a nonempty key.");
const QString finiteMessage = QStringLiteral("Preference numbers must be finite.");
const QString duplicateMessage = QStringLiteral("Each domain and key can appear only once in a setup.");

// Leaves the value absent by default, which stands for the system default.
MacPreference preference(const QString& domain, const QString& key, std::optional<Value> value = std::nullopt)
{
    return {domain, key, std::move(value)};
}

// Returns the error's text after checking its kind and that userMessage matches it. When the call
// doesn't throw it returns "no error", so the comparison fails with readable text. Other exception
// types pass through.
template <typename Run>
QString invalidMessage(Run&& run)
{
    try {
        run();
    } catch (const MacPreferencesError& error) {
        EXPECT_EQ(error.kind, MacPreferencesError::Case::invalid);
        EXPECT_EQ(userMessage(error), error.text);
        return error.text;
    }
    return QStringLiteral("no error");
}

// One line per preset, so the whole table compares at once.
QString describe(const Value& value)
{
    // A value holds one kind, so the first accessor that yields something decides. Text is quoted
    // to tell "48" apart from 48.
    if (const auto boolean = value.booleanValue())
        return *boolean ? QStringLiteral("true") : QStringLiteral("false");
    if (const auto integer = value.integerValue())
        return QString::number(*integer);
    if (const auto decimal = value.decimalValue())
        return QStringLiteral("decimal ") + QString::number(*decimal);
    return u'"' + *value.stringValue() + u'"';
}

// Joins group, title, domain, key, option pairs and range with bars. The range prints as
// "16..128", or "none" when the preset has none.
QString describe(const MacPreference::Preset& preset)
{
    QStringList options;
    for (const auto& option : preset.options)
        options << option.title + u'=' + describe(option.value);
    QString range = QStringLiteral("none");
    if (preset.range)
        range = QStringLiteral("%1..%2").arg(preset.range->lowerBound).arg(preset.range->upperBound);
    return QStringList{preset.group, preset.title, preset.domain, preset.key, options.join(u','), range}.join(u'|');
}

// The presets must appear in this order, because the comparison is against the whole list at once.
TEST(MacPresetTable, HoldsTheFifteenRowsInOrder)
{
    const QStringList expected = {
        "Dock|Automatically hide and show the Dock|com.apple.dock|autohide|On=true,Off=false|none",
        "Dock|Size|com.apple.dock|tilesize|Small=32,Medium=48,Large=64,Extra Large=96|16..128",
        "Dock|Magnification|com.apple.dock|magnification|On=true,Off=false|none",
        "Dock|Show suggested and recent apps|com.apple.dock|show-recents|On=true,Off=false|none",
        "Finder|Show hidden files|com.apple.finder|AppleShowAllFiles|On=true,Off=false|none",
        "Finder|Show path bar|com.apple.finder|ShowPathbar|On=true,Off=false|none",
        "Finder|Show status bar|com.apple.finder|ShowStatusBar|On=true,Off=false|none",
        "Finder|Show all filename extensions|NSGlobalDomain|AppleShowAllExtensions|On=true,Off=false|none",
        "Keyboard|Key repeat rate|NSGlobalDomain|KeyRepeat|Slowest=120,Slow=60,Medium=30,Fast=6,Fastest=2|1..300",
        "Keyboard|Delay until repeat|NSGlobalDomain|InitialKeyRepeat|Longest=120,Long=68,Medium=35,Short=25,Shortest=15|10..300",
        "Keyboard|Correct spelling automatically|NSGlobalDomain|NSAutomaticSpellingCorrectionEnabled|On=true,Off=false|none",
        "Keyboard|Use smart quotes|NSGlobalDomain|NSAutomaticQuoteSubstitutionEnabled|On=true,Off=false|none",
        "Keyboard|Use smart dashes|NSGlobalDomain|NSAutomaticDashSubstitutionEnabled|On=true,Off=false|none",
        "Screenshots|Format|com.apple.screencapture|type|PNG=\"png\",JPEG=\"jpg\",HEIC=\"heic\",PDF=\"pdf\",TIFF=\"tiff\"|none",
        "Screenshots|Window shadow|com.apple.screencapture|disable-shadow|Include=false,Leave Out=true|none",
    };
    QStringList actual;
    for (const auto& preset : MacPreference::presets())
        actual << describe(preset);
    EXPECT_EQ(actual, expected);
}

// find matches domain and key exactly, case and spacing included. It returns a pointer into the
// presets() table itself, the same address as its first row.
TEST(MacPresetFind, ExactDomainAndKey)
{
    const auto* autohide = MacPreference::Preset::find(QStringLiteral("com.apple.dock"), QStringLiteral("autohide"));
    ASSERT_NE(autohide, nullptr);
    EXPECT_EQ(autohide, &MacPreference::presets().at(0));
    // id() joins domain and key with a NUL character.
    EXPECT_EQ(autohide->id(), QStringLiteral("com.apple.dock") + QChar(0) + QStringLiteral("autohide"));

    EXPECT_EQ(MacPreference::Preset::find(QStringLiteral("com.apple.Dock"), QStringLiteral("autohide")), nullptr);
    EXPECT_EQ(MacPreference::Preset::find(QStringLiteral(" com.apple.dock"), QStringLiteral("autohide")), nullptr);
    EXPECT_EQ(MacPreference::Preset::find(QStringLiteral("com.apple.dock"), QStringLiteral("Autohide")), nullptr);
    // The separator keeps "a.b" + "c" apart from "a" + "b.c".
    EXPECT_EQ(MacPreference::Preset::find(QStringLiteral("com.apple"), QStringLiteral(".dockautohide")), nullptr);

    const auto* shadow = MacPreference::Preset::find(QStringLiteral("com.apple.screencapture"),
                                                     QStringLiteral("disable-shadow"));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->title, QStringLiteral("Window shadow"));
}

// Trimming covers the ideographic space, NEL and tabs on domain and key. A space inside the key
// stays, and a string value keeps its spaces.
TEST(MacPreferenceValidate, TrimsDomainAndKeyOnly)
{
    const MacPreference result
        = preference(QStringLiteral(" com.apple.dock "), QStringLiteral("autohide\n"), Value::string(" x "))
              .validated();
    EXPECT_EQ(result.domain, QStringLiteral("com.apple.dock"));
    EXPECT_EQ(result.key, QStringLiteral("autohide"));
    EXPECT_EQ(result.value, Value::string(" x "));
    EXPECT_EQ(preference(QStringLiteral("\u3000NSGlobalDomain\u0085"), QStringLiteral("\tKey Repeat "))
                  .validated()
                  .key,
              QStringLiteral("Key Repeat"));
}

// A domain may hold ASCII letters, digits, dots, hyphens and underscores. A key may hold spaces,
// non-ASCII letters and a leading hyphen.
TEST(MacPreferenceValidate, AcceptedDomainsAndKeys)
{
    const struct {
        const char* domain;
        const char* key;
    } accepted[] = {
        {"NSGlobalDomain", "AppleShowAllExtensions"},
        {"com.example-app_2.Helper", "key"},
        {"a", "a key with spaces"},
        {"com.apple.dock", "caf\u00e9 \u2603"},
        {"com.apple.dock", "-starts-with-hyphen"},
    };
    for (const auto& c : accepted)
        EXPECT_NO_THROW(preference(QString::fromUtf8(c.domain), QString::fromUtf8(c.key)).validated()) << c.domain;
}

// Refused domains: a leading hyphen, a space, a slash, empty or blank text, or a non-ASCII letter.
// Refused keys: empty or blank text, a tab, a zero-width space or a newline. All give one shared
// message.
TEST(MacPreferenceValidate, RefusedDomainsAndKeys)
{
    const struct {
        const char* domain;
        const char* key;
    } refused[] = {
        {"-com.apple.dock", "autohide"}, {"com.apple dock", "autohide"}, {"com/apple/dock", "autohide"},
        {"", "autohide"},                {"  ", "autohide"},            {"com.äpple.dock", "autohide"},
        {"com.apple.dock", ""},          {"com.apple.dock", "   "},     {"com.apple.dock", "auto\thide"},
        {"com.apple.dock", "auto\u200bhide"}, {"com.apple.dock", "a\nb"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(invalidMessage([&] {
                      preference(QString::fromUtf8(c.domain), QString::fromUtf8(c.key)).validated();
                  }),
                  domainAndKeyMessage)
            << c.domain << " / " << c.key;
    }
}

// Infinities and NaN are refused, while finite negative decimals pass.
TEST(MacPreferenceValidate, DecimalsMustBeFinite)
{
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double number : {infinity, -infinity, std::nan("")}) {
        EXPECT_EQ(invalidMessage([&] {
                      preference(QStringLiteral("com.apple.dock"), QStringLiteral("tilesize"), Value::decimal(number))
                          .validated();
                  }),
                  finiteMessage);
    }
    // The domain and key are checked first.
    EXPECT_EQ(invalidMessage([&] {
                  preference(QStringLiteral("com.apple.dock"), QString(), Value::decimal(infinity)).validated();
              }),
              domainAndKeyMessage);
    EXPECT_NO_THROW(preference(QStringLiteral("d"), QStringLiteral("k"), Value::decimal(-0.5)).validated());
}

// Duplicates are found after trimming, and a differing value doesn't make two records distinct.
// Case differences in domain or key do make them distinct. The result keeps input order with
// trimmed fields, and an empty list gives an empty list.
TEST(MacPreferenceValidateAll, RefusesTheSameSettingTwice)
{
    const QString dock = QStringLiteral("com.apple.dock");
    const QString tilesize = QStringLiteral("tilesize");
    EXPECT_EQ(invalidMessage([&] {
                  MacPreference::validateAll(
                      {preference(dock, tilesize, Value::integer(32)), preference(dock, tilesize, Value::integer(64))});
              }),
              duplicateMessage);
    EXPECT_EQ(invalidMessage([&] {
                  MacPreference::validateAll({preference(QStringLiteral(" com.apple.dock"), tilesize),
                                              preference(dock, tilesize, Value::integer(64))});
              }),
              duplicateMessage);

    const QList<MacPreference> distinct = MacPreference::validateAll(
        {preference(QStringLiteral(" com.apple.dock"), tilesize), preference(dock, QStringLiteral("TileSize")),
         preference(QStringLiteral("com.apple.Dock"), tilesize)});
    ASSERT_EQ(distinct.size(), 3);
    EXPECT_EQ(distinct[0].domain, dock);
    EXPECT_EQ(distinct[1].key, QStringLiteral("TileSize"));
    EXPECT_TRUE(MacPreference::validateAll({}).isEmpty());
}

// The first two records already repeat, yet the domain-and-key message is what comes out. Here the
// third record's own check wins over the duplicate check.
TEST(MacPreferenceValidateAll, FirstInvalidRecordIsReported)
{
    EXPECT_EQ(invalidMessage([&] {
                  MacPreference::validateAll({preference(QStringLiteral("d"), QStringLiteral("k")),
                                              preference(QStringLiteral("d"), QStringLiteral("k")),
                                              preference(QStringLiteral("d"), QString())});
              }),
              domainAndKeyMessage);
}

// Display text follows the default QLocale, so each test starts in US English and restores the
// system locale afterwards.
class MacPreferenceDisplayText : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Defaults to the Dock size preset, whose options are Small=32 to Extra Large=96.
    static QString text(std::optional<Value> value, const char* domain = "com.apple.dock",
                        const char* key = "tilesize")
    {
        return MacPreference::displayText(value, QString::fromUtf8(domain), QString::fromUtf8(key));
    }
};

// A value takes a preset option's title only when it equals that option, so integer 48 and decimal
// 48.0 both show "Medium". A value that doesn't match shows as itself: 50, the string "48", and 1
// for the autohide boolean. The screenshot shadow titles run inverted, true being "Leave Out".
// Booleans without a preset read On and Off, an empty string reads "Empty", string matching is
// case-sensitive, and integers get no grouping.
TEST_F(MacPreferenceDisplayText, Table)
{
    EXPECT_EQ(text(std::nullopt), "System Default");
    EXPECT_EQ(text(Value::integer(48)), "Medium");
    EXPECT_EQ(text(Value::decimal(48.0)), "Medium");
    EXPECT_EQ(text(Value::integer(50)), "50");
    EXPECT_EQ(text(Value::string("48")), "48");
    EXPECT_EQ(text(Value::boolean(true), "com.apple.screencapture", "disable-shadow"), "Leave Out");
    EXPECT_EQ(text(Value::boolean(false), "com.apple.screencapture", "disable-shadow"), "Include");
    EXPECT_EQ(text(Value::boolean(true), "com.example", "flag"), "On");
    EXPECT_EQ(text(Value::boolean(false), "com.example", "flag"), "Off");
    EXPECT_EQ(text(Value::integer(1), "com.apple.dock", "autohide"), "1");
    EXPECT_EQ(text(Value::string(""), "com.example", "name"), "Empty");
    EXPECT_EQ(text(Value::string("jpg"), "com.apple.screencapture", "type"), "JPEG");
    EXPECT_EQ(text(Value::string("JPG"), "com.apple.screencapture", "type"), "JPG");
    EXPECT_EQ(text(Value::integer(-3), "com.example", "n"), "-3");
    EXPECT_EQ(text(Value::integer(1234567), "com.example", "n"), "1234567");
    EXPECT_EQ(text(Value::integer(30), "NSGlobalDomain", "KeyRepeat"), "Medium");
    EXPECT_EQ(text(Value::integer(35), "NSGlobalDomain", "InitialKeyRepeat"), "Medium");
    EXPECT_EQ(text(Value::decimal(35.5), "NSGlobalDomain", "InitialKeyRepeat"), "35.5");
}

// Decimals get the locale's grouping and decimal mark and as many digits as the double needs, so
// 0.1 + 0.2 shows all seventeen. 1e20 is written out in full, and 48.0 shows no fraction. The
// locale is reset for each language in turn.
TEST_F(MacPreferenceDisplayText, DecimalsFollowTheCurrentLocaleWithEveryDigit)
{
    const struct {
        double value;
        const char* english;
        const char* german;
    } cases[] = {
        {1234.5, "1,234.5", "1.234,5"},
        {0.25, "0.25", "0,25"},
        {-2.5, "-2.5", "-2,5"},
        {1234567.5, "1,234,567.5", "1.234.567,5"},
        {0.00001, "0.00001", "0,00001"},
        {0.1 + 0.2, "0.30000000000000004", "0,30000000000000004"},
        {1e20, "100,000,000,000,000,000,000", "100.000.000.000.000.000.000"},
        {48.0, "48", "48"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(text(Value::decimal(c.value), "com.example", "n"), QString::fromLatin1(c.english)) << c.english;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(text(Value::decimal(c.value), "com.example", "n"), QString::fromLatin1(c.german)) << c.german;
    }
}

// systemDefault ignores the text and gives no value. Booleans accept only lower-case true and
// false, and integers allow a sign and leading zeros across the full qint64 range. Decimals accept
// exponents, a bare leading or trailing dot and plain integers, and 1e-400 underflows to 0.
// Strings keep the text exactly, whitespace included.
TEST(MacPreferenceValueParse, AcceptedTexts)
{
    const struct {
        const char* text;
        Kind kind;
        std::optional<Value> expected;
    } cases[] = {
        {"anything", Kind::systemDefault, std::nullopt},
        {"", Kind::systemDefault, std::nullopt},
        {"true", Kind::boolean, Value::boolean(true)},
        {"false", Kind::boolean, Value::boolean(false)},
        {"+5", Kind::integer, Value::integer(5)},
        {"-12", Kind::integer, Value::integer(-12)},
        {"007", Kind::integer, Value::integer(7)},
        {"9223372036854775807", Kind::integer, Value::integer(std::numeric_limits<qint64>::max())},
        {"-9223372036854775808", Kind::integer, Value::integer(std::numeric_limits<qint64>::min())},
        {"1e3", Kind::decimal, Value::decimal(1000.0)},
        {"1.5", Kind::decimal, Value::decimal(1.5)},
        {"-0.25", Kind::decimal, Value::decimal(-0.25)},
        {"+2.5E-1", Kind::decimal, Value::decimal(0.25)},
        {".5", Kind::decimal, Value::decimal(0.5)},
        {"5.", Kind::decimal, Value::decimal(5.0)},
        {"42", Kind::decimal, Value::decimal(42.0)},
        {"1e-400", Kind::decimal, Value::decimal(0.0)},
        {"", Kind::string, Value::string("")},
        {" spaced text\t", Kind::string, Value::string(" spaced text\t")},
    };
    for (const auto& c : cases) {
        const auto parsed = Value::parse(QString::fromUtf8(c.text), c.kind);
        EXPECT_EQ(parsed, c.expected) << c.text;
        // Parsing "42" as a decimal yields a decimal, not an integer, so the kind follows the
        // request.
        if (parsed) {
            EXPECT_EQ(parsed->kind(), c.kind) << c.text;
        }
    }
}

// Refused are other cases of true, surrounding spaces, values one past the qint64 limits,
// non-ASCII digits, the words inf and nan, overflow such as 1e999, a comma as decimal mark,
// doubled signs, hex and malformed exponents. The message lower-cases the kind's label, for
// example "Enter a valid decimal value.".
TEST(MacPreferenceValueParse, RefusedTextsNameTheKind)
{
    const struct {
        const char* text;
        Kind kind;
    } cases[] = {
        {"TRUE", Kind::boolean},    {"True", Kind::boolean},     {" true", Kind::boolean},
        {"1", Kind::boolean},       {"", Kind::boolean},         {" 5", Kind::integer},
        {"5 ", Kind::integer},      {"", Kind::integer},         {"+", Kind::integer},
        {"1.0", Kind::integer},     {"9223372036854775808", Kind::integer},
        {"-9223372036854775809", Kind::integer},                 {"\u0665", Kind::integer},
        {"inf", Kind::decimal},     {"-inf", Kind::decimal},     {"nan", Kind::decimal},
        {"infinity", Kind::decimal}, {"1e999", Kind::decimal},   {"1,5", Kind::decimal},
        {" 1.5", Kind::decimal},    {"1.5 ", Kind::decimal},     {"", Kind::decimal},
        {".", Kind::decimal},       {"1e", Kind::decimal},       {"e3", Kind::decimal},
        {"+-1", Kind::decimal},     {"--1", Kind::decimal},      {"1.2.3", Kind::decimal},
        {"0x10", Kind::decimal},    {"\u0661.5", Kind::decimal},
    };
    for (const auto& c : cases) {
        const QString expected
            = QStringLiteral("Enter a valid ") + Value::label(c.kind).toLower() + QStringLiteral(" value.");
        EXPECT_EQ(invalidMessage([&] { Value::parse(QString::fromUtf8(c.text), c.kind); }), expected) << c.text;
    }
    // Pins the literal wording, so a change to a label can't silently change the expected message
    // as well.
    EXPECT_EQ(invalidMessage([] { Value::parse(QStringLiteral("TRUE"), Kind::boolean); }),
              QStringLiteral("Enter a valid boolean value."));
    EXPECT_EQ(invalidMessage([] { Value::parse(QStringLiteral("inf"), Kind::decimal); }),
              QStringLiteral("Enter a valid decimal value."));
}

// allKinds lists the kinds in this order, and the string kind's label is "Text".
TEST(MacPreferenceValueKind, LabelsInOrder)
{
    QStringList labels;
    for (const Kind kind : Value::allKinds())
        labels << Value::label(kind);
    EXPECT_EQ(labels, (QStringList{"System Default", "Boolean", "Integer", "Decimal", "Text"}));
}

// Decimals compare by value, so 0.0 equals -0.0 and NaN equals nothing. The hashes of the two
// zeros agree, with or without a seed. Values of different kinds never match, even when they hold
// the same number.
TEST(MacPreferenceValueEquality, CaseAndPayload)
{
    EXPECT_EQ(Value::decimal(0.0), Value::decimal(-0.0));
    EXPECT_EQ(qHash(Value::decimal(0.0)), qHash(Value::decimal(-0.0)));
    EXPECT_EQ(qHash(Value::decimal(0.0), 7), qHash(Value::decimal(-0.0), 7));
    EXPECT_NE(Value::decimal(std::nan("")), Value::decimal(std::nan("")));
    EXPECT_NE(Value::integer(48), Value::decimal(48.0));
    EXPECT_NE(Value::integer(1), Value::boolean(true));
    EXPECT_NE(Value::string("1"), Value::integer(1));
    EXPECT_EQ(Value::string("x"), Value::string("x"));

    // The set finds decimal 0.0 through the stored -0.0. Integer 48 doesn't stand in for decimal
    // 48.0, and neither boolean false nor -0.0 stands in for integer 0.
    const QSet<Value> set{Value::integer(48), Value::decimal(-0.0), Value::boolean(false), Value::string("")};
    EXPECT_TRUE(set.contains(Value::decimal(0.0)));
    EXPECT_FALSE(set.contains(Value::decimal(48.0)));
    EXPECT_FALSE(set.contains(Value::integer(0)));
}

// Each value is written as an object with one key naming its kind and the payload under "_0". The
// round trip keeps the qint64 maximum exactly, along with tiny decimals and escaped quotes.
TEST(MacPreferenceValueJson, CaseObjectWithPayload)
{
    const auto compact = [](const Value& value) { return json::writeCompact(value.encode()); };
    EXPECT_EQ(compact(Value::integer(48)), R"({"integer":{"_0":48}})");
    EXPECT_EQ(compact(Value::string("jpg")), R"({"string":{"_0":"jpg"}})");
    EXPECT_EQ(compact(Value::boolean(true)), R"({"boolean":{"_0":true}})");
    EXPECT_EQ(compact(Value::decimal(0.5)), R"({"decimal":{"_0":0.5}})");

    for (const Value& value : {Value::integer(std::numeric_limits<qint64>::max()), Value::integer(-3),
                               Value::decimal(48.0), Value::decimal(-1.25e-7), Value::boolean(false),
                               Value::string(""), Value::string("caf\u00e9 \"q\"")}) {
        const Value read = Value::decode(json::parse(json::writeIndented(value.encode())));
        EXPECT_EQ(read, value) << compact(value).constData();
        EXPECT_EQ(read.kind(), value.kind());
    }
}

// Exactly one recognised kind key must be present. Two or three kind keys, none at all, or only an
// unknown key give typeMismatch with the detail shown. An extra unrelated key or payload key is
// ignored, and an integer payload reads fine as a decimal.
TEST(MacPreferenceValueJson, ExactlyOneCaseKey)
{
    for (const char* text : {R"({"integer":{"_0":1},"string":{"_0":"a"}})", "{}", R"({"other":{"_0":1}})",
                             R"({"boolean":{"_0":true},"decimal":{"_0":1},"integer":{"_0":1}})"}) {
        try {
            Value::decode(json::parse(text));
            ADD_FAILURE() << text;
        } catch (const JsonError& error) {
            EXPECT_EQ(error.kind, JsonError::Case::typeMismatch) << text;
            EXPECT_EQ(error.detail, QStringLiteral("Invalid number of keys found, expected one.")) << text;
        }
    }
    EXPECT_EQ(Value::decode(json::parse(R"({"integer":{"_0":1},"unrelated":2})")), Value::integer(1));
    EXPECT_EQ(Value::decode(json::parse(R"({"integer":{"_0":1,"_1":"x"}})")), Value::integer(1));
    EXPECT_EQ(Value::decode(json::parse(R"({"decimal":{"_0":3}})")), Value::decimal(3.0));
}

// The payload must be an object whose "_0" has the kind's JSON type. A fractional number isn't an
// integer, and 1 isn't a boolean. A payload object without "_0" fails as keyNotFound at the path
// "integer".
TEST(MacPreferenceValueJson, PayloadMustHaveItsType)
{
    for (const char* text : {R"({"integer":{"_0":"48"}})", R"({"integer":{"_0":1.5}})", R"({"boolean":{"_0":1}})",
                             R"({"string":{"_0":5}})", R"({"decimal":{"_0":"1"}})", R"({"integer":{}})",
                             R"({"integer":{"_0":null}})", R"({"integer":48})", R"({"integer":null})", "[]"}) {
        EXPECT_THROW(Value::decode(json::parse(text)), JsonError) << text;
    }
    try {
        Value::decode(json::parse(R"({"integer":{}})"));
    } catch (const JsonError& error) {
        EXPECT_EQ(error.kind, JsonError::Case::keyNotFound);
        EXPECT_EQ(error.path, QStringLiteral("integer"));
    }
}

// The value key is left out when absent, and an explicit null reads back as absent.
TEST(MacPreferenceJson, ValueIsWrittenOnlyWhenPresent)
{
    const MacPreference withValue = preference(QStringLiteral("com.apple.dock"), QStringLiteral("tilesize"),
                                               Value::integer(48));
    EXPECT_EQ(json::writeCompact(withValue.encode()),
              R"({"domain":"com.apple.dock","key":"tilesize","value":{"integer":{"_0":48}}})");
    const MacPreference withoutValue = preference(QStringLiteral("com.apple.dock"), QStringLiteral("autohide"));
    EXPECT_EQ(json::writeCompact(withoutValue.encode()), R"({"domain":"com.apple.dock","key":"autohide"})");

    for (const MacPreference& record : {withValue, withoutValue}) {
        const MacPreference read = MacPreference::decode(json::parse(json::writeIndented(record.encode())));
        EXPECT_EQ(read, record);
        EXPECT_EQ(qHash(read), qHash(record));
    }
    EXPECT_EQ(MacPreference::decode(json::parse(R"({"domain":"d","key":"k","value":null})")).value, std::nullopt);
}

// decode needs domain and key to be present but doesn't run validated, so " -bad " and an empty
// key are kept as written. A value of {} fails because it names no kind.
TEST(MacPreferenceJson, ReadingNeedsDomainAndKeyButDoesNotValidate)
{
    EXPECT_THROW(MacPreference::decode(json::parse(R"({"key":"k"})")), JsonError);
    EXPECT_THROW(MacPreference::decode(json::parse(R"({"domain":"d"})")), JsonError);
    EXPECT_THROW(MacPreference::decode(json::parse(R"({"domain":"d","key":"k","value":{}})")), JsonError);
    const MacPreference raw = MacPreference::decode(json::parse(R"({"domain":" -bad ","key":""})"));
    EXPECT_EQ(raw.domain, QStringLiteral(" -bad "));
}

// A record without a value differs from one holding false, and integer 0 doesn't match boolean
// false. id() is case-sensitive in the key.
TEST(MacPreferenceHash, SettingsAndValuesDiffer)
{
    const QSet<MacPreference> set{preference("d", "k"), preference("d", "k", Value::boolean(false))};
    EXPECT_EQ(set.size(), 2);
    EXPECT_TRUE(set.contains(preference("d", "k")));
    EXPECT_FALSE(set.contains(preference("d", "k", Value::integer(0))));
    EXPECT_NE(preference("d", "k").id(), preference("d", "K").id());
}

// invalid and write carry their text as given, while changed builds its sentence around the
// setting's title.
TEST(MacPreferencesErrorDescription, EveryCase)
{
    EXPECT_EQ(MacPreferencesError::invalid(QStringLiteral("Bad.")).description(), QStringLiteral("Bad."));
    EXPECT_EQ(MacPreferencesError::write(QStringLiteral("Couldn’t write.")).description(),
              QStringLiteral("Couldn’t write."));
    EXPECT_EQ(userMessage(MacPreferencesError::changed(QStringLiteral("Size"))),
              QStringLiteral("Size changed since the preview. Close this preview and check again."));
}

} // namespace
