/*
 * Tests admin approval end to end over fakes. It covers the admin password kept in a secret store
 * under one service-and-account query, the dialog wording, and the loop that checks each typed
 * password against the login check. It also covers askpass mode, which prints a password and a
 * line feed for sudo. Fakes holds every platform layer, and a fresh AdminApproval is built over
 * them for each use, so all state the tests read back lives in the fakes. An askpass request
 * carries the item, the parent process id, the parent's identity and a marker folder.
 * AskpassMarker notes each parent in that folder, so a second request from the same parent counts
 * as sudo refusing the password printed before.
 */
#include "system/AdminApproval.h"
#include "system/AskpassMarker.h"

#include "platform/FakeSecretStore.h"
#include "platform/UserAccount.h"

#include "TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tolva;
using namespace tolva::testing;
using platform::PasswordPrompt;

namespace {

const QString loginName = QStringLiteral("alice");
const QString service = QStringLiteral("app.quorvel.tolva.admin");

// The four layers as fakes, and an approval over them.
struct Fakes {
    // By default the dialog has no answers, the login check accepts "right", owner authentication
    // succeeds, and biometrics are off. A nullopt dialog answer stands for Cancel.
    explicit Fakes(QList<std::optional<QString>> answers = {}, QString correct = QStringLiteral("right"),
                   bool ownerSucceeds = true, bool biometrics = false)
        : dialog(std::move(answers))
        , loginCheck(std::move(correct))
        , owner(ownerSucceeds, biometrics)
    {
    }

    // Each call builds a new AdminApproval. Whatever it saves, shows or checks is recorded by
    // these fakes, and the tests read that back.
    AdminApproval approval() { return AdminApproval(secrets, owner, loginCheck, dialog, loginName); }
    void store(const QByteArray& value) { secrets.save({service, loginName}, value, QStringLiteral("any")); }
    std::optional<QByteArray> stored() { return secrets.find({service, loginName}); }

    platform::FakeSecretStore secrets;
    platform::FakePasswordDialog dialog;
    platform::FakeLoginPasswordCheck loginCheck;
    platform::FakeOwnerAuthentication owner;
};

// The status starts at -1 so that a runAskpass result that was never set cannot pass as 0 or 1.
struct Answer {
    int status = -1;
    QByteArray output;
};

Answer ask(Fakes& fakes, const AdminApproval::AskpassRequest& request)
{
    Answer answer;
    // The output callback may be called more than once, so the pieces are appended rather than
    // replaced.
    answer.status = fakes.approval().runAskpass(request, [&](const QByteArray& bytes) { answer.output += bytes; });
    return answer;
}

// Every default request uses parent 4242. A second call with the same folder and parent therefore
// finds that parent's marker and counts as a repeat request.
AdminApproval::AskpassRequest request(const QString& folder, std::optional<QString> item = QStringLiteral("wget"),
                                      qint64 parent = 4242, QByteArray identity = "1001")
{
    return {std::move(item), parent, std::move(identity), folder};
}

const QString firstPromptText = QStringLiteral(
    "Enter your Mac password to install wget. tolva asks for it once and keeps it in your keychain; after this, "
    "installs that need admin rights ask with the system prompt.");

} // namespace

