#include "engine/DotfilesRepository.h"

#include "engine/DotfileFiles.h"
#include "model/DotfilesError.h"
#include "system/ToolError.h"

#include "AwaitOutcome.h"
#include "DotfilesTestSupport.h"
#include "ScopedVariable.h"
#include "StandInTools.h"
#include "TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

const QStringList leadingOptions{"-c", "core.hooksPath=/dev/null", "-c", "core.fsmonitor=false",
                                 "-c", "protocol.ext.allow=never",  "-c", "credential.helper="};

class DotfilesRepositoryLoad : public ::testing::Test {
protected:
    // Every load test, whether its load succeeded or failed, must leave the home's staging area
    // empty.
    void TearDown() override { EXPECT_EQ(stagingItems(home.home()), QStringList()); }

    // An empty repository stands for the fixture's source URL, so only
    // AnInvalidConfigurationCreatesNothing passes its own address; the third configuration field
    // stays empty.
    Outcome<DotfilesRepository> load(const QString& ref = {}, const QString& repository = {})
    {
        const DotfilesConfiguration configuration{repository.isEmpty() ? source.url() : repository, ref, {}};
        return awaitOutcome(DotfilesRepository::load(configuration, setupFolder));
    }

    // A load that must succeed.
    DotfilesRepository loaded(const QString& ref = {})
    {
        Outcome<DotfilesRepository> outcome = load(ref);
        // The failure is recorded but the test goes on with a default repository, so later
        // expectations report their own mismatches instead of dereferencing an empty value.
        if (!outcome.value) {
            ADD_FAILURE() << "load failed: " << userMessage(outcome.error).toStdString();
            return {};
        }
        return *outcome.value;
    }

    // The setup folder's entries, in name order.
    QStringList entries() const
    {
        // Hidden and System make the listing include every entry, stray or not; Name sorting lets
        // the copy-order tests pick the first and last entries.
        return QDir(setupFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::Name);
    }

    // Canonicalising resolves links, so the result can be compared with the link-free directory
    // that load returns.
    QString copyPath(const QString& name) const { return QFileInfo(setupFolder + u'/' + name).canonicalFilePath(); }

    TestHome home;
    SourceRepository source{home.path(QStringLiteral("source"))};
    // A random uppercase UUID without braces gives each fixture its own setup folder.
    QString setupFolder = home.dataFolder() + QStringLiteral("/tolva/dotfiles/")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
};

// A ref of only spaces counts as no ref: the stored ref is empty and the copy is named by the full
// commit the source reports.
TEST_F(DotfilesRepositoryLoad, FirstLoadKeepsTheCloneUnderTheCommitName)
{
    source.write(QStringLiteral(".zshrc"), "export EDITOR=vi\n");
    const QString commit = source.commit();

    const DotfilesRepository repository = loaded(QStringLiteral("  "));

    EXPECT_EQ(entries(), QStringList{commit});
    EXPECT_EQ(repository.directory, copyPath(commit));
    EXPECT_EQ(repository.repository, source.url());
    EXPECT_EQ(repository.ref, QString());
    EXPECT_EQ(repository.paths, QStringList{".zshrc"});
    EXPECT_TRUE(repository.submodules.isEmpty());
    EXPECT_EQ(readFile(repository.directory + QStringLiteral("/.zshrc")), "export EDITOR=vi\n");
}

