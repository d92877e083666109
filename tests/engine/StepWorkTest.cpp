#include "engine/StepWork.h"

#include "platform/FakePreferencesStore.h"
#include "system/ToolError.h"

#include "AwaitOutcome.h"
#include "MacPreferencesTestSupport.h"
#include "StandInTools.h"
#include "TestHome.h"
#include "TestItems.h"

#include <QDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tolva;
using namespace tolva::testing;
using Action = InstallStep::Action;

namespace {

struct Ran {
    // status is empty when the work threw; error then holds the exception.
    std::optional<qint32> status;
    std::exception_ptr error;
    QStringList lines; // every line up to the end of the stream
};

// Reads the step's stream to its end, then takes the work's result: the
// stream must end on every path for this to return.
QCoro::Task<Ran> readThrough(InstallStep step, std::optional<Homebrew> homebrew, StepWork::Folders folders,
                             std::shared_ptr<platform::PreferencesStore> preferences)
{
    StepLineStream stream;
    // The stream exists before perform starts, so the sink handed in has a live reader.
    QCoro::Task<qint32> work = StepWork::perform(std::move(step), stream.sink(), std::move(homebrew),
                                                 std::move(folders), std::move(preferences));
    Ran ran;
    while (std::optional<QString> line = co_await stream.next())
        ran.lines.append(*line);
    try {
        ran.status = co_await std::move(work);
    } catch (...) {
        ran.error = std::current_exception();
    }
    co_return ran;
}

// Stand-in brew, VS Code tool and npm in a private home.
class StepWorkTest : public ::testing::Test {
protected:
    StepWorkTest()
    {
        TestHome::changeSettings([this](Settings& settings) {
            settings.packageManagerFolders = {tools.folder()};
            settings.editorApplicationFolders = {};
            settings.vscodeCommandLocations = {tools.path(QStringLiteral("code"))};
            settings.cursorCommandLocations = {};
        });
    }

    Ran perform(const Action& action, std::optional<Homebrew> homebrew)
    {
        // The step is given no prerequisites.
        return QCoro::waitFor(readThrough(InstallStep{action, {}}, std::move(homebrew), folders, preferences));
    }

    TestHome home;
    StandInTools brewFolder{home.path(QStringLiteral("homebrew/bin"))};
    StandInTools tools{home.path(QStringLiteral("tools"))};
    // brew sits in a folder of its own, and Homebrew is given the path of its executable.
    Homebrew brew{brewFolder.path(QStringLiteral("brew"))};
    // The three folders are for dotfiles, dotfile backups and preference backups.
    StepWork::Folders folders{home.path(QStringLiteral("data/dotfiles")), home.path(QStringLiteral("data/dotfile-backups")),
                              home.path(QStringLiteral("data/preference-backups"))};
    std::shared_ptr<platform::FakePreferencesStore> preferences = std::make_shared<platform::FakePreferencesStore>();
};

} // namespace

TEST_F(StepWorkTest, EachActionReachesItsToolAndGivesItsStatusAndLines)
{
    struct Case {
        const char* name;
        Action action;
        QString tool;
        QString commandLine;
        int status;
    };
    const QList<Case> cases{
        {"a tap", Action::tap("acme/tools"), "brew", "tap acme/tools", 0},
        {"a formula that fails", Action::install(formula("wget")), "brew", "install wget", 1},
        {"holding a formula", Action::hold(formula("acme/tools/widget")), "brew", "pin acme/tools/widget", 0},
        {"a service", Action::service(Ref::parse("postgresql@16"), ServiceState::atLogin), "brew",
         "services start postgresql@16", 0},
        {"an extension", Action::editorExtension({Editor::vscode, "ms-python.python"}), "code",
         "--install-extension ms-python.python", 0},
        {"a package", Action::globalPackage({PackageManager::npm, "typescript"}), "npm", "install --global typescript",
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // brew cases use the Homebrew folder; the others use the tools folder.
        StandInTools& place = c.tool == QLatin1String("brew") ? brewFolder : tools;
        // Deleting the tool's record of earlier calls leaves commandLines with only this case's
        // call.
        QFile::remove(place.folder() + QStringLiteral("/.calls/") + c.tool + QStringLiteral(".args"));
        place.add(c.tool).otherwise({"working\n", "still working\n", c.status});
        place.write();

        const Ran ran = perform(c.action, brew);

        EXPECT_FALSE(ran.error) << userMessage(ran.error).toStdString();
        // A non-zero exit, such as 1 or 7, comes back as the status rather than being thrown.
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(place.commandLines(c.tool), QStringList{c.commandLine});
        EXPECT_EQ(ran.lines.size(), 2);
        // The two lines are checked by membership, not by order.
        EXPECT_TRUE(ran.lines.contains("working") && ran.lines.contains("still working"));
    }
}

TEST_F(StepWorkTest, StreamEndsAlsoWhenTheWorkThrows)
{
    struct Case {
        const char* name;
        Action action;
        std::optional<Homebrew> homebrew;
        // An empty message means the case expects std::invalid_argument instead of a user-facing
        // error.
        QString message; // empty: not an error of ours
    };
    const QList<Case> cases{
        {"a tap without Homebrew", Action::tap("acme/tools"), std::nullopt, "Homebrew is not installed"},
        {"an update without Homebrew", Action::update(cask("firefox")), std::nullopt, "Homebrew is not installed"},
        {"an extension without its editor", Action::editorExtension({Editor::cursor, "ms-python.python"}), std::nullopt,
         "Cursor is not installed"},
        {"holding a cask, which no command does", Action::hold(cask("firefox")), brew, {}},
    };
    // brew exists, so the cask case fails for a reason other than a missing Homebrew.
    brewFolder.add(QStringLiteral("brew"));
    brewFolder.write();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ran ran = perform(c.action, c.homebrew);

        ASSERT_TRUE(ran.error);
        EXPECT_FALSE(ran.status);
        // Every throwing case still ends its stream, with no lines.
        EXPECT_EQ(ran.lines, QStringList());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(userMessage(ran.error), c.message);
        } else {
            EXPECT_THROW(std::rethrow_exception(ran.error), std::invalid_argument);
        }
    }
    // None of the cases reached brew.
    EXPECT_EQ(brewFolder.commandLines(QStringLiteral("brew")), QStringList());
}

TEST_F(StepWorkTest, PreferencesOfASetupAreBackedUpInTheSetupsOwnFolder)
{
    const QUuid setup(QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));
    const QList<MacPreference> wanted{preference("com.example.editor", "FontSize", Value::integer(14))};

    const Ran ran = perform(Action::preferences(setup, wanted), std::nullopt);

    EXPECT_FALSE(ran.error) << userMessage(ran.error).toStdString();
    EXPECT_EQ(ran.status, 0);
    // The folder name is the setup id in upper case, without braces.
    const QString setupFolder = folders.preferenceBackups + QStringLiteral("/E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    ASSERT_EQ(backupFiles(setupFolder).size(), 1);
    // The lines show the change from the system default to 14, then where the original was saved.
    EXPECT_EQ(ran.lines, (QStringList{"FontSize: System Default \u2192 14",
                                      "Originals: " + setupFolder + u'/' + backupFiles(setupFolder).first()}));
    // setupFolder builds the same path the work used.
    EXPECT_EQ(StepWork::setupFolder(folders.preferenceBackups, setup), setupFolder);
}
