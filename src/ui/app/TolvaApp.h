#pragma once

#include "app/AppModel.h"
#include "platform/AutoUpdateAgent.h"
#include "platform/SelfUpdateController.h"
#include "system/AdminApproval.h"
#include "ui/app/MainWindow.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace tolva {

class MainCommands;

// The windowed app: its one model, made on first use and kept for the
// life of the process; the main window, shown at launch and made again when
// opened after it was closed; the menu-bar extra, a tray icon while
// "showsMenuBarItem" holds and the desktop has a tray; the settings window;
// the menu commands; and the self-update controller, made at start. Closing
// the last window quits only when no extra is there to bring one back.
class TolvaApp : public QObject {
    Q_OBJECT
public:
    // What the app is made with; tests put fakes in place of the system's.
    struct Parts {
        // Makes the model, once; the program's builds it as the command
        // line does, with the Widgets platform layers.
        std::function<AppModel&()> makeModel;
        // Whether the desktop shows tray icons.
        std::function<bool()> systemTrayAvailable;
        // The file panels of a main window.
        MainWindow::FilePanelFactory makeFilePanel;
        // The self-update controller.
        std::function<std::unique_ptr<platform::SelfUpdateController>()> makeUpdaterController;
        // The daily upgrade's agent that Settings switches; lives as long
        // as the app.
        std::function<platform::AutoUpdateAgent&()> autoUpdateAgent;
        // The saved administrator password that Settings forgets; lives as
        // long as the app.
        std::function<AdminApproval&()> adminApproval;
        // Installs the command-line wrapper, asking for the administrator.
        std::function<QCoro::Task<void>()> installCommandLineTool;
    };

    // Parts left empty are the program's own.
    explicit TolvaApp(Parts parts = {}, QObject* parent = nullptr);
    ~TolvaApp() override;

    // The version of this build; "?" when it has none.
    static QString appVersion();

    // Shows the main window and the menu-bar extra, and makes closing the
    // last window follow the extra.
    void launch();

    AppModel& model();
    platform::SelfUpdateController& updaterController() const { return *m_updaterController; }
    MainCommands& commands();

    // The main window while it is open; null once it was closed.
    MainWindow* mainWindow() const { return m_mainWindow; }
    // Shows the main window, making it again if it was closed, and brings it
    // to the front.
    MainWindow& openMainWindow();

    // The tray icon while it is shown; null otherwise.
    QSystemTrayIcon* menuBarExtra() const { return m_menuBarExtra.get(); }
    QMenu* menuBarExtraMenu() const { return m_menuBarExtraMenu.get(); }

    // The settings window while it is open.
    QWidget* settingsWindow() const { return m_settingsWindow; }
    void openSettings();
    // The About box, over the active window.
    void showAbout();

private:
    void followMenuBarExtra();
    void showMenuBarExtra();

    Parts m_parts;
    AppModel* m_model = nullptr;
    std::unique_ptr<platform::SelfUpdateController> m_updaterController;
    MainCommands* m_commands = nullptr;
    QPointer<MainWindow> m_mainWindow;
    QByteArray m_lastGeometry; // of the main window when it last closed
    QPointer<QWidget> m_settingsWindow;
    std::unique_ptr<QMenu> m_menuBarExtraMenu;
    std::unique_ptr<QSystemTrayIcon> m_menuBarExtra;
    bool m_launched = false;
};

} // namespace tolva
