#pragma once

#include "platform/PasswordDialog.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tolva::platform {

// The password prompt as a Qt dialog: a bold message, an explanation, a
// masked field that has the focus, and the accept (default) and cancel
// buttons.
class PasswordDialogWindow : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialogWindow(const PasswordPrompt& prompt, QWidget* parent = nullptr);

    QString password() const;
    QLineEdit* field() const { return m_field; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* messageLabel() const { return m_message; }
    QLabel* informativeLabel() const { return m_informative; }

private:
    QLabel* m_message;
    QLabel* m_informative;
    QLineEdit* m_field;
    QPushButton* m_accept;
    QPushButton* m_cancel;
};

class WidgetsPasswordDialog : public PasswordDialog {
public:
    std::optional<QString> ask(const PasswordPrompt& prompt) override;
};

// The Qt Widgets form; needs a QApplication.
std::unique_ptr<PasswordDialog> makeWidgetsPasswordDialog();

} // namespace tolva::platform
