/*
 * Tests RunRecord, the saved record of one run. It checks the JSON encoding against a golden
 * history file, and checks that strict decoding fails a whole history on one bad step and reports
 * a path to that step. It also covers counting steps by verb and by failure, capping and merging
 * histories newest first, shortening kept output lines, the verb each kind of action gets, and
 * equality and hashing over every field. Several tests start from typicalRecord, so changing it
 * changes what the golden file, the bad-history rows and the set-size check expect.
 */
#include "engine/RunRecord.h"

#include "model/Json.h"

#include "TestHome.h"
#include "TestItems.h"

#include <gtest/gtest.h>

using namespace tolva;
using tolva::testing::app;
using tolva::testing::cask;
using tolva::testing::fixturePath;
using tolva::testing::formula;
using tolva::testing::readFile;

namespace {

using Step = RunRecord::Step;
using Result = Step::Result;
using Verb = Step::Verb;
using Action = InstallStep::Action;

// A run with one installed step and one failed update.
RunRecord typicalRecord()
{
    RunRecord record;
    // A fixed id and date keep the encoded bytes equal to the golden file on every run;
    // QUuid::createUuid here would break the byte comparison.
    record.id = QUuid::fromString(QStringLiteral("8a1f6e2c-3b4d-4e5f-9a0b-1c2d3e4f5a6b"));
    record.date = Timestamp{757382400.5};
    // The two steps cover the plain installed result and a failed result that carries both a
    // status and output lines, under two different verbs.
    record.steps = {
        Step{"Git", Result::installed(), Verb::installed},
        Step{"Update Firefox", Result::failed(2, {"==> Downloading firefox", "Error: SHA256 mismatch"}), Verb::updated},
    };
    // The count of already installed items is stored beside its optional names list, and here both
    // are present.
    record.alreadyInstalled = 1;
    record.alreadyInstalledNames = QStringList{"Wget"};
    return record;
}

TEST(RunRecord, WritesTheHistoryFileByteForByteAndReadsItBack)
{
    const QByteArray golden = readFile(fixturePath(QStringLiteral("history/history.json")));
    // Failing here on a missing or empty fixture gives a clearer message than a byte diff against
    // nothing.
    ASSERT_FALSE(golden.isEmpty());
    // Comparing as std::string makes gtest print a readable diff. The writer must reproduce key
    // order, indentation and the fractional date exactly.
    EXPECT_EQ(json::writeIndented(RunRecord::encodeList({typicalRecord()})).toStdString(), golden.toStdString());
    // Decoding the golden file must give back a record equal to the one that was encoded, so the
    // round trip loses nothing.
    EXPECT_EQ(RunRecord::decodeList(json::parse(golden)), QList<RunRecord>{typicalRecord()});
}

TEST(RunRecord, ReadsAbsentOptionalsAsAbsent)
{
    // The document mixes in a null names list, an unknown top-level key, a step with no verb, a
    // step with a null verb, and a result with an unknown key beside exactly one known one.
    const QByteArray document = R"({
        "id": "8a1f6e2c-3b4d-4e5f-9a0b-1c2d3e4f5a6b", "date": 1.25, "alreadyInstalled": 0,
        "alreadyInstalledNames": null, "note": "ignored",
        "steps": [{"title": "Git", "result": {"installed": {}}},
                  {"title": "jq", "result": {"installed": {}, "other": 1}, "verb": null}]
    })";
    const RunRecord record = RunRecord::decode(json::parse(document));
    EXPECT_EQ(record.id, typicalRecord().id);
    EXPECT_EQ(record.date, Timestamp{1.25});
    EXPECT_EQ(record.alreadyInstalledNames, std::nullopt);
    ASSERT_EQ(record.steps.size(), 2);
    EXPECT_EQ(record.steps[0].verb, std::nullopt);
    // The unknown "other" key is ignored here because exactly one known key is present; a result
    // with only unknown keys fails in the next test.
    EXPECT_EQ(record.steps[1].result, Result::installed());
    // Neither step has a verb, yet both count under installed, so a missing verb is counted as
    // installed.
    EXPECT_EQ(record.count(Verb::installed), 2);

    // Written again, the absent fields stay out of the file.
    const QJsonObject written = record.encode().toObject();
    // Absent optionals are left out of the encoding rather than written as null.
    EXPECT_FALSE(written.contains("alreadyInstalledNames"));
    EXPECT_FALSE(written["steps"].toArray()[0].toObject().contains("verb"));
}

