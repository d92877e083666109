// The askpass mode as sudo meets it: Homebrew.perform runs a stand-in
// `sudo -A`, which runs $SUDO_ASKPASS (the askpass program, starting the
// askpass mode with fake platform layers) and checks what it prints.
#include "system/Homebrew.h"

#include "model/Settings.h"
#include "platform/AppBundle.h"
#include "platform/FakeSecretStore.h"

#include "AwaitOutcome.h"
#include "ChildScripts.h"
#include "StandInTools.h"
#include "TestHome.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// The service and the account "tester" must match what the askpass program looks up in the fakes'
// store file.
const QString service = QStringLiteral("app.quorvel.tolva.admin");

// Like sudo with -A: up to three tries, each running the askpass program and
// comparing its output byte for byte with the password; a failed askpass
// program ends it. Every answer and its status are kept for the test.
const QString sudoScript = QStringLiteral(R"(
[ "$1" = "-A" ] || exit 64
shift
try=0
while [ $try -lt 3 ]; do
  try=$((try + 1))
  "$SUDO_ASKPASS" "[sudo] password for tester: " > '%1/answer.'$try
  status=$?
  echo $status > '%1/status.'$try
  if [ $status -ne 0 ]; then
    echo "sudo: no password was provided" >&2
    exit 1
  fi
  if /usr/bin/cmp -s '%1/answer.'$try '%1/sudo-password'; then
    exec "$@"
  fi
  echo "Sorry, try again." >&2
done
echo "sudo: 3 incorrect password attempts" >&2
exit 1
)");

// Points the bundle's resource folder at the test's folder for the object's lifetime. It resets
// the folder to empty afterwards so later tests do not see it.
class ResourceFolder {
public:
    explicit ResourceFolder(const QString& folder) { platform::AppBundle::setResourceFolder(folder); }
    ~ResourceFolder() { platform::AppBundle::setResourceFolder(QString()); }
};

// A Homebrew prefix with brew and mas, the stand-in sudo, the askpass
// program of a bundle, and the fakes' files.
struct AskpassBench {
    // Members are built in declaration order, with resources last, after the fakes folder path and
    // the tool folders. brew and mas live in the prefix, the sudo script gets the fakes folder in
    // place of %1, the bundle's askpass execs the host with --askpass, and settings point sudo at
    // the script.
    explicit AskpassBench(const TestHome& home)
        : home(home)
        , fakes(home.path(QStringLiteral("askpass-fakes")))
        , tools(home.path(QStringLiteral("homebrew/bin")))
        , system(home.path(QStringLiteral("system")))
        , resources(home.path(QStringLiteral("bundle")))
    {
        // The folder must exist before sudo writes its answer and status files there, and before
        // setFile writes into it.
        QDir().mkpath(fakes);
        tools.add(QStringLiteral("brew"));
        tools.add(QStringLiteral("mas")).prints(QStringLiteral("get *"), "==> Downloading Xcode\n");
        system.addScript(QStringLiteral("sudo"), sudoScript.arg(fakes));
        tools.write();
        system.write();
        writeScript(home.path(QStringLiteral("bundle/askpass")),
                    QStringLiteral("exec '%1' --askpass").arg(QStringLiteral(TOLVA_ASKPASS_HOST)));
        TestHome::changeSettings([this](Settings& settings) { settings.sudo = system.path(QStringLiteral("sudo")); });
    }

    // ASSERT_TRUE may be used here because the function returns void.
    void setFile(const QString& name, const QByteArray& contents) const
    {
        QFile file(fakes + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }
    QByteArray file(const QString& name) const { return readFile(fakes + u'/' + name); }
    // Each call opens a new store over the file, so it sees what the askpass process wrote there.
    platform::FakeSecretStore store() const { return platform::FakeSecretStore(fakes + QStringLiteral("/store.json")); }
    void savePassword(const QByteArray& password) const
    {
        store().save({service, QStringLiteral("tester")}, password, QStringLiteral("Tolva admin approval"));
    }
    std::optional<QByteArray> savedPassword() const { return store().find({service, QStringLiteral("tester")}); }

    // Installing a mas item goes through sudo. This returns the step's exit status, or -1 when the
    // outcome has no value.
    qint32 installXcode() const
    {
        Homebrew homebrew(tools.path(QStringLiteral("brew")));
        QStringList lines;
        const auto outcome = awaitOutcome(homebrew.perform(
            InstallStep::Action::install(Item::mas(497799835, QStringLiteral("Xcode"))),
            [&lines](const QString& line) { lines.append(line); }));
        EXPECT_FALSE(outcome.error);
        return outcome.value.value_or(-1);
    }

    const TestHome& home;
    QString fakes;
    StandInTools tools;
    StandInTools system;
    ResourceFolder resources;
};

} // namespace

