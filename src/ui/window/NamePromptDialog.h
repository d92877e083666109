#pragma once

#include "app/AppModel.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tolva {

// Asks for the name of a new or renamed setup or kit, or for a tap to add.
// Return confirms, Escape cancels; confirming hands the text, exactly as
// typed, to the model's operation for the request (the model trims it).
class NamePromptDialog : public QDialog {
    Q_OBJECT
public:
    // What the prompt shows for a request.
    struct Look {
        QString title;
        QString placeholder;
        QString confirm;
        std::optional<QString> message;
    };
    static Look look(const AppModel::NamePrompt& prompt);
    // The text the field starts with.
    static QString initialName(const AppModel::NamePrompt& prompt);
    // Runs the request's operation with the name.
    static void confirm(AppModel& model, const AppModel::NamePrompt& prompt, const QString& name);

    NamePromptDialog(AppModel& model, AppModel::NamePrompt prompt, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString message() const;

    void accept() override;

private:
    QPointer<AppModel> m_model;
    AppModel::NamePrompt m_prompt;
    QLabel* m_message;
    QLineEdit* m_field;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

} // namespace tolva
