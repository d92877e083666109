/*
 * Checks how AppModel::recordHistory turns a finished RunState into a RunRecord, puts it first in
 * the history and writes the history file. The cases cover plans without steps, the step titles,
 * results and verbs taken from the catalogue when recording, the cap of fifty records, and two
 * models that share one file. They also check that the file is left untouched when it could not be
 * loaded, grew past its size limit, or was damaged after it was read. Each test builds its model
 * over a fresh ModelHome, and most use `finishedRun` to make a one-step run that ended well.
 */
#include "AppModelHarness.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;
using Action = InstallStep::Action;
using Outcome = RunState::Outcome;
using Result = RunRecord::Step::Result;
using Verb = RunRecord::Step::Verb;

namespace {

const Item wget = formula(QStringLiteral("wget"));
const Item jq = formula(QStringLiteral("jq"));
const Item firefox = cask(QStringLiteral("firefox"));
const Item zoom = cask(QStringLiteral("zoom"));
// An App Store item, with its numeric id and name.
const Item xcode = app(497799835, QStringLiteral("Xcode"));

class RecordHistory : public ::testing::Test {
protected:
    // A run of one step that ended well.
    static RunState finishedRun(const Action& action)
    {
        InstallPlan plan;
        plan.steps = {InstallStep{action, {}}};
        RunState run(plan);
        run.started.insert(action);
        run.outcomes.insert(action, Outcome::installed());
        return run;
    }

    ModelHome home;
    // Built after `home` because members are initialised in declaration order.
    std::unique_ptr<TestModel> model = home.build();
};

} // namespace

TEST_F(RecordHistory, APlanWithoutStepsRecordsAndWritesNothing)
{
    InstallPlan plan;
    // Items that are only already installed give a plan with no steps.
    plan.alreadyInstalled = {wget, xcode};
    model->recordHistory(RunState(plan));
    EXPECT_TRUE(model->history().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(model->historyFile().file));

    // Nor is an existing file touched.
    writeDocument(model->historyFile().file, QList<RunRecord>{runRecord(QStringLiteral("earlier"))});
    const QByteArray before = readFile(model->historyFile().file);
    // A new model loads the earlier record from the file, so both checks below see one record and
    // identical bytes.
    const auto reloaded = home.build();
    reloaded->recordHistory(RunState(plan));
    EXPECT_EQ(reloaded->history().size(), 1);
    EXPECT_EQ(readFile(model->historyFile().file), before);
}

TEST_F(RecordHistory, TheRecordTakesTitlesResultsAndVerbsAsTheyAreNow)
{
    // These catalogue names become the step titles; jq and the tap are not in it, so their titles
    // use the item's own name.
    model->setCatalogState(AppModel::CatalogState::ready(Catalog({CatalogEntry{wget, QStringLiteral("Wget")},
                                                                  CatalogEntry{firefox, QStringLiteral("Firefox")},
                                                                  CatalogEntry{zoom, QStringLiteral("Zoom")}})));
    const Action tap = Action::tap(QStringLiteral("acme/tools"));
    InstallPlan plan;
    for (const Action& action :
         {Action::install(wget), Action::update(firefox), Action::remove(jq), tap, Action::hold(xcode)})
        plan.steps.append(InstallStep{action, {}});
    plan.alreadyInstalled = {xcode, zoom};
    RunState run(plan);
    // The tap step gets no outcome, so the record lists it as skipped with "Didn't run".
    run.outcomes = {{Action::install(wget), Outcome::installed()},
                    {Action::update(firefox), Outcome::failed(2, {"Downloading firefox", "Error: checksum mismatch"})},
                    {Action::remove(jq), Outcome::skipped("Stopped")},
                    {Action::hold(xcode), Outcome::installed()}};
    const QDateTime before = QDateTime::currentDateTimeUtc();

    model->recordHistory(run);
    // Later changes to the catalogue do not reach the record.
    model->setCatalogState(AppModel::CatalogState::loading());

    ASSERT_EQ(model->history().size(), 1);
    const RunRecord& record = model->history().first();
    // An install is titled by the name alone, the other actions with a verb prefix; a hold is
    // recorded with the verb `done`.
    const QList<RunRecord::Step> expected{
        {"Wget", Result::installed(), Verb::installed},
        {"Update Firefox", Result::failed(2, {"Downloading firefox", "Error: checksum mismatch"}), Verb::updated},
        {"Remove jq", Result::skipped("Stopped"), Verb::uninstalled},
        {"Add tap acme/tools", Result::skipped("Didn't run"), Verb::installed},
        {"Hold Xcode at its version", Result::installed(), Verb::done}};
    EXPECT_EQ(record.steps, expected);
    EXPECT_EQ(record.alreadyInstalled, 2);
    // The names follow the order of `alreadyInstalled`: Xcode from the app item, Zoom from the
    // catalogue.
    EXPECT_EQ(record.alreadyInstalledNames, (QStringList{"Xcode", "Zoom"}));
    EXPECT_FALSE(record.id.isNull());
    // The record's date must lie within a minute of when the run was recorded.
    EXPECT_LE(qAbs(record.date.toDateTime().secsTo(before)), 60);

    // On disk the failure keeps its status and last lines.
    const QJsonArray saved = QJsonDocument::fromJson(readFile(model->historyFile().file)).array();
    ASSERT_EQ(saved.size(), 1);
    // The second step in the record is the failed Firefox update.
    const QJsonObject failedStep = saved.at(0)["steps"].toArray().at(1).toObject();
    EXPECT_EQ(failedStep["result"].toObject(),
              (QJsonObject{{"failed", QJsonObject{{"status", 2},
                                                  {"output", QJsonArray{"Downloading firefox",
                                                                        "Error: checksum mismatch"}}}}}));
    EXPECT_EQ(model->historyFile().read({}), model->history());
}