TEST(AdminApprovalKeychain, ItemOfTheServiceAndAccount)
{
    Fakes fakes;
    const AdminApproval approval = fakes.approval();
    EXPECT_EQ(approval.adminPasswordQuery(), (platform::SecretQuery{service, loginName}));
    EXPECT_FALSE(approval.hasSavedAdminPassword());
    EXPECT_FALSE(approval.savedAdminPassword());

    // A non-ASCII password is stored as UTF-8, so the single character ä becomes the two bytes c3
    // a4.
    approval.saveAdminPassword(QStringLiteral("p\u00e4ss"));
    EXPECT_TRUE(approval.hasSavedAdminPassword());
    EXPECT_EQ(approval.savedAdminPassword(), QStringLiteral("p\u00e4ss"));
    ASSERT_EQ(fakes.secrets.entries().size(), 1);
    EXPECT_EQ(fakes.secrets.entries().first().value, QByteArray("p\xc3\xa4ss"));
    EXPECT_EQ(fakes.secrets.entries().first().label, QStringLiteral("Tolva admin approval"));

    // Saving again replaces the item under the same query rather than adding a second entry.
    approval.saveAdminPassword(QStringLiteral("second"));
    EXPECT_EQ(fakes.secrets.entries().size(), 1);
    approval.forgetAdminPassword();
    EXPECT_FALSE(approval.hasSavedAdminPassword());

    // Stored bytes that are not valid UTF-8 read back as no password at all, not as garbled text.
    fakes.store("\xff\xfe");
    EXPECT_FALSE(approval.savedAdminPassword()); // not UTF-8
}

TEST(AdminApprovalPrompt, WordsTheDialogForEachSituation)
{
    struct Case {
        const char* name;
        bool biometrics;
        bool changed;
        QString message;
        QString informativeEnd;
    };
    // The biometrics flag and the changed flag pick the headline. Only biometrics changes the
    // ending of the informative text.
    const QList<Case> cases = {
        {"password only", false, false, "Approve installs with your password", "the system prompt."},
        {"touch id", true, false, "Approve installs with Touch ID", "the system prompt, using Touch ID."},
        {"password changed", false, true, "Your Mac password changed", "the system prompt."},
    };
    for (const Case& c : cases) {
        Fakes fakes({QStringLiteral("right")}, QStringLiteral("right"), true, c.biometrics);
        EXPECT_EQ(fakes.approval().promptForAdminPassword(QStringLiteral("wget"), c.changed), QStringLiteral("right"))
            << c.name;
        ASSERT_EQ(fakes.dialog.shown.size(), 1) << c.name;
        const PasswordPrompt& prompt = fakes.dialog.shown.first();
        EXPECT_EQ(prompt.message, c.message) << c.name;
        EXPECT_TRUE(prompt.informativeText.startsWith(QStringLiteral("Enter your Mac password to install wget. ")))
            << c.name;
        EXPECT_TRUE(prompt.informativeText.endsWith(c.informativeEnd)) << c.name;
        EXPECT_EQ(prompt.acceptButton, QStringLiteral("Install"));
        EXPECT_EQ(prompt.cancelButton, QStringLiteral("Cancel"));
    }
    // Fakes left at their defaults have biometrics off, so the whole text of the first prompt can
    // be compared.
    Fakes plain({QStringLiteral("right")});
    plain.approval().promptForAdminPassword(QStringLiteral("wget"), false);
    EXPECT_EQ(plain.dialog.shown.first().informativeText, firstPromptText);
}

TEST(AdminApprovalPrompt, AsksAgainUntilTheCheckPasses)
{
    // The loop stops at the third answer, the first one the login check accepts. Each try is
    // checked against the same login name.
    Fakes fakes({QStringLiteral("wrong"), QStringLiteral("also wrong"), QStringLiteral("right")});
    EXPECT_EQ(fakes.approval().promptForAdminPassword(QStringLiteral("wget"), false), QStringLiteral("right"));
    EXPECT_EQ(fakes.loginCheck.tried, (QStringList{"wrong", "also wrong", "right"}));
    EXPECT_EQ(fakes.loginCheck.names, (QStringList{loginName, loginName, loginName}));
    ASSERT_EQ(fakes.dialog.shown.size(), 3);
    EXPECT_EQ(fakes.dialog.shown[0].informativeText, firstPromptText);
    // After a wrong answer, the text names the login name and asks again, while the headline stays
    // as it was.
    const QString retry = QStringLiteral("That isn't the password for alice. Try again.");
    EXPECT_EQ(fakes.dialog.shown[1].informativeText, retry);
    EXPECT_EQ(fakes.dialog.shown[2].informativeText, retry);
    EXPECT_EQ(fakes.dialog.shown[2].message, fakes.dialog.shown[0].message);

    // A cancel after a wrong answer ends the loop with no password.
    Fakes cancelled({QStringLiteral("wrong"), std::nullopt});
    EXPECT_FALSE(cancelled.approval().promptForAdminPassword(QStringLiteral("wget"), false));
}

