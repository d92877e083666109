/*
 * Builds the Advanced tab and keeps its three sections in step with the model: the Homebrew
 * location, the saved admin password and the command-line wrapper. A click starts work either
 * through startTask or by restarting one of the view's ViewTasks under a fresh name from m_runs.
 * Each coroutine, after every await, checks that its run is still live and that the view still
 * exists through a QPointer before it touches anything. It then stores its outcome in a member
 * (m_error, m_commandError, m_commandInstalled) and calls the matching show method, which redraws
 * only from those members and the model. Keychain reads are made from queued calls, so their own
 * event loop never runs inside a show or a click.
 */
#include "ui/run/SettingsView.h"

#include "app/UserDefaults.h"
#include "model/Error.h"
#include "model/Settings.h"
#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/items/FilePanel.h"
#include "ui/run/SettingsForm.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolva {

// Only creates the widgets and their connections. Their text and visibility are filled in later by
// showHomebrew, showSavedPassword and showCommand, which the constructor calls once every tab is
// built.
QWidget* SettingsView::buildAdvancedTab()
{
    QVBoxLayout* sections = nullptr;
    QWidget* page = settingsForm::page(sections);
    page->setObjectName(QStringLiteral("settingsAdvanced"));

    // The returned layout holds the rows inside the section's panel; the footer note sits below
    // the panel, outside these rows.
    QVBoxLayout* homebrew = settingsForm::section(
        *sections, tr("Homebrew"),
        tr("Tolva runs Homebrew with a clean environment. Proxy settings and HOMEBREW_* variables from your shell "
           "profile aren't applied."));
    auto* location = new QHBoxLayout;
    // Starts empty; showHomebrew puts in the brew path or "Not found".
    m_location = plainText::label(QString(), page);
    m_location->setObjectName(QStringLiteral("homebrewLocation"));
    m_location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_location->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A long path is cut at the row's end rather than widening the window;
    // its tooltip has it whole.
    m_location->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    location->addWidget(m_location, 1);
    QWidget* locationRow = settingsForm::labelledRow(*homebrew, tr("Location"), location);
    // labelledRow lays out the label, a stretch of 1 and then this layout. With a factor of 4, the
    // path gets four fifths of the spare width and the gap one fifth; for example, 500 spare
    // pixels give 400 to the path and 100 to the gap.
    static_cast<QHBoxLayout*>(locationRow->layout())->setStretchFactor(location, 4);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(style::points(8));
    auto* choose = new QPushButton(tr("Choose…"), page);
    choose->setObjectName(QStringLiteral("chooseHomebrew"));
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &SettingsView::chooseHomebrew);
    buttons->addWidget(choose);
    // showHomebrew shows this button only while a custom path is stored, so it appears only when
    // there is a choice to undo.
    m_useStandard = new QPushButton(tr("Use Standard Location"), page);
    m_useStandard->setObjectName(QStringLiteral("useStandardHomebrew"));
    m_useStandard->setAutoDefault(false);
    connect(m_useStandard, &QPushButton::clicked, this, &SettingsView::useStandardLocation);
    buttons->addWidget(m_useStandard);
    buttons->addStretch(1);
    homebrew->addLayout(buttons);
    // Shows m_error under the buttons and stays hidden while there is none.
    m_locationError = settingsForm::errorText(*homebrew, "homebrewLocationError");

    QVBoxLayout* admin = settingsForm::section(
        *sections, tr("Admin Prompts"),
        tr("Installs that need admin rights ask with the system prompt, like anything else on your Mac. The first one "
           "asks for your Mac password once and keeps it in your keychain, because Homebrew's sudo needs it; Forget "
           "removes it and Tolva asks again next time."));
    auto* approve = new QHBoxLayout;
    QLabel* approveText = plainText::label(
        m_services.adminApproval->touchIDAvailable() ? tr("Touch ID or password") : tr("Password"), page);
    approveText->setObjectName(QStringLiteral("approveInstalls"));
    approve->addWidget(approveText);
    settingsForm::labelledRow(*admin, tr("Approve installs"), approve);
    auto* forget = new QHBoxLayout;
    m_forget = new QPushButton(tr("Forget"), page);
    m_forget->setObjectName(QStringLiteral("forgetPassword"));
    m_forget->setAutoDefault(false);
    connect(m_forget, &QPushButton::clicked, this, &SettingsView::forgetPassword);
    forget->addWidget(m_forget);
    // This row is visible only while m_hasSavedPassword is true, which readSavedPassword and
    // forgetPassword set after asking the keychain.
    m_savedPasswordRow = settingsForm::labelledRow(*admin, tr("Saved password"), forget);
    m_savedPasswordRow->setObjectName(QStringLiteral("savedPasswordRow"));

    QVBoxLayout* commandLine = settingsForm::section(
        *sections, tr("Command Line"),
        tr("tolva apply work.tolva.json applies a setup file, or a saved setup by name, from Terminal. Add --dry-run "
           "to list the steps first."));
    auto* command = new QHBoxLayout;
    // The label and the Install button take turns: showCommand shows exactly one of them,
    // depending on m_commandInstalled.
    m_commandPlace = plainText::label(QString(), page);
    m_commandPlace->setObjectName(QStringLiteral("commandPlace"));
    command->addWidget(m_commandPlace);
    m_install = new QPushButton(tr("Install…"), page);
    m_install->setObjectName(QStringLiteral("installCommand"));
    m_install->setAutoDefault(false);
    connect(m_install, &QPushButton::clicked, this, &SettingsView::installCommand);
    command->addWidget(m_install);
    settingsForm::labelledRow(*commandLine, tr("tolva command"), command);
    m_commandErrorLabel = settingsForm::errorText(*commandLine, "commandError");

    // The trailing stretch keeps the sections at the top when the page is taller than its content.
    sections->addStretch(1);
    return page;
}

