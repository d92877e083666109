/*
 * Tests JsonListWalk::elementsUnder, which scans JSON text for the array under a top-level key and
 * hands each element's raw text to a visitor, returning elements, noArray or unsure. Every result
 * other than unsure is checked against json::parse: the text must be JSON, the array must exist
 * exactly when elements is returned, and each element's text must parse alone to the reader's
 * element. Unsure is always allowed. One test lists inputs that must come back unsure, and another
 * breaks a sample answer at every byte.
 */
#include "catalog/JsonListWalk.h"

#include "model/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

using Result = JsonListWalk::Result;

// Collects the result and the element texts of one walk for comparison.
struct Walked {
    Result result;
    QList<QByteArray> elements;
};

Walked walk(const QByteArray& text, QByteArrayView key = "objects")
{
    Walked walked{Result::unsure, {}};
    // Copies each view into a QByteArray so the element text is kept after the walk moves on.
    const auto visit = [&walked](QByteArrayView element) { walked.elements.append(element.toByteArray()); };
    walked.result = JsonListWalk::elementsUnder(text, key, visit);
    return walked;
}

bool isJson(const QByteArray& text)
{
    try {
        // json::parse throws JsonError for text the reader rejects, which is taken as not JSON.
        json::parse(text);
        return true;
    } catch (const JsonError&) {
        return false;
    }
}

// The array under "objects" as the JSON reader reads the whole text.
std::optional<QJsonArray> readerArray(const QByteArray& text)
{
    const QJsonValue document = json::parse(text);
    const QJsonValue list = document.toObject().value(QStringLiteral("objects"));
    // toObject on a non-object gives an empty object, so the root's type is checked separately;
    // nullopt means no object root or no array under the key.
    if (!document.isObject() || !list.isArray())
        return std::nullopt;
    return list.toArray();
}

// What the walk said of `text` agrees with the JSON reader: it vouches only
// for JSON, finds the array the reader finds, and hands each element as a
// text that reads alone to the reader's element.
void expectAgreesWithTheReader(const QByteArray& text)
{
    SCOPED_TRACE(text.toStdString());
    const Walked walked = walk(text);
    // Unsure is accepted for any text; only a definite answer has to agree with the reader.
    if (walked.result == Result::unsure)
        return;
    ASSERT_TRUE(isJson(text)) << "the walk vouched for text that is not JSON";
    const std::optional<QJsonArray> array = readerArray(text);
    // Elements must come with an array the reader finds, and noArray with none.
    ASSERT_EQ(walked.result == Result::elements, array.has_value());
    if (!array)
        return;
    ASSERT_EQ(walked.elements.size(), array->size());
    for (qsizetype index = 0; index < array->size(); ++index)
        EXPECT_EQ(json::parse(walked.elements[index]), array->at(index)) << "element " << index;
}

} // namespace

// Each element is handed over exactly as written, spaces included, such as "{ }", and noArray
// covers other keys, non-array values, a nested key and non-object roots.
TEST(JsonListWalk, HandsEachElementAsWritten)
{
    const struct {
        QByteArray text;
        Result result;
        QList<QByteArray> elements;
    } rows[] = {
        {R"({"objects": [{"a": 1}, 2, "x", [3, {}], null, true, false]})", Result::elements,
         {R"({"a": 1})", "2", R"("x")", "[3, {}]", "null", "true", "false"}},
        {" \r\n\t{ \"objects\" :\n[ {} ,\t{ } ]\r} \n", Result::elements, {"{}", "{ }"}},
        // Brackets, braces and quotes inside strings, the key one level down.
        {R"({"other": {"objects": [1]}, "objects": [{"k": "]}\"[{"}, "\\"], "after": [[]]})", Result::elements,
         {R"({"k": "]}\"[{"})", R"("\\")"}},
        {"{\"objects\": [\"\\u00e9\\n\\/\\b\\f\\r\\t\", \"\xc3\xa9\xe6\xbc\xa2\xf0\x9f\x98\x80\"]}", Result::elements,
         {R"("\u00e9\n\/\b\f\r\t")", "\"\xc3\xa9\xe6\xbc\xa2\xf0\x9f\x98\x80\""}},
        {R"({"objects": [-0, 0.5, 1E+2, 12e-3, -7.25e1, 123456789012345678901234567890]})", Result::elements,
         {"-0", "0.5", "1E+2", "12e-3", "-7.25e1", "123456789012345678901234567890"}},
        {R"({"objects": []})", Result::elements, {}},
        {R"({"other": [{"a": 1}]})", Result::noArray, {}},
        {R"({"objects": {"0": {}}})", Result::noArray, {}},
        {R"({"objects": "[1, 2]"})", Result::noArray, {}},
        {R"({})", Result::noArray, {}},
        {R"([{"objects": [1]}])", Result::noArray, {}},
        {R"("objects")", Result::noArray, {}},
        {"3", Result::noArray, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        const Walked walked = walk(row.text);
        EXPECT_EQ(walked.result, row.result);
        EXPECT_EQ(walked.elements, row.elements);
        expectAgreesWithTheReader(row.text);
    }
}