TEST_F(RecordHistory, ARecordWithoutAlreadyInstalledItemsListsNoNames)
{
    model->recordHistory(finishedRun(Action::install(wget)));
    ASSERT_EQ(model->history().size(), 1);
    EXPECT_EQ(model->history().first().alreadyInstalledNames, QStringList());
    const QJsonArray saved = QJsonDocument::fromJson(readFile(model->historyFile().file)).array();
    // Written as an empty array rather than left out.
    EXPECT_EQ(saved.at(0)["alreadyInstalledNames"], QJsonArray());
}

TEST_F(RecordHistory, AFiftyFirstRecordDropsTheOldest)
{
    QList<RunRecord> fifty;
    // Index 0 holds "run 1", the newest; "run 50" is the oldest.
    for (int n = 1; n <= 50; ++n)
        fifty.append(runRecord(QStringLiteral("run %1").arg(n))); // newest first
    model->setHistory(fifty);

    model->recordHistory(finishedRun(Action::install(wget)));

    ASSERT_EQ(model->history().size(), 50);
    EXPECT_EQ(model->history().first().steps.first().title, QStringLiteral("wget"));
    // The new record comes first and the 49 newest old ones follow, so "run 50" is dropped.
    EXPECT_EQ(model->history().mid(1), fifty.mid(0, 49));
    EXPECT_EQ(model->historyFile().read({}), model->history());
}

TEST_F(RecordHistory, ALoadErrorLeavesTheFileUntouched)
{
    const QString file = model->historyFile().file;
    QDir().mkpath(QFileInfo(file).path());
    // Cut-off JSON, so the model built next fails to load its history.
    home.home.writeFile(QDir(home.home.home()).relativeFilePath(file), "[{\"id\": ");
    const auto damaged = home.build();
    ASSERT_TRUE(damaged->historyLoadError());

    damaged->recordHistory(finishedRun(Action::install(wget)));

    // The record is kept in memory only: the damaged file is not overwritten and no alert is
    // raised.
    EXPECT_EQ(damaged->history().size(), 1); // in memory only
    EXPECT_EQ(readFile(file), "[{\"id\": ");
    EXPECT_EQ(damaged->alertMessage(), std::nullopt);
}

TEST_F(RecordHistory, AFailedWriteIsTheAlertAndTheRecordStaysInMemory)
{
    // A file where the data folder should be: nothing can be written into it.
    QDir(home.local()).removeRecursively();
    // A plain file where the data folder should be, so the history file's folder cannot be made.
    home.home.writeFile(QDir(home.home.home()).relativeFilePath(home.local()), "not a folder");

    model->recordHistory(finishedRun(Action::install(wget)));

    ASSERT_TRUE(model->alertMessage());
    const QString prefix = QStringLiteral("Couldn't save the install history: ");
    EXPECT_TRUE(model->alertMessage()->startsWith(prefix)) << model->alertMessage()->toStdString();
    EXPECT_GT(model->alertMessage()->size(), prefix.size());
    // A write failure is shown as a message without a title, and the record is still in memory.
    EXPECT_EQ(model->alertTitle(), std::nullopt);
    EXPECT_EQ(model->history().size(), 1);
}

// The window and the command line record their runs into one file.
TEST_F(RecordHistory, TwoModelsOnOneHomeEachKeepTheirRuns)
{
    // Both models start with an empty history; the second write merges with the first one's
    // record, so both the file and `terminal` hold jq first and then wget.
    const auto terminal = home.build();
    model->recordHistory(finishedRun(Action::install(wget)));
    terminal->recordHistory(finishedRun(Action::install(jq)));

    const QList<RunRecord> saved = model->historyFile().read({});
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved, terminal->history());
    QStringList titles;
    for (const RunRecord& record : saved)
        titles.append(record.steps.first().title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("jq"), QStringLiteral("wget")}));
    EXPECT_FALSE(model->alertMessage());
    EXPECT_FALSE(terminal->alertMessage());
}

TEST_F(RecordHistory, AHistoryFileLargerThanItsLimitIsALoadErrorAndStays)
{
    const QString file = model->historyFile().file;
    QDir().mkpath(QFileInfo(file).path());
    {
        QFile large(file);
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        // The file is one byte over the limit, which is enough to fail loading without writing any
        // data.
        ASSERT_TRUE(large.resize(RunRecord::historyFileLimit + 1)); // sparse: nothing is written
    }
    const auto loaded = home.build();
    ASSERT_TRUE(loaded->historyLoadError());
    EXPECT_TRUE(loaded->historyLoadError()->contains(QStringLiteral("is larger than")))
        << loaded->historyLoadError()->toStdString();

    loaded->recordHistory(finishedRun(Action::install(wget)));
    // The size is unchanged, so recording did not replace the file.
    EXPECT_EQ(QFileInfo(file).size(), RunRecord::historyFileLimit + 1);
}

TEST_F(RecordHistory, AFileDamagedSinceItWasReadIsNotReplaced)
{
    model->recordHistory(finishedRun(Action::install(wget)));
    const QString file = model->historyFile().file;
    // The file is damaged after the model wrote it; the next save must refuse to overwrite it,
    // raise the save alert and keep both records in memory.
    home.home.writeFile(QDir(home.home.home()).relativeFilePath(file), "[{\"id\": ");

    model->recordHistory(finishedRun(Action::install(jq)));

    EXPECT_EQ(readFile(file), "[{\"id\": ");
    ASSERT_TRUE(model->alertMessage());
    EXPECT_TRUE(model->alertMessage()->startsWith(QStringLiteral("Couldn't save the install history: ")));
    EXPECT_EQ(model->history().size(), 2); // in memory
}