// Redraws the Homebrew section from the model and m_error. A found brew shows its executable path
// in the primary colour, with the whole path in the tooltip; a missing one shows "Not found" in
// red with no tooltip.
void SettingsView::showHomebrew()
{
    const std::optional<Homebrew>& homebrew = m_model.homebrew();
    const QString text = homebrew ? homebrew->executable() : tr("Not found");
    m_location->setText(text);
    m_location->setToolTip(homebrew ? plainText::forToolTip(text) : QString());
    style::setTextColor(*m_location, homebrew ? style::SystemColor::primary : style::SystemColor::red);
    // The button shows only while the defaults hold a string under homebrewPathKey, even an empty
    // one, and hides once the key is cleared.
    m_useStandard->setVisible(m_model.defaults().string(UserDefaults::homebrewPathKey).has_value());
    settingsForm::showError(*m_locationError, m_error);
}

// The open panel starts in the folder of the current brew executable, or in /opt/homebrew/bin when
// none was found.
void SettingsView::chooseHomebrew()
{
    FilePanel::OpenOptions options;
    options.showsHiddenFiles = true;
    const std::optional<Homebrew>& homebrew = m_model.homebrew();
    options.startFolder
        = homebrew ? QFileInfo(homebrew->executable()).absolutePath() : QStringLiteral("/opt/homebrew/bin");
    const QString title = tr("Choose the brew command");
    // The panel, title and options are copied into the coroutine, so it never reads the view's
    // members after it suspends.
    std::shared_ptr<FilePanel> panel = m_services.filePanel;
    QPointer<SettingsView> self(this);
    QPointer<AppModel> model(&m_model);
    startTask(m_model, [self, model, panel, title, options]() -> QCoro::Task<void> {
        const std::optional<QString> chosen = co_await panel->chooseFileToOpen(title, options);
        // A cancelled panel gives nullopt and changes nothing. The view or the model may have
        // ended while the panel was open, so both guards are checked before going on.
        if (!chosen || !self || !model)
            co_return;
        self->changeLocation(*chosen);
    });
}

void SettingsView::useStandardLocation()
{
    QPointer<SettingsView> self(this);
    // Passes nullopt in place of a chosen path. The guard covers the view ending before the task
    // starts.
    startTask(m_model, [self]() -> QCoro::Task<void> {
        if (self)
            self->changeLocation(std::nullopt);
        co_return;
    });
}

// Each call restarts m_locationTask under a new name taken from ++m_runs, a counter shared with
// the other three tasks.
void SettingsView::changeLocation(std::optional<QString> path)
{
    AppModel* model = &m_model;
    QPointer<SettingsView> self(this);
    auto work = [self, model, path](ViewTask::Run run) -> QCoro::Task<void> {
        // The old message stays while the change runs.
        std::optional<QString> failure;
        try {
            // model is a raw pointer. The coroutine relies on the model outliving the view, as the
            // Services rules require.
            co_await model->setHomebrewPath(path);
        } catch (...) {
            // A success leaves failure empty, so setLocationError then clears any earlier message.
            failure = userMessage(std::current_exception());
        }
        // A run that was replaced, or a view that has ended, gets no update.
        if (!run.live() || !self)
            co_return;
        self->setLocationError(std::move(failure));
    };
    m_locationTask.restart(QString::number(++m_runs), std::move(work));
}