// Text that is not JSON, and JSON whose meaning the reader alone settles:
// the walk leaves both to the reader.
TEST(JsonListWalk, LeavesToTheReaderWhatItCannotVouchFor)
{
    // 600 levels of nesting inside the array, which the reader accepts but the walk leaves unsure.
    const QByteArray deep = QByteArray(600, '[') + QByteArray(600, ']');
    const struct {
        QByteArray text;
        bool isJson;
    } rows[] = {
        {"", false},
        {"  \n", false},
        {R"({"objects": [1,]})", false},
        {R"({"objects": [1] x})", false},
        {R"({"objects": [1]} x)", false},
        {R"({"objects": [1]}})", false},
        {R"({"objects": [1])", false},
        {R"({"objects": [1)", false},
        {R"({"objects" [1]})", false},
        {R"({objects: [1]})", false},
        {R"({'objects': [1]})", false},
        {R"({"objects": [1], })", false},
        {R"({"objects": [01]})", false},
        {R"({"objects": [-]})", false},
        {R"({"objects": [+1]})", false},
        {R"({"objects": [1e]})", false},
        {R"({"objects": [1e400]})", false},
        {R"({"objects": [-1e400]})", false},
        {R"({"objects": [NaN]})", false},
        {R"({"objects": [tru]})", false},
        {R"({"objects": [nul]})", false},
        {R"({"objects": ["\u12G4"]})", false},
        {R"({"objects": ["\u12"]})", false},
        {"{\"objects\": [\"open]}", false},
        {"{\"objects\": [\"\xff\"]}", false},
        {"{\"objects\": [\"\xc3\"]}", false},
        {"{\"objects\": [\"\xe6\xbc\"]}", false},
        {"{\"objects\": [\"\xc0\xaf\"]}", false},
        {"{\"objects\": [\"\xe0\x80\xaf\"]}", false},
        {"{\"objects\": [\"\xf4\x90\x80\x80\"]}", false},
        {"{\"objects\": [1]\xc2\xa0}", false},
        {QByteArray("{\"objects\": [1]}\0", 17), false},
        // Laxer forms that the reader takes.
        {R"({"objects": [1.]})", true},
        {R"({"objects": [.5]})", true},
        {R"({"objects": ["\x"]})", true},
        {"{\"objects\": [\"tab\there\"]}", true},
        {"{\"objects\": [\"a\x01\"]}", true},
        {"{\"objects\": [\"a\x1f\"]}", true},
        // Spelled or given otherwise than the walk compares.
        {R"({"obj\u0065cts": [{"a": 1}]})", true},
        {R"({"objects": [{"a": 1}], "objects": [{"b": 2}]})", true},
        {R"({"objects": ["\ud83d\ude00"]})", true},
        {"{\"objects\": [" + deep + "]}", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        // The walk must be unsure for every row; the second check guards the row's own claim about
        // what the reader accepts.
        EXPECT_EQ(walk(row.text).result, Result::unsure);
        EXPECT_EQ(isJson(row.text), row.isJson) << "the row's expectation of the reader";
    }
}

// Every way of breaking one byte of a search answer: what the walk still
// vouches for is JSON, and it hands over what the reader reads.
TEST(JsonListWalk, OneBrokenByteNeverPassesAsJson)
{
    // A small search answer with escapes, non-ASCII text, an exponent, an empty array and a
    // negative number among the elements.
    const QByteArray answer = R"({"total": 2, "objects": [{"package": {"name": "a\"b", "version": "1.0.0"}, )"
                              R"("downloads": {"monthly": 12e2}}, {"package": {"name": "é-\u00e9"}}, [], -0.5]})";
    // 18 bytes: structural characters, a backslash, a space, number and literal characters, a
    // control byte and two bytes that break UTF-8.
    const QByteArray replacements = QByteArrayLiteral("{}[]\",:\\ 0-.eua\x01\xc3\xff");
    // Each position yields 37 variants, one removal plus a replacement and an insertion for each
    // of the 18 bytes, and every variant must either be unsure or agree with the reader.
    for (qsizetype at = 0; at < answer.size(); ++at) {
        QByteArray cut = answer;
        cut.remove(at, 1);
        expectAgreesWithTheReader(cut);
        for (const char replacement : replacements) {
            QByteArray changed = answer;
            changed[at] = replacement;
            expectAgreesWithTheReader(changed);
            QByteArray inserted = answer;
            inserted.insert(at, replacement);
            expectAgreesWithTheReader(inserted);
        }
    }
}
