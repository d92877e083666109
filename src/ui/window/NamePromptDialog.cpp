/*
 * Maps each kind of name request to what the dialog shows, the text its field starts with and the
 * model operation it runs, then builds the dialog from those. The constructor reads look() and
 * initialName() once from its own copy of the request, so later changes to the model's request
 * leave an open dialog as it is. accept() passes the field's text to confirm() before the dialog
 * closes, as long as the model still exists.
 */
#include "ui/window/NamePromptDialog.h"

#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolva {

NamePromptDialog::Look NamePromptDialog::look(const AppModel::NamePrompt& prompt)
{
    // Every kind except the tap request uses these two strings; the tap request has its own
    // placeholder and button.
    const QString name = tr("Name");
    const QString save = tr("Save");
    switch (prompt.kind()) {
    case AppModel::NamePrompt::Kind::newSetup: {
        // The %n form picks singular or plural from the item count: 1 gives "1 item will be
        // saved…", 3 gives "3 items will be saved…". The count is narrowed to int because tr takes
        // an int.
        const int count = static_cast<int>(std::get<AppModel::NamePrompt::NewSetup>(prompt.value).items.size());
        return {tr("Save Setup"), name, save, tr("%n item will be saved on this Mac.", nullptr, count)};
    }
    case AppModel::NamePrompt::Kind::rename:
        return {tr("Rename Setup"), name, save, std::nullopt};
    case AppModel::NamePrompt::Kind::newKit: {
        const int count = static_cast<int>(std::get<AppModel::NamePrompt::NewKit>(prompt.value).items.size());
        // An empty new kit gets a hint on how to fill it instead of a count of zero.
        const QString message = count > 0
            ? tr("A kit with %n item, kept on this Mac.", nullptr, count)
            : tr("Add apps to it from Browse: right-click one and choose Add to Kit.");
        return {tr("New Kit"), name, save, message};
    }
    case AppModel::NamePrompt::Kind::renameKit:
        return {tr("Rename Kit"), name, save, std::nullopt};
    case AppModel::NamePrompt::Kind::addTap:
        // The placeholder shows the owner/repo form the name is expected to take.
        return {tr("Add Tap"), QStringLiteral("owner/repo"), tr("Add"),
                tr("Tolva lists the tap's apps and tools from GitHub. Installing one adds the tap to Homebrew.")};
    }
    // Reached only for a kind outside the enumeration; every text is then empty and there is no
    // message.
    return {};
}

QString NamePromptDialog::initialName(const AppModel::NamePrompt& prompt)
{
    // A rename starts from the current name so the user edits it rather than retyping it; new kits
    // and taps start empty.
    switch (prompt.kind()) {
    case AppModel::NamePrompt::Kind::newSetup:
        return std::get<AppModel::NamePrompt::NewSetup>(prompt.value).suggestedName;
    case AppModel::NamePrompt::Kind::rename:
        return std::get<AppModel::NamePrompt::Rename>(prompt.value).setup.name;
    case AppModel::NamePrompt::Kind::renameKit:
        return std::get<AppModel::NamePrompt::RenameKit>(prompt.value).kit.title;
    case AppModel::NamePrompt::Kind::newKit:
    case AppModel::NamePrompt::Kind::addTap:
        return QString();
    }
    return QString();
}

void NamePromptDialog::confirm(AppModel& model, const AppModel::NamePrompt& prompt, const QString& name)
{
    // Each branch reads the alternative of prompt.value that matches its kind and passes it on
    // with the name.
    switch (prompt.kind()) {
    case AppModel::NamePrompt::Kind::newSetup:
        model.createSetup(name, std::get<AppModel::NamePrompt::NewSetup>(prompt.value).items);
        return;
    case AppModel::NamePrompt::Kind::rename:
        model.renameSetup(std::get<AppModel::NamePrompt::Rename>(prompt.value).setup.id, name);
        return;
    case AppModel::NamePrompt::Kind::newKit:
        model.createKit(name, std::get<AppModel::NamePrompt::NewKit>(prompt.value).items);
        return;
    case AppModel::NamePrompt::Kind::renameKit:
        model.renameKit(std::get<AppModel::NamePrompt::RenameKit>(prompt.value).kit.slug, name);
        return;
    case AppModel::NamePrompt::Kind::addTap: {
        // The tap is added in a task that may outlive this call; the guarded pointer skips the
        // call if the model is gone by then, and the name is captured by value.
        QPointer<AppModel> target(&model);
        startTask(model, [target, name]() -> QCoro::Task<void> {
            if (target)
                co_await target->addTap(name);
        });
        return;
    }
    }
}

NamePromptDialog::NamePromptDialog(AppModel& model, AppModel::NamePrompt prompt, QWidget* parent)
    : QDialog(parent)
    , m_model(&model)
    , m_prompt(std::move(prompt))
    , m_message(plainText::label(QString(), this))
    , m_field(new QLineEdit(this))
{
    // Computed once, so the texts do not follow later changes to the model.
    const Look shown = look(m_prompt);
    setWindowTitle(shown.title);

    auto* title = plainText::label(shown.title, this);
    title->setObjectName(QStringLiteral("promptTitle"));
    title->setFont(style::font(style::TextStyle::headline));
    m_message->setObjectName(QStringLiteral("promptMessage"));
    m_message->setWordWrap(true);
    // With no message the label is hidden, so rename prompts show only the title, the field and
    // the buttons.
    m_message->setText(shown.message.value_or(QString()));
    m_message->setVisible(shown.message.has_value());

    m_field->setObjectName(QStringLiteral("promptField"));
    m_field->setPlaceholderText(shown.placeholder);
    m_field->setText(initialName(m_prompt));
    // Selecting the starting text lets the first keystroke replace a suggested or current name.
    m_field->selectAll();

    auto* buttons = new QDialogButtonBox(this);
    m_confirm = buttons->addButton(plainText::forMenu(shown.confirm), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    // The default button makes Return confirm.
    m_confirm->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::points(20), style::points(20), style::points(20), style::points(16));
    layout->setSpacing(style::points(10));
    layout->addWidget(title);
    layout->addWidget(m_message);
    layout->addWidget(m_field);
    layout->addWidget(buttons);
    setMinimumWidth(style::points(320));
}

QString NamePromptDialog::message() const
{
    // Recomputed from the stored request; it is the same text the label was given.
    return look(m_prompt).message.value_or(QString());
}

void NamePromptDialog::accept()
{
    // The operation runs before the dialog closes; if the model is gone the dialog closes without
    // doing anything.
    if (m_model)
        confirm(*m_model, m_prompt, m_field->text());
    QDialog::accept();
}

} // namespace tolva
