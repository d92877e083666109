/*
 * Stores and reloads the install history. Each record, its steps and their results become JSON
 * objects through the json helpers and are read back the same way. The decoders throw JsonError on
 * a missing key, a wrong type or an out-of-range number, so a partial record is never returned.
 * Result::from turns a run's live outcome into the stored form, and count and failedCount tally a
 * record's steps. prepend and merge build the kept history list, newest first, within a limit, and
 * the qHash overloads mix in each stored field.
 */
#include "engine/RunRecord.h"

#include "model/Json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <limits>

namespace tolva {
namespace {

using Verb = RunRecord::Step::Verb;
using Result = RunRecord::Step::Result;
using Kind = InstallStep::Action::Kind;

// The three case names of a stored result: encode writes exactly one of them as the object's key,
// and decode counts how many are present.
const QString failedKey = QStringLiteral("failed");
const QString skippedKey = QStringLiteral("skipped");
const QString installedKey = QStringLiteral("installed");

qint32 toInt32(const QJsonValue& value)
{
    // json::toInteger yields a qint64, so the range is checked before the cast; otherwise a stored
    // 2147483648 would silently wrap to a negative status instead of being a dataCorrupted error.
    const qint64 number = json::toInteger(value);
    if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        throw JsonError(JsonError::Case::dataCorrupted,
                        QStringLiteral("Parsed JSON number <%1> does not fit in Int32.").arg(number));
    return static_cast<qint32>(number);
}

QStringList toStringList(const QJsonValue& value)
{
    return json::decodeList(value, [](const QJsonValue& element) { return json::toString(element); });
}

QJsonArray fromStringList(const QStringList& list)
{
    return json::encodeList(list, [](const QString& text) { return QJsonValue(text); });
}

size_t hashList(const QStringList& list, size_t seed)
{
    // Folds each line into the seed in list order, so the hash depends on both the lines and their
    // order.
    return qHashRange(list.cbegin(), list.cend(), seed);
}

} // namespace

QString toString(Verb verb)
{
    switch (verb) {
    case Verb::installed:
        return QStringLiteral("installed");
    case Verb::updated:
        return QStringLiteral("updated");
    case Verb::uninstalled:
        return QStringLiteral("uninstalled");
    case Verb::done:
        return QStringLiteral("done");
    }
    // Every enumerator returns above, so control only gets here for a value outside the enum.
    Q_UNREACHABLE();
}

template <>
std::optional<Verb> fromString<Verb>(const QString& text)
{
    // The reverse of toString, found by trying each verb in turn; text that matches none, such as
    // an empty or misspelled name, gives nullopt.
    for (const Verb verb : {Verb::installed, Verb::updated, Verb::uninstalled, Verb::done}) {
        if (toString(verb) == text)
            return verb;
    }
    return std::nullopt;
}

QJsonValue Result::encode() const
{
    QJsonObject object;
    // A failure becomes {"failed": {"status": n, "output": [lines]}}, a skip becomes {"skipped":
    // {"reason": text}}, and success becomes {"installed": {}}.
    if (const Failed* failed = std::get_if<Failed>(&value))
        object.insert(failedKey,
                      QJsonObject{{QStringLiteral("status"), failed->status},
                                  {QStringLiteral("output"), fromStringList(failed->output)}});
    else if (const Skipped* skipped = std::get_if<Skipped>(&value))
        object.insert(skippedKey, QJsonObject{{QStringLiteral("reason"), skipped->reason}});
    else
        object.insert(installedKey, QJsonObject());
    return object;
}

Result Result::decode(const QJsonValue& value)
{
    const QJsonObject object = json::toObject(value);
    // Keys of other cases are ignored; one known key must be there, alone.
    const QList<QString> known = {failedKey, skippedKey, installedKey};
    // Only the three case keys are counted, so an unrelated extra key does not matter, but {} or
    // an object with both "failed" and "skipped" gives a count other than one and throws.
    const auto present = std::count_if(known.cbegin(), known.cend(),
                                       [&](const QString& key) { return object.contains(key); });
    if (present != 1)
        throw JsonError(JsonError::Case::typeMismatch, QStringLiteral("Invalid number of keys found, expected one."));

    const json::ObjectReader reader(object);
    if (object.contains(failedKey)) {
        // The failed payload needs both fields: a status that fits in Int32 and an output that is
        // an array of strings.
        return reader.required(failedKey, [](const QJsonValue& payload) {
            const json::ObjectReader fields(payload);
            return Result::failed(fields.required(QStringLiteral("status"), toInt32),
                                  fields.required(QStringLiteral("output"), toStringList));
        });
    }
    if (object.contains(skippedKey)) {
        return reader.required(skippedKey, [](const QJsonValue& payload) {
            return Result::skipped(json::ObjectReader(payload).requiredString(QStringLiteral("reason")));
        });
    }
    return reader.required(installedKey, [](const QJsonValue& payload) {
        // The returned object is discarded; the call only checks that the payload is an object, so
        // {"installed": 5} still throws.
        json::toObject(payload);
        return Result::installed();
    });
}

Verb RunRecord::Step::verbOf(const InstallStep::Action& action)
{
    // Every Kind is listed, so a new kind added without a case here falls through to
    // Q_UNREACHABLE.
    switch (action.kind()) {
    case Kind::tap:
    case Kind::install:
    case Kind::editorExtension:
    case Kind::globalPackage:
        return Verb::installed;
    case Kind::update:
    case Kind::replace:
        return Verb::updated;
    case Kind::remove:
        return Verb::uninstalled;
    case Kind::hold:
    case Kind::service:
    case Kind::dotfiles:
    case Kind::preferences:
        return Verb::done;
    }
    Q_UNREACHABLE();
}

QJsonValue RunRecord::Step::encode() const
{
    json::ObjectWriter writer;
    writer.set(QStringLiteral("title"), title).set(QStringLiteral("result"), result.encode());
    // The key is written only when a verb is set, so a step without one reads back as absent
    // rather than as installed.
    if (verb)
        writer.set(QStringLiteral("verb"), toString(*verb));
    return writer;
}

RunRecord::Step RunRecord::Step::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    // The verb is optional, and decodeRawValue takes the type's name for its error text, so an
    // unknown verb string fails the whole step.
    return Step{
        reader.requiredString(QStringLiteral("title")),
        reader.required(QStringLiteral("result"), &Result::decode),
        reader.optional(QStringLiteral("verb"),
                        [](const QJsonValue& raw) { return decodeRawValue<Verb>(raw, "RunRecord.Step.Verb"); }),
    };
}

