// The askpass mode as `tolva --askpass` runs it, with fake platform layers
// whose state lives in files under $HOME/askpass-fakes, so a test can drive
// it through a stand-in `sudo -A` and read what it did.
#include "platform/FakeSecretStore.h"
#include "platform/LoginPasswordCheck.h"
#include "platform/OwnerAuthentication.h"
#include "platform/PasswordDialog.h"
#include "system/AdminApproval.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace {

QString fakes()
{
    return QDir::homePath() + QStringLiteral("/askpass-fakes/");
}

QByteArray read(const QString& name)
{
    QFile file(fakes() + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& name, const QByteArray& contents)
{
    QSaveFile file(fakes() + name);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(contents);
        file.commit();
    }
}

void append(const QString& name, const QByteArray& line)
{
    QFile file(fakes() + name);
    if (file.open(QIODevice::Append))
        file.write(line + '\n');
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || std::strcmp(argv[1], "--askpass") != 0)
        return 64;

    // One answer per line, "<cancel>" for the cancel button; the answers
    // left over are kept for the next process.
    QList<std::optional<QString>> answers;
    for (const QByteArray& line : read(QStringLiteral("dialog-answers")).split('\n')) {
        if (!line.isEmpty())
            answers.append(line == "<cancel>" ? std::nullopt : std::optional(QString::fromUtf8(line)));
    }

    tolva::platform::FakeSecretStore secrets(fakes() + QStringLiteral("store.json"));
    tolva::platform::FakePasswordDialog dialog(answers);
    tolva::platform::FakeLoginPasswordCheck loginCheck(QString::fromUtf8(read(QStringLiteral("login-password"))));
    tolva::platform::FakeOwnerAuthentication owner(read(QStringLiteral("owner")).trimmed() != "no");
    const tolva::AdminApproval approval(secrets, owner, loginCheck, dialog, QStringLiteral("tester"));

    const int status = approval.runAskpass();

    QByteArray left;
    for (const auto& answer : std::as_const(dialog.answers))
        left += (answer ? answer->toUtf8() : QByteArray("<cancel>")) + '\n';
    write(QStringLiteral("dialog-answers"), left);
    for (const auto& prompt : std::as_const(dialog.shown))
        append(QStringLiteral("dialog.log"), (prompt.message + u'\t' + prompt.informativeText).toUtf8());
    for (const QString& reason : std::as_const(owner.reasons))
        append(QStringLiteral("owner.log"), reason.toUtf8());
    return status;
}
