#include "engine/SetupSteps.h"

#include "model/DotfilesError.h"
#include "model/Settings.h"
#include "system/CancellationError.h"
#include "system/ToolError.h"

#include "AwaitOutcome.h"
#include "DotfilesTestSupport.h"
#include "StandInTools.h"
#include "TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <stop_token>

using namespace tolva;
using namespace tolva::testing;
using Mode = Dotfile::Mode;

namespace {

// A source repository in the test's home, the application's folders beside
// it and the lines of one restore.
class RestoreDotfiles : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(stagingItems(home.home()), QStringList()); }

    std::exception_ptr restore(const QList<Dotfile>& files, std::stop_token stop = {}, QString repository = {})
    {
        lines.clear();
        const DotfilesConfiguration configuration{repository.isEmpty() ? source.url() : repository, {}, files};
        auto collect = [this](const QString& line) { lines.append(line); };
        return awaitError(
            SetupSteps::restoreDotfiles(configuration, cloneFolder, backups, home.home(), collect, std::move(stop)));
    }

    QString downloading(const QString& repository = {}) const
    {
        return QStringLiteral("Downloading ") + (repository.isEmpty() ? source.url() : repository) + u'\u2026';
    }

    // The backup folders the restores made, as full paths.
    QStringList backupFolders() const
    {
        QStringList folders;
        for (const QString& name : QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            folders.append(backups + u'/' + name);
        return folders;
    }

    TestHome home;
    SourceRepository source{home.path(QStringLiteral("source"))};
    QString data = home.dataFolder() + QStringLiteral("/tolva");
    QString cloneFolder = data + QStringLiteral("/dotfiles/E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    QString backups = data + QStringLiteral("/dotfile-backups");
    QStringList lines;
};

} // namespace

TEST_F(RestoreDotfiles, TellsEachFileThenRestoresAndNamesTheBackups)
{
    source.write(QStringLiteral("zshrc"), "export EDITOR=vi\n");
    source.write(QStringLiteral("gitconfig"), "[user]\n\tname = Me\n");
    source.commit();
    home.writeFile(QStringLiteral(".gitconfig"), "[user]\n\tname = Someone Else\n");
    const QList<Dotfile> files{dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc"), Mode::link),
                               dotfile(QStringLiteral("gitconfig"), QStringLiteral(".gitconfig"), Mode::copy)};

    const std::exception_ptr error = restore(files);

    ASSERT_FALSE(error) << userMessage(error).toStdString();
    ASSERT_EQ(backupFolders().size(), 1);
    EXPECT_EQ(lines, (QStringList{downloading(), "Linking ~/.zshrc",
                                  "Replacing ~/.gitconfig (the original is backed up)",
                                  "Restored 2, 0 already in place.", "Originals: " + backupFolders().first()}));
    EXPECT_TRUE(QFileInfo(home.path(QStringLiteral(".zshrc"))).isSymLink());
    EXPECT_EQ(readFile(home.path(QStringLiteral(".gitconfig"))), "[user]\n\tname = Me\n");
    EXPECT_EQ(readFile(backupFolders().first() + QStringLiteral("/.gitconfig")), "[user]\n\tname = Someone Else\n");
    // The copy lives below the setup's folder of copies.
    EXPECT_TRUE(QFileInfo(home.path(QStringLiteral(".zshrc"))).symLinkTarget().startsWith(QFileInfo(cloneFolder).canonicalFilePath() + u'/'));
}

TEST_F(RestoreDotfiles, FilesAlreadyInPlaceChangeNothingAndNeedNoBackup)
{
    source.write(QStringLiteral("zshrc"), "export EDITOR=vi\n");
    source.write(QStringLiteral("config/nvim/init.lua"), "vim.o.number = true\n");
    source.commit();
    const QList<Dotfile> files{dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc"), Mode::copy),
                               dotfile(QStringLiteral("config/nvim"), QStringLiteral(".config/nvim"), Mode::copy)};
    ASSERT_FALSE(restore(files));
    EXPECT_EQ(lines, (QStringList{downloading(), "Copying ~/.zshrc", "Copying ~/.config/nvim",
                                  "Restored 2, 0 already in place."}));

    const std::exception_ptr again = restore(files);

    EXPECT_FALSE(again) << userMessage(again).toStdString();
    EXPECT_EQ(lines, (QStringList{downloading(), "~/.zshrc is already in place", "~/.config/nvim is already in place",
                                  "Restored 0, 2 already in place."}));
    EXPECT_EQ(backupFolders(), QStringList());
}

