#pragma once

#include "engine/RunState.h"
#include "model/EnumText.h"
#include "model/Timestamp.h"
#include "system/InstallStep.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>

namespace tolva {

// One entry of the install history: when a run ended, one line per planned
// step, and the wanted items that were on the Mac already. Never changes
// once made.
struct RunRecord {
    struct Step {
        // How the step ended, as the history keeps it: the cases of a run's
        // outcome in a stored form of their own.
        class Result {
        public:
            using Failed = RunState::Outcome::Failed;
            using Skipped = RunState::Outcome::Skipped;
            using Installed = RunState::Outcome::Installed;
            using Kind = RunState::Outcome::Kind;

            static Result failed(qint32 status, QStringList output) { return Result(Failed{status, std::move(output)}); }
            static Result skipped(QString reason) { return Result(Skipped{std::move(reason)}); }
            static Result installed() { return Result(Installed{}); }
            // The outcome as the history keeps it: a failure's output lines
            // longer than `keptLineLength` are cut there, so that one tool's
            // endless line can't swell the history file.
            static Result from(const RunState::Outcome& outcome);
            static constexpr qsizetype keptLineLength = 2000;

            using Value = std::variant<Failed, Skipped, Installed>;

            explicit Result(Value value)
                : value(std::move(value))
            {
            }

            Kind kind() const { return static_cast<Kind>(value.index()); }
            bool isFailed() const { return kind() == Kind::failed; }
            bool isInstalled() const { return kind() == Kind::installed; }

            // An object with the case name as its one key.
            QJsonValue encode() const;
            // Exactly one known key, or a type mismatch.
            static Result decode(const QJsonValue& value);

            bool operator==(const Result&) const = default;

            Value value;
        };

        // The kind of change a step makes, for the history's counts.
        enum class Verb { installed, updated, uninstalled, done };

        // The verb of the steps with this action.
        static Verb verbOf(const InstallStep::Action& action);

        QString title; // the step's title when the record was made
        Result result;
        std::optional<Verb> verb; // absent counts as installed

        QJsonValue encode() const;
        static Step decode(const QJsonValue& value);

        bool operator==(const Step&) const = default;
    };

    // The longest history kept.
    static constexpr qsizetype historyLimit = 50;
    // The largest history file read; a larger one is a load error.
    static constexpr qint64 historyFileLimit = 64 * 1024 * 1024;

    QUuid id;
    Timestamp date;
    QList<Step> steps; // plan order
    qint64 alreadyInstalled = 0;
    std::optional<QStringList> alreadyInstalledNames;

    // Steps that ended well with this verb.
    qsizetype count(Step::Verb verb) const;
    qsizetype failedCount() const;

    // `record` at the head of `history`, cut after `limit` records.
    static QList<RunRecord> prepend(const RunRecord& record, const QList<RunRecord>& history, qsizetype limit);
    // Two histories of one file as one: every record once by its id (the
    // first list's copy wins), newest first, cut after `limit` records.
    // Another process may have added records since this one read the file.
    static QList<RunRecord> merge(const QList<RunRecord>& first, const QList<RunRecord>& second, qsizetype limit);

    QJsonValue encode() const;
    static RunRecord decode(const QJsonValue& value);

    // The history document: one array, newest first, read all or nothing.
    static QList<RunRecord> decodeList(const QJsonValue& value);
    static QJsonValue encodeList(const QList<RunRecord>& records);

    bool operator==(const RunRecord&) const = default;
};

// The stored raw value.
QString toString(RunRecord::Step::Verb verb);
template <>
std::optional<RunRecord::Step::Verb> fromString<RunRecord::Step::Verb>(const QString& text);

size_t qHash(const RunRecord::Step::Result& result, size_t seed = 0) noexcept;
size_t qHash(const RunRecord::Step& step, size_t seed = 0) noexcept;
size_t qHash(const RunRecord& record, size_t seed = 0) noexcept;

} // namespace tolva