qsizetype RunRecord::count(Step::Verb verb) const
{
    return std::count_if(steps.cbegin(), steps.cend(), [&](const Step& step) {
        // Only installed results count. A step with no verb is treated as installed, so it adds to
        // count(Verb::installed) and to no other verb.
        return step.result.isInstalled() && step.verb.value_or(Verb::installed) == verb;
    });
}

qsizetype RunRecord::failedCount() const
{
    return std::count_if(steps.cbegin(), steps.cend(), [](const Step& step) { return step.result.isFailed(); });
}

RunRecord::Step::Result RunRecord::Step::Result::from(const RunState::Outcome& outcome)
{
    const auto* failed = std::get_if<Failed>(&outcome.value);
    // Skipped and installed outcomes are stored as they are; only failure output is shortened.
    if (!failed)
        return Result(outcome.value);
    QStringList output = failed->output;
    for (QString& line : output) {
        if (line.size() <= keptLineLength)
            continue;
        // With keptLineLength 2000, a 5000-unit line keeps its first 1999 UTF-16 units plus one
        // ellipsis, giving exactly 2000 units.
        qsizetype cut = keptLineLength - 1;
        // The last kept unit is at cut - 1. If it is a high surrogate, its low partner would be
        // cut away, so it is dropped too and the line ends up at 1999 units.
        if (line.at(cut - 1).isHighSurrogate())
            --cut;
        line = line.first(cut) + QChar(0x2026);
    }
    return Result::failed(failed->status, std::move(output));
}

QList<RunRecord> RunRecord::prepend(const RunRecord& record, const QList<RunRecord>& history, qsizetype limit)
{
    QList<RunRecord> result;
    // A limit of zero or below keeps nothing, not even the new record.
    if (limit <= 0)
        return result;
    result.reserve(std::min(limit, history.size() + 1));
    result.append(record);
    // At most limit - 1 of the old records follow the new one: with a limit of 50 and 60 old
    // records, the result is the new record plus the first 49.
    result.append(history.first(std::min(limit - 1, history.size())));
    return result;
}

