#pragma once

#include "app/AppModel.h"
#include "platform/AutoUpdateAgent.h"
#include "platform/SelfUpdateController.h"
#include "system/AdminApproval.h"
#include "ui/common/ViewTask.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tolva {

class FilePanel;

// The settings window's content: the General, Updates and Advanced tabs.
// Each tab is a grouped form; the view is as wide as a settings window and
// as tall as the tab that shows.
class SettingsView : public QTabWidget {
    Q_OBJECT
public:
    // What the settings work with besides the model; each outlives the view.
    struct Services {
        AppModel* model = nullptr;
        QString version;
        platform::SelfUpdateController* updater = nullptr;
        platform::AutoUpdateAgent* autoUpdateAgent = nullptr;
        AdminApproval* adminApproval = nullptr;
        // Installs the command-line wrapper as the administrator.
        std::function<QCoro::Task<void>()> installCommandLineTool;
        // The settings window's open panel.
        std::shared_ptr<FilePanel> filePanel;
        // The main window while it is open; null once it was closed.
        std::function<QWidget*()> mainWindow;
    };

    static constexpr int fixedWidth = 520;

    explicit SettingsView(Services services, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The registration of the daily upgrade as last read; none before the
    // first read has ended.
    std::optional<platform::AutoUpdateAgent::Status> updateStatus() const { return m_updateStatus; }
    bool hasSavedPassword() const { return m_hasSavedPassword; }
    bool commandInstalled() const { return m_commandInstalled; }

    // Reads again what may have changed outside the app: the agent's status
    // and whether a password is saved (both when they can), and the sync
    // switch, the log and the wrapper.
    void refresh();

    // As tall as the tab that shows, at the fixed width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return false; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildGeneralTab();
    QWidget* buildUpdatesTab();
    QWidget* buildAdvancedTab();

    void followTabHeight();
    void followDefault(const QString& key);

    // General
    void showSync();
    void switchSync(bool on);
    void showAgain();
    // Updates
    void readUpdateStatus();
    void switchAutoUpdate(bool on);
    void showUpdates();
    // Advanced
    void showHomebrew();
    void chooseHomebrew();
    void useStandardLocation();
    // The newest change wins: it stops the one before, whose end then shows
    // nothing.
    void changeLocation(std::optional<QString> path);
    void setLocationError(std::optional<QString> error);
    void readSavedPassword();
    void forgetPassword();
    void showSavedPassword();
    void installCommand();
    void showCommand();
    // Whether the wrapper is where the settings put it, and can run.
    static bool commandIsInstalled();

    Services m_services;
    AppModel& m_model;

    // State
    std::optional<QString> m_error; // of the Homebrew location
    std::optional<platform::AutoUpdateAgent::Status> m_updateStatus;
    std::optional<QString> m_updateError;
    bool m_hasSavedPassword = false;
    bool m_commandInstalled = false;
    std::optional<QString> m_syncError;
    std::optional<QString> m_commandError;
    bool m_switchingAutoUpdate = false;
    bool m_installingCommand = false;
    bool m_readingPassword = false;

    ViewTask m_statusTask;
    ViewTask m_switchTask;
    ViewTask m_installTask;
    ViewTask m_locationTask;
    int m_runs = 0; // names each run of the tasks

    // General
    QCheckBox* m_checksForUpdates = nullptr;
    QCheckBox* m_sync = nullptr;
    QLabel* m_syncErrorLabel = nullptr;
    QLabel* m_syncFooter = nullptr;
    // Updates
    QCheckBox* m_showsMenuBarItem = nullptr;
    QCheckBox* m_notifies = nullptr;
    QCheckBox* m_autoUpdate = nullptr;
    QWidget* m_approvalRow = nullptr;
    QWidget* m_lastRunRow = nullptr;
    QLabel* m_lastRun = nullptr;
    QLabel* m_updateErrorLabel = nullptr;
    // Advanced
    QLabel* m_location = nullptr;
    QPushButton* m_useStandard = nullptr;
    QLabel* m_locationError = nullptr;
    QWidget* m_savedPasswordRow = nullptr;
    QPushButton* m_forget = nullptr;
    QLabel* m_commandPlace = nullptr;
    QPushButton* m_install = nullptr;
    QLabel* m_commandErrorLabel = nullptr;
};

} // namespace tolva
