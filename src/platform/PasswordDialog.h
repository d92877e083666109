#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tolva::platform {

// What one showing of the password dialog says.
struct PasswordPrompt {
    QString message;         // the bold first line
    QString informativeText; // the explanation under it
    QString acceptButton;    // the default button
    QString cancelButton;
    bool operator==(const PasswordPrompt&) const = default;
};

// A modal dialog with a masked field. Shown once per call; whoever asks
// decides whether to show it again.
class PasswordDialog {
public:
    virtual ~PasswordDialog() = default;
    // The text typed when the accept button was chosen; none on cancel.
    virtual std::optional<QString> ask(const PasswordPrompt& prompt) = 0;
};

// Answers from a list (none once it runs out, as if cancelled) and records
// every prompt it was shown.
class FakePasswordDialog : public PasswordDialog {
public:
    explicit FakePasswordDialog(QList<std::optional<QString>> answers = {})
        : answers(std::move(answers))
    {
    }

    std::optional<QString> ask(const PasswordPrompt& prompt) override
    {
        shown.append(prompt);
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }

    QList<std::optional<QString>> answers;
    QList<PasswordPrompt> shown;
};

} // namespace tolva::platform