TEST_F(DotfilesRepositoryLoad, ClonesTheGivenBranchOrTheDefaultOne)
{
    source.write(QStringLiteral("main.txt"), "main");
    source.commit();
    source.git({"checkout", "--quiet", "-b", "work"});
    source.write(QStringLiteral("work.txt"), "work");
    source.commit();
    source.git({"checkout", "--quiet", "main"});

    // Each ref is compared after trimming; work holds both files because it was branched from main
    // after main.txt was committed, while the empty and whitespace refs clone main, which is
    // checked out again.
    const struct {
        QString ref;
        QStringList paths;
    } cases[] = {
        {"", {"main.txt"}},
        {" \t", {"main.txt"}},
        {"work", {"main.txt", "work.txt"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.ref.toStdString());
        const DotfilesRepository repository = loaded(row.ref);
        EXPECT_EQ(repository.ref, row.ref.trimmed());
        EXPECT_EQ(repository.paths, row.paths);
    }
}

// The second load of the same commit returns an equal repository, and only the commit-named folder
// remains, so its new clone was removed.
TEST_F(DotfilesRepositoryLoad, ReusesAnUntouchedCopyAndThrowsTheNewCloneAway)
{
    source.write(QStringLiteral(".zshrc"), "one");
    const QString commit = source.commit();

    const DotfilesRepository first = loaded();
    const DotfilesRepository second = loaded();

    EXPECT_EQ(second, first);
    EXPECT_EQ(entries(), QStringList{commit});
}

TEST_F(DotfilesRepositoryLoad, MakesAFurtherCopyWhenTheCopyWasTouched)
{
    source.write(QStringLiteral(".zshrc"), "one");
    source.write(QStringLiteral(".gitignore"), "*.log\n");
    const QString commit = source.commit();

    // A changed, an untracked and a .gitignore-matched file each make the first copy count as
    // touched; the setup folder is removed before each row so every row starts with no copies.
    const struct {
        const char* what;
        QString file;
    } cases[] = {
        {"a changed file", ".zshrc"},
        {"an untracked file", "notes.txt"},
        {"an ignored file", "debug.log"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        QDir(setupFolder).removeRecursively();
        const DotfilesRepository first = loaded();
        writeFile(first.directory + u'/' + row.file, "touched");

        const DotfilesRepository second = loaded();

        // Two entries: the bare commit name, and the further copy, which sorts after it because
        // the bare name is its prefix.
        ASSERT_EQ(entries().size(), 2);
        const QString further = entries().constLast();
        // A further copy is named by the commit, a hyphen and a UUID.
        EXPECT_TRUE(further.startsWith(commit + u'-'));
        EXPECT_FALSE(QUuid::fromString(further.mid(commit.size() + 1)).isNull());
        EXPECT_EQ(second.directory, copyPath(further));
        // The touched copy keeps its change, and the further copy holds the committed content.
        EXPECT_EQ(readFile(first.directory + u'/' + row.file), "touched");
        EXPECT_EQ(readFile(second.directory + QStringLiteral("/.zshrc")), "one");
    }
}

TEST_F(DotfilesRepositoryLoad, TakesTheFirstCleanCopyInNameOrder)
{
    source.write(QStringLiteral(".zshrc"), "one");
    const QString commit = source.commit();
    const DotfilesRepository first = loaded();
    writeFile(first.directory + QStringLiteral("/untracked"), "x");
    const DotfilesRepository second = loaded();
    writeFile(second.directory + QStringLiteral("/untracked"), "x");
    const DotfilesRepository third = loaded();
    ASSERT_EQ(entries().size(), 3);

    // With the second copy clean again, two further copies are clean: the
    // one first in name order is taken.
    QFile::remove(second.directory + QStringLiteral("/untracked"));
    // The further copies' UUID suffixes are random, so the expected pick is whichever of the two
    // names sorts first.
    const QString expected = std::min(QFileInfo(second.directory).fileName(), QFileInfo(third.directory).fileName());
    EXPECT_EQ(loaded().directory, copyPath(expected));

    // The copy under the commit name goes first once it is clean.
    QFile::remove(first.directory + QStringLiteral("/untracked"));
    // The clean commit-named copy is taken ahead of the further ones, and no new copy is made, so
    // the count stays at three.
    EXPECT_EQ(loaded().directory, first.directory);
    EXPECT_EQ(entries().size(), 3);
}

TEST_F(DotfilesRepositoryLoad, PassesOverStrayCandidates)
{
    source.write(QStringLiteral(".zshrc"), "one");
    const QString commit = source.commit();
    const DotfilesRepository first = loaded();
    writeFile(first.directory + QStringLiteral("/untracked"), "x");
    // Neither is a copy; Git run in them would find the home folder's
    // repository, if there were one, in the folders above.
    QDir().mkpath(setupFolder + u'/' + commit + QStringLiteral("-0-stray-folder"));
    writeFile(setupFolder + u'/' + commit + QStringLiteral("-1-stray-file"), "x");

    const Outcome<DotfilesRepository> outcome = load();

    ASSERT_TRUE(outcome.value) << userMessage(outcome.error).toStdString();
    // Four entries: the touched copy, the two strays and the new clone that load kept.
    EXPECT_EQ(entries().size(), 4);
    EXPECT_TRUE(QFileInfo::exists(outcome.value->directory + QStringLiteral("/.git")));
    EXPECT_NE(outcome.value->directory, first.directory);
}

TEST_F(DotfilesRepositoryLoad, ARepositoryWithoutCommitsFailsWithGitsErrorAndLeavesNoClone)
{
    // Nothing was committed to the source, so the clone fails; the ToolError carries Git's stderr
    // and no clone is left in the setup folder.
    const Outcome<DotfilesRepository> outcome = load();

    const std::optional<ToolError> error = outcome.errorAs<ToolError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, ToolError::Case::failed);
    EXPECT_FALSE(error->stderrText.isEmpty());
    EXPECT_EQ(entries(), QStringList());
}

TEST_F(DotfilesRepositoryLoad, AMissingBranchFailsAndLeavesNoClone)
{
    source.write(QStringLiteral(".zshrc"), "one");
    source.commit();

    const Outcome<DotfilesRepository> outcome = load(QStringLiteral("no-such-branch"));

    ASSERT_TRUE(outcome.errorAs<ToolError>());
    // Git's stderr names the missing branch.
    EXPECT_TRUE(outcome.errorAs<ToolError>()->stderrText.contains(QLatin1String("no-such-branch")));
    EXPECT_EQ(entries(), QStringList());
}

TEST_F(DotfilesRepositoryLoad, AnInvalidConfigurationCreatesNothing)
{
    // An ftp address is refused with a DotfilesError before anything is made; not even the setup
    // folder exists afterwards.
    const Outcome<DotfilesRepository> outcome = load({}, QStringLiteral("ftp://example.com/dotfiles"));

    ASSERT_TRUE(outcome.errorAs<DotfilesError>());
    EXPECT_EQ(outcome.errorAs<DotfilesError>()->text,
              "Enter an HTTPS or SSH Git URL, or choose a local repository.");
    EXPECT_FALSE(QFileInfo::exists(setupFolder));
}

TEST_F(DotfilesRepositoryLoad, ReturnsTheCopyWithoutLinksWhenTheDataFolderIsReachedThroughOne)
{
    source.write(QStringLiteral(".zshrc"), "one");
    const QString commit = source.commit();
    const QString realData = home.path(QStringLiteral("real-data"));
    QDir().mkpath(realData);
    // The tolva folder under the data folder becomes a link to realData, so the setup folder is
    // reached through that link.
    makeLink(home.dataFolder() + QStringLiteral("/tolva"), realData);

    const DotfilesRepository repository = loaded();

    // Built from realData's canonical path, then dotfiles, the setup folder's name and the commit,
    // with no link left in it.
    const QString expected = QFileInfo(realData).canonicalFilePath() + QStringLiteral("/dotfiles/")
        + QFileInfo(setupFolder).fileName() + u'/' + commit;
    EXPECT_EQ(repository.directory, expected);
    // Resolving the returned directory gives it back unchanged.
    EXPECT_EQ(DotfileFiles::resolvedPath(repository.directory), repository.directory);
}

TEST_F(DotfilesRepositoryLoad, TwoLoadsAtOnceShareOneCopy)
{
    source.write(QStringLiteral(".zshrc"), "one");
    const QString commit = source.commit();
    const DotfilesConfiguration configuration{source.url(), {}, {}};

    // Both load tasks are created before either is awaited; they must end equal, with a single
    // commit-named folder.
    auto both = [](DotfilesConfiguration configuration,
                   QString folder) -> QCoro::Task<std::pair<DotfilesRepository, DotfilesRepository>> {
        QCoro::Task<DotfilesRepository> first = DotfilesRepository::load(configuration, folder);
        QCoro::Task<DotfilesRepository> second = DotfilesRepository::load(configuration, folder);
        DotfilesRepository a = co_await std::move(first);
        DotfilesRepository b = co_await std::move(second);
        co_return std::pair{a, b};
    };
    const auto outcome = awaitOutcome(both(configuration, setupFolder));

    ASSERT_TRUE(outcome.value) << userMessage(outcome.error).toStdString();
    EXPECT_EQ(outcome.value->first, outcome.value->second);
    EXPECT_EQ(entries(), QStringList{commit});
}

// The same fixture, grouped for tests of the listed paths and submodules.
class DotfilesRepositoryListing : public DotfilesRepositoryLoad {};

TEST_F(DotfilesRepositoryListing, ListsFilesWithTheirFoldersInTheFindersOrder)
{
    for (const char* file : {".config/nvim/init.lua", ".config/nvim/lua/plugins.lua", ".config/nvim/lua/keys.lua",
                             "notes10", "Notes2", "notes1", "b", "B"})
        source.write(QString::fromUtf8(file), "x");
    source.commit();

    // Each folder comes just before its contents, letters compare without case and B goes before b
    // on a tie, and digit runs compare as numbers, giving notes1, Notes2, notes10.
    const QStringList expected{".config",
                               ".config/nvim",
                               ".config/nvim/init.lua",
                               ".config/nvim/lua",
                               ".config/nvim/lua/keys.lua",
                               ".config/nvim/lua/plugins.lua",
                               "B",
                               "b",
                               "notes1",
                               "Notes2",
                               "notes10"};
    EXPECT_EQ(loaded().paths, expected);
}

TEST_F(DotfilesRepositoryListing, LeavesOutPathsThatCantBeRestored)
{
    source.write(QStringLiteral("~draft"), "x");
    source.write(QStringLiteral("tools/-rf"), "x");
    source.write(QStringLiteral("kept"), "x");
    source.commit();

    // A name starting with ~ and a segment starting with - are left out, and so is tools, whose
    // only file was left out.
    EXPECT_EQ(loaded().paths, QStringList{"kept"});
}

TEST_F(DotfilesRepositoryListing, ListsSubmodulesApartFromThePaths)
{
    source.write(QStringLiteral(".config/nvim/init.lua"), "x");
    // Gitlinks are listed as submodules, in this order, and neither they nor their pack folder
    // appear in paths.
    source.addGitlink(QStringLiteral(".config/nvim/pack/x"));
    source.addGitlink(QStringLiteral("themes/dark"));
    source.commit();

    const DotfilesRepository repository = loaded();

    EXPECT_EQ(repository.paths, (QStringList{".config", ".config/nvim", ".config/nvim/init.lua"}));
    ASSERT_EQ(repository.submodules.size(), 2);
    EXPECT_EQ(repository.submodules[0].value(), ".config/nvim/pack/x");
    EXPECT_EQ(repository.submodules[1].value(), "themes/dark");
}

TEST_F(DotfilesRepositoryListing, AFailedLoadOfARepositoryLinkingToHomeLeavesHomeUntouched)
{
    const QString precious = home.writeFile(QStringLiteral("precious/keep.txt"), "mine");
    const std::optional<QString> homeBefore = fingerprintOf(home.path(QStringLiteral("precious")));
    source.write(QStringLiteral(".zshrc"), "x");
    // The clone will hold links to the home folder and to a file in it; removing the clone after
    // the failure must not follow them.
    makeLink(source.path() + QStringLiteral("/home-link"), home.home());
    makeLink(source.path() + QStringLiteral("/file-link"), precious);
    // A submodule path that can't be restored makes the load fail after the
    // clone, with the links checked out in it.
    source.addGitlink(QStringLiteral("~vendor"));
    source.commit();

    const Outcome<DotfilesRepository> outcome = load();

    ASSERT_TRUE(outcome.errorAs<DotfilesError>());
    EXPECT_EQ(outcome.errorAs<DotfilesError>()->text,
              "Use a relative path such as .zshrc or .config/nvim, without ~/, .. or .git.");
    EXPECT_EQ(entries(), QStringList());
    // The precious folder's fingerprint and file content are the same as before the load, and the
    // source keeps its files.
    EXPECT_EQ(fingerprintOf(home.path(QStringLiteral("precious"))), homeBefore);
    EXPECT_EQ(readFile(precious), "mine");
    EXPECT_TRUE(QFileInfo::exists(source.path() + QStringLiteral("/.zshrc")));
}

// Git played by a stand-in, for what real Git would never answer.
class DotfilesRepositoryGit : public ::testing::Test {
protected:
    DotfilesRepositoryGit()
    {
        TestHome::changeSettings([this](Settings& settings) { settings.git = tools.path(QStringLiteral("git")); });
    }

    QStringList entries() const
    {
        return QDir(setupFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    TestHome home;
    StandInTools tools{home.path(QStringLiteral("bin"))};
    // A fixed name is enough here, since these tests only check that no entries are left.
    QString setupFolder = home.dataFolder() + QStringLiteral("/tolva/dotfiles/SETUP");
};

TEST_F(DotfilesRepositoryGit, RunsGitWithFixedOptionsAndOnlyItsOwnEnvironment)
{
    tools.add(QStringLiteral("git")).prints(QStringLiteral("*"), "output");
    tools.write();
    // The caller's environment gets an agent socket, a user, a language and two Git variables, and
    // LOGNAME is unset; only some of these may reach Git.
    const ScopedVariable agent("SSH_AUTH_SOCK", QByteArray("/run/agent.sock"));
    const ScopedVariable user("USER", QByteArray("ada"));
    const ScopedVariable logname("LOGNAME", std::nullopt);
    const ScopedVariable language("LANG", QByteArray("de_DE.UTF-8"));
    const ScopedVariable gitDir("GIT_DIR", QByteArray("/elsewhere"));
    const ScopedVariable editor("GIT_EDITOR", QByteArray("vim"));

    const Outcome<QByteArray> outcome = awaitOutcome(DotfilesRepository::git({"status", "--porcelain"}));

    ASSERT_TRUE(outcome.value) << userMessage(outcome.error).toStdString();
    EXPECT_EQ(*outcome.value, "output");
    const QList<StandInTools::Call> calls = tools.calls(QStringLiteral("git"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].arguments, leadingOptions + QStringList({"status", "--porcelain"}));
    QMap<QString, QString> environment = calls[0].environment;
    for (const char* shellOwn : {"PWD", "SHLVL", "_"})
        environment.remove(QString::fromLatin1(shellOwn));
    // GIT_DIR, GIT_EDITOR and LOGNAME are absent; PATH is fixed, global and system Git config both
    // read /dev/null, and terminal prompts and interactive SSH are turned off.
    const QMap<QString, QString> expected{
        {"HOME", home.home()},
        {"USER", "ada"},
        {"TMPDIR", home.temporaryFolder()},
        {"LANG", "de_DE.UTF-8"},
        {"SSH_AUTH_SOCK", "/run/agent.sock"},
        {"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"},
        {"GIT_CONFIG_GLOBAL", "/dev/null"},
        {"GIT_CONFIG_SYSTEM", "/dev/null"},
        {"GIT_TERMINAL_PROMPT", "0"},
        {"GIT_SSH_COMMAND", "/usr/bin/ssh -o BatchMode=yes"},
    };
    EXPECT_EQ(environment, expected);
}

TEST_F(DotfilesRepositoryGit, ClonesWithTheAddressAndBranchAsSingleArguments)
{
    tools.addScript(QStringLiteral("git"), QStringLiteral("exit 1\n"));
    tools.write();

    // Spaces around the address and branch must be trimmed; each reaches git as one argument, with
    // the address after --.
    const DotfilesConfiguration configuration{"  ssh://git@example.com/me/dotfiles.git ", " release ", {}};
    const Outcome<DotfilesRepository> outcome = awaitOutcome(DotfilesRepository::load(configuration, setupFolder));

    ASSERT_TRUE(outcome.errorAs<ToolError>());
    const QList<StandInTools::Call> calls = tools.calls(QStringLiteral("git"));
    ASSERT_EQ(calls.size(), 1);
    const QStringList arguments = calls[0].arguments.mid(leadingOptions.size());
    ASSERT_EQ(arguments.size(), 9);
    EXPECT_EQ(arguments.mid(0, 8), (QStringList{"clone", "--depth", "1", "--no-local", "--branch", "release", "--",
                                                "ssh://git@example.com/me/dotfiles.git"}));
    // The ninth argument, the clone target, is a new folder directly inside the setup folder.
    EXPECT_EQ(QFileInfo(arguments[8]).path(), setupFolder);
    // git exits 1 without making anything; load stops after this one call and leaves the setup
    // folder empty.
    EXPECT_EQ(entries(), QStringList());
}

TEST_F(DotfilesRepositoryGit, RefusesUnreadableAnswersAndRemovesTheClone)
{
    // A 40-character hexadecimal revision, the length Git gives for a full commit name.
    const QString commit(40, u'a');
    const struct {
        const char* what;
        // printf turns each \0 into a NUL that ends a listing record.
        QString listing; // printf format
        QString revision;
        QString message;
    } cases[] = {
        {"a listing record without a tab", "100644 abc 0 .zshrc\\0", commit,
         "Git returned an unreadable file listing. Load the repository again."},
        {"a short revision", "100644 abc 0\\t.zshrc\\0", QString(39, u'a'),
         "Git returned an unreadable revision. Load the repository again."},
        {"a long revision", "100644 abc 0\\t.zshrc\\0", QString(65, u'a'),
         "Git returned an unreadable revision. Load the repository again."},
        {"a revision that isn't hexadecimal", "100644 abc 0\\t.zshrc\\0", QString(39, u'a') + u'g',
         "Git returned an unreadable revision. Load the repository again."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The clone leaves a folder with a file, as Git would.
        tools.addScript(QStringLiteral("git"),
                        QStringLiteral("for last; do :; done\n"
                                       "case \" $* \" in\n"
                                       "  *' clone '*) /bin/mkdir -p \"$last\"; echo x > \"$last/.zshrc\";;\n"
                                       "  *' ls-files '*) printf '%1';;\n"
                                       "  *' rev-parse '*) printf '%2\\n';;\n"
                                       "esac\n")
                            .arg(row.listing, row.revision));
        tools.write();

        const Outcome<DotfilesRepository> outcome
            = awaitOutcome(DotfilesRepository::load({"https://example.com/dotfiles.git", {}, {}}, setupFolder));

        // Every case fails with a DotfilesError carrying the row's message, and the clone the
        // script made is removed.
        ASSERT_TRUE(outcome.errorAs<DotfilesError>());
        EXPECT_EQ(outcome.errorAs<DotfilesError>()->text, row.message);
        EXPECT_EQ(entries(), QStringList());
    }
}

} // namespace