TEST_F(RestoreDotfiles, RepositoryThatCannotBeClonedLeavesOnlyTheDownloadingLine)
{
    const QString missing = QUrl::fromLocalFile(home.path(QStringLiteral("nowhere"))).toString();

    const std::exception_ptr error = restore({dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc"))}, {}, missing);

    try {
        std::rethrow_exception(error);
    } catch (const ToolError& thrown) {
        EXPECT_EQ(thrown.kind, ToolError::Case::failed);
        EXPECT_FALSE(userMessage(thrown).isEmpty());
    } catch (...) {
        ADD_FAILURE() << "not the clone's error: " << userMessage(error).toStdString();
    }
    EXPECT_EQ(lines, QStringList{downloading(missing)});
}

// The user part of a web address can be an access token: it never reaches
// the run's output. Nothing listens on the discard port, so the clone fails
// at once. Whitespace around the address passes validation, which trims it.
TEST_F(RestoreDotfiles, TheDownloadingLineLeavesOutTheUserPartOfAWebAddress)
{
    const QList<Dotfile> files{dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc"))};
    for (const QString& address : {QStringLiteral("https://secret-token@127.0.0.1:9/me/dotfiles.git"),
                                   QStringLiteral(" https://secret-token@127.0.0.1:9/me/dotfiles.git"),
                                   QStringLiteral("\thttps://secret-token@127.0.0.1:9/me/dotfiles.git \n")}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_TRUE(restore(files, {}, address));
        EXPECT_EQ(lines, QStringList{downloading(QStringLiteral("https://127.0.0.1:9/me/dotfiles.git"))});
        EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("secret-token")));
    }
}

TEST(RestoreDotfilesAddress, ShowsNoUserPartOfAWebAddressWhetherItParsesOrNot)
{
    const struct {
        QString address;
        QString shown;
    } cases[] = {
        {"https://example.com/me/dotfiles.git", "https://example.com/me/dotfiles.git"},
        {"  https://token@example.com/me/dotfiles.git\n", "https://example.com/me/dotfiles.git"},
        {"HTTPS://token:x-oauth@example.com:8443/me/d.git", "HTTPS://example.com:8443/me/d.git"},
        {"http://token@example.com", "http://example.com"},
        {"https://token@example.com?x=@y", "https://example.com?x=\u2026"},
        {"https://example.com/me/a@b.git", "https://example.com/me/a@b.git"},
        // Not addresses a parser takes, but git or a reader may still.
        {"https://to ken@exa mple.com/x.git", "https://exa mple.com/x.git"},
        {"https://a@b@example.com/x.git", "https://example.com/x.git"},
        {"https:token@example.com/x.git", "https:example.com/x.git"},
        {"https:\\\\token@example.com\\x.git", "https:\\\\example.com\\x.git"},
        {"https://token@[::1/x.git", "https://[::1/x.git"},
        // Other forms name an account only.
        {"git@github.com:me/dotfiles.git", "git@github.com:me/dotfiles.git"},
        {" ssh://git@example.com/me/d.git ", "ssh://git@example.com/me/d.git"},
        {"file:///Users/me/dotfiles", "file:///Users/me/dotfiles"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.address.toStdString());
        EXPECT_EQ(SetupSteps::shownAddress(example.address), example.shown);
    }
}

// A query or a fragment can carry an access token as well: the names stay,
// the values go.
TEST(RestoreDotfilesAddress, ShowsNoValuesOfTheQueryOrFragment)
{
    const struct {
        QString address;
        QString shown;
    } cases[] = {
        {"https://example.com/x.git?access_token=ghp_123", "https://example.com/x.git?access_token=\u2026"},
        {"https://example.com/x.git?a=1&b=2;c=3", "https://example.com/x.git?a=\u2026&b=\u2026;c=\u2026"},
        {"https://example.com/x.git?ghp_123", "https://example.com/x.git?\u2026"},
        {"https://example.com/x.git#token=ghp_123", "https://example.com/x.git#token=\u2026"},
        {"https://example.com/x.git#ghp_123", "https://example.com/x.git#\u2026"},
        {"https://example.com/x.git?t=1#f", "https://example.com/x.git?t=\u2026#\u2026"},
        {"https://example.com/x.git#f?t=1", "https://example.com/x.git#f?t=\u2026"},
        {"https://example.com/x.git?t=a=b&&u=", "https://example.com/x.git?t=\u2026&&u=\u2026"},
        {"https://example.com/x.git?", "https://example.com/x.git?"},
        {"https://token@example.com?t=1", "https://example.com?t=\u2026"},
        {"HTTP://u:p@example.com/x?T=1", "HTTP://example.com/x?T=\u2026"},
        {"https://example.com/x.git?t=a@b/c", "https://example.com/x.git?t=\u2026"},
        {" https://example.com/x.git#t=1 \n", "https://example.com/x.git#t=\u2026"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.address.toStdString());
        EXPECT_EQ(SetupSteps::shownAddress(example.address), example.shown);
    }
}

// When git leaves no words of its own, the step's error is ours and quotes
// the clone's command: the address in it is shown as the output shows it.
TEST_F(RestoreDotfiles, OurWordsForAFailedCloneShowTheAddressWithoutItsSecrets)
{
    StandInTools tools{home.path(QStringLiteral("bin"))};
    tools.add(QStringLiteral("git")).otherwise({{}, {}, 128});
    tools.write();
    const QString address
        = QStringLiteral("https://secret-user@127.0.0.1:9/me/dotfiles.git?access_token=secret-token#t=secret-too");
    const QString shown = QStringLiteral("https://127.0.0.1:9/me/dotfiles.git?access_token=\u2026#t=\u2026");
    const struct {
        const char* name;
        QString git;
        ToolError::Case kind;
    } cases[] = {
        {"git fails without a word", tools.path(QStringLiteral("git")), ToolError::Case::failed},
        {"git doesn't start", home.path(QStringLiteral("bin/no-such-git")), ToolError::Case::launchFailed},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        TestHome::changeSettings([&example](Settings& settings) { settings.git = example.git; });

        const std::exception_ptr error = restore({dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc"))}, {}, address);

        try {
            std::rethrow_exception(error);
        } catch (const ToolError& thrown) {
            EXPECT_EQ(thrown.kind, example.kind);
            EXPECT_TRUE(thrown.command.contains(QStringLiteral(" -- ") + shown + u' ')) << thrown.command.toStdString();
        } catch (...) {
            ADD_FAILURE() << "not the clone's error: " << userMessage(error).toStdString();
        }
        EXPECT_FALSE(userMessage(error).contains(QStringLiteral("secret"))) << userMessage(error).toStdString();
        EXPECT_EQ(lines, QStringList{downloading(shown)});
    }
}

TEST_F(RestoreDotfiles, RefusedConfigurationWritesNoLineAtAll)
{
    struct Case {
        const char* name;
        QString repository;
        QString ref;
    };
    const QList<Case> cases{
        {"a password in the address", "https://me:hunter2@example.com/me/dotfiles.git", {}},
        {"an address of another kind", "ftp://example.com/dotfiles.git", {}},
        {"a branch that reads as an option", source.url(), "--upload-pack=touch /tmp/owned"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        const DotfilesConfiguration configuration{c.repository, c.ref,
                                                  {dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc"))}};
        auto collect = [this](const QString& line) { lines.append(line); };
        const std::exception_ptr error
            = awaitError(SetupSteps::restoreDotfiles(configuration, cloneFolder, backups, home.home(), collect));

        EXPECT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const DotfilesError& thrown) {
            EXPECT_EQ(thrown.kind, DotfilesError::Case::invalid);
        } catch (...) {
            ADD_FAILURE() << "not the validation's error: " << userMessage(error).toStdString();
        }
        EXPECT_EQ(lines, QStringList());
        EXPECT_FALSE(QFileInfo::exists(cloneFolder));
    }
}

TEST_F(RestoreDotfiles, StopBeforeTheRestoreEndsItAfterTheDownloadUnlessNothingIsLeftToChange)
{
    source.write(QStringLiteral("zshrc"), "export EDITOR=vi\n");
    source.commit();
    const QList<Dotfile> files{dotfile(QStringLiteral("zshrc"), QStringLiteral(".zshrc"), Mode::copy)};
    std::stop_source stop;
    stop.request_stop();

    const std::exception_ptr stopped = restore(files, stop.get_token());

    try {
        std::rethrow_exception(stopped);
    } catch (const CancellationError&) {
    } catch (...) {
        ADD_FAILURE() << "not a cancellation: " << userMessage(stopped).toStdString();
    }
    EXPECT_EQ(lines, (QStringList{downloading(), "Copying ~/.zshrc"}));
    EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral(".zshrc"))));
    EXPECT_EQ(QDir(cloneFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1); // the download finished

    ASSERT_FALSE(restore(files));
    const std::exception_ptr nothingLeft = restore(files, stop.get_token());
    EXPECT_FALSE(nothingLeft) << userMessage(nothingLeft).toStdString();
    EXPECT_EQ(lines, (QStringList{downloading(), "~/.zshrc is already in place", "Restored 0, 1 already in place."}));
}

TEST_F(RestoreDotfiles, MainThreadKeepsRunningWhileALargeTreeIsRestored)
{
    for (int n = 0; n < 3000; ++n)
        source.write(QStringLiteral("tree/%1/file%2.txt").arg(n % 30).arg(n), QByteArray(2048, char('a' + n % 26)));
    source.commit();
    home.writeFile(QStringLiteral("tree/old.txt"), "replaced\n");

    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    int ticksBeforeRestore = -1;
    int ticksAfterRestore = -1;
    auto watch = [&](const QString& line) {
        lines.append(line);
        if (line.startsWith(QLatin1String("Replacing ")))
            ticksBeforeRestore = ticks;
        if (line.startsWith(QLatin1String("Restored ")))
            ticksAfterRestore = ticks;
    };
    const DotfilesConfiguration configuration{
        source.url(), {}, {dotfile(QStringLiteral("tree"), QStringLiteral("tree"), Mode::copy)}};

    const std::exception_ptr error
        = awaitError(SetupSteps::restoreDotfiles(configuration, cloneFolder, backups, home.home(), watch));

    ASSERT_FALSE(error) << userMessage(error).toStdString();
    EXPECT_EQ(lines.at(1), "Replacing ~/tree (the original is backed up)");
    EXPECT_EQ(lines.at(2), "Restored 1, 0 already in place.");
    // Between the two lines the copy ran; the timer fired meanwhile.
    EXPECT_GE(ticksAfterRestore - ticksBeforeRestore, 2);
    EXPECT_EQ(readFile(home.path(QStringLiteral("tree/29/file2999.txt"))), QByteArray(2048, char('a' + 2999 % 26)));
}