// One row per malformed step. Each row gives the JsonError kind and path it expects, and a detail
// message that is checked only when it is not null.
struct BadRead {
    const char* name;
    const char* step; // the second step of an otherwise good history
    JsonError::Case kind;
    const char* path;
    const char* detail; // checked when given
};

TEST(RunRecord, FailsTheWholeHistoryOnABadStep)
{
    // The detail reported when a result does not hold exactly one known case key, whether it holds
    // none, two or only unknown ones.
    const char* const oneKey = "Invalid number of keys found, expected one.";
    // Every path begins "[1].steps[1]" because the bad record is second in the list and the bad
    // step second in its steps, so paths carry list indexes. The status 4294967296 is 2^32, one
    // past what 32 bits hold. An unknown verb is dataCorrupted, while a missing payload key is
    // keyNotFound at the payload and a missing title is keyNotFound at the step.
    const QList<BadRead> cases = {
        {"two known keys", R"({"title": "x", "result": {"installed": {}, "skipped": {"reason": "r"}}})",
         JsonError::Case::typeMismatch, "[1].steps[1].result", oneKey},
        {"an empty result", R"({"title": "x", "result": {}})", JsonError::Case::typeMismatch, "[1].steps[1].result",
         oneKey},
        {"only unknown keys", R"({"title": "x", "result": {"succeeded": {}}})", JsonError::Case::typeMismatch,
         "[1].steps[1].result", oneKey},
        {"an unknown verb", R"({"title": "x", "result": {"installed": {}}, "verb": "reinstalled"})",
         JsonError::Case::dataCorrupted, "[1].steps[1].verb", nullptr},
        {"a payload that is not an object", R"({"title": "x", "result": {"installed": true}})",
         JsonError::Case::typeMismatch, "[1].steps[1].result.installed", nullptr},
        {"a failure without its status", R"({"title": "x", "result": {"failed": {"output": []}}})",
         JsonError::Case::keyNotFound, "[1].steps[1].result.failed", nullptr},
        {"a status beyond 32 bits", R"({"title": "x", "result": {"failed": {"status": 4294967296, "output": []}}})",
         JsonError::Case::dataCorrupted, "[1].steps[1].result.failed.status", nullptr},
        {"a skip without its reason", R"({"title": "x", "result": {"skipped": {}}})", JsonError::Case::keyNotFound,
         "[1].steps[1].result.skipped", nullptr},
        {"a step without its title", R"({"result": {"installed": {}}})", JsonError::Case::keyNotFound,
         "[1].steps[1]", nullptr},
    };
    // A valid record goes first in the list, so the failure shows one bad record rejects the whole
    // list instead of being dropped.
    const QByteArray good = json::writeIndented(typicalRecord().encode());
    for (const BadRead& row : cases) {
        SCOPED_TRACE(row.name);
        // The first step is valid and the optional names key is left out, so the row's step is the
        // only fault.
        const QByteArray bad = R"({"id": "8a1f6e2c-3b4d-4e5f-9a0b-1c2d3e4f5a6b", "date": 0, "alreadyInstalled": 0,
                                   "steps": [{"title": "ok", "result": {"installed": {}}}, )"
            + QByteArray(row.step) + "]}";
        try {
            RunRecord::decodeList(json::parse("[" + good + ", " + bad + "]"));
            // Reaching this line means decodeList accepted a bad history.
            ADD_FAILURE() << "the history was read";
        } catch (const JsonError& error) {
            EXPECT_EQ(error.kind, row.kind);
            EXPECT_EQ(error.path.toStdString(), row.path);
            if (row.detail) {
                EXPECT_EQ(error.detail.toStdString(), row.detail);
            }
        }
    }
}

TEST(RunRecord, FailsWithoutARequiredKey)
{
    // Each required key is removed in turn; alreadyInstalledNames is not listed because decoding
    // treats its absence as nullopt.
    for (const char* key : {"id", "date", "steps", "alreadyInstalled"}) {
        SCOPED_TRACE(key);
        // A fresh object on each pass keeps exactly one key missing at a time.
        QJsonObject object = typicalRecord().encode().toObject();
        object.remove(QString::fromLatin1(key));
        try {
            RunRecord::decode(object);
            ADD_FAILURE() << "the record was read";
        } catch (const JsonError& error) {
            EXPECT_EQ(error.kind, JsonError::Case::keyNotFound);
        }
    }
}