// Stores the error and redraws the whole section; nullopt hides the error label.
void SettingsView::setLocationError(std::optional<QString> error)
{
    m_error = std::move(error);
    showHomebrew();
}

// The keyring waits for its answer in an event loop of its own, in which
// anything may happen, this view's end included: it is asked from a queued
// call, never from a show or a click, and the view is reached afterwards
// only through a guard.
void SettingsView::readSavedPassword()
{
    // While one read is queued, further calls return at once. Repeated shows therefore queue at
    // most one keychain read.
    if (m_readingPassword)
        return;
    m_readingPassword = true;
    AdminApproval* approval = m_services.adminApproval;
    QPointer<SettingsView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, approval] {
            // This call may spin its own event loop, so self is checked only after it returns.
            const bool saved = approval->hasSavedAdminPassword();
            if (!self)
                return;
            // The flag is cleared only when the view survives; otherwise there is nothing left to
            // guard.
            self->m_readingPassword = false;
            self->m_hasSavedPassword = saved;
            self->showSavedPassword();
        },
        Qt::QueuedConnection);
}

void SettingsView::forgetPassword()
{
    // Forget stays disabled until the queued call ends, so clicks made while the keychain is busy
    // cannot queue a second removal.
    m_forget->setEnabled(false);
    AdminApproval* approval = m_services.adminApproval;
    QPointer<SettingsView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, approval] {
            // A failed removal shows as the row staying.
            approval->forgetAdminPassword();
            // Each keychain call may run an event loop in which the view ends, so the guard
            // follows each of them.
            if (!self)
                return;
            const bool saved = approval->hasSavedAdminPassword();
            if (!self)
                return;
            self->m_hasSavedPassword = saved;
            // The button comes back only when the view has survived both calls.
            self->m_forget->setEnabled(true);
            self->showSavedPassword();
        },
        Qt::QueuedConnection);
}

void SettingsView::showSavedPassword()
{
    m_savedPasswordRow->setVisible(m_hasSavedPassword);
}

// Static; it reads the path from Settings::current(). The result is true only for an existing
// regular file that can be executed, so a directory or a plain file gives false.
bool SettingsView::commandIsInstalled()
{
    const QFileInfo command(Settings::current().commandLineTool);
    return command.exists() && command.isFile() && command.isExecutable();
}

void SettingsView::installCommand()
{
    // The flag is set before the first redraw, so the Install button is disabled at once.
    m_installingCommand = true;
    showCommand();
    // Copied into the coroutine, so the install does not depend on m_services once it has started.
    std::function<QCoro::Task<void>()> install = m_services.installCommandLineTool;
    QPointer<SettingsView> self(this);
    auto work = [self, install](ViewTask::Run run) -> QCoro::Task<void> {
        std::optional<QString> failure;
        try {
            co_await install();
        } catch (...) {
            // The install's failure is shown through localizedDescription, while a failed location
            // change goes through userMessage.
            failure = localizedDescription(std::current_exception());
        }
        if (!run.live() || !self)
            co_return;
        self->m_commandError = std::move(failure);
        // In place after all, or not, whatever the prompt said.
        self->m_commandInstalled = commandIsInstalled();
        // The flag is cleared after the result is stored, so the one showCommand call below shows
        // both together.
        self->m_installingCommand = false;
        self->showCommand();
    };
    m_installTask.restart(QString::number(++m_runs), std::move(work));
}

void SettingsView::showCommand()
{
    // The folder of the wrapper's path; for example, /usr/local/bin/tolva shows as "Installed in
    // /usr/local/bin".
    const QString folder = QFileInfo(Settings::current().commandLineTool).path();
    m_commandPlace->setText(tr("Installed in %1").arg(folder));
    // Exactly one of the place and the button shows; the button is disabled while an install runs.
    m_commandPlace->setVisible(m_commandInstalled);
    m_install->setVisible(!m_commandInstalled);
    m_install->setEnabled(!m_installingCommand);
    settingsForm::showError(*m_commandErrorLabel, m_commandError);
}

} // namespace tolva
