/*
 * Builds the Updates tab and keeps it in step with the user defaults and the auto-update agent.
 * Two checkboxes write straight to UserDefaults. The auto-update checkbox runs switchAutoUpdate
 * instead, which asks the agent to change and then reads its status back; readUpdateStatus only
 * reads the status. Both run as ViewTasks named from m_runs, store into m_updateStatus,
 * m_updateError and m_switchingAutoUpdate, and end in showUpdates. showUpdates redraws every
 * control from those members and the defaults.
 */
#include "ui/run/SettingsView.h"

#include "app/AutoUpdate.h"
#include "app/UserDefaults.h"
#include "catalog/LocaleFormat.h"
#include "model/Error.h"
#include "system/SystemdAutoUpdateAgent.h"
#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/run/SettingsForm.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

namespace tolva {

using Status = platform::AutoUpdateAgent::Status;

QWidget* SettingsView::buildUpdatesTab()
{
    QVBoxLayout* sections = nullptr;
    QWidget* page = settingsForm::page(sections);
    page->setObjectName(QStringLiteral("settingsUpdates"));

    QVBoxLayout* rows = settingsForm::section(
        *sections, tr("Updates"),
        tr("While Tolva is open, it checks for updates every 4 hours and can notify you about new ones. Updating "
           "automatically upgrades your Homebrew apps every day at 9:00, even when Tolva is closed; apps that update "
           "themselves are skipped, and anything that needs your password is left for you."));

    UserDefaults& defaults = m_model.defaults();
    m_showsMenuBarItem = new QCheckBox(tr("Show in menu bar"), page);
    m_showsMenuBarItem->setObjectName(QStringLiteral("showsMenuBarItem"));
    // defaults is the model's own store, captured by reference. It is written only when the click
    // differs from the stored value, which counts as true while unset.
    connect(m_showsMenuBarItem, &QCheckBox::clicked, this, [&defaults](bool on) {
        if (defaults.boolean(UserDefaults::showsMenuBarItemKey, true) != on)
            defaults.setBoolean(UserDefaults::showsMenuBarItemKey, on);
    });
    rows->addWidget(m_showsMenuBarItem);

    m_notifies = new QCheckBox(tr("Notify me about new updates"), page);
    m_notifies->setObjectName(QStringLiteral("notifiesAboutUpdates"));
    connect(m_notifies, &QCheckBox::clicked, this, [&defaults](bool on) {
        if (defaults.boolean(UserDefaults::notifyAboutUpdatesKey, true) != on)
            defaults.setBoolean(UserDefaults::notifyAboutUpdatesKey, on);
    });
    rows->addWidget(m_notifies);

    m_autoUpdate = new QCheckBox(tr("Update apps automatically"), page);
    m_autoUpdate->setObjectName(QStringLiteral("updatesAppsAutomatically"));
    connect(m_autoUpdate, &QCheckBox::clicked, this, &SettingsView::switchAutoUpdate);
    rows->addWidget(m_autoUpdate);

    // A row widget of its own, so showUpdates can hide the note and its button together.
    m_approvalRow = settingsForm::row(*rows);
    m_approvalRow->setObjectName(QStringLiteral("autoUpdateApproval"));
    auto* approval = new QHBoxLayout(m_approvalRow);
    approval->setContentsMargins(0, 0, 0, 0);
    approval->setSpacing(style::points(8));
    QLabel* note = plainText::label(tr("Allow Tolva in Login Items to finish turning this on."), m_approvalRow);
    note->setWordWrap(true);
    style::setTextColor(*note, style::SystemColor::secondary);
    approval->addWidget(note, 1, Qt::AlignVCenter);
    auto* openLoginItems = new QPushButton(tr("Open Login Items"), m_approvalRow);
    openLoginItems->setObjectName(QStringLiteral("openLoginItems"));
    openLoginItems->setAutoDefault(false);
    // The folder of the user's timers is what stands for Login Items here.
    connect(openLoginItems, &QPushButton::clicked, this, [] {
        // Opens SystemdAutoUpdateAgent's unit folder in the desktop's file manager.
        QDesktopServices::openUrl(QUrl::fromLocalFile(SystemdAutoUpdateAgent::defaultUnitFolder()));
    });
    approval->addWidget(openLoginItems, 0, Qt::AlignVCenter);

    auto* lastRun = new QHBoxLayout;
    lastRun->setSpacing(style::points(10));
    m_lastRun = plainText::label(QString(), page);
    m_lastRun->setObjectName(QStringLiteral("lastAutoUpdateRun"));
    lastRun->addWidget(m_lastRun, 0, Qt::AlignVCenter);
    auto* showLog = new QPushButton(tr("Show Log"), page);
    showLog->setObjectName(QStringLiteral("showAutoUpdateLog"));
    showLog->setAutoDefault(false);
    connect(showLog, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl::fromLocalFile(AutoUpdate::autoUpdateLogPath())); });
    lastRun->addWidget(showLog, 0, Qt::AlignVCenter);
    // Hidden until a last run is recorded; showUpdates decides this each time.
    m_lastRunRow = settingsForm::labelledRow(*rows, tr("Last run"), lastRun);
    m_lastRunRow->setObjectName(QStringLiteral("lastAutoUpdateRunRow"));

    m_updateErrorLabel = settingsForm::errorText(*rows, "autoUpdateError");

    sections->addStretch(1);
    return page;
}