TEST(RunRecord, CountsStepsThatEndedWellByVerb)
{
    RunRecord record;
    record.steps = {
        Step{"Git", Result::installed(), Verb::installed},
        Step{"jq", Result::installed(), std::nullopt},
        Step{"Update Firefox", Result::installed(), Verb::updated},
        Step{"Update Zed", Result::failed(1, {}), Verb::updated},
        Step{"Remove Old", Result::skipped("Stopped"), Verb::uninstalled},
        Step{"Hold wget at its version", Result::installed(), Verb::done},
        Step{"Add tap acme/tools", Result::failed(-1, {"launch failed"}), Verb::installed},
    };
    // Only steps whose result is installed are counted. Git and the verbless jq give 2, and the
    // failed tap step is left out even though its verb is installed.
    EXPECT_EQ(record.count(Verb::installed), 2);
    // The failed update is not counted, so one of the two updates remains.
    EXPECT_EQ(record.count(Verb::updated), 1);
    // A skipped step counts under no verb.
    EXPECT_EQ(record.count(Verb::uninstalled), 0);
    EXPECT_EQ(record.count(Verb::done), 1);
    // failedCount counts failed results of any status, here 1 and -1, and leaves skipped steps
    // out.
    EXPECT_EQ(record.failedCount(), 2);
}

TEST(RunRecord, KeepsTheNewestRecordsUpToTheLimit)
{
    auto recordAt = [](double date) {
        RunRecord record;
        record.id = QUuid::createUuid();
        record.date = Timestamp{date};
        return record;
    };
    QList<RunRecord> history;
    // The history is newest first, with dates falling from 1000 to 951.
    for (int i = 0; i < 50; ++i)
        history.append(recordAt(1000 - i));
    const RunRecord newest = recordAt(2000);

    // Fifty records plus the new one make 51. The limit of 50 drops the oldest, so the size is 50
    // and the first 49 of the old list follow the new record.
    const QList<RunRecord> capped = RunRecord::prepend(newest, history, RunRecord::historyLimit);
    ASSERT_EQ(capped.size(), 50);
    EXPECT_EQ(capped.first(), newest);
    EXPECT_EQ(capped.mid(1), history.first(49));

    EXPECT_EQ(RunRecord::prepend(newest, history.first(3), 50), QList<RunRecord>{newest} + history.first(3));
    EXPECT_EQ(RunRecord::prepend(newest, {}, 50), QList<RunRecord>{newest});
    // A limit of zero returns an empty list even though a new record was given.
    EXPECT_TRUE(RunRecord::prepend(newest, history, 0).isEmpty());
}

TEST(RunRecord, MergesTwoHistoriesOfOneFileByIdNewestFirst)
{
    auto recordAt = [](double date, const char* title) {
        RunRecord record;
        record.id = QUuid::createUuid();
        record.date = Timestamp{date};
        record.steps = {Step{QString::fromUtf8(title), Result::installed(), Verb::installed}};
        return record;
    };
    const RunRecord older = recordAt(100, "older");
    const RunRecord window = recordAt(300, "window");
    const RunRecord terminal = recordAt(200, "terminal");
    RunRecord sameIdOnDisk = window;
    sameIdOnDisk.steps.first().title = QStringLiteral("as the disk has it");

    // The result is the union by id, sorted by date newest first: 300, 200, 100. The shared older
    // record appears once.
    EXPECT_EQ(RunRecord::merge({window, older}, {terminal, older}, 50), (QList<RunRecord>{window, terminal, older}));
    // When both lists hold the same id, the first list's copy wins, as its step title shows.
    EXPECT_EQ(RunRecord::merge({window}, {sameIdOnDisk}, 50), QList<RunRecord>{window});
    EXPECT_EQ(RunRecord::merge({}, {terminal, older}, 50), (QList<RunRecord>{terminal, older}));
    // The limit applies after sorting, so with 2 the oldest record at date 100 is dropped.
    EXPECT_EQ(RunRecord::merge({window, older}, {terminal}, 2), (QList<RunRecord>{window, terminal}));
    EXPECT_TRUE(RunRecord::merge({window}, {terminal}, 0).isEmpty());
}