QList<RunRecord> RunRecord::merge(const QList<RunRecord>& first, const QList<RunRecord>& second, qsizetype limit)
{
    QList<RunRecord> merged;
    QSet<QUuid> seen;
    // The first list is walked first, so when both lists hold a record with the same id, the first
    // list's copy is kept and the second's is dropped.
    for (const QList<RunRecord>* history : {&first, &second}) {
        for (const RunRecord& record : *history) {
            if (!seen.contains(record.id)) {
                seen.insert(record.id);
                merged.append(record);
            }
        }
    }
    // Stable: records of one date keep the order they came in.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const RunRecord& a, const RunRecord& b) { return b.date < a.date; });
    // A negative limit is treated as zero, which empties the list.
    if (merged.size() > std::max<qsizetype>(limit, 0))
        merged.resize(std::max<qsizetype>(limit, 0));
    return merged;
}

QJsonValue RunRecord::encode() const
{
    json::ObjectWriter writer;
    writer.set(QStringLiteral("id"), json::encodeUuid(id))
        .set(QStringLiteral("date"), date.encode())
        .set(QStringLiteral("steps"), json::encodeList(steps))
        .set(QStringLiteral("alreadyInstalled"), alreadyInstalled);
    // The names are written only when present, so a record without them reads back as nullopt
    // rather than as an empty list.
    if (alreadyInstalledNames)
        writer.set(QStringLiteral("alreadyInstalledNames"), fromStringList(*alreadyInstalledNames));
    return writer;
}

RunRecord RunRecord::decode(const QJsonValue& value)
{
    const json::ObjectReader reader(value);
    RunRecord record;
    record.id = reader.required(QStringLiteral("id"), json::toUuid);
    record.date = reader.required(QStringLiteral("date"), &Timestamp::decode);
    record.steps = reader.requiredList(QStringLiteral("steps"), &Step::decode);
    record.alreadyInstalled = reader.requiredInteger(QStringLiteral("alreadyInstalled"));
    // An absent key gives nullopt, while a present one must be an array of strings.
    record.alreadyInstalledNames = reader.optional(QStringLiteral("alreadyInstalledNames"), toStringList);
    return record;
}

QList<RunRecord> RunRecord::decodeList(const QJsonValue& value)
{
    // A bad record anywhere throws for the whole list, so the history is read all or nothing.
    return json::decodeList(value, &RunRecord::decode);
}

QJsonValue RunRecord::encodeList(const QList<RunRecord>& records)
{
    return json::encodeList(records);
}

size_t qHash(const Result& result, size_t seed) noexcept
{
    // The case index is mixed in first, so an installed result and a failure with no output start
    // from different seeds.
    seed = qHashMulti(seed, static_cast<int>(result.kind()));
    if (const Result::Failed* failed = std::get_if<Result::Failed>(&result.value))
        return hashList(failed->output, qHashMulti(seed, failed->status));
    if (const Result::Skipped* skipped = std::get_if<Result::Skipped>(&result.value))
        return qHashMulti(seed, skipped->reason);
    return seed;
}

size_t qHash(const RunRecord::Step& step, size_t seed) noexcept
{
    // Both has_value and the -1 placeholder are mixed in, so an absent verb hashes apart from
    // every present one.
    return qHashMulti(seed, step.title, step.result, step.verb.has_value(),
                      step.verb ? static_cast<int>(*step.verb) : -1);
}

size_t qHash(const RunRecord& record, size_t seed) noexcept
{
    seed = qHashMulti(seed, record.id, record.date.secondsSinceReference,
                      qHashRange(record.steps.cbegin(), record.steps.cend()), record.alreadyInstalled,
                      record.alreadyInstalledNames.has_value());
    // The names are hashed only when present; the has_value flag already mixed into the seed keeps
    // an absent list apart from an empty one.
    return record.alreadyInstalledNames ? hashList(*record.alreadyInstalledNames, seed) : seed;
}

} // namespace tolva
