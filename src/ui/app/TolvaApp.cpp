/*
 * Builds the windowed app from its Parts, filling any left empty with the program's own, and makes
 * the model, the menu commands and the main window on first use. launch, which acts once, shows
 * the main window and follows the showsMenuBarItem setting, adding or removing the tray icon and
 * with it deciding whether closing the last window quits. Both windows are top-level and deleted
 * on close; their QPointer members then go null, so the next open makes them anew.
 */
#include "ui/app/TolvaApp.h"

#include "app/AutoUpdate.h"
#include "app/CLI.h"
#include "app/UserDefaults.h"
#include "platform/UserAccount.h"
#include "platform/widgets/SystemAdminLayers.h"
#include "platform/widgets/WidgetsApplicationState.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/AppIcon.h"
#include "ui/app/MainCommands.h"
#include "ui/app/PackagedSelfUpdateController.h"
#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/items/DialogFilePanel.h"
#include "ui/run/MenuBarLabel.h"
#include "ui/run/MenuBarView.h"
#include "ui/run/SettingsView.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <algorithm>

#ifndef TOLVA_VERSION
#define TOLVA_VERSION ""
#endif

namespace tolva {

namespace {

// Fills each empty part with the program's default; parts a test supplies are kept as given.
TolvaApp::Parts withProgramParts(TolvaApp::Parts parts)
{
    if (!parts.makeModel) {
        parts.makeModel = []() -> AppModel& {
            PlatformLayers layers;
            layers.applicationState = platform::makeWidgetsApplicationState();
            // Lives as long as the application object: to the end.
            AppModel* model = CLI::makeModel(std::move(layers)).release();
            model->setParent(QCoreApplication::instance());
            return *model;
        };
    }
    if (!parts.systemTrayAvailable)
        parts.systemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    if (!parts.makeFilePanel)
        parts.makeFilePanel = [](QWidget* window) { return std::make_shared<DialogFilePanel>(window); };
    if (!parts.makeUpdaterController)
        parts.makeUpdaterController = [] { return std::make_unique<PackagedSelfUpdateController>(); };
    if (!parts.autoUpdateAgent)
        parts.autoUpdateAgent = []() -> platform::AutoUpdateAgent& { return AutoUpdate::autoUpdateAgent(); };
    if (!parts.adminApproval) {
        parts.adminApproval = []() -> AdminApproval& {
            // Made on first use, when the Widgets application exists, and
            // kept to the end: the keyring and the dialogs need it.
            static platform::SystemAdminLayers* layers = new platform::SystemAdminLayers;
            static AdminApproval* approval = new AdminApproval(layers->secrets, layers->owner, layers->loginCheck,
                                                               *layers->dialog, platform::UserAccount::loginName());
            return *approval;
        };
    }
    if (!parts.installCommandLineTool)
        parts.installCommandLineTool = [] { return CLI::installCommandLineTool(); };
    return parts;
}

} // namespace

// m_parts is declared before m_updaterController, so the defaults are in place when the controller
// is made here.
TolvaApp::TolvaApp(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(withProgramParts(std::move(parts)))
    , m_updaterController(m_parts.makeUpdaterController())
{
}

TolvaApp::~TolvaApp()
{
    // Top-level windows have no parent to take them along.
    delete m_mainWindow.data();
    delete m_settingsWindow.data();
}

QString TolvaApp::appVersion()
{
    const QString version = QStringLiteral(TOLVA_VERSION);
    return version.isEmpty() ? QStringLiteral("?") : version;
}

AppModel& TolvaApp::model()
{
    // Made on the first call and cached; the pointer is not owned here, and the maker decides the
    // model's lifetime.
    if (!m_model)
        m_model = &m_parts.makeModel();
    return *m_model;
}

MainCommands& TolvaApp::commands()
{
    // Parented to the app, so it goes with the app; made after the model, which it takes.
    if (!m_commands)
        m_commands = new MainCommands(*this, model(), this);
    return *m_commands;
}

void TolvaApp::launch()
{
    // A second call does nothing, so the defaults connection below is made only once.
    if (m_launched)
        return;
    m_launched = true;
    QApplication::setWindowIcon(appIcon());
    openMainWindow();
    connect(&model().defaults(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == UserDefaults::showsMenuBarItemKey)
            followMenuBarExtra();
    });
    followMenuBarExtra();
}

MainWindow& TolvaApp::openMainWindow()
{
    if (!m_mainWindow) {
        // No parent: a top-level window with WA_DeleteOnClose, freed on close or by the
        // destructor.
        auto* window = new MainWindow(model(), m_parts.makeFilePanel);
        commands().fill(*window->menuBar());
        // Geometry saved at the last close is restored; with none saved, or when restoring fails,
        // the window is sized and centred.
        if (m_lastGeometry.isEmpty() || !window->restoreGeometry(m_lastGeometry)) {
            // The first time: the default size, in the middle of the screen.
            const QSize size = MainWindow::defaultSize;
            window->resize(size);
            if (const QScreen* screen = window->screen()) {
                const QRect available = screen->availableGeometry();
                // On a 1920 by 1080 screen at the origin the centre is (959, 539), so the corner
                // is (319, 129). A screen narrower than 1280 gives a negative x, clamped to the
                // screen's left edge.
                const QPoint corner = available.center() - QPoint(size.width() / 2, size.height() / 2);
                window->move(std::max(corner.x(), available.left()), std::max(corner.y(), available.top()));
            }
        }
        // Saved in closing, while the window still exists, since it deletes itself after closing.
        connect(window, &MainWindow::closing, this, [this, window] { m_lastGeometry = window->saveGeometry(); });
        m_mainWindow = window;
    }
    MainWindow& window = *m_mainWindow;
    // Clears only the minimized flag, keeping maximized or full screen.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    return window;
}

void TolvaApp::followMenuBarExtra()
{
    const bool trayAvailable = m_parts.systemTrayAvailable();
    const UserDefaults& defaults = model().defaults();
    // Anything but a stored Boolean shows it, as nothing stored does.
    const bool shows = trayAvailable && defaults.boolean(UserDefaults::showsMenuBarItemKey, true);
    if (shows && !m_menuBarExtra) {
        showMenuBarExtra();
    } else if (!shows && m_menuBarExtra) {
        // The icon goes before the menu it shows as its context menu.
        m_menuBarExtra.reset();
        m_menuBarExtraMenu.reset();
    }
    // Set on every call, even when the icon did not change, so the quit policy matches the current
    // setting and tray.
    QApplication::setQuitOnLastWindowClosed(
        AppDelegate::applicationShouldTerminateAfterLastWindowClosed(defaults, trayAvailable));
}

void TolvaApp::showMenuBarExtra()
{
    AppModel& model = this->model();
    // The menu is owned through m_menuBarExtraMenu; its action reopens the main window, making it
    // again if closed.
    m_menuBarExtraMenu.reset(makeMenuBarView(model, [this] { openMainWindow(); }));
    m_menuBarExtra = std::make_unique<QSystemTrayIcon>(menuBarLabel(model));
    m_menuBarExtra->setToolTip(QStringLiteral("Tolva"));
    m_menuBarExtra->setContextMenu(m_menuBarExtraMenu.get());
    // A click shows the menu, as a right click does.
    connect(m_menuBarExtra.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Only Trigger, a plain click, is handled here; the context menu already opens on
                // a right click.
                if (reason == QSystemTrayIcon::Trigger && m_menuBarExtraMenu)
                    m_menuBarExtraMenu->popup(QCursor::pos());
            });
    // The icon fills while updates are pending.
    for (const auto changed : {&AppModel::updatesChanged, &AppModel::heldItemsChanged, &AppModel::isInstallingChanged,
                               &AppModel::isCheckingUpdatesChanged, &AppModel::catalogStateChanged})
        connect(&model, changed, m_menuBarExtra.get(), [this] {
            // Redrawn from the model's state on each of the five signals; the icon is the
            // connection's context, so the connection ends when the icon is reset.
            if (m_menuBarExtra && m_model)
                m_menuBarExtra->setIcon(menuBarLabel(*m_model));
        });
    m_menuBarExtra->show();
    // Its label starts the model too: the main window may be closed.
    QPointer<AppModel> target(&model);
    // The task holds a QPointer, so it skips start if the model was deleted before the task runs.
    startTask(model, [target]() -> QCoro::Task<void> {
        if (target)
            co_await target->start();
    });
}