TEST(RunRecord, KeepsLongOutputLinesCutToTheirLength)
{
    using Outcome = RunState::Outcome;
    // A line of exactly keptLineLength characters is kept unchanged.
    const QString longest(Result::keptLineLength, u'a');
    // A line one character too long is cut to keptLineLength - 1 characters plus an ellipsis, so
    // it ends at exactly keptLineLength.
    const QString tooLong = QString(Result::keptLineLength + 1, u'b');
    // A character outside the basic plane across the cut is not split.
    const QString emoji = QString(Result::keptLineLength - 2, u'c') + QStringLiteral("\U0001F600") + QStringLiteral("d");

    const Result kept = Result::from(Outcome::failed(1, {"short", longest, tooLong, emoji}));
    ASSERT_TRUE(kept.isFailed());
    // std::get would throw if the result were not Failed, which the assertion above rules out
    // first.
    const QStringList output = std::get<Result::Failed>(kept.value).output;
    ASSERT_EQ(output.size(), 4);
    EXPECT_EQ(output[0], QStringLiteral("short"));
    EXPECT_EQ(output[1], longest);
    EXPECT_EQ(output[2], QString(Result::keptLineLength - 1, u'b') + QChar(0x2026));
    EXPECT_EQ(output[3], QString(Result::keptLineLength - 2, u'c') + QChar(0x2026));
}

TEST(RunRecord, GivesEachActionItsVerb)
{
    const Item wget = formula("wget");
    const QList<std::pair<Action, Verb>> cases = {
        {Action::tap("acme/tools"), Verb::installed},
        {Action::install(wget), Verb::installed},
        {Action::update(wget), Verb::updated},
        {Action::replace(cask("zed")), Verb::updated},
        {Action::remove(app(1, "Pages")), Verb::uninstalled},
        {Action::hold(wget), Verb::done},
        {Action::service(Ref::parse("redis"), ServiceState::running), Verb::done},
        {Action::editorExtension({Editor::vscode, "ms-python.python"}), Verb::installed},
        {Action::globalPackage({PackageManager::npm, "typescript"}), Verb::installed},
        {Action::dotfiles(QUuid::createUuid(), {}), Verb::done},
        {Action::preferences(QUuid::createUuid(), {}), Verb::done},
    };
    // The count is pinned, so a row dropped from the table fails here instead of passing silently.
    ASSERT_EQ(cases.size(), 11);
    for (const auto& [action, verb] : cases) {
        SCOPED_TRACE(action.name().toStdString());
        EXPECT_EQ(Step::verbOf(action), verb);
    }
    // Each verb's string form reads back as the same verb.
    for (const Verb verb : {Verb::installed, Verb::updated, Verb::uninstalled, Verb::done})
        EXPECT_EQ(fromString<Verb>(toString(verb)), verb);
}

TEST(RunRecord, TakesEachOutcomeCaseByCase)
{
    using Outcome = RunState::Outcome;
    // Result::from maps each Outcome case to the Result case of the same name, payload included.
    EXPECT_EQ(Result::from(Outcome::failed(2, {"a", "b"})), Result::failed(2, {"a", "b"}));
    EXPECT_EQ(Result::from(Outcome::skipped("Stopped")), Result::skipped("Stopped"));
    EXPECT_EQ(Result::from(Outcome::installed()), Result::installed());
}

TEST(RunRecord, ComparesAndHashesByEveryField)
{
    const RunRecord record = typicalRecord();
    RunRecord otherStatus = record;
    // Only the nested status changes, from 2 to 3, so equality has to reach into step results.
    otherStatus.steps[1].result = Result::failed(3, {"==> Downloading firefox", "Error: SHA256 mismatch"});
    RunRecord noNames = record;
    noNames.alreadyInstalledNames.reset();
    RunRecord noVerb = record;
    noVerb.steps[0].verb.reset();
    // Two separately built but equal records hash the same.
    EXPECT_EQ(qHash(record), qHash(typicalRecord()));
    // record and typicalRecord() are equal and collapse into one entry. Each of the three changed
    // copies stays distinct, so the set holds 4.
    EXPECT_EQ((QSet<RunRecord>{record, typicalRecord(), otherStatus, noNames, noVerb}).size(), 4);
}

} // namespace
