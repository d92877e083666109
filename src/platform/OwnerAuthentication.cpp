/*
 * Checks the owner with the account password: evaluate() keeps showing the password dialog until a
 * password verifies or the dialog returns nothing.
 */
#include "platform/OwnerAuthentication.h"

#include <QCoreApplication>

namespace tolva::platform {

PasswordOwnerAuthentication::PasswordOwnerAuthentication(PasswordDialog& dialog, LoginPasswordCheck& check,
                                                         QString loginName)
    : m_dialog(dialog)
    , m_check(check)
    , m_loginName(std::move(loginName))
{
}

bool PasswordOwnerAuthentication::evaluate(const QString& reason)
{
    PasswordPrompt prompt{
        QCoreApplication::translate("OwnerAuthentication", "Tolva is trying to %1.").arg(reason),
        QCoreApplication::translate("OwnerAuthentication", "Enter your password to allow this."),
        QCoreApplication::translate("OwnerAuthentication", "OK"),
        QCoreApplication::translate("OwnerAuthentication", "Cancel"),
    };
    // An empty answer from the dialog ends the loop with false.
    while (const std::optional<QString> password = m_dialog.ask(prompt)) {
        if (m_check.verify(m_loginName, *password))
            return true;
        // Later prompts replace this text with a retry message that names the account; the other
        // texts stay the same.
        prompt.informativeText = QCoreApplication::translate("OwnerAuthentication",
                                                             "That isn't the password for %1. Try again.")
                                     .arg(m_loginName);
    }
    return false;
}

} // namespace tolva::platform