void TolvaApp::openSettings()
{
    if (!m_settingsWindow) {
        // Top-level with no parent; deleted on close, or by the app's destructor if still open,
        // which nulls m_settingsWindow.
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setObjectName(QStringLiteral("settings"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(tr("Settings"));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // As large as the tab that shows.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        SettingsView::Services services;
        services.model = &model();
        services.version = appVersion();
        services.updater = m_updaterController.get();
        services.autoUpdateAgent = &m_parts.autoUpdateAgent();
        services.adminApproval = &m_parts.adminApproval();
        services.installCommandLineTool = m_parts.installCommandLineTool;
        services.filePanel = m_parts.makeFilePanel(window);
        // The app outlives the window, which it deletes when it goes.
        services.mainWindow = [this]() -> QWidget* { return m_mainWindow.data(); };
        layout->addWidget(new SettingsView(std::move(services), window));
        // Its keys close it and quit as in the main window.
        window->addAction(commands().action(MainCommands::Command::close));
        window->addAction(commands().action(MainCommands::Command::quit));
        m_settingsWindow = window;
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void TolvaApp::showAbout()
{
    QWidget* over = QApplication::activeWindow();
    // With no active window the main window, if open, is the parent; with neither the box stands
    // alone.
    if (!over)
        over = m_mainWindow;
    auto* box = new QMessageBox(QMessageBox::NoIcon, tr("About Tolva"), QStringLiteral("Tolva"), QMessageBox::Ok,
                                over);
    box->setObjectName(QStringLiteral("about"));
    box->setInformativeText(tr("Version %1").arg(appVersion()));
    const QWidget* screenOf = over ? over : m_mainWindow.data();
    // Pixel ratio of the window the box sits over, or the application's with none, so the 64-point
    // icon stays sharp.
    box->setIconPixmap(appIconPixmap(style::points(64), screenOf ? screenOf->devicePixelRatioF() : qApp->devicePixelRatio()));
    plainText::makePlain(*box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (over)
        box->open();
    else
        box->show();
}

} // namespace tolva