// Redraws the whole tab. It is called after every read or switch and on each tab change, because
// the log may change between calls.
void SettingsView::showUpdates()
{
    const UserDefaults& defaults = m_model.defaults();
    {
        // The boxes' signals are blocked while they are set from stored values, so a redraw raises
        // no change signals.
        const QSignalBlocker menuBar(m_showsMenuBarItem);
        m_showsMenuBarItem->setChecked(defaults.boolean(UserDefaults::showsMenuBarItemKey, true));
        const QSignalBlocker notifies(m_notifies);
        m_notifies->setChecked(defaults.boolean(UserDefaults::notifyAboutUpdatesKey, true));
        const QSignalBlocker autoUpdate(m_autoUpdate);
        // Checked for enabled or requiresApproval. An unknown status, nullopt before the first
        // read, leaves it unchecked.
        m_autoUpdate->setChecked(m_updateStatus == Status::enabled || m_updateStatus == Status::requiresApproval);
    }
    // Until the status is known, and while a switch and its read run, a
    // click could only start a second registration.
    m_autoUpdate->setEnabled(m_updateStatus.has_value() && !m_switchingAutoUpdate);
    m_approvalRow->setVisible(m_updateStatus == Status::requiresApproval);
    const std::optional<QDateTime> lastRun = AutoUpdate::lastAutoUpdateRun();
    // No recorded run gives empty text, and the row hides below.
    m_lastRun->setText(lastRun ? LocaleFormat::abbreviatedDateTime(*lastRun) : QString());
    m_lastRunRow->setVisible(lastRun.has_value());
    settingsForm::showError(*m_updateErrorLabel, m_updateError);
}

void SettingsView::readUpdateStatus()
{
    platform::AutoUpdateAgent* agent = m_services.autoUpdateAgent;
    QPointer<SettingsView> self(this);
    auto work = [self, agent](ViewTask::Run run) -> QCoro::Task<void> {
        // The agent is a raw pointer, which relies on Services outliving the view.
        const Status status = co_await agent->status();
        // A restarted run or an ended view drops this result.
        if (!run.live() || !self)
            co_return;
        self->m_updateStatus = status;
        self->showUpdates();
    };
    m_statusTask.restart(QString::number(++m_runs), std::move(work));
}

void SettingsView::switchAutoUpdate(bool on)
{
    // Set before the redraw, so the checkbox is disabled at once and stays so until both awaits
    // below end.
    m_switchingAutoUpdate = true;
    showUpdates();
    platform::AutoUpdateAgent* agent = m_services.autoUpdateAgent;
    QPointer<SettingsView> self(this);
    auto work = [self, agent, on](ViewTask::Run run) -> QCoro::Task<void> {
        std::optional<QString> failure;
        try {
            co_await AutoUpdate::setAutoUpdate(on, *agent);
        } catch (...) {
            // The system's own words: systemctl's message.
            failure = QStringLiteral("Couldn't ") + (on ? QStringLiteral("turn on") : QStringLiteral("turn off"))
                + QStringLiteral(" automatic updates: ") + userMessage(std::current_exception());
        }
        if (!run.live() || !self)
            co_return;
        // The switch follows what the system says now, refused or not.
        std::optional<Status> status;
        // A failed status read leaves status empty, so the previous m_updateStatus is kept.
        try {
            status = co_await agent->status();
        } catch (...) {
        }
        // A second guard is needed because the coroutine has suspended again since the first one.
        if (!run.live() || !self)
            co_return;
        // Always overwritten, so a success clears an earlier failure.
        self->m_updateError = failure;
        if (status)
            self->m_updateStatus = status;
        self->m_switchingAutoUpdate = false;
        self->showUpdates();
    };
    m_switchTask.restart(QString::number(++m_runs), std::move(work));
}

} // namespace tolva