TEST(AskpassMode, SavedPasswordIsHandedOverAfterOwnerApproval)
{
    TestHome home;
    Fakes fakes;
    // With a password saved, owner authentication is asked with reason "install wget" and the
    // password is printed with one line feed. The dialog never appears.
    fakes.store("s3cret");
    const Answer answer = ask(fakes, request(home.temporaryFolder()));
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.output, QByteArray("s3cret\n"));
    EXPECT_EQ(fakes.owner.reasons, QStringList{"install wget"});
    EXPECT_TRUE(fakes.dialog.shown.isEmpty());
}

TEST(AskpassMode, SecondRequestOfOneParentAsksForTheChangedPassword)
{
    TestHome home;
    // The dialog will answer "new" and the login check accepts only "new". The saved "old" is what
    // the first request prints.
    Fakes fakes({QStringLiteral("new")}, QStringLiteral("new"));
    fakes.store("old");
    EXPECT_EQ(ask(fakes, request(home.temporaryFolder())).output, QByteArray("old\n"));

    const Answer second = ask(fakes, request(home.temporaryFolder()));
    // The stored password was dropped before the lookup.
    EXPECT_EQ(fakes.secrets.operations.mid(fakes.secrets.operations.size() - 3),
              (QStringList{"remove", "find", "save"}));
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.output, QByteArray("new\n"));
    // The changed-password path skips owner authentication because the user has just typed the
    // password.
    EXPECT_EQ(fakes.owner.reasons.size(), 1); // only the first request
    ASSERT_EQ(fakes.dialog.shown.size(), 1);
    EXPECT_EQ(fakes.dialog.shown.first().message, QStringLiteral("Your Mac password changed"));
    EXPECT_EQ(fakes.stored(), QByteArray("new"));

    // Another sudo process starts afresh with the new password.
    const Answer other = ask(fakes, request(home.temporaryFolder(), QStringLiteral("wget"), 4343));
    EXPECT_EQ(other.output, QByteArray("new\n"));
    // Parent 4343 has no marker yet, so it counts as a first request and asks the owner again.
    EXPECT_EQ(fakes.owner.reasons.size(), 2);
}

TEST(AskpassMode, TypedPasswordIsSavedAndPrintedWithoutOwnerApproval)
{
    TestHome home;
    // With nothing saved, the typed password is checked, saved and printed. The owner is never
    // asked, since the user just proved the password.
    Fakes fakes({QStringLiteral("wrong"), QStringLiteral("wrong again"), QStringLiteral("right")});
    const Answer answer = ask(fakes, request(home.temporaryFolder()));
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.output, QByteArray("right\n"));
    EXPECT_EQ(fakes.stored(), QByteArray("right"));
    EXPECT_TRUE(fakes.owner.reasons.isEmpty());
    EXPECT_EQ(fakes.dialog.shown.first().message, QStringLiteral("Approve installs with your password"));
}

TEST(AskpassMode, CancelOrRefusalPrintsNothing)
{
    TestHome home;
    {
        // Cancelling gives status 1, prints nothing and saves nothing.
        Fakes fakes({std::nullopt});
        const Answer answer = ask(fakes, request(home.temporaryFolder()));
        EXPECT_EQ(answer.status, 1);
        EXPECT_TRUE(answer.output.isEmpty());
        EXPECT_FALSE(fakes.stored());
    }
    {
        // The owner refuses here while a password is saved. Parent 5000 avoids the marker that
        // parent 4242 left in this folder in the block above.
        Fakes fakes({}, QStringLiteral("right"), false);
        fakes.store("kept");
        const Answer answer = ask(fakes, request(home.temporaryFolder(), QStringLiteral("wget"), 5000));
        EXPECT_EQ(answer.status, 1);
        EXPECT_TRUE(answer.output.isEmpty());
        EXPECT_EQ(fakes.stored(), QByteArray("kept"));
    }
}