TEST(AskpassEndToEnd, SavedPasswordReachesSudoAfterOwnerApproval)
{
    TestHome home;
    AskpassBench setup(home);
    setup.savePassword("s3cret pass");
    // sudo compares the answer file byte for byte with this, so askpass must print the password
    // and exactly one line feed.
    setup.setFile(QStringLiteral("sudo-password"), "s3cret pass\n");

    EXPECT_EQ(setup.installXcode(), 0);
    EXPECT_EQ(setup.file(QStringLiteral("answer.1")), QByteArray("s3cret pass\n")); // exactly one line feed
    EXPECT_EQ(setup.file(QStringLiteral("status.1")), QByteArray("0\n"));
    EXPECT_EQ(setup.file(QStringLiteral("owner.log")), QByteArray("install Xcode\n"));
    EXPECT_TRUE(setup.file(QStringLiteral("dialog.log")).isEmpty());

    const auto masCalls = setup.tools.calls(QStringLiteral("mas"));
    ASSERT_EQ(masCalls.size(), 1);
    EXPECT_EQ(masCalls.first().arguments, (QStringList{"get", "497799835"}));
    EXPECT_EQ(masCalls.first().environment.value(QStringLiteral("MAS_NO_AUTO_INDEX")), QStringLiteral("1"));
}

TEST(AskpassEndToEnd, RefusedPasswordIsAskedForAgainInTheSameSudo)
{
    TestHome home;
    AskpassBench setup(home);
    setup.savePassword("old");
    // The saved "old" fails sudo's comparison, while the login check and the dialog both know
    // "new".
    setup.setFile(QStringLiteral("sudo-password"), "new\n");
    setup.setFile(QStringLiteral("login-password"), "new");
    setup.setFile(QStringLiteral("dialog-answers"), "new\n");

    EXPECT_EQ(setup.installXcode(), 0);
    // After "Sorry, try again" the same sudo process runs askpass again. Its marker makes the
    // second request ask for the changed password.
    EXPECT_EQ(setup.file(QStringLiteral("answer.1")), QByteArray("old\n"));
    EXPECT_EQ(setup.file(QStringLiteral("answer.2")), QByteArray("new\n"));
    EXPECT_EQ(setup.file(QStringLiteral("owner.log")), QByteArray("install Xcode\n")); // the first call only
    const QList<QByteArray> prompts = setup.file(QStringLiteral("dialog.log")).split('\n');
    ASSERT_GE(prompts.size(), 1);
    // Each line of dialog.log is the headline, a tab, then the informative text.
    EXPECT_TRUE(prompts.first().startsWith("Your Mac password changed\tEnter your Mac password to install Xcode."));
    EXPECT_EQ(setup.savedPassword(), QByteArray("new"));
    EXPECT_EQ(setup.tools.calls(QStringLiteral("mas")).size(), 1);

    // The next sudo is another parent: the new password, approved again.
    EXPECT_EQ(setup.installXcode(), 0);
    // The second sudo rewrites answer.1, and with a fresh parent the saved "new" is printed on the
    // first try.
    EXPECT_EQ(setup.file(QStringLiteral("answer.1")), QByteArray("new\n"));
    EXPECT_EQ(setup.file(QStringLiteral("owner.log")), QByteArray("install Xcode\ninstall Xcode\n"));
}

TEST(AskpassEndToEnd, CancelEndsSudoWithNothingPrinted)
{
    TestHome home;
    AskpassBench setup(home);
    setup.setFile(QStringLiteral("sudo-password"), "right\n");
    setup.setFile(QStringLiteral("login-password"), "right");
    // The dialog answer "<cancel>" stands for pressing Cancel.
    setup.setFile(QStringLiteral("dialog-answers"), "<cancel>\n");

    EXPECT_EQ(setup.installXcode(), 1);
    EXPECT_EQ(setup.file(QStringLiteral("status.1")), QByteArray("1\n"));
    // The shell redirect creates answer.1 even though askpass printed nothing, and sudo stops
    // after that failed askpass.
    EXPECT_TRUE(QFile::exists(setup.fakes + QStringLiteral("/answer.1")));
    EXPECT_TRUE(setup.file(QStringLiteral("answer.1")).isEmpty());
    EXPECT_FALSE(setup.savedPassword());
    EXPECT_TRUE(setup.tools.calls(QStringLiteral("mas")).isEmpty());
}

TEST(AskpassResource, StartsTheExecutableBesideItInItsOwnPlace)
{
    TestHome home;
    // The generated resource, copied beside a stand-in for the executable
    // that reports its arguments and its parent.
    const QString folder = home.path(QStringLiteral("app"));
    QDir().mkpath(folder);
    // TOLVA_ASKPASS_RESOURCE is a path defined at build time.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVA_ASKPASS_RESOURCE), folder + QStringLiteral("/askpass")));
    // The script prints its argument count and first argument, then its parent's pid.
    writeScript(folder + QStringLiteral("/tolva"), QStringLiteral("echo \"$# $1\"\necho \"parent $PPID\""));
    // The runner prints its own pid and then runs askpass. The trailing `true` keeps askpass from
    // being the script's last command, so the shell cannot run it in its own place and stays a
    // separate parent.
    const QString runner = writeScript(home.path(QStringLiteral("runner")),
                                       QStringLiteral("echo \"runner $$\"\n'%1/askpass' '[sudo] password:'\ntrue").arg(folder));

    QProcess process;
    process.start(runner, {});
    ASSERT_TRUE(process.waitForFinished(10000));
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    // The executable gets one argument, --askpass. The prompt is not passed on.
    EXPECT_EQ(lines[1], QByteArray("1 --askpass"));
    // mid(7) strips "runner " and "parent ", which are both 7 characters long. Equal pids mean the
    // executable runs in askpass's own process rather than as its child.
    EXPECT_EQ(lines[2].mid(7), lines[0].mid(7)); // the asking process stays the parent
}
