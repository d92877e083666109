/*
 * Builds and runs the modal password prompt. The window lays out the prompt's texts, a masked
 * field and two buttons; the dialog shows it on top of other windows, runs it until the user
 * answers, and hands back the typed text or none.
 */
#include "platform/widgets/WidgetsPasswordDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolva::platform {

PasswordDialogWindow::PasswordDialogWindow(const PasswordPrompt& prompt, QWidget* parent)
    : QDialog(parent)
    , m_message(new QLabel(prompt.message, this))
    , m_informative(new QLabel(prompt.informativeText, this))
    , m_field(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Tolva"));
    setModal(true);

    QFont bold = m_message->font();
    bold.setBold(true);
    m_message->setFont(bold);
    m_message->setWordWrap(true);
    // Plain text, so markup in a prompt's message is shown as written rather than rendered.
    m_message->setTextFormat(Qt::PlainText);
    m_informative->setWordWrap(true);
    m_informative->setTextFormat(Qt::PlainText);
    m_informative->setMinimumWidth(320);

    m_field->setEchoMode(QLineEdit::Password);
    m_field->setFixedSize(260, 24);
    // With input methods off, each key goes straight into the masked field.
    m_field->setAttribute(Qt::WA_InputMethodEnabled, false);

    auto* buttons = new QDialogButtonBox(this);
    m_accept = buttons->addButton(prompt.acceptButton, QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(prompt.cancelButton, QDialogButtonBox::RejectRole);
    // As the default button, Install is what Enter triggers.
    m_accept->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_informative);
    layout->addWidget(m_field);
    layout->addWidget(buttons);
    setLayout(layout);
    m_field->setFocus();
}

QString PasswordDialogWindow::password() const
{
    return m_field->text();
}

std::optional<QString> WidgetsPasswordDialog::ask(const PasswordPrompt& prompt)
{
    PasswordDialogWindow window(prompt);
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    window.show();
    window.raise();
    window.activateWindow();
    // exec blocks in its own event loop until the user accepts or cancels; closing the window
    // counts as cancelling.
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.password();
}

std::unique_ptr<PasswordDialog> makeWidgetsPasswordDialog()
{
    return std::make_unique<WidgetsPasswordDialog>();
}

} // namespace tolva::platform