TEST(AskpassMode, WithoutAnItemTheTextsSayThisItem)
{
    TestHome home;
    Fakes fakes({QStringLiteral("right")});
    ask(fakes, request(home.temporaryFolder(), std::nullopt));
    ASSERT_EQ(fakes.dialog.shown.size(), 1);
    EXPECT_TRUE(fakes.dialog.shown.first().informativeText.startsWith(
        QStringLiteral("Enter your Mac password to install this item. ")));

    Fakes saved;
    saved.store("x");
    // Parent 4343 is used because the earlier ask already marked 4242 in this folder, which would
    // make this a repeat request.
    ask(saved, request(home.temporaryFolder(), std::nullopt, 4343));
    EXPECT_EQ(saved.owner.reasons, QStringList{"install this item"});
}

TEST(AskpassMarker, IsPrivateAndKeyedOnTheParent)
{
    TestHome home;
    const QString folder = home.temporaryFolder();
    // noteRequest returns whether this parent was already noted, so it is false the first time and
    // true afterwards. The marker is the file tolva-askpass-<pid> with mode 0600.
    EXPECT_FALSE(AskpassMarker::noteRequest(folder, 77, "500"));
    const QString path = folder + QStringLiteral("/tolva-askpass-77");
    ASSERT_TRUE(QFile::exists(path));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(AskpassMarker::noteRequest(folder, 77, "500"));
    EXPECT_TRUE(AskpassMarker::noteRequest(folder, 77, "500"));
    // A different parent gets its own marker, so it is again a first request.
    EXPECT_FALSE(AskpassMarker::noteRequest(folder, 78, "500"));
}

TEST(AskpassMarker, MarkerOfAnEarlierProcessWithTheSameIdDoesNotCount)
{
    TestHome home;
    const QString folder = home.temporaryFolder();
    // The marker records the parent's identity. Identity "9000" does not match "500", so the
    // marker counts as another process's and is rewritten, which makes the next call true.
    EXPECT_FALSE(AskpassMarker::noteRequest(folder, 77, "500"));
    // Process 77 ended and the id came back for a process started later.
    EXPECT_FALSE(AskpassMarker::noteRequest(folder, 77, "9000"));
    EXPECT_TRUE(AskpassMarker::noteRequest(folder, 77, "9000"));

    // So a saved password survives such a reuse.
    Fakes fakes;
    fakes.store("good");
    // The marker for 4242 holds identity "1", while the request says "2". The request is therefore
    // a first one, and the saved password is printed and kept rather than dropped.
    AskpassMarker::noteRequest(folder, 4242, "1");
    EXPECT_EQ(ask(fakes, request(folder, QStringLiteral("wget"), 4242, "2")).output, QByteArray("good\n"));
    EXPECT_EQ(fakes.stored(), QByteArray("good"));
}

