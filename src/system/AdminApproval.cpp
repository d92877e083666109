/*
 * Carries out the administrator approval behind sudo's askpass step. A password saved in the
 * keyring is released only after the owner confirms. Otherwise the user types the login password
 * into a dialog; it is checked against the login, then saved and printed. A repeated request from
 * the same parent process drops the saved password first. The result goes out as one line on
 * standard output with exit status 0, or as status 1 with nothing printed.
 */
#include "system/AdminApproval.h"

#include "platform/UserAccount.h"
#include "system/AskpassMarker.h"

#include <QCoreApplication>

#include <cerrno>
#include <unistd.h>

namespace tolva {
namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("AdminApproval", text);
}

// Writes every byte, looping over partial writes and retrying a write cut off by a signal; any
// other error stops it with the rest unwritten.
void writeToStandardOutput(const QByteArray& bytes)
{
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const ssize_t count = ::write(STDOUT_FILENO, bytes.constData() + offset, bytes.size() - offset);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        offset += count;
    }
}

} // namespace

AdminApproval::AdminApproval(platform::SecretStore& secrets, platform::OwnerAuthentication& owner,
                             platform::LoginPasswordCheck& loginCheck, platform::PasswordDialog& dialog,
                             QString loginName)
    : m_secrets(secrets)
    , m_owner(owner)
    , m_loginCheck(loginCheck)
    , m_dialog(dialog)
    , m_loginName(std::move(loginName))
{
}

platform::SecretQuery AdminApproval::adminPasswordQuery() const
{
    return {keychainService, m_loginName};
}

bool AdminApproval::hasSavedAdminPassword() const
{
    return m_secrets.contains(adminPasswordQuery());
}

std::optional<QString> AdminApproval::savedAdminPassword() const
{
    const std::optional<QByteArray> data = m_secrets.find(adminPasswordQuery());
    if (!data)
        return std::nullopt;
    // Only bytes that are UTF-8 as they stand count as a password.
    const QString password = QString::fromUtf8(*data);
    if (password.toUtf8() != *data)
        return std::nullopt;
    return password;
}

void AdminApproval::saveAdminPassword(const QString& password) const
{
    m_secrets.save(adminPasswordQuery(), password.toUtf8(), keychainLabel);
}

void AdminApproval::forgetAdminPassword() const
{
    m_secrets.remove(adminPasswordQuery());
}

bool AdminApproval::verifyLoginPassword(const QString& password) const
{
    return m_loginCheck.verify(m_loginName, password);
}

bool AdminApproval::touchIDAvailable() const
{
    // The biometric answer is asked for once and kept for later calls on this object.
    if (!m_touchID)
        m_touchID = m_owner.biometricsAvailable();
    return *m_touchID;
}

std::optional<QString> AdminApproval::promptForAdminPassword(const QString& item, bool passwordChanged) const
{
    const bool touchID = touchIDAvailable();
    platform::PasswordPrompt prompt;
    if (passwordChanged)
        prompt.message = tr("Your Mac password changed");
    else
        prompt.message = tr("Approve installs with ") + (touchID ? tr("Touch ID") : tr("your password"));
    prompt.informativeText = tr("Enter your Mac password to install ") + item
        + tr(". tolva asks for it once and keeps it in your keychain; after this, installs that need admin rights "
             "ask with the system prompt")
        + (touchID ? tr(", using Touch ID") : QString()) + QStringLiteral(".");
    prompt.acceptButton = tr("Install");
    prompt.cancelButton = tr("Cancel");

    // Loops until the typed password passes the login check or the user cancels; a wrong one only
    // changes the explanation before asking again.
    while (const std::optional<QString> password = m_dialog.ask(prompt)) {
        if (verifyLoginPassword(*password))
            return password;
        prompt.informativeText = tr("That isn't the password for ") + m_loginName + tr(". Try again.");
    }
    return std::nullopt;
}

int AdminApproval::runAskpass(const AskpassRequest& request, const Output& output) const
{
    const QString item = request.item.value_or(tr("this item"));

    // A second request from the same sudo means the password it was handed
    // was refused: the saved one is out of date.
    const bool askedBefore = AskpassMarker::noteRequest(request.markerFolder, request.parentPid,
                                                        request.parentIdentity);
    if (askedBefore)
        forgetAdminPassword();

    if (const std::optional<QString> saved = savedAdminPassword()) {
        // The saved password is handed over only after the owner authenticates; a refusal exits
        // with 1 and prints nothing.
        if (!m_owner.evaluate(tr("install ") + item))
            return 1;
        output(saved->toUtf8() + '\n');
        return 0;
    }

    const std::optional<QString> typed = promptForAdminPassword(item, askedBefore);
    if (!typed)
        return 1;
    // Saved before printing, so the next request finds it, unless that request comes from the same
    // parent and drops it.
    saveAdminPassword(*typed);
    output(typed->toUtf8() + '\n');
    return 0;
}

int AdminApproval::runAskpass() const
{
    AskpassRequest request;
    // A variable that is set but empty gives an empty item, not the default text.
    if (qEnvironmentVariableIsSet("TOLVA_ASKPASS_ITEM"))
        request.item = qEnvironmentVariable("TOLVA_ASKPASS_ITEM");
    request.parentPid = ::getppid();
    request.parentIdentity = platform::UserAccount::processIdentity(request.parentPid);
    request.markerFolder = platform::UserAccount::privateFolder();
    return runAskpass(request, writeToStandardOutput);
}

} // namespace tolva