TEST(AskpassMarker, NeverFollowsALink)
{
    TestHome home;
    const QString folder = home.temporaryFolder();
    const QString target = home.writeFile(QStringLiteral("precious"), "keep me");
    const QString path = folder + QStringLiteral("/tolva-askpass-77");
    // A symbolic link takes the marker's place, pointing at a file with known contents.
    ASSERT_TRUE(QFile::link(target, path));
    // A link in the marker's place is no marker, and is replaced, not written through.
    EXPECT_FALSE(AskpassMarker::noteRequest(folder, 77, "500"));
    EXPECT_EQ(readFile(target), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(AskpassMarker::noteRequest(folder, 77, "500"));
}

TEST(AskpassMarker, WithoutAFolderRequestsAreStillAnswered)
{
    // With no folder, or one that does not exist, noteRequest is always false. The loop shows that
    // two requests from one parent both get the saved password.
    EXPECT_FALSE(AskpassMarker::noteRequest(std::nullopt, 77, "500"));
    EXPECT_FALSE(AskpassMarker::noteRequest(QStringLiteral("/nonexistent/folder"), 77, "500"));
    Fakes fakes;
    fakes.store("pw");
    for (int i = 0; i < 2; ++i) {
        const Answer answer = ask(fakes, {QStringLiteral("wget"), 4242, "1", std::nullopt});
        EXPECT_EQ(answer.output, QByteArray("pw\n"));
    }
}

TEST(UserAccountPrivateFolder, PrefersTheRuntimeFolderAndRefusesSharedOnes)
{
    TestHome home;
    // Under TestHome the private folder is the one named by XDG_RUNTIME_DIR.
    EXPECT_EQ(platform::UserAccount::privateFolder(), qEnvironmentVariable("XDG_RUNTIME_DIR"));

    // A runtime folder open to others is passed over for a private one.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Mode 0705 lets others read and enter the runtime folder, which should make it unfit.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                       | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const std::optional<QString> fallback = platform::UserAccount::privateFolder();
    ASSERT_TRUE(fallback);
    EXPECT_NE(*fallback, runtime);
    // The fallback may be the system's own per-user runtime folder. Otherwise it is a tolva-
    // folder in the temporary folder that group and others cannot read.
    if (!fallback->startsWith(QStringLiteral("/run/user/"))) {
        EXPECT_TRUE(fallback->startsWith(home.temporaryFolder() + QStringLiteral("/tolva-")));
        EXPECT_EQ(QFileInfo(*fallback).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions());
    }
    // Owner-only permissions are restored for the rest of the run.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(UserAccountPrivateFolder, RefusesALinkInTheTemporaryFolder)
{
    TestHome home;
    // Every way out must put XDG_RUNTIME_DIR back, including the skip, which restores it before
    // GTEST_SKIP returns.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    if (QFileInfo::exists(QStringLiteral("/run/user/%1").arg(::getuid()))) {
        qputenv("XDG_RUNTIME_DIR", runtime);
        GTEST_SKIP() << "this session has a runtime folder of its own";
    }
    // This is the fallback path the temporary folder gives this user. A link there must be
    // refused, and once it is removed the same path is returned.
    const QString own = home.temporaryFolder() + QStringLiteral("/tolva-%1").arg(::getuid());
    QDir().mkpath(home.path(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QFile::link(home.path(QStringLiteral("elsewhere")), own));
    EXPECT_FALSE(platform::UserAccount::privateFolder());
    QFile::remove(own);
    EXPECT_EQ(platform::UserAccount::privateFolder(), own);
    qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST(UserAccountProcessIdentity, TellsProcessesApart)
{
    // The identity must be non-empty and stable for one process, must differ for process 1, and
    // must be empty for pid 0.
    const QByteArray mine = platform::UserAccount::processIdentity(::getpid());
    EXPECT_FALSE(mine.isEmpty());
    EXPECT_EQ(mine, platform::UserAccount::processIdentity(::getpid()));
    EXPECT_NE(mine, platform::UserAccount::processIdentity(1));
    EXPECT_TRUE(platform::UserAccount::processIdentity(0).isEmpty());
    EXPECT_FALSE(platform::UserAccount::loginName().isEmpty());
}

TEST(FakeSecretStoreFile, IsSharedThroughItsFile)
{
    TestHome home;
    const QString file = home.path(QStringLiteral("store.json"));
    // Two stores over one file see each other's changes. A value holding a line feed and byte 0xff
    // must come back byte for byte.
    platform::FakeSecretStore first(file);
    first.save({service, loginName}, "pw\n\xff", QStringLiteral("label"));
    platform::FakeSecretStore second(file);
    EXPECT_EQ(second.find({service, loginName}), QByteArray("pw\n\xff"));
    EXPECT_FALSE(second.find({service, QStringLiteral("bob")}));
    second.remove({service, loginName});
    EXPECT_FALSE(first.contains({service, loginName}));
}
